#pragma once

// The month figures by their definition, a walk over every table, for tests
// that check the figure index against it.

#include "book/figures/figures.h"
#include "book/records/cardbook.h"

#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace varnet {

// The exact sum of the amounts of `table`'s records of `key`: overflowed when
// it does not fit a Currency, whatever the partial sums did on the way.
template <typename Record>
Figure scannedSum(const Table<Record>& table, std::string_view key)
{
    __extension__ typedef __int128 Exact;
    Exact sum = 0;
    for (const Record& r : table)
        if (r.Key == key)
            sum += r.Amount.raw();
    if (sum > std::numeric_limits<std::int64_t>::max() ||
        sum < std::numeric_limits<std::int64_t>::min())
        return Figure::overflow();
    return Currency::fromRaw(static_cast<std::int64_t>(sum));
}

inline MonthFigures scannedFigures(const CardBook& book, std::string_view key, int card)
{
    MonthFigures f;
    f.Payments = scannedSum(book.Payments, key);
    f.Purchases = scannedSum(book.Purchases, key);
    f.Advances = scannedSum(book.Advances, key);
    for (const auto& r : book.Balances)
        if (r.Key == key) {
            f.InterestPaid = r.InterestPaid;
            f.Balance = r.Balance;
            break;
        }
    const Currency limit = book.Cards.contains(card) ? book.Cards.at(card).CreditLimit : Currency();
    f.CreditAvailable = Figure(limit) - f.Balance;
    return f;
}

inline bool scannedHasPayment(const CardBook& book, std::string_view key)
{
    for (const auto& r : book.Payments)
        if (r.Key == key)
            return true;
    return false;
}

// A month has a statement when any of its balance records holds figures.
inline bool scannedHasStatement(const CardBook& book, std::string_view key)
{
    for (const auto& r : book.Balances)
        if (r.Key == key && (!r.InterestPaid.isZero() || !r.Balance.isZero()))
            return true;
    return false;
}

// The positions of the records of `table` whose key is `key`, in table order.
template <typename Record>
std::vector<int> scannedPositions(const Table<Record>& table, std::string_view key)
{
    std::vector<int> positions;
    int position = 0;
    for (const Record& record : table) {
        ++position;
        if (record.Key == key)
            positions.push_back(position);
    }
    return positions;
}

} // namespace varnet
