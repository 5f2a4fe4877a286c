// varnet-report run as a process on book files written by the test.

#include "book/figures/household.h"
#include "book/figures/payoff.h"
#include "book/figures/views.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "tools/reportcommand.h"
#include "tools/samplebook.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace varnet;

namespace {

// What one run of the command left behind. exitCode stays -1 unless the process ended normally. A
// process here exits with 0 to 255, so a run that did not start, took too long or died of a signal
// matches none of the codes a test expects.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Starts the executable directly, without a shell, so the words reach it unquoted and unchanged.
// QProcess collects both channels while waitForFinished runs, so a long table cannot fill a pipe
// and stall the command.
Outcome report(const std::vector<std::string>& words)
{
    QStringList arguments;
    for (const std::string& word : words)
        arguments.append(QString::fromStdString(word));
    QProcess process;
    process.start(QStringLiteral(VARNET_REPORT_EXE), arguments);
    Outcome run;
    // After 60 seconds or a crash the default Outcome goes back, with exitCode -1 and empty texts.
    // The QProcess destructor kills a command that is still running. exitStatus is asked first
    // because an exit code has no meaning after a crash.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// Two cards; March 2024 holds an amount with grouping, one that rounds, a
// balance above the limit and texts with a comma, quotes and a Windows-1252
// letter. The Discover has no statement for March, only the record of zeros
// that showing the month in the statement window adds: the window draws its
// cells grey, and the report prints them as ever.
CardBook smallBook()
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "Caf\xE9 Bank";
    visa.AccountNumber = "4111 0000";
    visa.CreditLimit = Currency::fromUnits(1500);
    visa.InterestRate = Currency::fromRaw(125000);
    visa.PaymentDueDay = 5;
    visa.City = "Springfield";
    book.Cards.append(visa);
    CardRecord discover;
    discover.CardKind = KindDiscover;
    discover.Institution = "First Bank";
    discover.CreditLimit = Currency::fromUnits(500);
    book.Cards.append(discover);

    book.Payments.append(
        {Currency::fromRaw(12345000), "Check", "Mail", monthKey(2024, 1, 3), "03/04/24"});
    book.Payments.append(
        {Currency::fromRaw(10040), "Cash", "Branch", monthKey(2024, 2, 3), "03/06/24"});
    book.Purchases.append(
        {Currency::fromRaw(200040), "Shoes, red", "Store \"A\"", monthKey(2024, 1, 3), "03/09/24"});
    book.Balances.append({Currency::fromUnits(2), Currency::fromUnits(1600), monthKey(2024, 1, 3)});
    book.Balances.append({Currency(), Currency(), monthKey(2024, 2, 3)});
    return book;
}

// Help begins with this line, and a usage error prints it right after its reason. The tests
// compare just this much, so the text below it can change without touching them.
const std::string UsageLine =
    "Usage: varnet-report [--csv] [--today=YYYY-MM-DD] BOOK.VNT VIEW [ARGUMENTS]\n";

// GoogleTest builds a new object for each test, so each one has a directory of its own with a
// fresh SMALL.VNT and may write, cut or replace files there without disturbing another test. The
// directory is removed with the object.
class ReportProcess : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Path of SMALL.VNT as it is passed on the command line; empty until SetUp has written the
    // file.
    std::string book;

    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running, which would otherwise work
        // with paths in a directory that does not exist.
        ASSERT_TRUE(dir.isValid());
        book = writeFile("SMALL.VNT", writeCardBook(smallBook()).value());
    }

    std::string pathOf(const char* name) const
    {
        return dir.filePath(QString::fromUtf8(name)).toStdString();
    }
    // Creates the file or replaces its whole content and returns its path. QFile flushes and
    // closes when it goes out of scope, so the bytes are in place before a command is started on
    // the path.
    std::string writeFile(const char* name, const QByteArray& bytes)
    {
        const std::string path = pathOf(name);
        QFile file(QString::fromStdString(path));
        // ASSERT_TRUE would not compile here: it returns without a value, and this function
        // returns a string.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

struct OutputCase {
    const char* name;
    std::vector<std::string> arguments; // after the book
    // Compared as a whole, line ends included: "\n" in the tab form, "\r\n" in the CSV form.
    std::string out;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OutputCase. A failure then names the case instead of dumping the bytes of the struct.
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture's directory and book with the parameter; SetUp runs anew for each case.
class ReportOutput : public ReportProcess, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(ReportOutput, PrintsTheViewAsTheGridShowsIt)
{
    const OutputCase& c = GetParam();
    std::vector<std::string> arguments = c.arguments;
    // The book goes in front of the case's words, so a case starting with --csv or --today has its
    // option between the book and the view, and dueAMonthLater has it after the view. The command
    // has to take options in both places.
    arguments.insert(arguments.begin(), book);
    const Outcome run = report(arguments);
    EXPECT_EQ(run.exitCode, ExitOk);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Views, ReportOutput,
    ::testing::Values(
        OutputCase{"overview",
                   {"overview", "2024-03"},
                   "Credit Cards\tPayments\tPurchases\tAdvances\tInterest Paid\tBalance\tCredit "
                   "Available\n"
                   "Caf\u00E9 Bank  Visa\t1,234.50\t20.00\t0.00\t2.00\t1,600.00\t-100.00\n"
                   "Discover\t1.00\t0.00\t0.00\t0.00\t0.00\t500.00\n"
                   "Totals\t1235.5\t20\t0\t2\t1600\t400\n"},
        OutputCase{
            "overviewCsv",
            {"--csv", "overview", "2024-03"},
            "Credit Cards,Payments,Purchases,Advances,Interest Paid,Balance,Credit Available\r\n"
            "Caf\u00E9 Bank  Visa,\"1,234.50\",20.00,0.00,2.00,\"1,600.00\",-100.00\r\n"
            "Discover,1.00,0.00,0.00,0.00,0.00,500.00\r\n"
            "Totals,1235.5,20,0,2,1600,400\r\n"},
        OutputCase{"overviewOfAnEmptyMonth",
                   {"overview", "2023-12"},
                   "Credit Cards\tPayments\tPurchases\tAdvances\tInterest Paid\tBalance\tCredit "
                   "Available\n"
                   "Caf\u00E9 Bank  Visa\t0.00\t0.00\t0.00\t0.00\t0.00\t1,500.00\n"
                   "Discover\t0.00\t0.00\t0.00\t0.00\t0.00\t500.00\n"
                   "Totals\t0\t0\t0\t0\t0\t2000\n"},
        OutputCase{"year",
                   {"year", "1", "2024"},
                   "Month\tPayments\tPurchases\tAdvances\tInterest Paid\n"
                   "January\t0.00\t0.00\t0.00\t0.00\nFebruary\t0.00\t0.00\t0.00\t0.00\n"
                   "March\t1,234.50\t20.00\t0.00\t2.00\nApril\t0.00\t0.00\t0.00\t0.00\n"
                   "May\t0.00\t0.00\t0.00\t0.00\nJune\t0.00\t0.00\t0.00\t0.00\n"
                   "July\t0.00\t0.00\t0.00\t0.00\nAugust\t0.00\t0.00\t0.00\t0.00\n"
                   "September\t0.00\t0.00\t0.00\t0.00\nOctober\t0.00\t0.00\t0.00\t0.00\n"
                   "November\t0.00\t0.00\t0.00\t0.00\nDecember\t0.00\t0.00\t0.00\t0.00\n"
                   "Totals\t1234.5\t20\t0\t2\n"},
        OutputCase{
            "cards",
            {"cards"},
            "Credit Card\tAccount Number\tCredit Limit\tInterest Rate\tPayment Due Day\t"
            "Info Phone Number\tLost/other Phone Number\tAddress\tCity\tState\tzip\t"
            "Member Since\tExpiration Date\n"
            "Caf\u00E9 Bank  Visa\t4111 0000\t1,500.00\t12.50\t5\t\t\t\tSpringfield\t\t\t\t\n"
            "First Bank  Discover\t\t500.00\t0.00\t0\t\t\t\t\t\t\t\t\n"},
        OutputCase{
            "purchasesCsv",
            {"--csv", "purchases", "1", "2024-03"},
            "Price,Item,Location,Date\r\n20.00,\"Shoes, red\",\"Store \"\"A\"\"\",03/09/24\r\n"},
        OutputCase{"payments",
                   {"payments", "2", "2024-03"},
                   "Amount\tMethod\tLocation\tDate\n1.00\tCash\tBranch\t03/06/24\n"},
        OutputCase{"noAdvances", {"advances", "1", "2024-03"}, "Amount\tMethod\tLocation\tDate\n"},
        OutputCase{"due",
                   {"--today=2024-03-04", "due"},
                   "Credit Card\tDue Day\tDue This Month\tNext Due Date\tDays Left\t"
                   "Paid This Month\tState\n"
                   "Caf\u00E9 Bank  Visa\t5\t03/05/2024\t03/05/2024\t1\tyes\tpaid\n"
                   "Discover\tnot set\tnot set\tnot set\t\tyes\tpaid\n"},
        OutputCase{"dueAMonthLater",
                   {"due", "--today=2024-04-04"},
                   "Credit Card\tDue Day\tDue This Month\tNext Due Date\tDays Left\t"
                   "Paid This Month\tState\n"
                   "Caf\u00E9 Bank  Visa\t5\t04/05/2024\t04/05/2024\t1\tno\tdue soon\n"
                   "Discover\tnot set\tnot set\tnot set\t\tno\t\n"},
        OutputCase{
            "creditUseCsv",
            {"--csv", "credit-use", "2024-03"},
            "Credit Card,Credit Limit,Balance,Credit Available,Used,State\r\n"
            "Caf\u00E9 Bank  Visa,\"1,500.00\",\"1,600.00\",-100.00,106.7 %,over the limit\r\n"
            "Discover,500.00,0.00,500.00,0.0 %,\r\n"
            "Household,\"2,000.00\",\"1,600.00\",400.00,80.0 %,above 30 %\r\n"},
        OutputCase{"check",
                   {"check", "1", "2024"},
                   "Month\tPrevious Balance\tPurchases\tAdvances\tInterest Paid\tPayments\t"
                   "Expected Balance\tBalance\tDifference\tCheck\n"
                   "January\t\t0.00\t0.00\t0.00\t0.00\t\t\t\tnot entered\n"
                   "February\t\t0.00\t0.00\t0.00\t0.00\t\t\t\tnot entered\n"
                   "March\t\t20.00\t0.00\t2.00\t1,234.50\t\t1,600.00\t\topening balance\n"
                   "April\t1,600.00\t0.00\t0.00\t0.00\t0.00\t1,600.00\t\t\tnot entered\n"
                   "May\t1,600.00\t0.00\t0.00\t0.00\t0.00\t1,600.00\t\t\tnot entered\n"
                   "June\t1,600.00\t0.00\t0.00\t0.00\t0.00\t1,600.00\t\t\tnot entered\n"
                   "July\t1,600.00\t0.00\t0.00\t0.00\t0.00\t1,600.00\t\t\tnot entered\n"
                   "August\t1,600.00\t0.00\t0.00\t0.00\t0.00\t1,600.00\t\t\tnot entered\n"
                   "September\t1,600.00\t0.00\t0.00\t0.00\t0.00\t1,600.00\t\t\tnot entered\n"
                   "October\t1,600.00\t0.00\t0.00\t0.00\t0.00\t1,600.00\t\t\tnot entered\n"
                   "November\t1,600.00\t0.00\t0.00\t0.00\t0.00\t1,600.00\t\t\tnot entered\n"
                   "December\t1,600.00\t0.00\t0.00\t0.00\t0.00\t1,600.00\t\t\tnot entered\n"},
        OutputCase{"findEverything",
                   {"find"},
                   "Credit Card\tDate\tKind\tAmount\tItem / Method\tLocation\n"
                   "Caf\u00E9 Bank  Visa\t03/09/24\tPurchase\t20.00\tShoes, red\tStore \"A\"\n"
                   "Discover\t03/06/24\tPayment\t1.00\tCash\tBranch\n"
                   "Caf\u00E9 Bank  Visa\t03/04/24\tPayment\t1,234.50\tCheck\tMail\n"},
        OutputCase{"findTextCsv",
                   {"--csv", "find", "--text", "SHOES"},
                   "Credit Card,Date,Kind,Amount,Item / Method,Location\r\n"
                   "Caf\u00E9 Bank  Visa,03/09/24,Purchase,20.00,\"Shoes, red\","
                   "\"Store \"\"A\"\"\"\r\n"},
        OutputCase{"findAnAmountRangeOfAKind",
                   {"find", "--amount", "1..30", "--kind", "payment"},
                   "Credit Card\tDate\tKind\tAmount\tItem / Method\tLocation\n"
                   "Discover\t03/06/24\tPayment\t1.00\tCash\tBranch\n"},
        OutputCase{"findACardFromADay",
                   {"find", "--card", "1", "--from", "2024-03-05"},
                   "Credit Card\tDate\tKind\tAmount\tItem / Method\tLocation\n"
                   "Caf\u00E9 Bank  Visa\t03/09/24\tPurchase\t20.00\tShoes, red\tStore \"A\"\n"},
        OutputCase{"findOneAmountUpToADay",
                   {"find", "--to=2024-03-05", "--amount=1,234.50"},
                   "Credit Card\tDate\tKind\tAmount\tItem / Method\tLocation\n"
                   "Caf\u00E9 Bank  Visa\t03/04/24\tPayment\t1,234.50\tCheck\tMail\n"},
        OutputCase{"findNothing",
                   {"find", "--text", "-nowhere-"},
                   "Credit Card\tDate\tKind\tAmount\tItem / Method\tLocation\n"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(ReportProcess, HelpAndVersion)
{
    const Outcome help = report({"--help"});
    EXPECT_EQ(help.exitCode, ExitOk);
    // Just the first line is compared; substr cuts the output to the length of UsageLine, and the
    // explanations after it are left open.
    EXPECT_EQ(help.out.substr(0, UsageLine.size()), UsageLine);
    EXPECT_EQ(help.err, "");

    // Neither option needs a book or a view beside it.
    const Outcome version = report({"--version"});
    EXPECT_EQ(version.exitCode, ExitOk);
    EXPECT_EQ(version.out, "varnet-report 1.0\n");
}

TEST_F(ReportProcess, OutputThatCannotBeWrittenIsNoSuccess)
{
    QProcess process;
    // Writes to /dev/full fail with "no space left on device". With buffered output the error may
    // not show until the buffer is flushed, so the command has to check the end of its output too,
    // or a lost report would look like a success.
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(
        QStringLiteral(VARNET_REPORT_EXE),
        {QString::fromStdString(book), QStringLiteral("overview"), QStringLiteral("2024-03")});
    // Standard output went to the device, so the error stream is the one channel left to read
    // here.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 74);
    EXPECT_EQ(process.readAllStandardError().toStdString(),
              "varnet-report: cannot write the output\n");
}

// Four ways for a book to fail: cut off, foreign content, missing, and a directory in place of a
// file. They share the exit code and the form of the message; the wording of the reason is not
// fixed here.
TEST_F(ReportProcess, AnUnreadableBookExitsWith2)
{
    QByteArray truncated = writeCardBook(smallBook()).value();
    // The last three bytes belong to the last record, since nothing follows the book in the file.
    // The counts before them then promise more than the file holds.
    truncated.chop(3);
    for (const std::string& path :
         {writeFile("CUT.VNT", truncated), writeFile("TEXT.VNT", "not a book file at all"),
          pathOf("MISSING.VNT"), dir.path().toStdString()}) {
        SCOPED_TRACE(path);
        const Outcome run = report({path, "overview", "2024-03"});
        EXPECT_EQ(run.exitCode, ExitUnreadableBook);
        EXPECT_EQ(run.out, "");
        // The program's message, then the reason on a line of its own.
        const std::string reason = "varnet-report: cannot read " + path + ": ";
        // 32 is the length of the first line, 31 characters and its line end.
        EXPECT_EQ(run.err.substr(0, 32 + reason.size()),
                  "Incompatible or corrupted File.\n" + reason);
        // After the path come at least five characters of reason and the line end, so an empty
        // reason fails.
        EXPECT_GT(run.err.size(), 32 + reason.size() + 5);
        EXPECT_EQ(run.err.back(), '\n');
        // Two line ends in total: the reason must not run over several lines.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2);
    }
}

// A limit on the command's memory (ulimit -v, in KiB) for the shell; none
// under AddressSanitizer, which reserves more address space than any limit
// leaves.
std::string memoryLimit(int kib)
{
#if defined(__SANITIZE_ADDRESS__)
    (void)kib;
    // The shell's command that does nothing. The caller puts "; exec" behind this text, and an
    // empty string would leave a syntax error there.
    return ":";
#else
    // The limit covers the address space, so mapping a huge file counts against it as well as
    // allocating memory for one.
    return "ulimit -v " + std::to_string(kib);
#endif
}

// The command run through the shell: `script` runs before it (a memory
// limit), and "$NAME" in the arguments stands for a file name given as
// printf(1) escapes, so that any bytes can make it.
Outcome reportThroughShell(const std::string& script, const std::string& name,
                           const std::vector<std::string>& words, int timeoutMs = 20000)
{
    // With sh -c, the first argument after the script becomes $0, here the path of the executable.
    // exec replaces the shell, so the limit set by the script holds for the command, and a kill,
    // an exit code or a signal concerns the command itself and not a shell around it.
    QString command = QString::fromStdString(script) + QStringLiteral("; exec \"$0\"");
    // Words other than "$NAME" go between single quotes, so they must not contain one. For "$NAME"
    // the shell runs printf, whose %b turns \0 and up to three octal digits into a byte; the
    // double quotes around it keep spaces in the path together.
    for (const std::string& word : words)
        command += word == "$NAME"
                       ? QStringLiteral(" \"$(printf '%b' \"$NAME\")\"")
                       : QStringLiteral(" '") + QString::fromStdString(word) + QStringLiteral("'");
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The name travels in the environment as plain text with its escapes, so the shell does not
    // interpret it before printf does.
    environment.insert(QStringLiteral("NAME"), QString::fromStdString(name));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), command, QStringLiteral(VARNET_REPORT_EXE)});
    Outcome run;
    // On a timeout the command is killed and then waited for, so that no process outlives the
    // test. exitCode stays -1, and err carries the explanation, which the callers print when a
    // check fails.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = "did not end within the time";
        return run;
    }
    // This sees a signal because of the exec above: a shell in between would turn the signal into
    // an ordinary exit code above 128.
    if (process.exitStatus() != QProcess::NormalExit) {
        run.err = "ended by a signal";
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// A named pipe would block the command for ever, a device feed it without
// end: they are refused before they are read, with the reason.
TEST_F(ReportProcess, SpecialFilesAreRefusedAtOnce)
{
    const std::string pipe = pathOf("PIPE.VNT");
    // Nothing ever opens the pipe for writing, so a plain open for reading would wait until the
    // timeout.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::string folder = pathOf("FOLDER.VNT");
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    // Each path with the exact reason expected for it. Both devices deliver bytes without end,
    // zeros in one and random values in the other, so neither content may lead to a different
    // message.
    const std::pair<std::string, std::string> inputs[] = {{pipe, "it is a named pipe"},
                                                          {"/dev/zero", "it is a device"},
                                                          {"/dev/urandom", "it is a device"},
                                                          {folder, "it is a folder"}};
    for (const auto& [path, reason] : inputs) {
        SCOPED_TRACE(path);
        // A limit on memory, so that a read of a device ends.
        const Outcome run = reportThroughShell(memoryLimit(2000000), "", {path, "cards"}, 10000);
        EXPECT_EQ(run.exitCode, ExitUnreadableBook) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Incompatible or corrupted File.\nvarnet-report: cannot read " + path +
                               ": " + reason + "\n");
    }
}

// The tail after the book is never read: a book with 3 GB after it (a sparse
// file) is reported within a memory limit far below that.
TEST_F(ReportProcess, ABookIsReadWithoutTheBytesAfterIt)
{
    const std::string tail = writeFile("TAIL.VNT", writeCardBook(smallBook()).value());
    // Growing a file with truncate adds a hole that reads as zeros and takes almost no disk space.
    // The LL is needed: 3 << 30 is 3221225472, more than a 32-bit int holds.
    ASSERT_EQ(::truncate(tail.c_str(), 3LL << 30), 0);
    // The same book without the tail gives the output to compare with.
    const Outcome whole = report({book, "overview", "2024-03"});
    ASSERT_EQ(whole.exitCode, ExitOk);
    // The limit is about 1 GB, so reading or mapping the full 3 GB would fail. Where memoryLimit
    // sets no limit, the comparison of the outputs remains.
    const Outcome run =
        reportThroughShell(memoryLimit(1000000), "", {tail, "overview", "2024-03"}, 20000);
    EXPECT_EQ(run.exitCode, ExitOk) << run.err;
    EXPECT_EQ(run.out, whole.out);
}

// The book is named by the argument's own bytes, UTF-8 or not.
TEST_F(ReportProcess, AFileNameThatIsNotUtf8IsRead)
{
    // The literal is split after \xFC because the "c" that follows is a hex digit and would become
    // part of the escape. A lone 0xFC is not valid UTF-8.
    const QByteArray name = QFile::encodeName(dir.path()) + "/B\xFC"
                                                            "cher.VNT";
    const QByteArray bytes = writeCardBook(smallBook()).value();
    {
        // The file is made with system calls, since writeFile passes the name through QString,
        // which cannot hold this byte unchanged.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    // Removes the file by its raw name when the test ends, while the directory still exists; the
    // fixture's members are destroyed later.
    const auto removed = qScopeGuard([&] { ::unlink(name.constData()); });
    const Outcome whole = report({book, "cards"});
    // Octal 374 is 3 * 64 + 7 * 8 + 4 = 252, the byte 0xFC. The name goes through the shell
    // because QProcess takes its arguments as QString and would encode them anew.
    const Outcome run =
        reportThroughShell(":", dir.path().toStdString() + "/B\\0374cher.VNT", {"$NAME", "cards"});
    EXPECT_EQ(run.exitCode, ExitOk) << run.err;
    EXPECT_EQ(run.out, whole.out);
}

// Another program cuts the book short in place while the command reads it:
// the command reports a damaged file or the view, and never dies of it.
TEST_F(ReportProcess, ABookCutShortWhileItIsReadNeverEndsTheCommand)
{
    // A book much larger than the small one, so that reading takes long enough for a cut to fall
    // into it.
    const QByteArray bytes = writeCardBook(generateSampleBook(10, 5, 300000, 1, 2020)).value();
    const std::string path = pathOf("CUT.VNT");
    // The fixed seed gives the same series of delays in each run of the test; where a cut falls
    // still depends on the speed of the machine.
    std::mt19937 random(12);
    for (int run = 0; run < 30; ++run) {
        SCOPED_TRACE(run);
        // Restores the full length, since the round before left a third of the file.
        writeFile("CUT.VNT", bytes);
        QProcess process;
        process.start(
            QStringLiteral(VARNET_REPORT_EXE),
            {QString::fromStdString(path), QStringLiteral("overview"), QStringLiteral("2024-06")});
        ASSERT_TRUE(process.waitForStarted());
        // Waits 0 to 29,999 microseconds after the start, so over the 30 rounds the cut can come
        // before, during or after the reading.
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 30000));
        // Shortens the same file the command may have open. With a memory mapping, touching a page
        // behind the new end would raise SIGBUS and kill the process.
        ASSERT_EQ(::truncate(path.c_str(), bytes.size() / 3), 0);
        ASSERT_TRUE(process.waitForFinished(60000));
        // QProcess gives the number of the signal as the exit code after a crash, which the
        // message uses.
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit)
            << "ended by signal " << process.exitCode();
        // Both results are right: a command that had read what it needs before the cut prints the
        // view, a later one finds the file damaged.
        EXPECT_TRUE(process.exitCode() == ExitOk || process.exitCode() == ExitUnreadableBook)
            << process.exitCode();
    }
}

