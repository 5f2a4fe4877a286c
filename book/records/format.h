#pragma once

// Number formats and readings shared by the views and the dialogs.
//
// Amounts are shown through format patterns made of 0 (a digit always shown),
// # (a digit shown only when significant), a comma (thousands grouping) and a
// point (the decimal point): "##,##0.00" gives 1,234.50 and 0.00, "#,###.00"
// gives .50, "00.00" gives 05.50, "##" gives 7 and an empty text for 0. Output
// always uses a comma for grouping and a point for decimals, whatever the
// machine's locale. Values are rounded to the pattern's decimals with
// Currency::rounded (halves to even).

#include "book/records/currency.h"
#include "book/records/records.h"

#include <optional>
#include <string_view>

namespace varnet {

Text formatNumber(Currency value, std::string_view pattern);

// Plain decimal text: no grouping, no trailing zeros, up to four decimals
// (1234.5, 0, -20.25, 0.5).
Text plainDecimal(Currency value);

// The cell text of a figure that overflowed (currency.h): every view, total,
// export and report shows it instead of an amount.
inline constexpr std::string_view OverflowText = "overflow";

// A figure as formatNumber and plainDecimal write its amount, or OverflowText.
Text formatNumber(Figure value, std::string_view pattern);
Text plainDecimal(Figure value);

// A cell read back as a figure: OverflowText as a figure that overflowed,
// otherwise as readAmount reads it. Totals of shown cells add these, so that
// a total over an overflowed cell overflows too.
std::optional<Figure> readFigure(std::string_view text);

// A text read as an amount: optional blanks, an optional sign, digits with
// optional thousands grouping (1,234 and 100,000 but not 12,34), an optional
// point with decimals, optional blanks. Decimals beyond the fourth are rounded.
// No value when the text is not such a number or lies outside Currency's range.
std::optional<Currency> readAmount(std::string_view text);

// The value of the longest leading part of the text that reads as an amount;
// 0 when there is none ("12%" gives 12). Digits beyond Currency's range
// saturate instead of failing.
Currency leadingNumber(std::string_view text);

// A text that reads as an amount and, rounded to a whole number with halves to
// the even neighbour, lies from -32768 to 32767 (so from -32768.5 up to but not
// including 32767.5). Used wherever a box must hold an Integer.
std::optional<Integer> readInteger16(std::string_view text);

} // namespace varnet
