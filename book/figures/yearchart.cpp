#include "book/figures/yearchart.h"

#include "book/figures/views.h"
#include "book/records/format.h"

#include <string_view>

namespace varnet {

std::array<ChartMonth, 12> yearChart(const CardBook& book, FigureIndex& index, int year, int card)
{
    std::array<ChartMonth, 12> months{};
    const GridView table = yearTable(book, index, year, card);
    for (std::size_t m = 0; m < months.size() && m < table.Rows.size(); ++m) {
        const auto& row = table.Rows[m];
        months[m].Payments = readFigure(row[1]).value_or(Figure());
        months[m].Purchases = readFigure(row[2]).value_or(Figure());
        months[m].Advances = readFigure(row[3]).value_or(Figure());
    }
    if (!book.Cards.contains(card))
        return months;

    // One pass over the balance records for all twelve keys: they differ only
    // in the month's two digits at their end.
    std::array<Text, 12> keys;
    for (int m = 1; m <= 12; ++m)
        keys[std::size_t(m - 1)] = monthKey(year, card, m);
    const std::string_view prefix = std::string_view(keys[0]).substr(0, keys[0].size() - 2);
    for (const BalanceRecord& record : book.Balances) {
        const std::string_view key = record.Key;
        if (key.size() != keys[0].size() || !key.starts_with(prefix))
            continue;
        for (std::size_t m = 0; m < keys.size(); ++m) {
            if (key == keys[m]) {
                if (!months[m].Balance)
                    months[m].Balance = record.Balance;
                break;
            }
        }
    }
    return months;
}

} // namespace varnet
