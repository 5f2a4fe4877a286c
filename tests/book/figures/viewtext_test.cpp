// The text of a view as varnet-report prints it and File > Export View writes
// it, and the file write that never leaves half a file.

#include "book/figures/viewtext.h"
#include "book/file/savefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace varnet;

namespace {

struct TableCase {
    const char* name;
    std::vector<std::vector<Text>> cells; // the heading row, then the data rows
    std::vector<Text> totals;
    std::string csv;
    std::string tabs;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

GridView viewOf(const TableCase& c)
{
    GridView view;
    view.Headings = c.cells.front();
    view.Rows.assign(c.cells.begin() + 1, c.cells.end());
    view.Totals = c.totals;
    return view;
}

class WriteTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(WriteTable, WritesEachCellAsUtf8InItsFormat)
{
    const GridView view = viewOf(GetParam());
    EXPECT_EQ(writeTable(view, TableFormat::Csv), GetParam().csv);
    EXPECT_EQ(writeTable(view, TableFormat::Tabs), GetParam().tabs);

    // Notes are the windows' own: with every cell noted the bytes are the same.
    GridView noted = view;
    for (const auto& row : view.Rows) {
        std::vector<CellNote> notes;
        for (std::size_t col = 0; col < row.size(); ++col)
            notes.push_back({col, "No statement entered for May 2026"});
        noted.Notes.push_back(notes);
    }
    EXPECT_EQ(writeTable(noted, TableFormat::Csv), GetParam().csv);
    EXPECT_EQ(writeTable(noted, TableFormat::Tabs), GetParam().tabs);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, WriteTable,
    ::testing::Values(
        TableCase{"quotesOnlyWhatNeedsIt",
                  {{"A", "B"},
                   {"plain", "comma,here"},
                   {"say \"hi\"", "two\r\nlines"},
                   {"tab\there", "\xE9t\xE9"}},
                  {},
                  "A,B\r\nplain,\"comma,here\"\r\n\"say \"\"hi\"\"\",\"two\r\nlines\"\r\n"
                  "tab\there,\u00E9t\u00E9\r\n",
                  "A\tB\nplain\tcomma,here\nsay \"hi\"\ttwo  lines\ntab here\t\u00E9t\u00E9\n"},
        // The book's line breaks are LF then CR; a lone one is a break too.
        TableCase{"lineBreaksOfEveryKind",
                  {{"Item"}, {"a\n\rb"}, {"c\rd"}, {"e\nf"}},
                  {},
                  "Item\r\n\"a\n\rb\"\r\n\"c\rd\"\r\n\"e\nf\"\r\n",
                  "Item\na  b\nc d\ne f\n"},
        // Windows-1252 letters outside Latin-1 become their Unicode letters.
        TableCase{"windows1252Letters",
                  {{"Place"},
                   {"\x80 5 \x93"
                    "Caf\xE9\x94 \x9A"}},
                  {},
                  "Place\r\n\u20AC 5 \u201CCaf\u00E9\u201D \u0161\r\n",
                  "Place\n\u20AC 5 \u201CCaf\u00E9\u201D \u0161\n"},
        TableCase{"emptyCellsAndAQuoteAlone",
                  {{"A", "B", "C"}, {"", "\"", ""}},
                  {},
                  "A,B,C\r\n,\"\"\"\",\r\n",
                  "A\tB\tC\n\t\"\t\n"},
        TableCase{"totalsRowLast",
                  {{"Month", "Payments"}, {"January", "1,234.50"}},
                  {"Totals", "1234.5"},
                  "Month,Payments\r\nJanuary,\"1,234.50\"\r\nTotals,1234.5\r\n",
                  "Month\tPayments\nJanuary\t1,234.50\nTotals\t1234.5\n"},
        TableCase{"headingsOnly", {{"Amount", "Date"}}, {}, "Amount,Date\r\n", "Amount\tDate\n"},
        // A spreadsheet would run these as formulas: written as text, after
        // an apostrophe. Numbers, which may start the same way, stay as
        // they are.
        TableCase{"formulasAsTextNumbersAsThemselves",
                  {{"Amount", "Item"},
                   {"-12.50", "=HYPERLINK(\"http://x.test\",\"Refund\")"},
                   {"+3", "+SUM(A1)"},
                   {"-1,234.50", "-2+3"},
                   {" -7.5 %", "@SUM(1+1)"},
                   {"overflow", "\tTab"},
                   {"-", "\rCR"},
                   {"=1", "a=b"}},
                  {"Totals", "-1,246.00"},
                  "Amount,Item\r\n-12.50,\"'=HYPERLINK(\"\"http://x.test\"\",\"\"Refund\"\")\"\r\n"
                  "+3,'+SUM(A1)\r\n\"-1,234.50\",'-2+3\r\n -7.5 %,'@SUM(1+1)\r\n"
                  "overflow,'\tTab\r\n'-,\"'\rCR\"\r\n'=1,a=b\r\nTotals,\"-1,246.00\"\r\n",
                  "Amount\tItem\n-12.50\t'=HYPERLINK(\"http://x.test\",\"Refund\")\n"
                  "+3\t'+SUM(A1)\n-1,234.50\t'-2+3\n -7.5 %\t'@SUM(1+1)\n"
                  "overflow\t' Tab\n'-\t' CR\n'=1\ta=b\nTotals\t-1,246.00\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "(cannot be read)";
    return file.readAll();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A view whose text is `rows` lines of about 40 bytes.
GridView longView(int rows)
{
    GridView view;
    view.Headings = {"Amount", "Method", "Location", "Date"};
    for (int i = 0; i < rows; ++i)
        view.Rows.push_back({"1,234.50", "Personal check", "Mailed to bank", "05/03/26"});
    return view;
}

class SaveTable : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("view.csv"));
    }

