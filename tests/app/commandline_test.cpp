#include "app/commandline.h"
#include "varnet/version.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace varnet::app;
using Outcome = CommandLine::Outcome;

namespace {

// Turns an outcome into a word, so that a failed comparison prints "Usage" and not a bare number.
// An enumerator without a case here would come out as "?".
const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Run:
        return "Run";
    case Outcome::Help:
        return "Help";
    case Outcome::Version:
        return "Version";
    case Outcome::Usage:
        return "Usage";
    }
    return "?";
}

// Puts the program's name in front, as main() receives it. The array holds pointers into the
// strings of `words`, which therefore have to stay alive and unchanged during the call.
CommandLine read(const std::vector<std::string>& words)
{
    std::vector<const char*> argv{"varnet"};
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    return readCommandLine(static_cast<int>(argv.size()), argv.data());
}

struct ArgumentsCase {
    const char* name;
    std::vector<std::string> arguments; // after the program's name
    Outcome outcome;
    std::string bookBytes; // the book argument's bytes; empty for none
    std::string firstLine; // for Usage: the reason; else empty
};

void PrintTo(const ArgumentsCase& c, std::ostream* os) { *os << c.name; }

class ReadCommandLine : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(ReadCommandLine, GivesTheOutcomeAndTheBook)
{
    const ArgumentsCase& c = GetParam();
    const CommandLine line = read(c.arguments);
    EXPECT_STREQ(outcomeName(line.outcome), outcomeName(c.outcome));
    // The raw bytes are compared as well as the decoded name: decoding may replace a byte that is
    // not valid in the locale's encoding, such as the C9 in "CAF\xC9.VNT", and the name alone
    // would not show whether it was kept.
    EXPECT_EQ(line.bookBytes.toStdString(), c.bookBytes);
    EXPECT_EQ(line.book, QString::fromLocal8Bit(c.bookBytes.c_str()));
    // The first line, up to the first newline, must be exactly the reason; of the rest only the
    // usage pattern is looked for.
    if (c.outcome == Outcome::Usage) {
        EXPECT_EQ(line.text.section(u'\n', 0, 0).toStdString(), c.firstLine);
        EXPECT_TRUE(line.text.contains(QStringLiteral("[options] [BOOK.VNT]")))
            << line.text.toStdString();
    }
}

// A book is expected only with Run: "HOME.VNT --help" and "-x HOME.VNT" both leave the book empty.
// A wrong option wins over a help request, even when it comes after it.
const ArgumentsCase argumentsCases[] = {
    {"NoArgument", {}, Outcome::Run, "", ""},
    {"OneBook", {"HOME.VNT"}, Outcome::Run, "HOME.VNT", ""},
    {"BookWithFoldersAndBlanks",
     {"/home/ann/My Books/HOME.VNT"},
     Outcome::Run,
     "/home/ann/My Books/HOME.VNT",
     ""},
    {"BookNotValidUtf8KeepsItsBytes", {"CAF\xC9.VNT"}, Outcome::Run, "CAF\xC9.VNT", ""},
    {"BookInUtf8", {"Caf\xC3\xA9.vnt"}, Outcome::Run, "Caf\xC3\xA9.vnt", ""},
    {"LoneDashIsABook", {"-"}, Outcome::Run, "-", ""},
    {"DoubleDashEndsTheOptions", {"--", "-odd.VNT"}, Outcome::Run, "-odd.VNT", ""},
    {"HelpAfterDoubleDashIsABook", {"--", "--help"}, Outcome::Run, "--help", ""},
    {"ShortHelp", {"-h"}, Outcome::Help, "", ""},
    {"LongHelp", {"--help"}, Outcome::Help, "", ""},
    {"HelpBeside A Book", {"HOME.VNT", "--help"}, Outcome::Help, "", ""},
    {"ShortVersion", {"-v"}, Outcome::Version, "", ""},
    {"LongVersion", {"--version"}, Outcome::Version, "", ""},
    {"UnknownLongOption", {"--bogus"}, Outcome::Usage, "", "varnet: Unknown option 'bogus'."},
    {"UnknownShortOption", {"-x", "HOME.VNT"}, Outcome::Usage, "", "varnet: Unknown option 'x'."},
    {"UnknownOptionBeatsHelp",
     {"--help", "--bogus"},
     Outcome::Usage,
     "",
     "varnet: Unknown option 'bogus'."},
    {"ValueGivenToVersion",
     {"--version=2"},
     Outcome::Usage,
     "",
     "varnet: Unexpected value after '--version'."},
    {"TwoBooks",
     {"A.VNT", "B.VNT"},
     Outcome::Usage,
     "",
     "varnet: more than one book named: 'A.VNT', 'B.VNT'."},
    {"SecondBookAfterDoubleDash",
     {"A.VNT", "--", "-B.VNT"},
     Outcome::Usage,
     "",
     "varnet: more than one book named: 'A.VNT', '-B.VNT'."},
};

