#include "tests/monkey/bookcheck.h"

#include "book/editing/openbook.h"
#include "book/figures/views.h"
#include "book/file/bookfile.h"
#include "book/records/ansi.h"
#include "book/records/format.h"

#include <QStringList>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace varnet::monkey {

namespace {

// The pattern the overview formats its amounts with.
constexpr std::string_view AmountPattern = "##,##0.00";

// The quotes make an empty key visible in a message, as "".
QString quoted(const Text& bytes) { return u'"' + fromAnsi(bytes) + u'"'; }

// Walks the records in order and asks the table for each by its number. Addresses are compared,
// not contents, so an equal record at the wrong position still counts as a fault.
template <typename Record>
QString checkDense(const Table<Record>& table, const char* name)
{
    int position = 0;
    for (const Record& record : table) {
        ++position;
        // contains() is asked first, so at() is called only with a position the table says it
        // holds.
        if (!table.contains(position) || &table.at(position) != &record)
            return QStringLiteral("%1: position %2 does not reach its record")
                .arg(QLatin1StringView(name))
                .arg(position);
    }
    // After the loop, position is the number of records walked, so a count() that is too high or
    // too low shows here.
    if (position != table.count())
        return QStringLiteral("%1: %2 records walked, count() says %3")
            .arg(QLatin1StringView(name))
            .arg(position)
            .arg(table.count());
    // The two positions just outside the range must be refused: 0 and 4 for a table of three
    // records, 0 and 1 for an empty one.
    if (table.contains(0) || table.contains(table.count() + 1))
        return QStringLiteral("%1: holds a position outside 1..%2")
            .arg(QLatin1StringView(name))
            .arg(table.count());
    return {};
}

// Why `key` is no month key of a card of the book, or empty when it is one.
QString keyFault(const Text& key, int cards)
{
    const std::optional<MonthKeyParts> parts = readMonthKey(key);
    if (!parts)
        return QStringLiteral("is no month key");
    // A key may be readable and still be written differently from what monthKey builds. Lookups go
    // by the exact text, so the key is built again from its parts and compared whole.
    if (monthKey(parts->Year, parts->Card, parts->Month) != key)
        return QStringLiteral("is not in the form of a month key");
    // The form alone does not limit the month: monthKey(2020, 1, 13) gives a key that reads back
    // as month 13, so the range needs its own test.
    if (parts->Month < 1 || parts->Month > 12)
        return QStringLiteral("names month %1").arg(parts->Month);
    if (parts->Card < 1 || parts->Card > cards)
        return QStringLiteral("names card %1 of a book of %2").arg(parts->Card).arg(cards);
    return {};
}

using Positions = std::map<Text, std::vector<int>>;

// The records the statement window adds by itself, which hold nothing: a
// month's balance record of zeros, the placeholders of 0 on closing.
bool holdsNothing(const PaymentRecord& r)
{
    return r.Amount == Currency() && r.Method.empty() && r.Place.empty();
}
bool holdsNothing(const PurchaseRecord& r)
{
    return r.Amount == Currency() && r.Item.empty() && r.Place.empty();
}
bool holdsNothing(const AdvanceRecord& r) { return r.Amount == Currency() && r.Place.empty(); }
bool holdsNothing(const BalanceRecord& r)
{
    return r.InterestPaid == Currency() && r.Balance == Currency();
}

// Such records of a card whose Add Card was undone stay, naming a card past
// the last: they change no figure, and a card added again takes them.
template <typename Record>
bool leftByUndoneCard(const Table<Record>& table, const Text& key, const std::vector<int>& at)
{
    if (!keyFault(key, std::numeric_limits<int>::max()).isEmpty())
        return false;
    return std::all_of(at.begin(), at.end(),
                       [&](int position) { return holdsNothing(table.at(position)); });
}

template <typename Record>
QString checkKeys(const Table<Record>& table, const char* name, int cards, bool emptyAllowed,
                  Positions& positions)
{
    int position = 0;
    for (const Record& record : table)
        positions[record.Key].push_back(++position);
    // A key is checked once, however many records carry it.
    for (const auto& [key, at] : positions) {
        if (emptyAllowed && key.empty())
            continue;
        if (const QString fault = keyFault(key, cards);
            !fault.isEmpty() && !leftByUndoneCard(table, key, at))
            return QStringLiteral("%1 %2: key %3 %4")
                .arg(QLatin1StringView(name))
                .arg(at.front())
                .arg(quoted(key), fault);
    }
    return {};
}

// Positions 3 and 7 give [3,7], and no positions give [].
QString listed(const std::vector<int>& positions)
{
    QStringList texts;
    for (const int position : positions)
        texts.append(QString::number(position));
    return u'[' + texts.join(u',') + u']';
}

// The positions the book lists for every key of any table: those of its
// records with that key, none for a key its table does not hold.
template <typename Lookup>
QString checkPositions(const Positions& own, const std::vector<const Text*>& keys, const char* name,
                       Lookup lookup)
{
    // An empty list that outlives the loop lets positions be a reference in both cases, without
    // copying the list that was found.
    static const std::vector<int> none;
    for (const Text* key : keys) {
        const auto held = own.find(*key);
        const std::vector<int>& positions = held == own.end() ? none : held->second;
        // The vectors are compared element by element, so the right positions in another order are
        // a fault too.
        if (const std::vector<int> found = lookup(*key); found != positions)
            return QStringLiteral("%1 of key %2: the book lists %3, the table holds %4")
                .arg(QLatin1StringView(name), quoted(*key), listed(found), listed(positions));
    }
    return {};
}

// Sums of many 64-bit amounts are exact in 128 bits.
__extension__ using Wide = __int128;

// An exact sum: it is a Currency when its value fits one, whatever the
// partial sums did on the way, and a figure that overflowed otherwise.
struct Sum {
    Wide value = 0;

