// The statement files banks really write, each quirk in a small file of our
// own (tests/data/statements): day-first dates, lists and comments before a
// QIF file's transactions, OFX end tags written or left out, CDATA, several
// accounts in one file, and the character sets files declare and use. Also the
// guess of a file's date order and the decoding every reader shares.

#include "book/editing/openbook.h"
#include "book/import/csvstatement.h"
#include "book/import/ofxstatement.h"
#include "book/import/qifstatement.h"
#include "book/import/statementfile.h"
#include "book/import/statementimport.h"
#include "tests/support/cents.h"

#include <gtest/gtest.h>

#include <QFile>

#include <optional>
#include <string>
#include <vector>

using namespace varnet;
using varnet::testing::cents;

namespace {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(VARNET_TEST_DATA "/statements/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

Result<Statement> readFixture(const char* name)
{
    const std::string file(name);
    const QByteArray bytes = fixture(name);
    if (file.ends_with(".qif"))
        return readQif(bytes);
    if (file.ends_with(".csv")) {
        const QString text = decodeStatementText(bytes);
        return readCsv(text, guessCsvLayout(text));
    }
    return readOfx(bytes);
}

struct QuirkLine {
    QDate date; // invalid for a refused transaction
    std::int64_t amountCents;
    const char16_t* description;
    int account = 0;
    const char16_t* problem = u""; // StatementLine::Problem
};

struct Quirk {
    const char* name;
    const char* file;
    const char16_t* encoding;
    std::vector<const char16_t*> accounts;
    std::vector<QuirkLine> lines;
    std::optional<DateOrder> order = std::nullopt; // the order a QIF file's dates were read in
};

class StatementQuirk : public ::testing::TestWithParam<Quirk> {};

TEST_P(StatementQuirk, readsRight)
{
    const Quirk& quirk = GetParam();
    const Result<Statement> read = readFixture(quirk.file);
    ASSERT_TRUE(read) << read.error().toStdString();
    const Statement& statement = read.value();
    if (!std::string(quirk.file).ends_with(".csv")) {
        EXPECT_EQ(statement.Encoding, QString::fromUtf16(quirk.encoding));
    }
    ASSERT_EQ(statement.Accounts.size(), quirk.accounts.size());
    for (std::size_t a = 0; a < quirk.accounts.size(); ++a)
        EXPECT_EQ(statement.Accounts[a], QString::fromUtf16(quirk.accounts[a]));
    if (quirk.order) {
        ASSERT_TRUE(statement.Dates);
        EXPECT_EQ(statement.Dates->Order, *quirk.order);
    }
    ASSERT_EQ(statement.Lines.size(), quirk.lines.size());
    for (std::size_t i = 0; i < quirk.lines.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "transaction " << i + 1);
        const StatementLine& line = statement.Lines[i];
        const QuirkLine& expected = quirk.lines[i];
        EXPECT_EQ(line.Problem, QString::fromUtf16(expected.problem));
        EXPECT_EQ(line.Date, expected.date);
        if (expected.date.isValid()) {
            EXPECT_EQ(line.Amount, cents(expected.amountCents));
        }
        EXPECT_EQ(line.Description, QString::fromUtf16(expected.description));
        EXPECT_EQ(line.Account, expected.account);
    }
}

QDate nov25(int day) { return QDate(2025, 11, day); }
QDate may26(int day) { return QDate(2026, 5, day); }

const Quirk Quirks[] = {
    // A German bank's QIF: no day above 12, dots and decimal commas say day
    // first, so all three are in November.
    {"qifDayFirstWithDots",
     "dayfirst.qif",
     u"Windows-1252",
     {},
     {{nov25(3), -1250, u"Lindenhof B\u00e4ckerei"},
      {nov25(7), -123400, u"M\u00f6belhaus Ahornweg"},
      {nov25(10), 25000, u"Gutschrift Gehalt"}},
     DateOrder::DMY},
    // A savings bank's CSV: 05.12.25 is the 5th of December.
    {"csvDayFirstWithDots",
     "dayfirst.csv",
     u"",
     {},
     {{QDate(2025, 12, 5), -420, u"Kiosk am Weiher"},
      {QDate(2025, 12, 9), -6100, u"Stadtwerke Birkenau"}}},
    // Three dates only day first can read, one only month first: day first
    // wins, and the other is refused with its line.
    {"qifOrdersDisagree",
     "mixed-order.qif",
     u"UTF-8",
     {},
     {{QDate(2026, 1, 13), -500, u"Harbor Lane Books"},
      {QDate(2026, 1, 20), -600, u"Harbor Lane Books"},
      {QDate(), 0, u"Willowmere Tea", 0, u"line 10: not a date in the order DD/MM/YY"},
      {QDate(2026, 1, 25), -800, u"Harbor Lane Books"}},
     DateOrder::DMY},
    // Comment lines, a class list whose last record never ends and a
    // category list before a cash section; 099 is 1999.
    {"qifListsAndCommentsFirst",
     "lists-first.qif",
     u"UTF-8",
     {},
     {{QDate(1999, 3, 25), -2000, u"Market stall Elmside"}, {QDate(2026, 4, 2), -350, u"Bus fare"}},
     DateOrder::MDY},
    {"qifOtherAssetSection",
     "other-asset.qif",
     u"UTF-8",
     {},
     {{may26(12), -4200, u"Rivergate Hardware"}}},
    {"qifUtf16", "utf16.qif", u"UTF-16", {}, {{may26(14), -999, u"Sm\u00f8rrebr\u00f8d Corner"}}},
    // End tags on leaves, <BANKTRANLIST> left open before </CCSTMTRS>, types
    // in mixed case, a raw '&' kept, an empty memo.
    {"ofxEndTagsAndOpenList",
     "end-tags.ofx",
     u"UTF-8",
     {u"5500000000004321"},
     {{may26(4), -3140, u"B&R Hardware"},
      {may26(9), 7500, u"Payment received"},
      {may26(11), -200, u"Oak & Ivy Wines"}}},
    // OFX 2: the payee in CDATA, UTF-8 as declared.
    {"qfxCdataInUtf8",
     "cdata.qfx",
     u"UTF-8",
     {u"XXXX8765"},
     {{may26(6), -1480, u"Cr\u00eaperie \u00c9toile & Fils"},
      {may26(7), -310, u"Caf\u00e9 Lumen"}}},
    // Two accounts' statements; an amount that does not read refuses its
    // transaction alone.
    {"ofxTwoAccounts",
     "two-accounts.ofx",
     u"UTF-8",
     {u"4000123456789010", u"XXXXXXXXXXXX4321"},
     {{may26(2), -1000, u"Pinecrest Diner", 0},
      {QDate(), 0, u"Pinecrest Diner", 0, u"line 37: <TRNAMT> \"abc\" is not an amount"},
      {may26(4), -2000, u"Sable Street Books", 1},
      {may26(5), 500, u"Sable Street Books", 1},
      {may26(6), -6000, u"Elm Row ATM", 1}}},
    // The header says Windows-1252; the bytes are UTF-8.
    {"ofxUtf8UnderA1252Header",
     "utf8-says-1252.ofx",
     u"UTF-8",
     {u"778899"},
     {{may26(8), -825, u"Brook \u00a6 Vale Deli"}}},
    {"ofxLatin1AsDeclared",
     "latin1.ofx",
     u"ISO-8859-1",
     {u"112233"},
     {{may26(9), -440, u"\u00c9picerie Ros\u00e9e"}}},
};

INSTANTIATE_TEST_SUITE_P(Statements, StatementQuirk, ::testing::ValuesIn(Quirks),
                         [](const ::testing::TestParamInfo<Quirk>& param) {
                             return param.param.name;
                         });

// The user's order wins over the guess: the dates that fit it read, the
// others are refused with the order's name.
TEST(QifDateOrder, readsInTheOrderGiven)
{
    const Result<Statement> read = readQif(fixture("mixed-order.qif"), DateOrder::MDY);
    ASSERT_TRUE(read) << read.error().toStdString();
    const std::vector<StatementLine>& lines = read.value().Lines;
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(lines[0].Problem, u"line 2: not a date in the order MM/DD/YY"_qs);
    EXPECT_EQ(lines[2].Date, QDate(2026, 1, 14));
    EXPECT_EQ(read.value().Dates->Order, DateOrder::DMY); // still the guess
}

// --- The guess of a date order ---------------------------------------------

struct OrderCase {
    const char* name;
    std::vector<const char16_t*> dates;
    bool decimalComma;
    DateOrder order;
    DateOrderReason reason;
};

class DateOrderGuessing : public ::testing::TestWithParam<OrderCase> {};

TEST_P(DateOrderGuessing, guesses)
{
    const OrderCase& c = GetParam();
    std::vector<QString> texts;
    for (const char16_t* d : c.dates)
        texts.push_back(QString::fromUtf16(d));
    const std::vector<QStringView> dates(texts.begin(), texts.end());
    const DateOrderGuess guess = guessDateOrder(dates, c.decimalComma);
    EXPECT_EQ(guess.Order, c.order);
    EXPECT_EQ(guess.Reason, c.reason);
}

const OrderCase OrderCases[] = {
    {"firstAbove12Anywhere",
     {u"03/04/26", u"05/06/26", u"13/06/26"},
     false,
     DateOrder::DMY,
     DateOrderReason::FirstAbove12},
    {"secondAbove12",
     {u"03/04/26", u"05/16/26"},
     false,
     DateOrder::MDY,
     DateOrderReason::SecondAbove12},
    {"dotsSayDayFirst", {u"03.11.25", u"10.11.25"}, false, DateOrder::DMY, DateOrderReason::Dots},
    {"decimalCommaSaysDayFirst",
     {u"03/11/25", u"10/11/25"},
     true,
     DateOrder::DMY,
     DateOrderReason::DecimalComma},
    {"slashesSayMonthFirst",
     {u"03/11/25", u"10/11/25"},
     false,
     DateOrder::MDY,
     DateOrderReason::Slashes},
    {"yearFirst",
     {u"2026-05-03", u"2026-05-04"},
     false,
     DateOrder::YMD,
     DateOrderReason::YearFirst},
    {"aFieldAbove12WinsOverDots",
     {u"03.04.26", u"04.13.26"},
     false,
     DateOrder::MDY,
     DateOrderReason::SecondAbove12},
    {"mostDatesWin",
     {u"13/01/26", u"14/01/26", u"01/15/26"},
     false,
     DateOrder::DMY,
     DateOrderReason::Mixed},
    {"tieIsMonthFirst", {u"13/01/26", u"01/15/26"}, false, DateOrder::MDY, DateOrderReason::Mixed},
    {"eightDigitsAndTextTellNothing",
     {u"20260503", u"soon", u""},
     false,
     DateOrder::MDY,
     DateOrderReason::Default},
};

INSTANTIATE_TEST_SUITE_P(Statements, DateOrderGuessing, ::testing::ValuesIn(OrderCases),
                         [](const ::testing::TestParamInfo<OrderCase>& param) {
                             return param.param.name;
                         });

TEST(DateOrderText, saysTheOrderAndWhy)
{
    EXPECT_EQ(dateOrderText({DateOrder::DMY, DateOrderReason::FirstAbove12, u"13.11.25"_qs}),
              u"Dates are read day first (DD/MM/YY), as 13.11.25 in the file shows."_qs);
    EXPECT_EQ(dateOrderText({DateOrder::MDY, DateOrderReason::Default, {}}),
              u"Dates are read month first (MM/DD/YY): nothing in the file tells otherwise."_qs);
    EXPECT_EQ(notADateIn(DateOrder::DMY), u"not a date in the order DD/MM/YY"_qs);
}

// --- The decoding every reader shares --------------------------------------

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    const char16_t* declared;
    const char16_t* text;
    TextEncoding encoding;
};

class StatementDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(StatementDecoding, decodes)
{
    const DecodeCase& c = GetParam();
    const DecodedText decoded = decodeStatement(c.bytes, QString::fromUtf16(c.declared));
    EXPECT_EQ(decoded.Text, QString::fromUtf16(c.text));
    EXPECT_EQ(decoded.Encoding, c.encoding);
}

const DecodeCase DecodeCases[] = {
    {"utf8WhateverTheHeaderSays", QByteArray("Caf\xc3\xa9"), u"1252", u"Caf\u00e9",
     TextEncoding::Utf8},
    {"utf8MarkDropped", QByteArray("\xef\xbb\xbfLe Caf\xc3\xa9"), u"", u"Le Caf\u00e9",
     TextEncoding::Utf8},
    {"windows1252Declared", QByteArray("Caf\xe9 \x80"), u"1252", u"Caf\u00e9 \u20ac",
     TextEncoding::Windows1252},
    {"latin1Declared", QByteArray("Caf\xe9 \x80"), u"ISO-8859-1", u"Caf\u00e9 \u0080",
     TextEncoding::Latin1},
    {"windows1252WhenNothingIsDeclared", QByteArray("Caf\xe9"), u"", u"Caf\u00e9",
     TextEncoding::Windows1252},
    {"windows1252ForAnUnknownName", QByteArray("Caf\xe9"), u"KOI8-R", u"Caf\u00e9",
     TextEncoding::Windows1252},
    {"utf16LittleEndianWithItsMark",
     QByteArray("\xff\xfe"
                "C\0a\0f\0\xe9\0",
                10),
     u"", u"Caf\u00e9", TextEncoding::Utf16},
    {"utf16BigEndianWithItsMark", QByteArray("\xfe\xff\0C\0a\0f\0\xe9", 10), u"", u"Caf\u00e9",
     TextEncoding::Utf16},
};