// GoogleTest accepts only letters, digits and underscores in these names, so blanks are dropped:
// "HelpBeside A Book" becomes HelpBesideABook. The names must still differ from each other
// afterwards.
std::string caseName(const testing::TestParamInfo<ArgumentsCase>& info)
{
    std::string name = info.param.name;
    std::erase(name, ' ');
    return name;
}

INSTANTIATE_TEST_SUITE_P(Arguments, ReadCommandLine, testing::ValuesIn(argumentsCases), caseName);

TEST(AnswerCommandLine, GivesZeroOr64)
{
    EXPECT_EQ(answerCommandLine(CommandLine{}), 0);
    EXPECT_EQ(answerCommandLine(CommandLine{Outcome::Usage, {}, {}, {}}), ExitUsage);
    // Pins the number itself, since the comparison with the constant above would follow a changed
    // constant without failing.
    EXPECT_EQ(ExitUsage, 64);
}

struct ProgramRun {
    // Stays -1 when the program does not start, crashes or runs too long, so the exit code checks
    // of the tests fail in those cases.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built program. Without `withDisplay` it has no display at all and
// the xcb platform, which fails unless the program never reaches it.
ProgramRun runProgram(const QStringList& arguments, bool withDisplay)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables go in either case, so a desktop on the machine that runs the tests cannot
    // influence the result.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       withDisplay ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VARNET_EXE), arguments);
    ProgramRun run;
    // A program that opens its window instead of answering would never end by itself, hence the
    // time limit. The second wait lets the killed process finish before the QProcess is destroyed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

TEST(Program, AnswersHelpAndVersionWithoutADisplay)
{
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        SCOPED_TRACE(option.toStdString());
        const ProgramRun run = runProgram({option}, false);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(run.out.startsWith(QStringLiteral("Usage: "))) << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QStringLiteral("varnet [options] [BOOK.VNT]")));
        EXPECT_TRUE(run.out.contains(QStringLiteral("--version")));
        EXPECT_EQ(run.err, QString());
    }
    const ProgramRun version = runProgram({QStringLiteral("--version")}, false);
    EXPECT_EQ(version.exitCode, 0);
    // Compared whole, so a further line would fail. The literals are joined by the preprocessor's
    // rules, which needs VARNET_VERSION to be a string literal too.
    EXPECT_EQ(version.out, QStringLiteral("varnet " VARNET_VERSION "\n"));
    EXPECT_EQ(version.err, QString());
}

TEST(Program, GivesTheUsageAnd64ForAWrongCommandLine)
{
    const struct {
        QStringList arguments;
        QString reason;
    } cases[] = {
        {{QStringLiteral("--bogus")}, QStringLiteral("varnet: Unknown option 'bogus'.\n")},
        {{QStringLiteral("A.VNT"), QStringLiteral("B.VNT")},
         QStringLiteral("varnet: more than one book named: 'A.VNT', 'B.VNT'.\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const ProgramRun run = runProgram(c.arguments, true);
        EXPECT_EQ(run.exitCode, 64);
        EXPECT_EQ(run.out, QString());
        // The reason has to stand directly before the usage text; other output ahead of it, such
        // as a warning from Qt, is tolerated.
        EXPECT_TRUE(run.err.contains(c.reason + QStringLiteral("Usage: ")))
            << run.err.toStdString();
    }
}

TEST(Program, TakesQtsOwnOptionsBesideAWrongOne)
{
    // -platform is QApplication's: only --bogus is the program's to refuse.
    const ProgramRun run = runProgram(
        {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--bogus")},
        false);
    // The environment names xcb and offers no display, but Qt lets -platform on the command line
    // override QT_QPA_PLATFORM, so the application can start and still refuse --bogus.
    EXPECT_EQ(run.exitCode, 64);
    EXPECT_TRUE(run.err.contains(QStringLiteral("varnet: Unknown option 'bogus'.\n")))
        << run.err.toStdString();
}

} // namespace
