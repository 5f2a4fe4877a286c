// CSV statements as banks write them (tests/data/statements): lines above the
// header, a column of debit/credit words beside amounts that are all
// positive, and columns that look like the ones wanted but are not (a
// statement's start date, a value date, an IBAN, the bank's name, an
// original amount, a balance). For each file the layout guessed is the one a
// user would choose, and reads every transaction right.

#include "book/import/csvstatement.h"
#include "tests/support/cents.h"

#include <gtest/gtest.h>

#include <QFile>

#include <ostream>
#include <string>
#include <vector>

using namespace varnet;
using varnet::testing::cents;

namespace {

QString fixtureText(const char* name)
{
    QFile file(QStringLiteral(VARNET_TEST_DATA "/statements/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return decodeStatementText(file.readAll());
}

struct Transaction {
    QDate date;
    std::int64_t amountCents; // negative for a charge
    QString description;
    int line;
};

// The layout a user would choose for the file.
struct Chosen {
    QChar separator = u',';
    int startRow = 0;
    bool headerRow = true;
    int date = -1;
    int amount = -1;
    int debit = -1;
    int credit = -1;
    int description = -1;
    int type = -1;
    DateOrder order = DateOrder::MDY;
};

struct CsvCase {
    const char* name;
    const char* file;
    Chosen layout;
    std::vector<Transaction> lines;
};

QDate may(int day) { return QDate(2026, 5, day); }

const CsvCase CsvCases[] = {
    // Account name, card number, period and balance above the header, a
    // blank line between.
    {"linesAboveTheHeader",
     "card-preamble.csv",
     {.startRow = 4, .date = 0, .amount = 3, .description = 2},
     {
         {may(3), -4567, u"Hollow Oak Grocers"_qs, 7},
         {may(20), 123450, u"PAYMENT - THANK YOU"_qs, 8},
         {may(25), -1999, u"Cafe Marigold"_qs, 9},
     }},
    // A savings bank's: the account and balance above, a booking date before
    // the value date, the payee before the booking text and the purpose, an
    // account number column, a trailing separator.
    {"linesAboveTheHeaderWithSemicolons",
     "bank-preamble.csv",
     {.separator = u';',
      .startRow = 4,
      .date = 0,
      .amount = 7,
      .description = 3,
      .order = DateOrder::DMY},
     {
         {may(3), -4567, u"Hollow Oak Grocers"_qs, 6},
         {may(20), 123450, u"Juniper Ridge"_qs, 7},
         {may(14), -6200, u"Stadtwerke Ahornfeld"_qs, 8},
     }},
    // Day-first dates that every order could read (no number above 12),
    // under lines above the header of which one holds a month-first date:
    // the order is told by the rows under the header alone, day first for
    // their dots.
    {"dayFirstUnderLinesAbove",
     "bank-preamble-dayfirst.csv",
     {.separator = u';',
      .startRow = 2,
      .date = 0,
      .amount = 2,
      .description = 1,
      .order = DateOrder::DMY},
     {
         {may(3), -4567, u"Hollow Oak Grocers"_qs, 4},
         {may(7), 123450, u"Juniper Ridge Gehalt"_qs, 5},
         {may(11), -6200, u"Stadtwerke Ahornfeld"_qs, 6},
     }},
    // Every amount positive; "debit" and "credit" in any case say which is
    // which.
    {"transactionTypeColumn",
     "card-type.csv",
     {.date = 0, .amount = 4, .description = 2, .type = 5},
     {
         {may(3), -4567, u"Hollow Oak Grocers"_qs, 2},
         {may(20), 123450, u"Online Payment"_qs, 3},
         {may(25), 1999, u"Cafe Marigold Refund"_qs, 4},
         {may(12), -8810, u"Quarry Lane Hardware"_qs, 5},
     }},
    // D and C under a header that names such a column; the amounts' column
    // named by nothing the program knows.
    {"debitCreditLetters",
     "card-dc.csv",
     {.date = 0, .amount = 3, .description = 1, .type = 2, .order = DateOrder::YMD},
     {
         {may(3), -4567, u"Hollow Oak Grocers"_qs, 2},
         {may(20), 123450, u"Payment received"_qs, 3},
         {may(12), -20000, u"Cash advance Quarry Lane"_qs, 4},
     }},
    // The statement's start date, the value date, the bank's name, IBANs, an
    // original amount in another currency and the balance beside the
    // columns wanted.
    {"columnsByTheirHeaders",
     "bank-guesses.csv",
     {.date = 3, .amount = 10, .description = 6},
     {
         {may(3), -4567, u"Hollow Oak Grocers"_qs, 2},
         {may(20), 123450, u"Juniper Ridge"_qs, 3},
         {may(12), -8810, u"Quarry Lane Hardware"_qs, 4},
     }},
    // The same without a header: the columns that stay the same in every row
    // (the account's IBAN, the start date, the bank) are passed over.
    {"columnsByTheirCells",
     "bank-noheader.csv",
     {.headerRow = false, .date = 2, .amount = 5, .description = 4},
     {
         {may(3), -4567, u"Hollow Oak Grocers"_qs, 1},
         {may(20), 123450, u"Juniper Ridge"_qs, 2},
         {may(12), -8810, u"Quarry Lane Hardware"_qs, 3},
     }},
};

class CsvBankFile : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvBankFile, isGuessedAndReadRight)
{
    const CsvCase& c = GetParam();
    const QString text = fixtureText(c.file);
    const CsvLayout layout = guessCsvLayout(text);
    EXPECT_EQ(layout.Separator, c.layout.separator);
    EXPECT_EQ(layout.StartRow, c.layout.startRow);
    EXPECT_EQ(layout.HeaderRow, c.layout.headerRow);
    EXPECT_EQ(layout.DateColumn, c.layout.date);
    EXPECT_EQ(layout.AmountColumn, c.layout.amount);
    EXPECT_EQ(layout.DebitColumn, c.layout.debit);
    EXPECT_EQ(layout.CreditColumn, c.layout.credit);
    EXPECT_EQ(layout.DescriptionColumn, c.layout.description);
    EXPECT_EQ(layout.TypeColumn, c.layout.type);
    EXPECT_EQ(layout.Order, c.layout.order);

    const Result<Statement> read = readCsv(text, layout);
    ASSERT_TRUE(read) << read.error().toStdString();
    const std::vector<StatementLine>& lines = read.value().Lines;
    ASSERT_EQ(lines.size(), c.lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "transaction " << i + 1);
        EXPECT_EQ(lines[i].Date, c.lines[i].date);
        EXPECT_EQ(lines[i].Amount, cents(c.lines[i].amountCents));
        EXPECT_EQ(lines[i].Description.toStdString(), c.lines[i].description.toStdString());
        EXPECT_EQ(lines[i].Line, c.lines[i].line);
    }
}

INSTANTIATE_TEST_SUITE_P(Statements, CsvBankFile, ::testing::ValuesIn(CsvCases),
                         [](const ::testing::TestParamInfo<CsvCase>& param) {
                             return std::string(param.param.name);
                         });

// The header row is found by the rows under it, whatever is above: a
// spreadsheet's "sep=" line, lines of one cell, a line of the balance with a
// date and an amount of its own.
TEST(CsvStatement, findsTheHeaderUnderAnyLinesAbove)
{
    const struct {
        const char* name;
        QString text;
        QChar separator;
        int startRow;
        bool headerRow;
        std::size_t transactions;
    } cases[] = {
        {"sep line",
         u"sep=;\nDate;Text;Amount\n05/03/2026;Grocers;-1,00\n05/04/2026;Cafe;-2,00\n"_qs, u';', 1,
         true, 2},
        {"one-cell lines",
         u"Card statement\nJuniper Ridge\nDate,Text,Amount\n"
         u"05/03/2026,Grocers,-1.00\n05/04/2026,Cafe,-2.00\n"_qs,
         u',', 2, true, 2},
        {"a balance line with a date",
         u"Balance on,05/01/2026,100.00\nDate,Text,Card,Amount\n05/03/2026,Grocers,1234,-1.00\n"
         u"05/04/2026,Cafe,1234,-2.00\n"_qs,
         u',', 1, true, 2},
        {"no header under the lines",
         u"Account:,XXXX4321\n05/03/2026,Grocers,-1.00,x\n"
         u"05/04/2026,Cafe,-2.00,y\n"_qs,
         u',', 1, false, 2},
        {"no line above", u"Date,Text,Amount\n05/03/2026,Grocers,-1.00\n"_qs, u',', 0, true, 1},
        {"no header at all", u"05/03/2026,Grocers,-1.00\n05/04/2026,Cafe,-2.00\n"_qs, u',', 0,
         false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CsvLayout layout = guessCsvLayout(c.text);
        EXPECT_EQ(layout.Separator, c.separator);
        EXPECT_EQ(layout.StartRow, c.startRow);
        EXPECT_EQ(layout.HeaderRow, c.headerRow);
        const Result<Statement> read = readCsv(c.text, layout);
        ASSERT_TRUE(read) << read.error().toStdString();
        EXPECT_EQ(read.value().Lines.size(), c.transactions);
    }
}

// Moving the start row by hand guesses the columns again under that row's
// names; the rows above it are not read.
TEST(CsvStatement, guessesTheColumnsOfAnotherStartRow)
{
    const QString text = fixtureText("card-preamble.csv");
    CsvLayout layout = guessCsvLayout(text);
    layout.StartRow = 0;
    layout = guessCsvColumns(text, layout);
    EXPECT_EQ(layout.StartRow, 0);
    EXPECT_TRUE(layout.HeaderRow);
    EXPECT_EQ(layout.DateColumn, -1);
    const Result<Statement> none = readCsv(text, layout);
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), u"Choose the column of the dates.");

