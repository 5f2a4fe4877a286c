#pragma once

// The card book as it lives in memory for the whole run.
//
// CardBook holds the five tables that a book file stores: cards, payments,
// purchases, advances and balance records, each dense, 1-based and in entry
// order. Every transaction and balance record carries the month key of its card
// and month (monthKey); records are found by comparing keys. The book open in
// the program, with the functions that edit it, is an OpenBook (openbook.h);
// what the main window shows of it is a Selection (selection.h).

#include "book/records/records.h"

#include <atomic>
#include <cassert>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace varnet {

// Which state of which table, for readers that keep figures derived from a
// table (the figure index of figures.h): `instance` tells the table objects
// apart, `changes` counts the writes to one of them.
struct TableRevision {
    std::uint64_t instance = 0; // no table has 0
    std::uint64_t changes = 0;

    friend bool operator==(const TableRevision&, const TableRevision&) = default;
};

// A number that no table object has carried before.
inline std::uint64_t nextTableInstance()
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// A dense table addressed by position 1..count(). Appending grows it by one
// zero-valued record at the end; removing moves the later records up.
//
// Reads (at(), iteration) are const and never count as a change, whether the
// table itself is const or not. Writes have names of their own: append,
// edit, editEach, insertAt, editEachAndInsert, removeAt, removeIf, editOrRemoveEach, clear,
// and assignment. revision()
// changes with each of them; each table object starts with a revision of its
// own. A reader that recorded the revision knows the records are unchanged
// while it stays. The reference edit() returns counts as a change made at
// that moment: write through it before figures are read again, rather than
// keep it across a redraw.
template <typename Record>
class Table {
public:
    using value_type = Record;
    using const_iterator = typename std::vector<Record>::const_iterator;

    Table() = default;
    Table(const Table& other)
        : m_rows(other.m_rows)
    {}
    Table(Table&& other) noexcept
        : m_rows(std::move(other.m_rows))
    {
        other.touch();
    }
    Table& operator=(const Table& other)
    {
        m_rows = other.m_rows;
        touch();
        return *this;
    }
    Table& operator=(Table&& other) noexcept
    {
        m_rows = std::move(other.m_rows);
        touch();
        other.touch();
        return *this;
    }
    ~Table() { freeRows(); }

    TableRevision revision() const { return {m_instance, m_changes}; }

    int count() const { return static_cast<int>(m_rows.size()); }
    bool isEmpty() const { return m_rows.empty(); }
    bool contains(int position) const { return position >= 1 && position <= count(); }

    const Record& at(int position) const
    {
        assert(contains(position));
        return m_rows[static_cast<std::size_t>(position - 1)];
    }
    // The record at `position`, to be changed.
    Record& edit(int position)
    {
        assert(contains(position));
        touch();
        return m_rows[static_cast<std::size_t>(position - 1)];
    }
    // Calls `change` with every record in table order, each to be changed in
    // place: one write, however many records it changes.
    template <typename Change>
    void editEach(Change change)
    {
        touch();
        for (Record& record : m_rows)
            change(record);
    }

