// The report's one-pass reading against the book reader: the same files
// refused, the same views from what it keeps.

#include "book/bookfile.h"
#include "book/views.h"
#include "tools/reportbook.h"
#include "tools/samplebook.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <string>
#include <vector>

using namespace varnet;

namespace {

constexpr int FirstYear = 1994;

// Returns an empty array when the book cannot be written; the failure is already recorded by then,
// with the writer's message.
QByteArray fileOf(const CardBook& book)
{
    auto bytes = WriteCardBook(book);
    EXPECT_TRUE(bytes.ok()) << bytes.error().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

// A sample book with the oddities the figures must survive: a second balance
// record for a key, transactions of a card the book does not have, keys that
// are not of the usual form.
CardBook sampleBook()
{
    CardBook book = GenerateSampleBook(4, 2, 3000, 11, FirstYear);
    // Card 1 in March of the first year. The second balance, the advance and one of the detail
    // checks below use this key.
    const Text march = MonthKey(FirstYear, 1, 3);
    book.Balances.append({Currency::fromUnits(99), Currency::fromUnits(99), march});
    // Card number 9 is the one without a card record.
    book.Payments.append({Currency::fromUnits(5), "Cash", "Bank", MonthKey(FirstYear, 9, 3), "03/01/94"});
    book.Purchases.append({Currency::fromUnits(7), "Odd", "Key", "1994x0103", "03/01/94"});
    // A negative amount, -1.2345, which also has more decimals than are printed.
    book.Advances.append({Currency::fromRaw(-12345), "Back", march, "03/02/94"});
    return book;
}

// One key for each card and one for the number after the last: with 4 cards, the numbers 1 to 5.
// The reader hands over the cards it has read, so the caller need not know their count beforehand.
std::vector<Text> keysOfMonth(const Table<CardRecord>& cards, int year, int month)
{
    std::vector<Text> keys;
    for (int n = 1; n <= cards.count() + 1; ++n)
        keys.push_back(MonthKey(year, n, month));
    return keys;
}

TEST(ReportBook, KeepsWhatGivesTheSameViewsAsTheWholeBook)
{
    const QByteArray bytes = fileOf(sampleBook());
    // The book read back from the same bytes is the measure, not the one built in memory, so both
    // sides have gone through the file format.
    auto whole = ReadCardBook(bytes);
    ASSERT_TRUE(whole.ok());
    const CardBook& book = whole.value();
    FigureIndex index;

    for (int year = FirstYear; year <= FirstYear + 1; ++year) {
        for (int month = 1; month <= 12; ++month) {
            SCOPED_TRACE(MonthKey(year, 0, month));
            // Folded is enough where a view shows sums; the details further down list single
            // transactions and therefore ask for Whole.
            const auto folded = ReadReportBook(
                bytes, [&](const Table<CardRecord>& cards) { return keysOfMonth(cards, year, month); },
                KeptRecords::Folded);
            ASSERT_TRUE(folded);
            EXPECT_EQ(folded->Cards, book.Cards);
            // A new index for each folded book: the figures of another book, or of another month,
            // must not be reused.
            FigureIndex foldedIndex;
            EXPECT_EQ(Overview(*folded, foldedIndex, year, month), Overview(book, index, year, month));
        }
        for (int card = 1; card <= book.Cards.count(); ++card) {
            // The year view needs twelve keys of one card, so the table of cards is not consulted.
            auto keys = [&](const Table<CardRecord>&) {
                std::vector<Text> wanted;
                for (int month = 1; month <= 12; ++month)
                    wanted.push_back(MonthKey(year, card, month));
                return wanted;
            };
            const auto folded = ReadReportBook(bytes, keys, KeptRecords::Folded);
            ASSERT_TRUE(folded);
            FigureIndex foldedIndex;
            EXPECT_EQ(YearTable(*folded, foldedIndex, year, card), YearTable(book, index, year, card));
        }
    }

    // The last key is looked up exactly as it stands in the record, though it has no usual form.
    for (const Text& key : {MonthKey(FirstYear, 1, 3), MonthKey(FirstYear + 1, 2, 7), Text("1994x0103")}) {
        SCOPED_TRACE(key);
        const auto kept = ReadReportBook(
            bytes, [&](const Table<CardRecord>&) { return std::vector<Text>{key}; }, KeptRecords::Whole);
        ASSERT_TRUE(kept);
        for (const DetailsKind kind : {DetailsKind::Payments, DetailsKind::Purchases, DetailsKind::Advances})
            EXPECT_EQ(Details(*kept, kind, key), Details(book, kind, key));
    }

    // Without keys no payment or balance is kept, yet the cards are complete. The cards view needs
    // no more than that.
    const auto cardsOnly = ReadReportBook(
        bytes, [](const Table<CardRecord>&) { return std::vector<Text>(); }, KeptRecords::Whole);
    ASSERT_TRUE(cardsOnly);
    EXPECT_EQ(CardDetails(*cardsOnly), CardDetails(book));
    EXPECT_TRUE(cardsOnly->Payments.isEmpty());
    EXPECT_TRUE(cardsOnly->Balances.isEmpty());
}

// Tells whether the report's reader accepts the bytes. The keys include card 1 in January, the key
// of the payment in the damage cases, so that record is among those asked for.
bool reportReads(const QByteArray& bytes)
{
    return ReadReportBook(
               bytes, [](const Table<CardRecord>& cards) { return keysOfMonth(cards, FirstYear, 1); },
               KeptRecords::Folded)
        .has_value();
}

TEST(ReportBook, RefusesEveryTruncationTheBookReaderRefuses)
{
    CardBook book = GenerateSampleBook(2, 1, 12, 5, FirstYear);
    const QByteArray bytes = fileOf(book);
    int refused = 0;
    // Runs from the empty file to the complete one, so the last round is the one that must
    // succeed.
    for (qsizetype size = 0; size <= bytes.size(); ++size) {
        const QByteArray cut = bytes.left(size);
        const bool readerReads = ReadCardBook(cut).ok();
        EXPECT_EQ(reportReads(cut), readerReads) << "first " << size << " bytes";
        refused += !readerReads;
    }
    // Each shorter length must be refused: for n bytes these are the lengths 0 to n - 1, n in
    // total. This also fails if both readers agree in accepting a cut file.
    EXPECT_EQ(refused, bytes.size());
}

// One change to the bytes of a small book and the verdict both readers must give. The inserted
// bytes may be more than the removed ones, and the rest then moves back. cardCountWithTag3
// replaces four bytes by six: the same count of 1, now as tag 3 and a 32-bit value, which stays
// readable.
struct Damage {
    const char* name;
    qsizetype offset; // -1: at the end
    qsizetype removed;
    QByteArray inserted;
    bool readable;
};

void PrintTo(const Damage& c, std::ostream* os) { *os << c.name; }

class ReportBookDamage : public ::testing::TestWithParam<Damage> {};

// The damage is applied to the finished bytes, because the writer would not produce such files.
// Checking both readers against a fixed verdict also catches the case that they agree on a wrong
// one.
TEST_P(ReportBookDamage, IsJudgedAsTheBookReaderJudgesIt)
{
    CardBook book;
    // The other fields keep their defaults. Longer texts here would move the offsets that the
    // cases rely on.
    book.Cards.append().Institution = "Bank";
    book.Payments.append({Currency::fromUnits(3), "Cash", "Here", MonthKey(FirstYear, 1, 1), "01/02/94"});
    QByteArray bytes = fileOf(book);
    const Damage& damage = GetParam();
    if (damage.offset < 0)
        bytes.append(damage.inserted);
    else
        bytes.replace(damage.offset, damage.removed, damage.inserted);
    EXPECT_EQ(ReadCardBook(bytes).ok(), damage.readable);
    EXPECT_EQ(reportReads(bytes), damage.readable);
}

// The bytes of a 16-bit number in the order of the file, on any machine: 7 becomes 07 00, and -1
// becomes FF FF.
QByteArray le16(qint16 v)
{
    QByteArray out(2, '\0');
    qToLittleEndian(v, out.data());
    return out;
}
// The four-byte form, used behind tag 3: 1 becomes 01 00 00 00.
QByteArray le32(qint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian(v, out.data());
    return out;
}

// Offsets in the file of one card (institution "Bank") and one payment: the
// header takes bytes 0 to 19 (the card count's tag at 0 and value at 2, the
// balance count at 16, the reserved value at 18); the card entry's numbers take
// 20 to 39, the account number's tag and length lie at 40 and 42, the
// institution's at 44 and 46.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportBookDamage,
    ::testing::Values(Damage{"unknownCountTag", 0, 2, le16(7), false},
                      Damage{"negativeCardCount", 2, 2, le16(-1), false},
                      Damage{"cardCountWithTag3", 0, 4, le16(3) + le32(1), true},
                      Damage{"negativeBalanceCount", 16, 2, le16(-1), false},
                      Damage{"unknownReservedTag", 18, 2, le16(9), false},
                      Damage{"reservedValueWithData", 18, 2, le16(2) + le16(77), true},
                      Damage{"textLengthWithTag3", 40, 4, le16(3) + le32(0), true},
                      Damage{"negativeTextLength", 42, 2, le16(-3), false},
                      Damage{"textLongerThanTheFile", 46, 2, le16(3000), false},
                      Damage{"unknownTextTag", 44, 2, le16(5), false},
                      Damage{"bytesAfterTheEnd", -1, 0, QByteArray("tail"), true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
