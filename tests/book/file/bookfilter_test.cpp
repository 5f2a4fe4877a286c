// Reads that keep only some records: they keep exactly what the filter asks
// for, and they refuse exactly the files a full read refuses, for the same
// reason.

#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "tools/samplebook.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

using namespace varnet;

namespace {

constexpr int FirstYear = 1994;

QByteArray fileOf(const CardBook& book)
{
    auto bytes = writeCardBook(book);
    EXPECT_TRUE(bytes.ok()) << bytes.error().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

constexpr int SampleCards = 4;
constexpr int SteadyPayments = 40;

// A sample book with the oddities a filter must pass through untouched: a
// second balance record for a key, transactions of a card the book does not
// have, keys that are not of the usual form.
CardBook sampleBook()
{
    CardBook book = generateSampleBook(SampleCards, 2, 3000, 11, FirstYear);
    addOddRecords(book, FirstYear);
    return book;
}

// The whole book without the records whose key `keep` turns down, asking it
// once per record in file order, as a filtered read does.
CardBook keptOf(CardBook book, const KeyTest& keep)
{
    const auto drop = [&](const auto& record) { return !keep(record.Key); };
    book.Payments.removeIf(drop);
    book.Purchases.removeIf(drop);
    book.Advances.removeIf(drop);
    book.Balances.removeIf(drop);
    return book;
}

// A filter that counts its calls and checks that it is handed the cards.
struct CountedFilter {
    explicit CountedFilter(std::function<KeyTest(const Table<CardRecord>&)> maker)
        : make(std::move(maker))
    {}

    std::function<KeyTest(const Table<CardRecord>&)> make;
    int calls = 0;
    Table<CardRecord> cardsSeen;

    RecordFilter filter()
    {
        return [this](const Table<CardRecord>& cards) {
            ++calls;
            cardsSeen = cards;
            return make(cards);
        };
    }
};

struct FilterCase {
    const char* name;
    // The key test for the given cards; it may keep state between calls.
    std::function<KeyTest(const Table<CardRecord>&)> make;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

KeyTest keepNothing()
{
    return [](std::string_view) { return false; };
}

class FilteredRead : public testing::TestWithParam<FilterCase> {};

TEST_P(FilteredRead, KeepsTheCardsAndExactlyTheRecordsTheFilterAsksFor)
{
    const CardBook book = sampleBook();
    const QByteArray bytes = fileOf(book);

    CountedFilter counted(GetParam().make);
    Result<CardBook> read = readCardBook(bytes, counted.filter());
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(counted.calls, 1);
    EXPECT_EQ(counted.cardsSeen, book.Cards);

    KeyTest expected = GetParam().make(book.Cards);
    if (!expected)
        expected = [](std::string_view) { return true; };
    EXPECT_EQ(read.value(), keptOf(book, expected));
}

INSTANTIATE_TEST_SUITE_P(
    BookFile, FilteredRead,
    testing::Values(FilterCase{"emptyTestKeepsAll",
                               [](const Table<CardRecord>&) { return KeyTest(); }},
                    FilterCase{"nothing", [](const Table<CardRecord>&) { return keepNothing(); }},
                    FilterCase{"everyCardOfAMonth",
                               [](const Table<CardRecord>& cards) {
                                   return KeyTest([count = cards.count()](std::string_view key) {
                                       for (int n = 1; n <= count; ++n)
                                           if (key == monthKey(FirstYear, n, 3))
                                               return true;
                                       return false;
                                   });
                               }},
                    FilterCase{"aCardTheBookLacks",
                               [](const Table<CardRecord>&) {
                                   return KeyTest([](std::string_view key) {
                                       return key == monthKey(FirstYear, SampleCards + 1, 3);
                                   });
                               }},
                    FilterCase{"theOddKeys",
                               [](const Table<CardRecord>&) {
                                   return KeyTest([odd = oddKeys(FirstYear)](std::string_view key) {
                                       return std::find(odd.begin(), odd.end(), key) != odd.end();
                                   });
                               }},
                    // Asked once per record in file order, so it keeps every third.
                    FilterCase{"everyThirdRecord",
                               [](const Table<CardRecord>&) {
                                   return KeyTest(
                                       [n = 0](std::string_view) mutable { return n++ % 3 == 0; });
                               }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FilteredRead, WithoutAFilterKeepsEverything)
{
    const CardBook book = sampleBook();
    Result<CardBook> read = readCardBook(fileOf(book), RecordFilter());
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value(), book);
}

// The records of the first two months of card 1 and of the odd keys, with a
// screen that passes over the other keys without asking the test; the test
// counts the keys it is asked about.
KeyTest screenedMonths(int& asked)
{
    std::vector<Text> keys = {monthKey(FirstYear, 1, 1), monthKey(FirstYear, 1, 2)};
    for (const Text& odd : oddKeys(FirstYear))
        keys.push_back(odd);
    auto screen = std::make_shared<KeyScreen>();
    for (const Text& key : keys)
        screen->add(key);
    return KeyTest(
        [keys, &asked](std::string_view key) {
            ++asked;
            return std::find(keys.begin(), keys.end(), key) != keys.end();
        },
        std::move(screen));
}

TEST(FilteredRead, AScreenedTestKeepsItsKeysAndIsNotAskedAboutTheKeysTheScreenTurnsDown)
{
    const CardBook book = sampleBook();
    int asked = 0;
    const Result<CardBook> read =
        readCardBook(fileOf(book), [&](const Table<CardRecord>&) { return screenedMonths(asked); });
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    int unused = 0;
    const CardBook expected = keptOf(book, screenedMonths(unused));
    EXPECT_EQ(read.value(), expected);
    EXPECT_GT(expected.Payments.count() + expected.Purchases.count(), 0);
    // Every record the screen admits is asked about once, and no other.
    int admitted = 0;
    const KeyTest probe = screenedMonths(unused);
    const auto count = [&](const auto& table) {
        for (const auto& record : table)
            admitted += probe.screen()->admits(record.Key) ? 1 : 0;
    };
    count(book.Payments);
    count(book.Purchases);
    count(book.Advances);
    count(book.Balances);
    EXPECT_EQ(asked, admitted);
    EXPECT_LT(asked, book.Payments.count() + book.Purchases.count());
}

int screenedAsked = 0;

// Filters that keep nothing, everything, or some: a filtered read must check
// the records it passes over as closely as the ones it keeps.
const FilterCase refusalFilters[] = {
    {"nothing", [](const Table<CardRecord>&) { return keepNothing(); }},
    {"everything",
     [](const Table<CardRecord>&) { return KeyTest([](std::string_view) { return true; }); }},
    {"oneMonth",
     [](const Table<CardRecord>&) {
         return KeyTest([](std::string_view key) { return key == monthKey(FirstYear, 1, 1); });
     }},
    {"screenedMonths", [](const Table<CardRecord>&) { return screenedMonths(screenedAsked); }},
};

void expectJudgedAlike(const QByteArray& bytes)
{
    const Result<CardBook> whole = readCardBook(bytes);
    for (const FilterCase& c : refusalFilters) {
        SCOPED_TRACE(c.name);
        CountedFilter counted(c.make);
        const Result<CardBook> filtered = readCardBook(bytes, counted.filter());
        ASSERT_EQ(filtered.ok(), whole.ok());
        EXPECT_EQ(filtered.error(), whole.error());
        EXPECT_LE(counted.calls, 1);
        if (whole.ok()) {
            EXPECT_EQ(filtered.value(), keptOf(whole.value(), c.make(whole.value().Cards)));
        }
    }
}

TEST(FilteredRead, RefusesEveryTruncationWithTheSameReason)
{
    const QByteArray bytes = fileOf(generateSampleBook(2, 1, 12, 5, FirstYear));
    for (qsizetype size = 0; size <= bytes.size(); ++size) {
        SCOPED_TRACE(testing::Message() << "first " << size << " bytes");
        expectJudgedAlike(bytes.left(size));
    }
}

struct Damage {
    const char* name;
    qsizetype offset; // -1: at the end
    qsizetype removed;
    QByteArray inserted;
    bool readable;
};

void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

class DamagedFile : public testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsJudgedAsTheFullReadJudgesIt)
{
    CardBook book;
    book.Cards.append().Institution = "Bank";
    book.Payments.append(
        {Currency::fromUnits(3), "Cash", "Here", monthKey(FirstYear, 1, 1), "01/02/94"});
    book.Balances.append(
        {Currency::fromUnits(1), Currency::fromUnits(2), monthKey(FirstYear, 1, 2)});
    QByteArray bytes = fileOf(book);
    // The offsets below are right.
    ASSERT_EQ(bytes.mid(96, 9).toStdString(), monthKey(FirstYear, 1, 1));
    ASSERT_EQ(bytes.mid(109, 4), "Cash");
    const Damage& damage = GetParam();
    if (damage.offset < 0)
        bytes.append(damage.inserted);
    else
        bytes.replace(damage.offset, damage.removed, damage.inserted);
    EXPECT_EQ(readCardBook(bytes).ok(), damage.readable);
    expectJudgedAlike(bytes);
}

QByteArray le16(qint16 v)
{
    QByteArray out(2, '\0');
    qToLittleEndian(v, out.data());
    return out;
}
QByteArray le32(qint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// Offsets in the file of one card (institution "Bank"), one payment and one
// balance record: the header takes bytes 0 to 19 (the card count's tag at 0 and
// value at 2, the payment count's at 4 and 6, the balance count at 16, the
// reserved value at 18); the card entry's numbers take 20 to 39, the account
// number's tag and length lie at 40 and 42, the institution's at 44 and 46; the
// card ends at 84; the payment's amount takes 84 to 91, the tag and length of
// its key lie at 92 and 94, those of its method at 105 and 107.
INSTANTIATE_TEST_SUITE_P(
    BookFile, DamagedFile,
    testing::Values(Damage{"unknownCountTag", 0, 2, le16(7), false},
                    Damage{"negativeCardCount", 2, 2, le16(-1), false},
                    Damage{"cardCountWithTag3", 0, 4, le16(3) + le32(1), true},
                    Damage{"paymentCountTooLarge", 6, 2, le16(2), false},
                    Damage{"negativeBalanceCount", 16, 2, le16(-1), false},
                    Damage{"unknownReservedTag", 18, 2, le16(9), false},
                    Damage{"reservedValueWithData", 18, 2, le16(2) + le16(77), true},
                    Damage{"textLengthWithTag3", 40, 4, le16(3) + le32(0), true},
                    Damage{"negativeTextLength", 42, 2, le16(-3), false},
                    Damage{"textLongerThanTheFile", 46, 2, le16(3000), false},
                    Damage{"unknownTextTag", 44, 2, le16(5), false},
                    Damage{"keyWithUnknownTag", 92, 2, le16(4), false},
                    Damage{"keyLongerThanTheFile", 94, 2, le16(30000), false},
                    Damage{"negativeLengthAfterTheKey", 107, 2, le16(-1), false},
                    Damage{"methodLengthWithTag3", 105, 4, le16(3) + le32(4), true},
                    Damage{"bytesAfterTheEnd", -1, 0, QByteArray("tail"), true}),
    [](const auto& row) { return std::string(row.param.name); });

// A book of one card and many payments whose texts keep one length, as a
// book's keys and dates do: after a few entries the filtered read expects the
// lengths again (BookParser::walkField). Damage to an entry after such a run
// must be judged as the full read judges it.
CardBook steadyBook(int payments = SteadyPayments, bool balance = true)
{
    CardBook book;
    book.Cards.append().Institution = "Bank";
    for (int i = 0; i < payments; ++i)
        book.Payments.append({Currency::fromUnits(i), "Cash", "Here",
                              monthKey(FirstYear, 1, 1 + i % 12), "01/02/94"});
    if (balance)
        book.Balances.append(
            {Currency::fromUnits(1), Currency::fromUnits(2), monthKey(FirstYear, 1, 2)});
    return book;
}

// Where payment `index` of steadyBook() starts in its file: the file of the
// book with the payments before it alone ends there (the counts' sizes do
// not change below 32768).
qsizetype steadyPaymentAt(int index) { return fileOf(steadyBook(index, false)).size(); }

struct SteadyDamage {
    const char* name;
    qsizetype offset; // in the entry: its key's tag at 8, length at 10, date's tag at 37
    qsizetype removed;
    QByteArray inserted;
    bool readable;
};

void PrintTo(const SteadyDamage& c, std::ostream* os) { *os << c.name; }

class DamageAfterSteadyLengths : public testing::TestWithParam<SteadyDamage> {};

TEST_P(DamageAfterSteadyLengths, IsJudgedAsTheFullReadJudgesIt)
{
    const SteadyDamage& damage = GetParam();
    for (const int index : {SteadyPayments / 2, SteadyPayments - 1}) {
        SCOPED_TRACE(index);
        QByteArray bytes = fileOf(steadyBook());
        const qsizetype at = steadyPaymentAt(index);
        // The offsets below are right.
        ASSERT_EQ(bytes.mid(at + 12, 9).toStdString(), monthKey(FirstYear, 1, 1 + index % 12));
        ASSERT_EQ(bytes.mid(at + 41, 8), "01/02/94");
        bytes.replace(at + damage.offset, damage.removed, damage.inserted);
        EXPECT_EQ(readCardBook(bytes).ok(), damage.readable);
        expectJudgedAlike(bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BookFile, DamageAfterSteadyLengths,
    testing::Values(SteadyDamage{"keyWithUnknownTag", 8, 2, le16(4), false},
                    SteadyDamage{"keyWithTag0", 8, 2, le16(0), false},
                    SteadyDamage{"keyLengthWithTag3", 8, 4, le16(3) + le32(9), true},
                    SteadyDamage{"emptyKey", 8, 13, le16(0), true},
                    SteadyDamage{"negativeKeyLength", 10, 2, le16(-9), false},
                    SteadyDamage{"keyLongerThanTheFile", 10, 2, le16(30000), false},
                    SteadyDamage{"keyOneShorter", 10, 2, le16(8), false},
                    SteadyDamage{"keyOneLonger", 10, 2, le16(10), false},
                    SteadyDamage{"longerKey", 10, 11, le16(10) + QByteArray("1994001010"), true},
                    SteadyDamage{"negativeDateLength", 39, 2, le16(-1), false},
                    SteadyDamage{"dateLengthWithTag3", 37, 4, le16(3) + le32(8), true},
                    SteadyDamage{"emptyDate", 37, 12, le16(0), true},
                    SteadyDamage{"dateWithUnknownTag", 37, 2, le16(1), false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(FilteredRead, RefusesEveryTruncationAfterSteadyLengthsWithTheSameReason)
{
    const QByteArray bytes = fileOf(steadyBook());
    const qsizetype from = steadyPaymentAt(SteadyPayments - 2);
    for (qsizetype size = from; size <= bytes.size(); ++size) {
        SCOPED_TRACE(testing::Message() << "first " << size << " bytes");
        expectJudgedAlike(bytes.left(size));
    }
}

class FileRead : public testing::Test {
protected:
    QTemporaryDir dir;

    QString write(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }
};

TEST_F(FileRead, ReadsAFileAsTheBytesAreRead)
{
    ASSERT_TRUE(dir.isValid());
    const QByteArray bytes = fileOf(sampleBook());
    const RecordFilter oneMonth = [](const Table<CardRecord>&) {
        return KeyTest([](std::string_view key) { return key == monthKey(FirstYear, 2, 5); });
    };
    const QByteArray files[] = {bytes, bytes.left(bytes.size() - 1), bytes + "tail", QByteArray()};
    for (const QByteArray& contents : files) {
        SCOPED_TRACE(contents.size());
        const QString path = write("BOOK.VNT", contents);
        for (const RecordFilter& filter : {oneMonth, RecordFilter()}) {
            const Result<BookFileRead> fromFile = readBookFile(path, filter);
            const Result<CardBook> inMemory = readCardBook(contents, filter);
            ASSERT_EQ(fromFile.ok(), inMemory.ok());
            if (fromFile.ok()) {
                EXPECT_EQ(fromFile.value().book, inMemory.value());
            } else {
                EXPECT_EQ(fromFile.error(),
                          QStringLiteral("cannot read %1: %2").arg(path, inMemory.error()));
            }
        }
    }
}

TEST_F(FileRead, AFileThatCannotBeOpenedIsRefusedWithTheReason)
{
    ASSERT_TRUE(dir.isValid());
    for (const QString& path : {dir.filePath(QStringLiteral("MISSING.VNT")), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        const Result<BookFileRead> read = readBookFile(path);
        ASSERT_FALSE(read.ok());
        EXPECT_TRUE(read.error().contains(path)) << read.error().toStdString();
    }
}

} // namespace
