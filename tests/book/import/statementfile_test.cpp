// The statement readers on small files shaped like the ones card issuers give
// out (tests/data/statements), damaged copies of them, and the number and date
// readings they share.

#include "book/import/csvstatement.h"
#include "book/import/ofxstatement.h"
#include "book/import/qifstatement.h"
#include "book/import/statementfile.h"
#include "book/import/statementimport.h"
#include "tests/support/cents.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's runtime counts what its allocator holds (its
// <sanitizer/allocator_interface.h>, which not every compiler ships).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace varnet;
using varnet::testing::cents;

namespace varnet {
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
void PrintTo(const QDate& date, std::ostream* os)
{
    *os << date.toString(Qt::ISODate).toStdString();
}
} // namespace varnet

namespace {

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(VARNET_TEST_DATA "/statements/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// The fields of a line a reader must give.
struct Expected {
    QDate date;
    std::int64_t amountCents;
    StatementHint hint;
    QString description;
    QString memo;
    int line;
};

void expectLines(const Statement& statement, const std::vector<Expected>& expected)
{
    ASSERT_EQ(statement.Lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "line " << i + 1);
        const StatementLine& line = statement.Lines[i];
        EXPECT_EQ(line.Date, expected[i].date);
        EXPECT_EQ(line.Amount, cents(expected[i].amountCents));
        EXPECT_EQ(line.Hint, expected[i].hint);
        EXPECT_EQ(line.Description, expected[i].description);
        EXPECT_EQ(line.Memo, expected[i].memo);
        EXPECT_EQ(line.Line, expected[i].line);
    }
}

QDate may(int day) { return QDate(2026, 5, day); }

// --- The readers on whole files --------------------------------------------

TEST(OfxStatement, readsACardStatementInSgml)
{
    ::testing::internal::CaptureStderr();
    const Result<Statement> read = readOfx(fixture("card.ofx"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_EQ(read.value().Format, u"OFX");
    EXPECT_EQ(read.value().Accounts, std::vector<QString>{u"XXXXXXXXXXXX4321"_qs});
    EXPECT_EQ(read.value().Encoding, u"Windows-1252"_qs);
    expectLines(
        read.value(),
        {
            {may(3), -4567, StatementHint::None, u"Hollow Oak Grocers & Deli"_qs, u"Groceries"_qs,
             41},
            {may(20), 123450, StatementHint::Payment, u"Payment - thank you"_qs, {}, 49},
            {may(12), -20000, StatementHint::CashAdvance, u"Ferncliff Savings ATM"_qs, {}, 56},
            // A comma is a decimal mark in OFX.
            {may(12), -1000, StatementHint::Fee, u"Cash advance fee"_qs, {}, 63},
            // Windows-1252, as the header's CHARSET says.
            {may(25), 1999, StatementHint::None, u"Caf\u00e9 Marigold refund"_qs,
             u"Returned mug"_qs, 70},
        });
}

TEST(OfxStatement, readsAQfxStatementInXml)
{
    const Result<Statement> read = readOfx(fixture("card.qfx"));
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_EQ(read.value().Accounts, std::vector<QString>{u"4111 2222 3333 4444"_qs});
    expectLines(
        read.value(),
        {
            {may(2), -825, StatementHint::None, u"Cr\u00e8me Br\u00fbl\u00e9e Bakery"_qs,
             u"Pastries & coffee"_qs, 23},
            // The type is a plain debit; the name says what it is.
            {may(14), -6000, StatementHint::CashAdvance, u"CASH ADVANCE Quarry Lane"_qs, {}, 31},
            {may(28), 25000, StatementHint::None, u"Online payment"_qs, {}, 38},
        });
}

// Every transaction of a long statement comes back once, in order.
TEST(OfxStatement, readsALongStatementWholeInOrder)
{
    const QByteArray card = fixture("card.ofx");
    const qsizetype begin = card.indexOf("<STMTTRN>");
    const qsizetype end = card.lastIndexOf("</BANKTRANLIST>");
    QByteArray transactions;
    const int count = 2007;
    for (int i = 0; i < count; ++i)
        transactions += QByteArrayLiteral("<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>202605") +
                        QByteArray::number(10 + i % 20) + QByteArrayLiteral("\r\n<TRNAMT>-") +
                        QByteArray::number(i + 1) + QByteArrayLiteral(".25\r\n<FITID>F") +
                        QByteArray::number(i) + QByteArrayLiteral("\r\n<NAME>Shop ") +
                        QByteArray::number(i) + QByteArrayLiteral("\r\n</STMTTRN>\r\n");
    const QByteArray file = card.left(begin) + transactions + card.mid(end);

    const Result<Statement> read = readOfx(file);
    ASSERT_TRUE(read) << read.error().toStdString();
    ASSERT_EQ(read.value().Lines.size(), std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const StatementLine& line = read.value().Lines[std::size_t(i)];
        ASSERT_EQ(line.Amount, -cents((i + 1) * 100 + 25)) << i;
        ASSERT_EQ(line.Description, u"Shop "_qs + QString::number(i)) << i;
        ASSERT_EQ(line.Date, may(10 + i % 20)) << i;
    }
}

TEST(QifStatement, readsACardSection)
{
    const Result<Statement> read = readQif(fixture("card.qif"));
    ASSERT_TRUE(read) << read.error().toStdString();
    EXPECT_EQ(read.value().Format, u"QIF");
    EXPECT_TRUE(read.value().Accounts.empty());
    EXPECT_EQ(read.value().accountCount(), 1);
    expectLines(
        read.value(),
        {
            {may(3), -4567, StatementHint::None, u"Hollow Oak Grocers"_qs, u"Weekly shop"_qs, 2},
            // Quicken's apostrophe year; a thousands separator.
            {may(20), 123450, StatementHint::Payment, u"Payment - thank you"_qs, {}, 8},
            {may(12), -20000, StatementHint::CashAdvance, u"Ferncliff Savings"_qs, {}, 12},
            {may(12), -1000, StatementHint::Fee, u"Late fee"_qs, {}, 17},
            {may(25), 1999, StatementHint::None, u"Caf\u00e9 Marigold"_qs,
             u"Refund, returned mug"_qs, 22},
        });
}

// A bank section after lists of accounts and categories, dates day first,
// UTF-8 texts.
TEST(QifStatement, readsABankSectionAndPassesOverLists)
{
    const Result<Statement> read = readQif(fixture("bank.qif"));
    ASSERT_TRUE(read) << read.error().toStdString();
    expectLines(read.value(),
                {
                    {may(14), -199900, StatementHint::None, u"Caf\u00e9 Lumi\u00e8re"_qs, {}, 12},
                    {may(28), 25000, StatementHint::Payment, u"Online payment"_qs, {}, 17},
                });
}

TEST(CsvStatement, readsQuotedCellsWithTheGuessedLayout)
{
    const QString text = decodeStatementText(fixture("card.csv"));
    const CsvLayout layout = guessCsvLayout(text);
    EXPECT_EQ(layout.Separator, u',');
    EXPECT_TRUE(layout.HeaderRow);
    EXPECT_EQ(layout.DateColumn, 0);
    EXPECT_EQ(layout.DescriptionColumn, 2);
    EXPECT_EQ(layout.AmountColumn, 3);
    EXPECT_EQ(layout.Order, DateOrder::MDY);

    const Result<Statement> read = readCsv(text, layout);
    ASSERT_TRUE(read) << read.error().toStdString();
    expectLines(read.value(),
                {
                    {may(3), -4567, StatementHint::None, u"Hollow Oak Grocers, Deli"_qs, {}, 2},
                    {may(20), 123450, StatementHint::Payment, u"PAYMENT - THANK YOU"_qs, {}, 3},
                    {may(12),
                     -20000,
                     StatementHint::CashAdvance,
                     u"CASH ADVANCE \"Quarry Lane\""_qs,
                     {},
                     4},
                    {may(25), 1999, StatementHint::None, u"Caf\u00e9 Marigold"_qs, {}, 5},
                });
}

// Semicolons, a quoted semicolon, day-first dates, decimal commas with point
// grouping, debit and credit columns, Windows-1252.
TEST(CsvStatement, readsSemicolonsAndDebitCreditColumns)
{
    const QString text = decodeStatementText(fixture("card-semicolon.csv"));
    const CsvLayout layout = guessCsvLayout(text);
    EXPECT_EQ(layout.Separator, u';');
    EXPECT_EQ(layout.DecimalMark, u',');
    EXPECT_EQ(layout.DebitColumn, 2);
    EXPECT_EQ(layout.CreditColumn, 3);
    EXPECT_EQ(layout.AmountColumn, -1);
    EXPECT_EQ(layout.DescriptionColumn, 1);
    EXPECT_EQ(layout.Order, DateOrder::DMY);

    const Result<Statement> read = readCsv(text, layout);
    ASSERT_TRUE(read) << read.error().toStdString();
    expectLines(read.value(),
                {
                    {may(3), -104567, StatementHint::None, u"Caf\u00e9 M\u00fchlbach"_qs, {}, 2},
                    {may(20), 123450, StatementHint::None, u"Zahlung"_qs, {}, 3},
                    {may(12), -820, StatementHint::None, u"Kiosk; Bahnhof"_qs, {}, 4},
                });
}

TEST(CsvStatement, readsAFileWithoutHeaderWithChargesWrittenPositive)
{
    const QString text = decodeStatementText(fixture("card-noheader.csv"));
    CsvLayout layout = guessCsvLayout(text);
    EXPECT_FALSE(layout.HeaderRow);
    EXPECT_EQ(layout.DateColumn, 0);
    EXPECT_EQ(layout.AmountColumn, 1);
    EXPECT_EQ(layout.DescriptionColumn, 2);
    EXPECT_EQ(layout.Order, DateOrder::YMD);
    layout.ChargesPositive = true;

    const Result<Statement> read = readCsv(text, layout);
    ASSERT_TRUE(read) << read.error().toStdString();
    expectLines(read.value(),
                {
                    {may(3), -4567, StatementHint::None, u"Hollow Oak Grocers"_qs, {}, 1},
                    {may(20), 123450, StatementHint::Payment, u"Payment"_qs, {}, 2},
                });
    const Result<CsvTable> table = splitCsv(text, u',');
    ASSERT_TRUE(table);
    EXPECT_EQ(csvLayoutKey(table.value(), layout), u"(no header, 3 columns)");
}

// The bytes the process holds from its allocator now.
std::size_t allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A file of a million one-letter cells, or of rows of one, is held in a few
// times its size, not in an object per cell; the cells read back whole.
TEST(CsvStatement, holdsManySmallCellsInAFewTimesTheirSize)
{
    constexpr qsizetype Cells = 256 * 1024;
    const struct {
        const char* name;
        QByteArray file;
        qsizetype rows;
    } cases[] = {
        {"one row", QByteArray("A,").repeated(Cells), 1},
        {"one cell a row", QByteArray("A\n").repeated(Cells), Cells},
        {"quoted cells", QByteArray("\"A\"\"\",").repeated(Cells), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = decodeStatementText(c.file);
        const std::size_t before = allocatedBytes();
        const Result<CsvTable> table = splitCsv(text, u',');
        const std::size_t held = allocatedBytes() - before;
        ASSERT_TRUE(table) << table.error().toStdString();
        EXPECT_LE(held, 8 * std::size_t(c.file.size())) << held << " bytes";
        ASSERT_EQ(table.value().rowCount(), c.rows);
        const qsizetype last = table.value().rowCount() - 1;
        EXPECT_EQ(table.value().cell(last, table.value().cellCount(last) - (c.rows == 1 ? 2 : 1)),
                  c.name[0] == 'q' ? u"A\"" : u"A");
        EXPECT_EQ(table.value().line(last), int(c.rows));
    }
}

TEST(CsvStatement, layoutSurvivesTheSettingsAndRefusesBrokenOnes)
{
    CsvLayout layout;
    layout.Separator = u';';
    layout.HeaderRow = false;
    layout.DateColumn = 2;
    layout.DebitColumn = 4;
    layout.CreditColumn = 5;
    layout.DescriptionColumn = 1;
    layout.Order = DateOrder::YMD;
    layout.ChargesPositive = true;
    layout.DecimalMark = u',';
    EXPECT_EQ(csvLayoutFromSettings(csvLayoutToSettings(layout)), layout);

    QVariantMap broken = csvLayoutToSettings(layout);
    broken[u"order"_qs] = u"XYZ"_qs;
    EXPECT_FALSE(csvLayoutFromSettings(broken));
    broken = csvLayoutToSettings(layout);
    broken[u"separator"_qs] = u"|"_qs;
    EXPECT_FALSE(csvLayoutFromSettings(broken));
    EXPECT_FALSE(csvLayoutFromSettings({}));
}

// --- Damaged files ---------------------------------------------------------

struct Damage {
    const char* name;
    const char* file;
    std::function<QByteArray(QByteArray)> damage;
    std::string reason; // the start of the refusal's reason
};

QByteArray replaced(QByteArray bytes, const char* from, const char* to)
{
    EXPECT_TRUE(bytes.contains(from)) << from;
    return bytes.replace(from, to);
}

std::function<QByteArray(QByteArray)> replacing(const char* from, const char* to)
{
    return [=](QByteArray bytes) { return replaced(std::move(bytes), from, to); };
}

std::function<QByteArray(QByteArray)> cutAt(const char* marker)
{
    return [=](QByteArray bytes) { return bytes.left(bytes.indexOf(marker)); };
}

class DamagedStatement : public ::testing::TestWithParam<Damage> {};

Result<Statement> readAny(const char* file, const QByteArray& bytes)
{
    const std::string name(file);
    if (name.ends_with(".qif"))
        return readQif(bytes);
    if (name.ends_with(".csv")) {
        const QString text = decodeStatementText(bytes);
        return readCsv(text, guessCsvLayout(decodeStatementText(fixture(file))));
    }
    return readOfx(bytes);
}

TEST_P(DamagedStatement, isRefusedWholeNamingTheFault)
{
    const Damage& damage = GetParam();
    const QByteArray bytes = damage.damage(fixture(damage.file));
    ::testing::internal::CaptureStderr();
    const Result<Statement> read = readAny(damage.file, bytes);
    const std::string printed = ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(read) << "read " << read.value().Lines.size() << " lines";
    EXPECT_EQ(read.error().toStdString().substr(0, damage.reason.size()), damage.reason)
        << read.error().toStdString();
    EXPECT_EQ(printed, "") << "the reader let its library print";
}

std::string damageName(const ::testing::TestParamInfo<Damage>& param) { return param.param.name; }

const Damage Damages[] = {
    // OFX: the structure check.
    {"ofxCutInATransaction", "card.ofx", cutAt("<NAME>Ferncliff"),
     "Line 56: <STMTTRN> is never closed."},
    {"ofxCutAfterTheList", "card.ofx", cutAt("<LEDGERBAL>"),
     "Line 33: <CCSTMTRS> is never closed."},
    {"ofxDeepNesting", "card.ofx",
     [](QByteArray bytes) {
         QByteArray deep;
         for (int i = 0; i < 5000; ++i)
             deep += "<A" + QByteArray::number(i) + '>';
         return replaced(std::move(bytes), "<MEMO>Groceries", deep.constData());
     },
     "Line 47: elements are nested deeper than 32 levels."},
    {"ofxBadTagName", "card.ofx", replacing("<MEMO>Groceries", "<ME MO>Groceries"),
     "Line 47: \"<ME MO>\" is not an OFX element."},
    {"ofxTagNeverEnds", "card.ofx", replacing("<MEMO>Groceries", "<MEMO Groceries"),
     "Line 47: the tag \"<MEMO Groceries\" has no closing '>'."},
    {"ofxNoHeader", "card.ofx", replacing("OFXHEADER:100", "HELLO"),
     "Line 1: the file does not start with an OFX header"},
    {"ofxNotSgml", "card.ofx", replacing("DATA:OFXSGML", "DATA:OFXXML"),
     "Line 2: the header names the data \"OFXXML\", not OFXSGML."},
    {"ofxTextAfterTheEnd", "card.ofx", [](QByteArray b) { return b + "<OFX>\r\n"; },
     "Line 87: an element follows the end of <OFX>."},
    {"ofxInvestment", "card.ofx", replacing("<CCSTMTRS>", "<INVSTMTRS>"),
     "Line 33: this is an investment statement"},
    {"ofxBinary", "card.ofx", [](QByteArray) { return QByteArray("\x00\x01\x02\xff garbage", 12); },
     "Line 1: the file does not start with an OFX header"},
    {"ofxEmpty", "card.ofx", [](QByteArray) { return QByteArray(); },
     "Line 1: the file does not start with an OFX header"},
    // QIF.
    {"qifCut", "card.qif", cutAt("LCash Advance"),
     "Line 12: the record that starts here does not end with a line \"^\"."},
    {"qifUnknownField", "card.qif", replacing("PLate fee", "ZLate fee"),
     "Line 19: \"ZLate fee\" is not a field of a QIF transaction."},
    {"qifNoType", "card.qif", replacing("!Type:CCard", "D1/1/26"),
     "The file has no !Type:CCard, !Type:Bank, !Type:Cash or !Type:Oth section."},
    {"qifInvestmentOnly", "card.qif", replacing("!Type:CCard", "!Type:Invst"),
     "The file has no !Type:CCard, !Type:Bank, !Type:Cash or !Type:Oth section."},
    {"ofxStrayEndTag", "card.ofx", replacing("<MEMO>Groceries", "<MEMO>Groceries\r\n</CCACCTFROM>"),
     "Line 48: </CCACCTFROM> closes no element that is open."},
    {"ofxCdataNeverCloses", "card.ofx", replacing("<MEMO>Groceries", "<MEMO><![CDATA[Groceries"),
     "Line 47: the CDATA section that opens here never closes."},
    // CSV.
    {"csvQuoteNeverCloses", "card.csv", cutAt("Quarry Lane"),
     "Line 4: a quoted cell opens here and never closes."},
    {"csvTextAfterQuote", "card.csv", replacing("\"1,234.50\"", "\"1,234\".50"),
     "Line 3: text follows the closing quote of a cell."},
    {"csvShortRow", "card.csv", replacing(",-200.00", ""),
     "Line 4: the row has 3 cells; the layout reads column 4."},
    {"csvBadDate", "card.csv", replacing("05/25/2026,05/26", "25/05/2026,05/26"),
     "Line 5: \"25/05/2026\" in column \"Transaction Date\" is not a date."},
    {"csvBadAmount", "card.csv", replacing("19.99", "19.99.1"),
     "Line 5: \"19.99.1\" in column \"Amount\" is not an amount."},
    {"csvBothDebitAndCredit", "card-semicolon.csv", replacing("8,20;", "8,20;1,00"),
     "Line 4: the row has both a charge and a credit."},
};

INSTANTIATE_TEST_SUITE_P(Statements, DamagedStatement, ::testing::ValuesIn(Damages), damageName);

// A transaction whose date, amount or type cannot be read is refused alone,
// with its line; the file's other transactions read as before.
struct RefusedCase {
    const char* name;
    const char* file;
    std::function<QByteArray(QByteArray)> damage;
    std::size_t transaction; // from 0
    const char16_t* problem;
};

class RefusedTransaction : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedTransaction, isRefusedAloneWithItsLine)
{
    const RefusedCase& c = GetParam();
    const Result<Statement> original = readAny(c.file, fixture(c.file));
    const Result<Statement> read = readAny(c.file, c.damage(fixture(c.file)));
    ASSERT_TRUE(read) << read.error().toStdString();
    const std::vector<StatementLine>& lines = read.value().Lines;
    ASSERT_EQ(lines.size(), original.value().Lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "transaction " << i + 1);
        if (i != c.transaction) {
            StatementLine line = lines[i];
            line.Line = original.value().Lines[i].Line; // a line more or less before it
            EXPECT_EQ(line, original.value().Lines[i]);
            continue;
        }
        EXPECT_EQ(lines[i].Problem, QString::fromUtf16(c.problem));
        EXPECT_FALSE(lines[i].Date.isValid());
    }
}

const RefusedCase RefusedCases[] = {
    {"ofxAmountNotANumber", "card.ofx", replacing("<TRNAMT>-45.67", "<TRNAMT>abc"), 0,
     u"line 44: <TRNAMT> \"abc\" is not an amount"},
    {"ofxAmountWithGrouping", "card.ofx", replacing("<TRNAMT>1234.50", "<TRNAMT>1,234.50"), 1,
     u"line 52: <TRNAMT> \"1,234.50\" is not an amount"},
    {"ofxNoAmount", "card.ofx", replacing("<TRNAMT>-200.00\r\n", ""), 2,
     u"line 56: the transaction has no <TRNAMT>"},
    {"ofxBadDate", "card.ofx", replacing("<DTPOSTED>20260520", "<DTPOSTED>20261320"), 1,
     u"line 51: <DTPOSTED> \"20261320\" is not a date"},
    {"ofxUnknownType", "card.ofx", replacing("<TRNTYPE>CASH", "<TRNTYPE>MAGIC"), 2,
     u"line 57: <TRNTYPE> \"MAGIC\" is not an OFX transaction type"},
    {"ofxTwoAmounts", "card.ofx", replacing("<TRNAMT>-45.67", "<TRNAMT>-45.67\r\n<TRNAMT>-4.00"), 0,
     u"line 44: the transaction has a second <TRNAMT>"},
    {"qifBadAmount", "card.qif", replacing("T-200.00", "T-2OO.00"), 2,
     u"line 13: \"-2OO.00\" is not an amount"},
    {"qifBadDate", "card.qif", replacing("D5/12/26", "D5/32/26"), 3,
     u"line 17: \"5/32/26\" is not a date"},
    {"qifNoDate", "card.qif", replacing("D5/12/26\r\n", ""), 3,
     u"line 17: the transaction has no date (D)"},
    {"qifNoAmount", "card.qif", replacing("T19.99\r\n", ""), 4,
     u"line 22: the transaction has no amount (T)"},
};

INSTANTIATE_TEST_SUITE_P(Statements, RefusedTransaction, ::testing::ValuesIn(RefusedCases),
                         [](const ::testing::TestParamInfo<RefusedCase>& param) {
                             return param.param.name;
                         });

// What SGML allows, and what the DTD would close, reads as the plain file.
struct TolerantCase {
    const char* name;
    std::function<QByteArray(QByteArray)> change;
};

class TolerantOfx : public ::testing::TestWithParam<TolerantCase> {};

TEST_P(TolerantOfx, readsAsThePlainFile)
{
    const Result<Statement> original = readOfx(fixture("card.ofx"));
    const Result<Statement> read = readOfx(GetParam().change(fixture("card.ofx")));
    ASSERT_TRUE(read) << read.error().toStdString();
    ASSERT_EQ(read.value().Lines.size(), original.value().Lines.size());
    for (std::size_t i = 0; i < read.value().Lines.size(); ++i) {
        StatementLine line = read.value().Lines[i];
        line.Line = original.value().Lines[i].Line; // lines may move
        EXPECT_EQ(line, original.value().Lines[i]) << "transaction " << i + 1;
    }
    EXPECT_EQ(read.value().Accounts, original.value().Accounts);
}

const TolerantCase TolerantCases[] = {
    // A new <STMTTRN> closes the one before.
    {"transactionNotClosed", replacing("<MEMO>Groceries\r\n</STMTTRN>", "<MEMO>Groceries")},
    {"elementOutOfPlace", replacing("<MEMO>Groceries", "<MEMO>Groceries\r\n<LANGUAGE>ENG")},
    {"endTagsOnLeaves", replacing("<TRNAMT>-45.67\r\n<FITID>2026050301",
                                  "<TRNAMT>-45.67</TRNAMT>\r\n<FITID>2026050301</fitid>")},
    {"listLeftOpen", replacing("</BANKTRANLIST>\r\n", "")},
    {"typeInSmallLetters", replacing("<TRNTYPE>PAYMENT", "<trntype>Payment")},
    {"commentsAndBlankLines",
     replacing("<STMTTRN>\r\n<TRNTYPE>CASH", "<!-- an ATM -->\r\n\r\n<STMTTRN>\r\n<TRNTYPE>CASH")},
    {"cdataName",
     replacing("<NAME>Ferncliff Savings ATM", "<NAME><![CDATA[Ferncliff Savings ATM]]>")},
    {"emptyMemoLeaf",
     replacing("<NAME>Payment - thank you", "<NAME>Payment - thank you\r\n<MEMO>")},
};

INSTANTIATE_TEST_SUITE_P(Statements, TolerantOfx, ::testing::ValuesIn(TolerantCases),
                         [](const ::testing::TestParamInfo<TolerantCase>& param) {
                             return param.param.name;
                         });

// --- Dates and amounts -----------------------------------------------------

struct DateCase {
    const char* name;
    const char16_t* text;
    DateOrder order;
    QDate date; // invalid: refused
};

class NumericDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(NumericDate, reads)
{
    const DateCase& c = GetParam();
    const std::optional<QDate> date = readNumericDate(QString::fromUtf16(c.text), c.order);
    if (c.date.isValid()) {
        ASSERT_TRUE(date);
        EXPECT_EQ(*date, c.date);
    } else {
        EXPECT_FALSE(date) << date->toString(Qt::ISODate).toStdString();
    }
}

const DateCase DateCases[] = {
    {"mdySlashes", u"6/3/2026", DateOrder::MDY, QDate(2026, 6, 3)},
    {"mdyTwoDigitYear", u"06/03/26", DateOrder::MDY, QDate(2026, 6, 3)},
    {"mdyLastCentury", u"12/31/99", DateOrder::MDY, QDate(1999, 12, 31)},
    {"quickenApostrophe", u"6/ 3'26", DateOrder::MDY, QDate(2026, 6, 3)},
    {"dmyDots", u"03.06.2026", DateOrder::DMY, QDate(2026, 6, 3)},
    {"dmyDashes", u"3-6-26", DateOrder::DMY, QDate(2026, 6, 3)},
    {"ymdIso", u"2026-06-03", DateOrder::YMD, QDate(2026, 6, 3)},
    {"ymdWithTime", u"2026-06-03 14:05:00", DateOrder::YMD, QDate(2026, 6, 3)},
    {"isoWithT", u"2026-06-03T14:05:00", DateOrder::YMD, QDate(2026, 6, 3)},
    {"eightDigits", u"20260603", DateOrder::MDY, QDate(2026, 6, 3)},
    {"leapDay", u"02/29/2024", DateOrder::MDY, QDate(2024, 2, 29)},
    {"noLeapDay", u"02/29/2026", DateOrder::MDY, QDate()},
    {"monthThirteen", u"13/01/2026", DateOrder::MDY, QDate()},
    // Old exporters write 1999 as 099: 1900 plus the number.
    {"threeDigitYear", u"03/25/099", DateOrder::MDY, QDate(1999, 3, 25)},
    {"threeDigitYearAfter2000", u"1.2.103", DateOrder::DMY, QDate(2003, 2, 1)},
    {"threeDigitYearFirst", u"202-06-03", DateOrder::YMD, QDate()},
    {"fourParts", u"6/3/2026/1", DateOrder::MDY, QDate()},
    {"twoSeparators", u"6//3/2026", DateOrder::MDY, QDate()},
    {"letters", u"June 3, 2026", DateOrder::MDY, QDate()},
    {"empty", u"", DateOrder::MDY, QDate()},
};

INSTANTIATE_TEST_SUITE_P(Statements, NumericDate, ::testing::ValuesIn(DateCases),
                         [](const ::testing::TestParamInfo<DateCase>& param) {
                             return param.param.name;
                         });

struct AmountCase {
    const char* name;
    const char16_t* text;
    char16_t decimalMark;
    std::int64_t raw; // ten-thousandths
    bool valid;
};

class StatementAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(StatementAmount, reads)
{
    const AmountCase& c = GetParam();
    const std::optional<Currency> amount =
        readStatementAmount(QString::fromUtf16(c.text), QChar(c.decimalMark));
    ASSERT_EQ(amount.has_value(), c.valid);
    if (c.valid) {
        EXPECT_EQ(amount->raw(), c.raw);
    }
}

const AmountCase AmountCases[] = {
    {"plain", u"45.67", u'.', 456700, true},
    {"negative", u"-45.67", u'.', -456700, true},
    {"grouped", u"1,234.50", u'.', 12345000, true},
    {"groupedMillions", u"-1,234,567.89", u'.', -12345678900, true},
    {"dollarSign", u"$1,234.50", u'.', 12345000, true},
    {"signBeforeDollar", u"-$45.67", u'.', -456700, true},
    {"parentheses", u"($45.67)", u'.', -456700, true},
    {"trailingMinus", u"45.67-", u'.', -456700, true},
    {"euroAfter", u"1.234,50 \u20ac", u',', 12345000, true},
    {"decimalComma", u"-8,20", u',', -82000, true},
    {"fiveDecimalsRoundToEven", u"0.00005", u'.', 0, true},
    {"badGrouping", u"12,34.50", u'.', 0, false},
    {"twoSigns", u"--45", u'.', 0, false},
    {"letters", u"12a", u'.', 0, false},
    {"empty", u"", u'.', 0, false},
    {"signOnly", u"-", u'.', 0, false},
};

INSTANTIATE_TEST_SUITE_P(Statements, StatementAmount, ::testing::ValuesIn(AmountCases),
                         [](const ::testing::TestParamInfo<AmountCase>& param) {
                             return param.param.name;
                         });

TEST(StatementText, isUtf8WhenValidElseWindows1252)
{
    EXPECT_EQ(decodeStatementText("\xEF\xBB\xBF"
                                  "Caf\xC3\xA9"),
              u"Caf\u00e9");
    EXPECT_EQ(decodeStatementText("Caf\xE9 \x80"), u"Caf\u00e9 \u20ac");
    EXPECT_EQ(decodeStatementText("plain"), u"plain");
}

// Anything but a regular file is refused before it is opened, as a book is:
// a named pipe would block the program for good, a device feed it without end.
TEST(StatementFile, refusesAnythingButARegularFileAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("card.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const struct {
        QString path;
        const char* reason;
    } cases[] = {
        {pipe, "The file cannot be opened (it is a named pipe)."},
        {dir.path(), "The file cannot be opened (it is a folder)."},
        {QStringLiteral("/dev/zero"), "The file cannot be opened (it is a device)."},
        {QStringLiteral("/nonexistent/x.ofx"),
         "The file cannot be opened (No such file or directory)."},
    };

    // An open that blocks on the pipe is let go after two seconds, so that
    // the test fails rather than hangs.
    std::atomic<bool> done{false};
    std::thread release([&] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done)
            return;
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, "Date,Amount\n", 12);
            ::close(fd);
        }
    });
    const auto joined = qScopeGuard([&] {
        done = true;
        release.join();
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const Result<QByteArray> read = readStatementFile(c.path);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), QString::fromUtf8(c.reason));
        // The import reads statements through it.
        EXPECT_FALSE(readImportSource(c.path));
    }
}

} // namespace
