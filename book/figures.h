#pragma once

// The figures of one card in one month, and the index that keeps them at hand.
//
// For card n in month m of year y, with k = monthKey(y, n, m), the figures are
// the sums of the Amounts of the payments, purchases and advances whose Key is
// k, the InterestPaid and Balance of the first balance record (in table order)
// whose Key is k, or 0 when there is none, and card n's CreditLimit minus that
// balance. Every view of the main window is built from them.
//
// FigureIndex answers from sums per key instead of walking the tables for every
// card and month. It remembers the revision of each table it summed (see Table
// in cardbook.h) and re-sums a table the next time it is asked after that table
// changed, so its answers always equal a plain walk over the book as it stands.

#include "book/cardbook.h"
#include "book/currency.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace varnet {

struct MonthFigures {
    Currency Payments;
    Currency Purchases;
    Currency Advances;
    Currency InterestPaid;
    Currency Balance;
    Currency CreditAvailable; // may be negative

    friend bool operator==(const MonthFigures&, const MonthFigures&) = default;
};

class FigureIndex {
public:
    FigureIndex();
    ~FigureIndex();
    FigureIndex(const FigureIndex&) = delete;
    FigureIndex& operator=(const FigureIndex&) = delete;
    FigureIndex(FigureIndex&&) noexcept;
    FigureIndex& operator=(FigureIndex&&) noexcept;

    // The figures of card `card` in month `month` of year `year`. A card number
    // outside the book has no credit limit, so its credit available is minus
    // its balance.
    MonthFigures figures(const CardBook& book, int year, int card, int month);
    // The same for a key given as text; `card` names the card whose credit limit
    // counts.
    MonthFigures figures(const CardBook& book, std::string_view key, int card);
    // True when at least one payment carries `key`, whatever its amount (a
    // payment of 0.00 is still a payment).
    bool hasPayment(const CardBook& book, std::string_view key);

    // Brings the sums up to date with the book; figures() does this itself.
    void refresh(const CardBook& book);

private:
    struct Sums;
    std::unique_ptr<Sums> m_sums;
};

} // namespace varnet