    // A raw amount is at most 2^63 in size and positions are ints, so fewer than 2^31 records add
    // up to less than 2^94, well inside 128 bits.
    void add(Currency amount) { value += amount.raw(); }
    bool fits() const
    {
        // Only the final value is tested. The greatest amount added twice and taken off once
        // passes the range on the way but fits at the end.
        return value >= std::numeric_limits<std::int64_t>::min() &&
               value <= std::numeric_limits<std::int64_t>::max();
    }
};

// What the tables hold for one key: sums over its payments, purchases and advances, but interest
// and balance from a single balance record. Without such a record those two keep their default
// values.
struct Walked {
    Sum payments;
    Sum purchases;
    Sum advances;
    bool hasBalance = false;
    Currency interestPaid;
    Currency balance;
};

// Each table is passed over once and the result serves all the cards and months of a check, which
// then cost one lookup each instead of a new walk.
std::unordered_map<Text, Walked> walk(const CardBook& book)
{
    std::unordered_map<Text, Walked> byKey;
    for (const PaymentRecord& record : book.Payments)
        byKey[record.Key].payments.add(record.Amount);
    for (const PurchaseRecord& record : book.Purchases)
        byKey[record.Key].purchases.add(record.Amount);
    for (const AdvanceRecord& record : book.Advances)
        byKey[record.Key].advances.add(record.Amount);
    for (const BalanceRecord& record : book.Balances) {
        Walked& walked = byKey[record.Key];
        // A flag marks the first record, because its amounts may be zero and could not tell
        // whether a record was seen.
        if (walked.hasBalance)
            continue; // only the first record of a key counts
        walked.hasBalance = true;
        walked.interestPaid = record.InterestPaid;
        walked.balance = record.Balance;
    }
    return byKey;
}

// The figures as the walk has them; a sum beyond Currency's range is a
// figure that overflowed.
struct Expected {
    Figure payments, purchases, advances, interestPaid, balance, available;
};

// The key picks the sums and the card only the credit limit, so the caller must pass a key built
// for that same card. A key without records is normal and gives the figures of an unused month.
Expected expected(const CardBook& book, const std::unordered_map<Text, Walked>& walked, int card,
                  const Text& key)
{
    static const Walked none;
    const auto found = walked.find(key);
    const Walked& sums = found == walked.end() ? none : found->second;
    // fits() is asked before the cast, since narrowing a larger sum to 64 bits would change its
    // value.
    const auto exact = [](const Sum& sum) -> Figure {
        if (!sum.fits())
            return Figure::overflow();
        return Currency::fromRaw(static_cast<std::int64_t>(sum.value));
    };
    Expected figures;
    figures.payments = exact(sums.payments);
    figures.purchases = exact(sums.purchases);
    figures.advances = exact(sums.advances);
    figures.interestPaid = sums.interestPaid;
    figures.balance = sums.balance;
    // The limit is widened before the subtraction. The greatest 64-bit limit less a balance of raw
    // -1 is one past the range, which must come out as an overflow.
    const Wide available = Wide(book.Cards.at(card).CreditLimit.raw()) - sums.balance.raw();
    if (available >= std::numeric_limits<std::int64_t>::min() &&
        available <= std::numeric_limits<std::int64_t>::max())
        figures.available = Currency::fromRaw(static_cast<std::int64_t>(available));
    else
        figures.available = Figure::overflow();
    return figures;
}

// An amount exactly as stored, for the messages: units and ten-thousandths.
QString amount(Currency value)
{
    const std::int64_t raw = value.raw();
    // The lowest 64-bit value has no positive counterpart, so one is added before negating and
    // again after, in unsigned. Raw -12345 gives 12344, then 12345.
    const auto size = static_cast<std::uint64_t>(raw < 0 ? -(raw + 1) : raw) + (raw < 0 ? 1 : 0);
    // The sign is written apart because the units may be zero: raw -5000 is -0.5000. The fraction
    // is padded to four digits, so raw 50005 reads 5.0005 and not 5.5.
    return QStringLiteral("%1%2.%3")
        .arg(raw < 0 ? QStringLiteral("-") : QString())
        .arg(size / 10000)
        .arg(size % 10000, 4, 10, QLatin1Char('0'));
}

QString amount(Figure value)
{
    return value.overflowed() ? QString::fromLatin1(OverflowText) : amount(value.amount());
}

} // namespace