INSTANTIATE_TEST_SUITE_P(Statements, StatementDecoding, ::testing::ValuesIn(DecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& param) {
                             return param.param.name;
                         });

// --- Several accounts into the book ----------------------------------------

OpenBook twoCardBook()
{
    OpenBook book;
    AccountData visa;
    visa.AccountNumber = "4000 1234 5678 9010";
    book.addCard(visa, InstitutionData{"First Bank", "", "", "", "", "", ""});
    AccountData store;
    store.CardKind = KindStore;
    store.AccountNumber = "5500-0000-0000-4321";
    book.addCard(store, InstitutionData{"Juniper Ridge Bank", "", "", "", "", "", ""});
    return book;
}

// Each account goes to the card its number names, and OK stores every
// account's taken rows with its card's keys; the refused row stays out.
TEST(SeveralAccounts, storeEachAccountOnItsCard)
{
    OpenBook book = twoCardBook();
    StatementImport import(readOfx(fixture("two-accounts.ofx")).value(), QDate(2026, 6, 15));
    ASSERT_EQ(import.accountCount(), 2);
    import.matchCards(book.book(), 2);
    EXPECT_EQ(import.card(0), 1);
    EXPECT_EQ(import.card(1), 2);
    EXPECT_EQ(import.rows()[1].Status, ImportStatus::Refused);
    EXPECT_EQ(statusText(import.rows()[1]),
              u"refused: line 37: <TRNAMT> \"abc\" is not an amount"_qs);
    EXPECT_FALSE(import.setTaken(1, true));

    EXPECT_EQ(import.storeInto(book), 4);
    const CardBook& stored = book.book();
    ASSERT_EQ(stored.Purchases.count(), 2);
    EXPECT_EQ(stored.Purchases.at(1).Key, monthKey(2026, 1, 5));
    EXPECT_EQ(stored.Purchases.at(2).Key, monthKey(2026, 2, 5));
    ASSERT_EQ(stored.Payments.count(), 1);
    EXPECT_EQ(stored.Payments.at(1).Key, monthKey(2026, 2, 5));
    ASSERT_EQ(stored.Advances.count(), 1);
    EXPECT_EQ(stored.Advances.at(1).Key, monthKey(2026, 2, 5));

    // A second import of the same file finds every row of both accounts.
    StatementImport again(readOfx(fixture("two-accounts.ofx")).value(), QDate(2026, 6, 15));
    again.matchCards(book.book(), 2);
    EXPECT_EQ(again.count(ImportStatus::Duplicate), 4);
    EXPECT_EQ(again.takenCount(), 0);

    // One account moved to the other card: its rows are new there.
    again.setCard(book.book(), 1, 1);
    EXPECT_EQ(again.count(ImportStatus::Duplicate), 1);
    EXPECT_EQ(again.card(0), 1);
}

} // namespace