struct UsageCase {
    const char* name;
    // The cases are built before a test has its directory, so the path cannot be written here yet.
    std::vector<std::string> arguments; // "BOOK" stands for the book's path
    // The text between "varnet-report: " and the line end, compared in full.
    std::string reason;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class ReportUsage : public ReportProcess, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ReportUsage, ExitsWith64AndTheReasonAndTheUsage)
{
    // A copy, because the parameter is const and the placeholder is replaced in it.
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments)
        if (argument == "BOOK")
            argument = book;
    const Outcome run = report(arguments);
    EXPECT_EQ(run.exitCode, ExitUsage);
    EXPECT_EQ(run.out, "");
    const std::string firstLine = "varnet-report: " + GetParam().reason + "\n";
    // The reason has to be the first line and the usage has to follow at once; what comes after
    // the usage line is not compared.
    EXPECT_EQ(run.err.substr(0, firstLine.size()), firstLine);
    EXPECT_EQ(run.err.substr(firstLine.size(), UsageLine.size()), UsageLine);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, ReportUsage,
    ::testing::Values(
        UsageCase{"nothing", {}, "missing the book file and the view"},
        UsageCase{"noView", {"BOOK"}, "missing the view"},
        UsageCase{"unknownView", {"BOOK", "weekly"}, "unknown view 'weekly'"},
        UsageCase{"unknownOption", {"--tsv", "BOOK", "cards"}, "unknown option '--tsv'"},
        UsageCase{"monthMissing", {"BOOK", "overview"}, "overview needs a month: overview YYYY-MM"},
        UsageCase{"month13",
                  {"BOOK", "overview", "2024-13"},
                  "malformed month '2024-13' (expected YYYY-MM, month 01 to 12)"},
        UsageCase{"twoDigitYear",
                  {"BOOK", "overview", "24-01"},
                  "malformed month '24-01' (expected YYYY-MM, month 01 to 12)"},
        UsageCase{"month00",
                  {"BOOK", "payments", "1", "2024-00"},
                  "malformed month '2024-00' (expected YYYY-MM, month 01 to 12)"},
        UsageCase{"badYear",
                  {"BOOK", "year", "1", "0995"},
                  "malformed year '0995' (expected four digits)"},
        UsageCase{"badCard", {"BOOK", "year", "one", "2024"}, "malformed card number 'one'"},
        UsageCase{"cardZero",
                  {"BOOK", "year", "0", "2024"},
                  "card 0 does not exist (the book has 2 cards)"},
        UsageCase{"cardTooHigh",
                  {"BOOK", "purchases", "3", "2024-03"},
                  "card 3 does not exist (the book has 2 cards)"},
        UsageCase{"hugeCard",
                  {"BOOK", "year", "99999999999999999999", "2024"},
                  "card 99999999999999999999 does not exist (the book has 2 cards)"},
        UsageCase{
            "tooMany", {"BOOK", "cards", "extra"}, "too many arguments: cards takes no arguments"},
        UsageCase{"dueTakesNone",
                  {"BOOK", "due", "2024-03"},
                  "too many arguments: due takes no arguments"},
        UsageCase{"creditUseMonthMissing",
                  {"BOOK", "credit-use"},
                  "credit-use needs a month: credit-use YYYY-MM"},
        UsageCase{"creditUseMonth13",
                  {"BOOK", "credit-use", "2024-13"},
                  "malformed month '2024-13' (expected YYYY-MM, month 01 to 12)"},
        UsageCase{"checkYearMissing",
                  {"BOOK", "check", "1"},
                  "check needs a card and a year: check CARD YYYY"},
        UsageCase{"checkBadYear",
                  {"BOOK", "check", "1", "2024-03"},
                  "malformed year '2024-03' (expected four digits)"},
        UsageCase{"checkBadCard", {"BOOK", "check", "x", "2024"}, "malformed card number 'x'"},
        UsageCase{"checkCardTooHigh",
                  {"BOOK", "check", "3", "2024"},
                  "card 3 does not exist (the book has 2 cards)"},
        UsageCase{"badToday",
                  {"--today=2024-02-30", "BOOK", "due"},
                  "malformed day '2024-02-30' (expected YYYY-MM-DD)"},
        UsageCase{"shortToday",
                  {"BOOK", "due", "--today=24-03-01"},
                  "malformed day '24-03-01' (expected YYYY-MM-DD)"},
        UsageCase{"spendingPeriodMissing",
                  {"BOOK", "spending"},
                  "spending needs a year or a month: spending YYYY[-MM]"},
        UsageCase{"spendingMonth13",
                  {"BOOK", "spending", "2024-13"},
                  "malformed year or month '2024-13' (expected YYYY or YYYY-MM, month 01 to 12)"},
        UsageCase{"spendingByWhat",
                  {"BOOK", "spending", "2024", "--by", "shop"},
                  "malformed grouping 'shop' (expected place or item)"},
        UsageCase{"spendingByWithoutValue",
                  {"BOOK", "spending", "2024", "--by"},
                  "option '--by' needs a value"},
        UsageCase{"spendingBadCard",
                  {"BOOK", "spending", "2024", "--card=x"},
                  "malformed card number 'x'"},
        UsageCase{"spendingCardZero",
                  {"BOOK", "spending", "2024", "--card", "0"},
                  "card 0 does not exist (the book has 2 cards)"},
        UsageCase{"spendingCardTooHigh",
                  {"BOOK", "--card", "3", "spending", "2024"},
                  "card 3 does not exist (the book has 2 cards)"},
        UsageCase{"spendingOptionOnAnotherView",
                  {"BOOK", "overview", "2024-03", "--advances"},
                  "option '--advances' is only for the spending view"},
        UsageCase{"findCardTooHigh",
                  {"BOOK", "find", "--card", "3"},
                  "card 3 does not exist (the book has 2 cards)"},
        UsageCase{"findCardZero",
                  {"BOOK", "find", "--card", "0"},
                  "card 0 does not exist (the book has 2 cards)"},
        UsageCase{"findBadAmount",
                  {"BOOK", "find", "--amount", "12..x"},
                  "malformed amount '12..x' (expected A or A..B)"},
        UsageCase{"findBadKind",
                  {"BOOK", "find", "--kind", "payment,refund"},
                  "malformed kinds 'payment,refund' (expected payment, purchase, advance, "
                  "separated by commas)"},
        UsageCase{"findBadDay",
                  {"BOOK", "find", "--from", "2024-02-30"},
                  "malformed day '2024-02-30' (expected YYYY-MM-DD)"},
        UsageCase{"findValueMissing", {"BOOK", "find", "--text"}, "option '--text' needs a value"},
        UsageCase{"findOptionOfAnotherView",
                  {"BOOK", "cards", "--text", "shoes"},
                  "option '--text' belongs to the find view"},
        UsageCase{"findTakesOnlyOptions",
                  {"BOOK", "find", "shoes"},
                  "too many arguments: find takes only its options"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Where the money went, as tab-separated lines and as CSV: places whose
// spellings differ in case and blanks are one, named by the most frequent
// spelling; the statement window's placeholders are not counted.
TEST_F(ReportProcess, SpendingGroupsThePurchases)
{
    CardBook spent = smallBook();
    const auto buy = [&spent](int card, int month, std::int64_t cents, const char* item,
                              const char* place) {
        spent.Purchases.append(
            {Currency::fromRaw(cents * 100), item, place, monthKey(2024, card, month), "03/12/24"});
    };
    buy(1, 3, 3000, "Groceries", "corner shop ");
    buy(2, 3, 1500, "groceries", "CORNER SHOP");
    buy(2, 3, 2500, "Groceries", "CORNER SHOP");
    buy(2, 4, 1000, "Fuel", "Gas & Go");
    buy(2, 3, 0, "", "");
    spent.Advances.append({Currency::fromUnits(40), "ATM", monthKey(2024, 2, 3), "03/14/24"});
    const std::string path = writeFile("SPENT.VNT", writeCardBook(spent).value());

    const Outcome march = report({path, "spending", "2024-03"});
    EXPECT_EQ(march.exitCode, ExitOk) << march.err;
    EXPECT_EQ(march.out, "Place\tCount\tTotal\tShare\n"
                         "CORNER SHOP\t3\t70.00\t77.8 %\n"
                         "Store \"A\"\t1\t20.00\t22.2 %\n"
                         "Totals\t4\t90.00\t100.0 %\n");

    const Outcome year = report({"--csv", path, "spending", "2024", "--by=item", "--advances"});
    EXPECT_EQ(year.exitCode, ExitOk) << year.err;
    EXPECT_EQ(year.out, "Item,Count,Total,Share\r\n"
                        "Groceries,3,70.00,50.0 %\r\n"
                        "Cash advances,1,40.00,28.6 %\r\n"
                        "\"Shoes, red\",1,20.00,14.3 %\r\n"
                        "Fuel,1,10.00,7.1 %\r\n"
                        "Totals,6,140.00,100.0 %\r\n");

    const Outcome discover = report({path, "spending", "2024-04", "--card", "2", "--by", "item"});
    EXPECT_EQ(discover.exitCode, ExitOk) << discover.err;
    EXPECT_EQ(discover.out, "Item\tCount\tTotal\tShare\n"
                            "Fuel\t1\t10.00\t100.0 %\n"
                            "Totals\t1\t10.00\t100.0 %\n");
}

// A sum beyond Currency's range reads "overflow" in every form of the
// report, and so does a total over it; an amount at the end of the range is
// printed as the amount it is, and the total of it and 20.00 overflows.
TEST_F(ReportProcess, AnOverflowedFigureReadsOverflow)
{
    CardBook huge = smallBook();
    // The largest raw value, 9223372036854775807, is 922,337,203,685,477.5807 and prints with .58
    // at its end.
    const Currency most = Currency::fromRaw(std::numeric_limits<std::int64_t>::max());
    // Card 1 already has 1,234.50 in March, so its own sum overflows, and with it the payments
    // total.
    huge.Payments.append({most, "", "", monthKey(2024, 1, 3), ""});
    // Card 2 has no other purchase, so its figure still fits; the overflow comes with the total,
    // where the 20.00 of card 1 is added.
    huge.Purchases.append({most, "", "", monthKey(2024, 2, 3), ""});
    const std::string path = writeFile("HUGE.VNT", writeCardBook(huge).value());

    const Outcome tabs = report({path, "overview", "2024-03"});
    EXPECT_EQ(tabs.exitCode, ExitOk);
    EXPECT_EQ(tabs.out, "Credit Cards\tPayments\tPurchases\tAdvances\tInterest Paid\tBalance\t"
                        "Credit Available\n"
                        "Caf\xC3\xA9 Bank  Visa\toverflow\t20.00\t0.00\t2.00\t1,600.00\t-100.00\n"
                        "Discover\t1.00\t922,337,203,685,477.58\t0.00\t0.00\t0.00\t500.00\n"
                        "Totals\toverflow\toverflow\t0\t2\t1600\t400\n");
    const Outcome csv = report({"--csv", path, "year", "1", "2024"});
    EXPECT_EQ(csv.exitCode, ExitOk);
    // The purchases stay at 20.00 here: the year view covers card 1, and the huge purchase belongs
    // to card 2. An overflow in one column leaves the others as they are.
    EXPECT_NE(csv.out.find("March,overflow,20.00,0.00,2.00\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find("Totals,overflow,20,0,2\r\n"), std::string::npos) << csv.out;
    const Outcome check = report({path, "check", "1", "2024"});
    // The overflowing payments do not change the result of the check: March has no previous
    // balance, so there is no expected balance to compute.
    EXPECT_NE(check.out.find("March\t\t20.00\t0.00\t2.00\toverflow\t\t1,600.00\t\topening "
                             "balance\n"),
              std::string::npos)
        << check.out;
}

// The report reads only the records of the keys its view shows; the views must
// still be those of the whole book, also with a second balance record for a
// key, transactions of a card the book does not have, and keys that are not of
// the usual form.
TEST(RunReport, ShowsTheViewsOfTheWholeBook)
{
    constexpr int FirstYear = 1994;
    CardBook book = generateSampleBook(4, 2, 3000, 11, FirstYear);
    const Text march = addOddRecords(book, FirstYear).March;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("SAMPLE.VNT"));
    ASSERT_TRUE(saveCardBook(book, path));

    const auto expectReport = [&](const std::vector<std::string>& view, const GridView& expected) {
        std::vector<std::string> arguments{path.toStdString()};
        arguments.insert(arguments.end(), view.begin(), view.end());
        std::string out;
        std::string err;
        EXPECT_EQ(runReport(arguments, out, err), ExitOk) << err;
        EXPECT_EQ(out, writeTable(expected, TableFormat::Tabs)) << view[0] << " " << view.back();
    };

    FigureIndex index;
    for (int year = FirstYear; year <= FirstYear + 1; ++year) {
        for (int month = 1; month <= 12; ++month)
            expectReport({"overview",
                          std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month)},
                         overview(book, index, year, month));
        for (int card = 1; card <= book.Cards.count(); ++card)
            expectReport({"year", std::to_string(card), std::to_string(year)},
                         yearTable(book, index, year, card));
    }
    const std::pair<const char*, DetailsKind> detailViews[] = {
        {"payments", DetailsKind::Payments},
        {"purchases", DetailsKind::Purchases},
        {"advances", DetailsKind::Advances}};
    for (const auto& [view, kind] : detailViews) {
        expectReport({view, "1", "1994-03"}, details(book, kind, march));
        expectReport({view, "2", "1995-07"}, details(book, kind, monthKey(FirstYear + 1, 2, 7)));
    }
    expectReport({"cards"}, cardDetails(book));

    // The Household questions, also across the end of a month and of the year.
    // The day before a month whose payments the book holds: cards due early in
    // it are due within a week, and whether they are paid comes from that month.
    for (const QDate today : {QDate(1994, 3, 10), QDate(1994, 1, 31), QDate(1995, 12, 28),
                              QDate(1995, 2, 27), QDate(1995, 11, 28), QDate(1994, 6, 30)})
        expectReport({"--today=" + today.toString(Qt::ISODate).toStdString(), "due"},
                     gridViewOf(dueDates(book, index, today)));
    for (int year = FirstYear; year <= FirstYear + 1; ++year) {
        for (int month = 1; month <= 12; ++month)
            expectReport({"credit-use",
                          std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month)},
                         gridViewOf(creditUse(book, index, year, month)));
        for (int card = 1; card <= book.Cards.count(); ++card)
            expectReport({"check", std::to_string(card), std::to_string(year)},
                         gridViewOf(statementCheck(book, index, card, year)));
    }
    for (const SpendingChoice& choice :
         {SpendingChoice{FirstYear, 0, 0, SpendingGroup::Place, false},
          SpendingChoice{FirstYear, 3, 0, SpendingGroup::Item, true},
          SpendingChoice{FirstYear + 1, 0, 2, SpendingGroup::Item, true},
          SpendingChoice{FirstYear + 1, 12, 4, SpendingGroup::Place, false}}) {
        std::vector<std::string> view{"spending", std::to_string(choice.Year)};
        if (choice.Month != 0)
            view.back() += (choice.Month < 10 ? "-0" : "-") + std::to_string(choice.Month);
        if (choice.By == SpendingGroup::Item)
            view.insert(view.end(), {"--by", "item"});
        if (choice.Card != 0)
            view.insert(view.end(), {"--card", std::to_string(choice.Card)});
        if (choice.Advances)
            view.push_back("--advances");
        expectReport(view, gridViewOf(spending(book, index, choice)));
    }
}

// January's previous balance lies further back than the December before: the
// report reads the card's earlier years too and checks as the window does.
TEST(RunReport, ChecksFromABalanceEnteredYearsBefore)
{
    CardBook book;
    book.Cards.append(CardRecord{});
    book.Cards.append(CardRecord{});
    // Adds a purchase for card 1 and one of 1.00 for card 2 in the same month. If the check mixed
    // the cards, the expected sums would be off by these. Without a balance no balance record is
    // written at all, which differs from a record holding zero.
    const auto add = [&book](int year, int month, std::int64_t purchase,
                             std::optional<std::int64_t> balance) {
        const Text key = monthKey(year, 1, month);
        book.Purchases.append({Currency::fromUnits(purchase), "Item", "Store", key, ""});
        book.Purchases.append(
            {Currency::fromUnits(1), "Item", "Store", monthKey(year, 2, month), ""});
        if (balance)
            book.Balances.append({Currency(), Currency::fromUnits(*balance), key});
    };
    add(2021, 6, 10, 500);
    add(2022, 3, 20, std::nullopt);
    add(2022, 12, 30, 0); // a record of zeros: not entered
    add(2023, 1, 40, 590);
    add(2023, 2, 5, 600);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("GAPS.VNT"));
    ASSERT_TRUE(saveCardBook(book, path));
    FigureIndex index;
    // The years without a fixed result are compared with statementCheck too. Each report has to
    // find the earlier records it needs by itself.
    for (const int year : {2021, 2022, 2023}) {
        std::string out;
        std::string err;
        EXPECT_EQ(runReport({path.toStdString(), "check", "1", std::to_string(year)}, out, err),
                  ExitOk)
            << err;
        const HouseholdView expected = statementCheck(book, index, 1, year);
        EXPECT_EQ(out, writeTable(gridViewOf(expected), TableFormat::Tabs)) << year;
        // June 2021 closes at 500.00; its own purchase of 10.00 is already part of that. March and
        // December 2022 add 20.00 and 30.00, giving 550.00. January adds 40.00 and meets the
        // entered 590.00. February expects 595.00, but 600.00 was entered.
        if (year == 2023) {
            // June 2021's 500.00 and the 50.00 bought since.
            EXPECT_EQ(expected.Rows[0].Cells[1], "550.00");
            EXPECT_EQ(expected.Rows[0].Cells.back(), "ok");
            EXPECT_EQ(expected.Rows[1].Cells.back(), "mismatch");
        }
    }
}