QString checkTables(const OpenBook& open)
{
    const CardBook& book = open.book();
    // The list is built in full before the loop starts, so the five checks have all run by then,
    // and the first fault in list order is returned.
    for (const QString& fault :
         {checkDense(book.Cards, "card"), checkDense(book.Payments, "payment"),
          checkDense(book.Purchases, "purchase"), checkDense(book.Advances, "advance"),
          checkDense(book.Balances, "balance record")})
        if (!fault.isEmpty())
            return fault;

    const int cards = book.Cards.count();
    Positions payments, purchases, advances, balances;
    // Building this list also fills the four maps, which the lookup checks below depend on.
    for (const QString& fault : {checkKeys(book.Payments, "payment", cards, false, payments),
                                 checkKeys(book.Purchases, "purchase", cards, false, purchases),
                                 checkKeys(book.Advances, "advance", cards, false, advances),
                                 checkKeys(book.Balances, "balance record", cards, true, balances)})
        if (!fault.isEmpty())
            return fault;

    // The pointers refer to keys inside the maps, so the maps must not change from here on.
    std::vector<const Text*> keys;
    for (const Positions* table : {&payments, &purchases, &advances, &balances})
        for (const auto& entry : *table)
            keys.push_back(&entry.first);
    // A key held by both payments and purchases is in the list twice. Sorting by the text behind
    // the pointers puts the two side by side, where unique can drop one.
    std::sort(keys.begin(), keys.end(), [](const Text* a, const Text* b) { return *a < *b; });
    keys.erase(std::unique(keys.begin(), keys.end(),
                           [](const Text* a, const Text* b) { return *a == *b; }),
               keys.end());
    for (const QString& fault :
         {checkPositions(payments, keys, "payments",
                         [&open](const Text& key) { return open.paymentsOf(key); }),
          checkPositions(purchases, keys, "purchases",
                         [&open](const Text& key) { return open.purchasesOf(key); }),
          checkPositions(advances, keys, "advances",
                         [&open](const Text& key) { return open.advancesOf(key); })})
        if (!fault.isEmpty())
            return fault;
    // Several balance records may share a key, and the book must find the first of them. The empty
    // key is looked up here as well when a record carries it.
    for (const auto& [key, positions] : balances)
        if (const int found = open.findBalance(key); found != positions.front())
            return QStringLiteral("balance record of key %1: the book finds %2, the first is %3")
                .arg(quoted(key))
                .arg(found)
                .arg(positions.front());
    return {};
}

QString checkFigures(const OpenBook& open, int firstYear, int lastYear)
{
    const CardBook& book = open.book();
    const std::unordered_map<Text, Walked> walked = walk(book);
    for (int card = 1; card <= book.Cards.count(); ++card) {
        // With firstYear after lastYear nothing is compared and the check passes.
        for (int year = firstYear; year <= lastYear; ++year) {
            // Months without a record are compared too, so a figure the book gives for an unused
            // month is caught.
            for (int month = 1; month <= 12; ++month) {
                const Text key = monthKey(year, card, month);
                const Expected want = expected(book, walked, card, key);
                const MonthFigures got = open.monthFigures(year, card, month);
                const auto differs = [](Figure expected, Figure value) {
                    return expected != value;
                };
                const std::pair<const char*, bool> figures[] = {
                    {"payments", differs(want.payments, got.Payments)},
                    {"purchases", differs(want.purchases, got.Purchases)},
                    {"advances", differs(want.advances, got.Advances)},
                    {"interest paid", differs(want.interestPaid, got.InterestPaid)},
                    {"balance", differs(want.balance, got.Balance)},
                    {"credit available", differs(want.available, got.CreditAvailable)},
                };
                // The message names the first figure that differs, but the amounts in it are the
                // ones the book gave, not those of the walk.
                for (const auto& [name, wrong] : figures)
                    if (wrong)
                        return QStringLiteral("%1 of card %2 in %3/%4 (key %5) differ from a "
                                              "walk over the tables: payments %6, purchases %7, "
                                              "advances %8, interest %9, balance %10")
                            .arg(QLatin1StringView(name))
                            .arg(card)
                            .arg(month)
                            .arg(year)
                            .arg(quoted(key), amount(got.Payments), amount(got.Purchases),
                                 amount(got.Advances), amount(got.InterestPaid))
                            .arg(amount(got.Balance));
            }
        }
    }
    return {};
}

