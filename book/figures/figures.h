#pragma once

// The figures of one card in one month, and the index that keeps them at hand.
//
// For card n in month m of year y, with k = monthKey(y, n, m), the figures are
// the sums of the Amounts of the payments, purchases and advances whose Key is
// k, the InterestPaid and Balance of the first balance record (in table order)
// whose Key is k, or 0 when there is none, and card n's CreditLimit minus that
// balance. Every view of the main window is built from them.
//
// The sums and the credit available are exact: a sum whose partial sums pass
// an end of Currency's range on the way is still right when the whole fits.
// One that does not fit (only amounts a damaged or foreign file holds get
// there) is a Figure that overflowed, and is shown as such.
//
// FigureIndex answers from sums per key instead of walking the tables for every
// card and month, and knows where the records of each key lie, so the monthly
// statement lists a month without walking the tables either. It remembers the
// revision of each table it summed (see Table in cardbook.h) and re-sums a
// table the next time it is asked after that table changed, so its answers
// always equal a plain walk over the book as it stands. The open book's
// editing functions (openbook.h) tell it of each record they add, replace or
// remove, so that one edit costs the index that record and not a new pass.

#include "book/records/cardbook.h"
#include "book/records/currency.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace varnet {

struct MonthFigures {
    Figure Payments;
    Figure Purchases;
    Figure Advances;
    Currency InterestPaid; // stored as they are: never beyond the range
    Currency Balance;
    Figure CreditAvailable; // may be negative

    friend bool operator==(const MonthFigures&, const MonthFigures&) = default;
};

// Whether a balance record holds a statement's figures: an interest paid or a
// balance other than 0 (a negative balance, a credit, is one). The statement
// window adds a record of zeros when it shows a month, and the interest
// dialog offers 0 for figures not known yet, so zeros stand for no statement.
constexpr bool holdsStatement(const BalanceRecord& record)
{
    return !record.InterestPaid.isZero() || !record.Balance.isZero();
}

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
    // True when card `card` has a statement for month `month` of year `year`:
    // at least one balance record of its key holds figures (holdsStatement),
    // wherever it stands among the records of that key.
    bool hasStatement(const CardBook& book, int year, int card, int month);
    bool hasStatement(const CardBook& book, std::string_view key);

    // The positions of the payments, purchases or advances whose Key is `key`,
    // in table order; empty when there are none.
    std::vector<int> paymentsOf(const CardBook& book, std::string_view key);
    std::vector<int> purchasesOf(const CardBook& book, std::string_view key);
    std::vector<int> advancesOf(const CardBook& book, std::string_view key);

    // Brings the sums up to date with the book; figures() does this itself.
    void refresh(const CardBook& book);

private:
    friend class OpenBook;

    // What OpenBook tells of an edit it has just made to `table`, whose
    // revision was `before`: a record appended at the end; a record put in
    // at `position`; `old` removed from `position`; the record at `position`
    // replaced, `old` being what it held.
    // Where the index was up to date before the edit it takes the record in
    // and is up to date again; otherwise it re-sums the table when next asked.
    template <typename Record>
    void appended(const Table<Record>& table, TableRevision before);
    template <typename Record>
    void inserted(const Table<Record>& table, TableRevision before, int position);
    template <typename Record>
    void removed(const Table<Record>& table, TableRevision before, const Record& old, int position);
    template <typename Record>
    void replaced(const Table<Record>& table, TableRevision before, const Record& old,
                  int position);

    struct Sums;
    std::unique_ptr<Sums> m_sums;
};

} // namespace varnet