    layout.StartRow = 4;
    layout = guessCsvColumns(text, layout);
    EXPECT_EQ(layout, guessCsvLayout(text));
    layout.StartRow = 99; // beyond the last row: the last
    EXPECT_EQ(guessCsvColumns(text, layout).StartRow, 7);
}

// A type column wins over the amounts' signs and over ChargesPositive; a
// cell that says neither names its line; without a single amount column it
// does not count.
TEST(CsvStatement, typeColumnSetsTheSign)
{
    const QString text = u"Date,Text,Amount,Type\n05/03/2026,Grocers,-1.00,credit\n"
                         u"05/04/2026,Cafe,2.00,Dr\n05/05/2026,Shop,3.00,s\n"
                         u"05/06/2026,Bank,4.00,h\n"_qs;
    CsvLayout layout = guessCsvLayout(text);
    EXPECT_EQ(layout.TypeColumn, -1) << "amounts with signs need no type column";
    layout.TypeColumn = 3;
    for (const bool chargesPositive : {false, true}) {
        layout.ChargesPositive = chargesPositive;
        const Result<Statement> read = readCsv(text, layout);
        ASSERT_TRUE(read) << read.error().toStdString();
        ASSERT_EQ(read.value().Lines.size(), 4u);
        EXPECT_EQ(read.value().Lines[0].Amount, cents(100));
        EXPECT_EQ(read.value().Lines[1].Amount, cents(-200));
        EXPECT_EQ(read.value().Lines[2].Amount, cents(-300));
        EXPECT_EQ(read.value().Lines[3].Amount, cents(400));
    }

    const QString unknown = QString(text).replace(u"Dr"_qs, u"Adjustment"_qs);
    const Result<Statement> refused = readCsv(unknown, layout);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(),
              u"Line 3: \"Adjustment\" in column \"Type\" says neither debit nor credit.");

    CsvLayout split = layout;
    split.AmountColumn = -1;
    split.DebitColumn = 2;
    split.TypeColumn = 3;
    const Result<Statement> apart = readCsv(unknown, split);
    ASSERT_TRUE(apart) << apart.error().toStdString();
    EXPECT_EQ(apart.value().Lines[1].Amount, cents(-200));
}

