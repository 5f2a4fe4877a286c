#include "book/figures.h"

#include "book/keymap.h"

#include <string_view>

namespace varnet {

namespace {

// What a key's balance record contributes to the month's figures; unlike the transaction sums
// these are copied, not added up.
struct StatementFigures {
    Currency InterestPaid;
    Currency Balance;
};

// The sums of one kind of transaction by key, with the revision of the table
// they were taken from.
template <typename Record>
struct AmountSums {
    KeyMap<Currency> byKey;
    TableRevision revision; // of no table yet

    void refresh(const Table<Record>& table)
    {
        if (revision == table.revision())
            return;
        byKey.clear(byKey.size());
        bool added = false;
        for (const Record& record : table)
            byKey.entry(record.Key, added) += record.Amount;
        revision = table.revision();
    }

    bool has(std::string_view key) const { return byKey.find(key) != nullptr; }

    Currency of(std::string_view key) const
    {
        const Currency* sum = byKey.find(key);
        return sum ? *sum : Currency();
    }
};

} // namespace

struct FigureIndex::Sums {
    AmountSums<PaymentRecord> payments;
    AmountSums<PurchaseRecord> purchases;
    AmountSums<AdvanceRecord> advances;
    KeyMap<StatementFigures> statements; // the first balance record of each key
    TableRevision balancesRevision;
};

FigureIndex::FigureIndex()
    : m_sums(std::make_unique<Sums>())
{}
// Defined here, where Sums is a complete type, as destroying or moving its owner requires.
FigureIndex::~FigureIndex() = default;
FigureIndex::FigureIndex(FigureIndex&&) noexcept = default;
FigureIndex& FigureIndex::operator=(FigureIndex&&) noexcept = default;

void FigureIndex::refresh(const CardBook& book)
{
    // A moved-from index has no sums; it gets empty ones here and fills them from the book.
    if (!m_sums)
        m_sums = std::make_unique<Sums>();
    Sums& sums = *m_sums;
    sums.payments.refresh(book.Payments);
    sums.purchases.refresh(book.Purchases);
    sums.advances.refresh(book.Advances);
    // Balances have no in-place edits, so a change of their revision rebuilds the whole map.
    if (sums.balancesRevision != book.Balances.revision()) {
        sums.statements.clear(sums.statements.size());
        bool added = false;
        for (const BalanceRecord& record : book.Balances) {
            StatementFigures& figures = sums.statements.entry(record.Key, added);
            // Only the key's first record sets the figures; later duplicates are passed over.
            if (added)
                figures = {record.InterestPaid, record.Balance};
        }
        sums.balancesRevision = book.Balances.revision();
    }
}

MonthFigures FigureIndex::figures(const CardBook& book, int year, int card, int month)
{
    return figures(book, monthKey(year, card, month), card);
}

MonthFigures FigureIndex::figures(const CardBook& book, std::string_view key, int card)
{
    refresh(book);
    const Sums& sums = *m_sums;
    MonthFigures result;
    result.Payments = sums.payments.of(key);
    result.Purchases = sums.purchases.of(key);
    result.Advances = sums.advances.of(key);
    if (const StatementFigures* statement = sums.statements.find(key)) {
        result.InterestPaid = statement->InterestPaid;
        result.Balance = statement->Balance;
    }
    const Currency limit = book.Cards.contains(card) ? book.Cards.at(card).CreditLimit : Currency();
    result.CreditAvailable = limit - result.Balance;
    return result;
}

bool FigureIndex::hasPayment(const CardBook& book, std::string_view key)
{
    refresh(book);
    return m_sums->payments.has(key);
}

} // namespace varnet
