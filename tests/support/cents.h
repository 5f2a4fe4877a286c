#pragma once

// Amounts in the tests' fixtures, written in cents: cents(123456) is 1,234.56.

#include "book/records/currency.h"

#include <cstdint>

namespace varnet::testing {

inline Currency cents(std::int64_t value) { return Currency::fromRaw(value * 100); }

} // namespace varnet::testing