// Layouts saved before the start row and the type column were kept still
// load, with the first row and no type column; the new choices survive.
TEST(CsvStatement, settingsKeepTheStartRowAndTheTypeColumn)
{
    CsvLayout layout;
    layout.StartRow = 4;
    layout.TypeColumn = 5;
    layout.AmountColumn = 3;
    EXPECT_EQ(csvLayoutFromSettings(csvLayoutToSettings(layout)), layout);

    QVariantMap old = csvLayoutToSettings(layout);
    old.remove(u"start"_qs);
    old.remove(u"type"_qs);
    const std::optional<CsvLayout> loaded = csvLayoutFromSettings(old);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->StartRow, 0);
    EXPECT_EQ(loaded->TypeColumn, -1);
    EXPECT_EQ(loaded->AmountColumn, 3);

    for (const auto& [key, value] :
         {std::pair{u"start"_qs, QVariant(-1)}, std::pair{u"start"_qs, QVariant(u"x"_qs)},
          std::pair{u"type"_qs, QVariant(MaxCsvColumns)}}) {
        QVariantMap broken = csvLayoutToSettings(layout);
        broken[key] = value;
        EXPECT_FALSE(csvLayoutFromSettings(broken)) << key.toStdString();
    }
}

// The key a layout is remembered by is the start row's text.
TEST(CsvStatement, layoutKeyIsTheStartRow)
{
    const QString text = fixtureText("card-preamble.csv");
    const CsvLayout layout = guessCsvLayout(text);
    const Result<CsvTable> table = splitCsv(text, layout.Separator);
    ASSERT_TRUE(table);
    EXPECT_EQ(csvLayoutKey(table.value(), layout),
              u"Transaction Date,Post Date,Description,Amount");
}

} // namespace
