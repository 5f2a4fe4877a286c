#pragma once

// The figures of the chart of one card's year (Household > Chart of the Year):
// for each month the payments, purchases and advances as the yearly table
// shows them, and the balance of the month's statement, where the book holds
// one.
//
// The bars are the yearly table's own figures, read back from its cells, so
// the chart and the table never disagree by a rounding. A month's statement is
// its first balance record (the one every view uses); a month without one has
// no balance at all, rather than a balance of 0, so that the chart's line does
// not drop to 0 in the months nobody entered.

#include "book/figures/figures.h"
#include "book/records/cardbook.h"
#include "book/records/currency.h"

#include <array>
#include <optional>

namespace varnet {

// A figure that overflowed in the yearly table overflows here too: it has no
// bar to draw.
struct ChartMonth {
    Figure Payments;
    Figure Purchases;
    Figure Advances;
    std::optional<Currency> Balance;

    friend bool operator==(const ChartMonth&, const ChartMonth&) = default;
};

// January first. A card number outside the book gives twelve months of zeros
// without balances.
std::array<ChartMonth, 12> yearChart(const CardBook& book, FigureIndex& index, int year, int card);

} // namespace varnet