    // The names in the directory, so that a temporary file left over shows.
    QStringList names() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(SaveTable, WritesWriteTablesBytesOverAnOldFile)
{
    ASSERT_TRUE(writeBytes(path, QByteArray(100000, 'x')));
    const GridView view = longView(3);
    for (const TableFormat format : {TableFormat::Csv, TableFormat::Tabs}) {
        const Status saved = saveTable(view, format, path);
        ASSERT_TRUE(saved) << saved.error().toStdString();
        EXPECT_EQ(contentOf(path).toStdString(), writeTable(view, format));
    }
    EXPECT_EQ(names(), QStringList{QStringLiteral("view.csv")});
}

TEST_F(SaveTable, AFailureNamesTheReasonAndLeavesNoFile)
{
    const QString inMissingDir = dir.filePath(QStringLiteral("missing/view.csv"));
    const Status missing = saveTable(longView(3), TableFormat::Csv, inMissingDir);
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.error().isEmpty());
    EXPECT_FALSE(QFile::exists(inMissingDir));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("view.csv")));
    const Status directory = saveTable(longView(3), TableFormat::Csv, path);
    EXPECT_FALSE(directory);
    EXPECT_FALSE(directory.error().isEmpty());
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_EQ(names(), QStringList{QStringLiteral("view.csv")});
}

// A write that fails half-way (here the file size limit, as a full disk would)
// keeps the old file byte for byte and leaves no temporary file beside it.
TEST_F(SaveTable, AWriteThatFailsHalfWayKeepsTheOldFile)
{
    const QByteArray old = "Credit Cards,Payments\r\nold,1.00\r\n";
    ASSERT_TRUE(writeBytes(path, old));

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Beyond the limit a write fails with EFBIG instead of ending the process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Status saved = saveTable(longView(5000), TableFormat::Csv, path);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(saved.error().isEmpty());
    EXPECT_EQ(contentOf(path), old);
    EXPECT_EQ(names(), QStringList{QStringLiteral("view.csv")});
}

} // namespace