// The payoff plans from each card's last statement up to the month asked for,
// however far back it lies, as the window works them out.
TEST(RunReport, PlansThePayoffFromTheLastStatements)
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "First Bank";
    visa.InterestRate = Currency::fromUnits(24);
    book.Cards.append(visa);
    CardRecord discover;
    discover.CardKind = KindDiscover;
    discover.InterestRate = Currency::fromUnits(12);
    book.Cards.append(discover);
    const auto balance = [&book](int card, int year, int month, std::int64_t units) {
        book.Balances.append({Currency(), Currency::fromUnits(units), monthKey(year, card, month)});
    };
    balance(1, 2026, 5, 100);
    balance(1, 2026, 7, 4000); // after May
    balance(2, 2023, 2, 50);   // years before
    balance(2, 2026, 5, 0);    // a record of zeros: no statement

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("PAYOFF.VNT"));
    ASSERT_TRUE(saveCardBook(book, path));
    const auto run = [&path](std::vector<std::string> words, std::string& out, std::string& err) {
        words.insert(words.begin(), path.toStdString());
        return runReport(words, out, err);
    };

    FigureIndex index;
    const PayoffAnswer may =
        payoffAnswer(payoffStart(book, index, 2026, 5), Currency::fromUnits(60));
    ASSERT_EQ(may.Summary.Rows.size(), 2u);
    EXPECT_EQ(may.Summary.Rows[1][1], "50.00");
    const PayoffAnswer july =
        payoffAnswer(payoffStart(book, index, 2026, 7), Currency::fromUnits(600));
    const struct {
        std::vector<std::string> words;
        std::string out;
    } cases[] = {
        {{"payoff", "60", "--from", "2026-05"}, writeTable(may.Summary, TableFormat::Tabs)},
        {{"payoff", "--months", "60.00", "--from", "2026-05"},
         writeTable(may.Months, TableFormat::Tabs)},
        {{"--csv", "--from", "2026-05", "payoff", "60"}, writeTable(may.Summary, TableFormat::Csv)},
        {{"--today=2026-08-04", "payoff", "600"}, writeTable(july.Summary, TableFormat::Tabs)},
    };
    for (const auto& c : cases) {
        std::string out;
        std::string err;
        EXPECT_EQ(run(c.words, out, err), ExitOk) << err;
        EXPECT_EQ(out, c.out) << c.words[1];
    }

    std::string out;
    std::string err;
    EXPECT_EQ(run({"payoff", "49.99", "--from", "2026-05"}, out, err), ExitRefused);
    EXPECT_EQ(err, "varnet-report: The monthly amount must be at least 50.00, the cards' minimum "
                   "payments this month.\n");
    EXPECT_TRUE(out.empty());

    const std::pair<std::vector<std::string>, std::string> wrong[] = {
        {{"payoff"}, "payoff needs a monthly amount"},
        {{"payoff", "sixty"}, "malformed amount 'sixty'"},
        {{"payoff", "60", "70"}, "too many arguments"},
        {{"payoff", "60", "--from"}, "--from needs a month"},
        {{"payoff", "60", "--from", "2026-13"}, "malformed month '2026-13'"},
    };
    for (const auto& [words, reason] : wrong) {
        std::string wrongOut;
        std::string wrongErr;
        EXPECT_EQ(run(words, wrongOut, wrongErr), ExitUsage) << reason;
        EXPECT_NE(wrongErr.find(reason), std::string::npos) << wrongErr;
    }
}

} // namespace
