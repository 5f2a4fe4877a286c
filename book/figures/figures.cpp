#include "book/figures/figures.h"

#include "book/records/keymap.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace varnet {

namespace {

struct StatementFigures {
    Currency InterestPaid;
    Currency Balance;
    bool Entered = false; // any record of the key holds figures, not only the first
};

// Sums are kept in 128 bits: no count of 64-bit amounts a table can hold
// reaches its ends, so every sum is exact whatever the order of its records,
// and taking a record out of it is exact too.
__extension__ typedef __int128 ExactSum;

// The figure of an exact sum: overflowed when it lies beyond Currency's range.
Figure figureOf(ExactSum sum)
{
    if (sum > std::numeric_limits<std::int64_t>::max() ||
        sum < std::numeric_limits<std::int64_t>::min())
        return Figure::overflow();
    return Currency::fromRaw(static_cast<std::int64_t>(sum));
}

// The records of one key in one table: the sum of their amounts and their
// positions, ascending.
struct KeyRecords {
    ExactSum sum = 0;
    std::vector<int> positions;
};

// One kind of transaction by key, with the revision of the table it was taken
// from.
template <typename Record>
struct TableIndex {
    KeyMap<KeyRecords> byKey;
    TableRevision revision; // of no table yet

    void refresh(const Table<Record>& table)
    {
        if (revision == table.revision())
            return;
        byKey.clear(byKey.size());
        bool added = false;
        int position = 0;
        for (const Record& record : table) {
            KeyRecords& records = byKey.entry(record.Key, added);
            records.sum += record.Amount.raw();
            records.positions.push_back(++position);
        }
        revision = table.revision();
    }

    const KeyRecords* of(std::string_view key) const { return byKey.find(key); }

    // Takes `position` out of `positions`; false when it is not there, which
    // an index that is up to date cannot be: then the table is walked again.
    bool takeOut(std::vector<int>& positions, int position)
    {
        const auto it = std::lower_bound(positions.begin(), positions.end(), position);
        if (it == positions.end() || *it != position) {
            revision = {};
            return false;
        }
        positions.erase(it);
        return true;
    }

    void appended(const Table<Record>& table, TableRevision before)
    {
        if (revision != before)
            return;
        const Record& record = table.at(table.count());
        bool added = false;
        KeyRecords& records = byKey.entry(record.Key, added);
        records.sum += record.Amount.raw();
        records.positions.push_back(table.count());
        revision = table.revision();
    }

    void inserted(const Table<Record>& table, TableRevision before, int position)
    {
        if (revision != before)
            return;
        // The records from `position` on move down one place, whatever their
        // key.
        byKey.forEachValue([position](KeyRecords& each) {
            for (auto it = std::lower_bound(each.positions.begin(), each.positions.end(), position);
                 it != each.positions.end(); ++it)
                ++*it;
        });
        const Record& record = table.at(position);
        bool added = false;
        KeyRecords& records = byKey.entry(record.Key, added);
        records.sum += record.Amount.raw();
        std::vector<int>& to = records.positions;
        to.insert(std::lower_bound(to.begin(), to.end(), position), position);
        revision = table.revision();
    }

    void removed(const Table<Record>& table, TableRevision before, const Record& old, int position)
    {
        KeyRecords* records = revision == before ? byKey.find(old.Key) : nullptr;
        if (!records)
            return;
        if (!takeOut(records->positions, position))
            return;
        records->sum -= old.Amount.raw();
        // The records behind it move up one place, whatever their key.
        byKey.forEachValue([position](KeyRecords& each) {
            for (auto it = std::upper_bound(each.positions.begin(), each.positions.end(), position);
                 it != each.positions.end(); ++it)
                --*it;
        });
        revision = table.revision();
    }

    void replaced(const Table<Record>& table, TableRevision before, const Record& old, int position)
    {
        const Record& now = table.at(position);
        KeyRecords* oldRecords = revision == before ? byKey.find(old.Key) : nullptr;
        if (!oldRecords)
            return;
        if (now.Key != old.Key && !takeOut(oldRecords->positions, position))
            return;
        oldRecords->sum -= old.Amount.raw();
        if (now.Key == old.Key) {
            oldRecords->sum += now.Amount.raw();
        } else {
            bool added = false;
            // May move the entries: oldRecords is not used after this.
            KeyRecords& newRecords = byKey.entry(now.Key, added);
            newRecords.sum += now.Amount.raw();
            std::vector<int>& to = newRecords.positions;
            to.insert(std::lower_bound(to.begin(), to.end(), position), position);
        }
        revision = table.revision();
    }
};

} // namespace

struct FigureIndex::Sums {
    TableIndex<PaymentRecord> payments;
    TableIndex<PurchaseRecord> purchases;
    TableIndex<AdvanceRecord> advances;
    KeyMap<StatementFigures> statements; // the first balance record of each key
    TableRevision balancesRevision;

    TableIndex<PaymentRecord>& of(const Table<PaymentRecord>&) { return payments; }
    TableIndex<PurchaseRecord>& of(const Table<PurchaseRecord>&) { return purchases; }
    TableIndex<AdvanceRecord>& of(const Table<AdvanceRecord>&) { return advances; }
};

