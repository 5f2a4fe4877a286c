#pragma once

// Realistic card books made up from a seed, for benchmarks, tests and demos.
// The same arguments always give the same book, on every machine.

#include "book/cardbook.h"

#include <cstdint>

namespace varnet {

// A book of `cards` cards over `years` years from January of `firstYear`: every
// field of every record filled with text of realistic length (places, items and
// methods of 8 to 20 characters, dates "mm/dd/yy"), one balance record per card
// and month in month order, and `transactions` payments, purchases and advances
// (about 25%, 60% and 15%) spread over the cards and months in date order.
CardBook GenerateSampleBook(int cards, int years, int transactions, std::uint64_t seed,
                            int firstYear);

} // namespace varnet