QString checkOverview(const OpenBook& open, int year, int month)
{
    const CardBook& book = open.book();
    const GridView view = overview(book, open.figureIndex(), year, month);
    // The row count is settled first, because the loop below indexes the rows by card.
    if (view.Rows.size() != static_cast<std::size_t>(book.Cards.count()))
        return QStringLiteral("the overview of %1/%2 has %3 rows for %4 cards")
            .arg(month)
            .arg(year)
            .arg(view.Rows.size())
            .arg(book.Cards.count());
    const std::unordered_map<Text, Walked> walked = walk(book);
    for (int card = 1; card <= book.Cards.count(); ++card) {
        // Cards count from 1 and rows from 0, so card 1 is in row 0.
        const std::vector<Text>& row = view.Rows[static_cast<std::size_t>(card - 1)];
        const Expected want = expected(book, walked, card, monthKey(year, card, month));
        // The order must be that of the grid's columns: cells[0] belongs to column 1, since column
        // 0 holds the card's label.
        const Figure cells[] = {want.payments,     want.purchases, want.advances,
                                want.interestPaid, want.balance,   want.available};
        // Seven cells are one label and six figures. This must be known before the cells are read,
        // as column 6 takes cells[5], the last one.
        if (row.size() != 7)
            return QStringLiteral("the overview's row of card %1 has %2 cells")
                .arg(card)
                .arg(row.size());
        if (row[0] != cardLabel(book.Cards.at(card), "  "))
            return QStringLiteral("the overview names card %1 %2").arg(card).arg(quoted(row[0]));
        for (std::size_t column = 1; column < row.size(); ++column) {
            const Figure figure = cells[column - 1];
            // The comparison is between texts, so a right amount in another format is a fault. An
            // overflowed figure goes through the same formatter.
            if (row[column] != formatNumber(figure, AmountPattern))
                return QStringLiteral("the overview of %1/%2 shows %3 in column %4 of card %5, "
                                      "a walk over the tables gives %6")
                    .arg(month)
                    .arg(year)
                    .arg(quoted(row[column]))
                    .arg(column)
                    .arg(card)
                    .arg(quoted(formatNumber(figure, AmountPattern)));
        }
    }
    return {};
}

QString checkRoundTrip(const OpenBook& open)
{
    const Result<QByteArray> bytes = writeCardBook(open.book());
    if (!bytes)
        return {};
    const Result<CardBook> read = readCardBook(bytes.value());
    if (!read)
        return QStringLiteral("the book's own bytes do not read back: ") + read.error();
    if (!(read.value() == open.book())) {
        const CardBook& a = open.book();
        const CardBook& b = read.value();
        // The message gives counts only, the open book's before the one read back. When each pair
        // is equal, the difference lies in the contents and not in the number of records.
        return QStringLiteral("the book read back from its bytes differs: cards %1/%2, payments "
                              "%3/%4, purchases %5/%6, advances %7/%8, balance records %9/%10")
            .arg(a.Cards.count())
            .arg(b.Cards.count())
            .arg(a.Payments.count())
            .arg(b.Payments.count())
            .arg(a.Purchases.count())
            .arg(b.Purchases.count())
            .arg(a.Advances.count())
            .arg(b.Advances.count())
            .arg(a.Balances.count())
            .arg(b.Balances.count());
    }
    return {};
}

CardBook withoutEmptyRecords(const CardBook& book)
{
    CardBook kept;
    kept.Cards = book.Cards;
    const auto copy = [](const auto& from, auto& to) {
        for (const auto& record : from)
            if (!holdsNothing(record))
                to.append(record);
    };
    copy(book.Payments, kept.Payments);
    copy(book.Purchases, kept.Purchases);
    copy(book.Advances, kept.Advances);
    copy(book.Balances, kept.Balances);
    return kept;
}

} // namespace varnet::monkey