FigureIndex::FigureIndex()
    : m_sums(std::make_unique<Sums>())
{}
FigureIndex::~FigureIndex() = default;
FigureIndex::FigureIndex(FigureIndex&&) noexcept = default;
FigureIndex& FigureIndex::operator=(FigureIndex&&) noexcept = default;

void FigureIndex::refresh(const CardBook& book)
{
    if (!m_sums)
        m_sums = std::make_unique<Sums>();
    Sums& sums = *m_sums;
    sums.payments.refresh(book.Payments);
    sums.purchases.refresh(book.Purchases);
    sums.advances.refresh(book.Advances);
    if (sums.balancesRevision != book.Balances.revision()) {
        sums.statements.clear(sums.statements.size());
        bool added = false;
        for (const BalanceRecord& record : book.Balances) {
            StatementFigures& figures = sums.statements.entry(record.Key, added);
            if (added)
                figures = {record.InterestPaid, record.Balance, false};
            figures.Entered = figures.Entered || holdsStatement(record);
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
    const auto sumOf = [key](const auto& table) {
        const KeyRecords* records = table.of(key);
        return records ? figureOf(records->sum) : Figure();
    };
    result.Payments = sumOf(sums.payments);
    result.Purchases = sumOf(sums.purchases);
    result.Advances = sumOf(sums.advances);
    if (const StatementFigures* statement = sums.statements.find(key)) {
        result.InterestPaid = statement->InterestPaid;
        result.Balance = statement->Balance;
    }
    const Currency limit = book.Cards.contains(card) ? book.Cards.at(card).CreditLimit : Currency();
    result.CreditAvailable = figureOf(ExactSum(limit.raw()) - result.Balance.raw());
    return result;
}

namespace {

template <typename Record>
std::vector<int> positionsIn(TableIndex<Record>& index, const Table<Record>& table,
                             std::string_view key)
{
    index.refresh(table);
    const KeyRecords* records = index.of(key);
    return records ? records->positions : std::vector<int>();
}

} // namespace

std::vector<int> FigureIndex::paymentsOf(const CardBook& book, std::string_view key)
{
    refresh(book);
    return positionsIn(m_sums->payments, book.Payments, key);
}

std::vector<int> FigureIndex::purchasesOf(const CardBook& book, std::string_view key)
{
    refresh(book);
    return positionsIn(m_sums->purchases, book.Purchases, key);
}

std::vector<int> FigureIndex::advancesOf(const CardBook& book, std::string_view key)
{
    refresh(book);
    return positionsIn(m_sums->advances, book.Advances, key);
}

template <typename Record>
void FigureIndex::appended(const Table<Record>& table, TableRevision before)
{
    if (m_sums)
        m_sums->of(table).appended(table, before);
}

template <typename Record>
void FigureIndex::inserted(const Table<Record>& table, TableRevision before, int position)
{
    if (m_sums)
        m_sums->of(table).inserted(table, before, position);
}

template <typename Record>
void FigureIndex::removed(const Table<Record>& table, TableRevision before, const Record& old,
                          int position)
{
    if (m_sums)
        m_sums->of(table).removed(table, before, old, position);
}

template <typename Record>
void FigureIndex::replaced(const Table<Record>& table, TableRevision before, const Record& old,
                           int position)
{
    if (m_sums)
        m_sums->of(table).replaced(table, before, old, position);
}

template void FigureIndex::appended(const Table<PaymentRecord>&, TableRevision);
template void FigureIndex::appended(const Table<PurchaseRecord>&, TableRevision);
template void FigureIndex::appended(const Table<AdvanceRecord>&, TableRevision);
template void FigureIndex::inserted(const Table<PaymentRecord>&, TableRevision, int);
template void FigureIndex::inserted(const Table<PurchaseRecord>&, TableRevision, int);
template void FigureIndex::inserted(const Table<AdvanceRecord>&, TableRevision, int);
template void FigureIndex::removed(const Table<PaymentRecord>&, TableRevision, const PaymentRecord&,
                                   int);
template void FigureIndex::removed(const Table<PurchaseRecord>&, TableRevision,
                                   const PurchaseRecord&, int);
template void FigureIndex::removed(const Table<AdvanceRecord>&, TableRevision, const AdvanceRecord&,
                                   int);
template void FigureIndex::replaced(const Table<PaymentRecord>&, TableRevision,
                                    const PaymentRecord&, int);
template void FigureIndex::replaced(const Table<PurchaseRecord>&, TableRevision,
                                    const PurchaseRecord&, int);
template void FigureIndex::replaced(const Table<AdvanceRecord>&, TableRevision,
                                    const AdvanceRecord&, int);

bool FigureIndex::hasPayment(const CardBook& book, std::string_view key)
{
    refresh(book);
    const KeyRecords* records = m_sums->payments.of(key);
    return records && !records->positions.empty();
}

bool FigureIndex::hasStatement(const CardBook& book, int year, int card, int month)
{
    return hasStatement(book, monthKey(year, card, month));
}

bool FigureIndex::hasStatement(const CardBook& book, std::string_view key)
{
    refresh(book);
    const StatementFigures* statement = m_sums->statements.find(key);
    return statement && statement->Entered;
}

} // namespace varnet
