#include "format.h"

namespace varnet {

Text FormatNumber(Currency, std::string_view) { return {}; }
Text PlainDecimal(Currency) { return {}; }
std::optional<Currency> ReadAmount(std::string_view) { return std::nullopt; }
Currency LeadingNumber(std::string_view) { return {}; }
std::optional<Integer> ReadInteger16(std::string_view) { return std::nullopt; }

} // namespace varnet