    Record& append()
    {
        touch();
        return m_rows.emplace_back();
    }
    void append(Record record)
    {
        touch();
        m_rows.push_back(std::move(record));
    }
    // Puts `record` at `position`, up to count() + 1; the records from there
    // on move down one place.
    void insertAt(int position, Record record)
    {
        assert(position >= 1 && position <= count() + 1);
        touch();
        m_rows.insert(m_rows.begin() + (position - 1), std::move(record));
    }
    // Calls `change` with every record in table order, each to be changed in
    // place, and puts the records of `placed` in among them, each (its Value)
    // at the position (its Position) it is to have once all are in; the
    // positions ascend and the last is at most count() + placed.size(). One
    // write and one pass, however many records it changes or puts in.
    template <typename Change, typename Placed>
    void editEachAndInsert(Change change, const std::vector<Placed>& placed)
    {
        touch();
        std::vector<Record> rows;
        rows.reserve(m_rows.size() + placed.size());
        auto next = placed.begin();
        for (Record& record : m_rows) {
            for (; next != placed.end() && next->Position == int(rows.size()) + 1; ++next)
                rows.push_back(next->Value);
            change(record);
            rows.push_back(std::move(record));
        }
        for (; next != placed.end(); ++next) {
            assert(next->Position == int(rows.size()) + 1);
            rows.push_back(next->Value);
        }
        m_rows = std::move(rows);
    }
    void removeAt(int position)
    {
        assert(contains(position));
        touch();
        m_rows.erase(m_rows.begin() + (position - 1));
    }
    template <typename Predicate>
    void removeIf(Predicate predicate)
    {
        touch();
        std::erase_if(m_rows, predicate);
    }
    // Calls `change` with every record in table order, each to be changed in
    // place, and removes those for which it returns true; the others keep
    // their order. One write and one pass, however many records it changes
    // or removes.
    template <typename Change>
    void editOrRemoveEach(Change change)
    {
        touch();
        auto kept = m_rows.begin();
        for (auto record = m_rows.begin(); record != m_rows.end(); ++record) {
            if (change(*record))
                continue;
            if (kept != record)
                *kept = std::move(*record);
            ++kept;
        }
        m_rows.erase(kept, m_rows.end());
    }
    void clear()
    {
        touch();
        freeRows();
    }
    void reserve(int n) { m_rows.reserve(static_cast<std::size_t>(n)); }

    const_iterator begin() const { return m_rows.begin(); }
    const_iterator end() const { return m_rows.end(); }

    // Compares the records only: two tables with the same records are equal
    // whatever their history.
    friend bool operator==(const Table& a, const Table& b) { return a.m_rows == b.m_rows; }

private:
    void touch() { ++m_changes; }
    // Many records give back their texts in one batch: a few thousand
    // different texts rather than millions of references (sharedtext.h).
    void freeRows() noexcept
    {
        std::optional<SharedText::ReleaseBatch> batch;
        if (m_rows.size() >= 4096)
            batch.emplace();
        m_rows.clear();
    }

    std::vector<Record> m_rows;
    std::uint64_t m_instance = nextTableInstance();
    std::uint64_t m_changes = 0;
};

struct CardBook {
    Table<CardRecord> Cards;
    Table<PaymentRecord> Payments;
    Table<PurchaseRecord> Purchases;
    Table<AdvanceRecord> Advances;
    Table<BalanceRecord> Balances;

    void clear();

    friend bool operator==(const CardBook&, const CardBook&) = default;
};

// The month key of card `card` in month `month` of year `year`: the year's
// digits, the card number with at least three digits and the month with two
// (1995, card 1, March: "199500103").
Text monthKey(int year, int card, int month);

// The card number a month key carries, read whole as readMonthKey reads it
// (so the key of card 1000 names card 1000, not 100). 0, which no card has,
// for a text that is no month key.
int cardOfKey(std::string_view key);

// The year, card and month a key was built from.
struct MonthKeyParts {
    int Year = 0;
    int Card = 0;
    int Month = 0;

    friend bool operator==(const MonthKeyParts&, const MonthKeyParts&) = default;
};

// The parts of `key` when it is exactly monthKey(year, card, month) for a
// four-digit year and a two-digit month, reading as the card every digit
// between them (so a card above 999 is read whole). Nothing for any other text: too short, holding
// other characters than digits, or not the form monthKey gives (a card number with more than three
// digits that starts with 0, more than nine card digits).
std::optional<MonthKeyParts> readMonthKey(std::string_view key);

// "Visa", "MC", "Discover", "American Express"; empty for 4 and anything else.
Text cardKindName(int kind);
// "January" .. "December"; empty outside 1..12.
Text monthName(int month);

// Removes trailing blanks; leading blanks stay.
Text rightTrimmed(std::string_view text);

// A card's label in a list: Discover and American Express by the kind name
// alone, a store card by its institution alone, Visa and MasterCard by the
// institution, `separator` and the kind name.
Text cardLabel(const CardRecord& card, std::string_view separator);
// The label of the card-data view: institution, `separator` and the kind name
// for every kind.
Text cardFullLabel(const CardRecord& card, std::string_view separator);

} // namespace varnet
