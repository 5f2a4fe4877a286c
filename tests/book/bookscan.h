#pragma once

// The month figures by their definition, a walk over every table, for tests
// that check the figure index against it.

#include "book/cardbook.h"
#include "book/figures.h"

#include <string_view>

namespace varnet {

inline MonthFigures scannedFigures(const CardBook& book, std::string_view key, int card)
{
    MonthFigures f;
    for (const auto& r : book.Payments)
        if (r.Key == key)
            f.Payments += r.Amount;
    for (const auto& r : book.Purchases)
        if (r.Key == key)
            f.Purchases += r.Amount;
    for (const auto& r : book.Advances)
        if (r.Key == key)
            f.Advances += r.Amount;
    for (const auto& r : book.Balances)
        if (r.Key == key) {
            f.InterestPaid = r.InterestPaid;
            f.Balance = r.Balance;
            break;
        }
    const Currency limit = book.Cards.contains(card) ? book.Cards.at(card).CreditLimit : Currency();
    f.CreditAvailable = limit - f.Balance;
    return f;
}

inline bool scannedHasPayment(const CardBook& book, std::string_view key)
{
    for (const auto& r : book.Payments)
        if (r.Key == key)
            return true;
    return false;
}

} // namespace varnet
