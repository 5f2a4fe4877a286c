/*
 * Turns argv into a CommandLine value and, as a separate step, prints that value's text and gives
 * the exit status. The reading prints nothing and doesn't end the process, so it can be repeated:
 * once as a probe for help or version, again for the real run. The arguments are read as decoded
 * text by Qt's parser, then argv is walked again to recover the book's undecoded bytes.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace varnet::app {

namespace {

// The position in argv of the one positional argument, by the rules
// QCommandLineParser reads it with: "--" ends the options, a lone "-" is an
// argument, anything else that starts with '-' is an option (the program has
// no option that takes a value).
int positionalIndex(int argc, const char* const* argv)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView word(argv[i]);
        // An empty word or a second "--" also counts as positional: for varnet -- -x.vnt the
        // result is 2.
        if (optionsEnded || word.size() < 2 || !word.startsWith('-'))
            return i;
        if (word == "--")
            optionsEnded = true;
    }
    return -1;
}

QString quoted(const QString& text) { return u"'"_s + text + u"'"_s; }

} // namespace

CommandLine readCommandLine(int argc, const char* const* argv)
{
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // QCommandLineParser takes the first entry as the program's name, so the list must not be
    // empty even when argc is 0.
    if (arguments.isEmpty())
        arguments.append(u"varnet"_s);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Keeps a household's book of credit cards."_s);
    const QCommandLineOption help({u"h"_s, u"help"_s}, u"Show this help and exit."_s);
    const QCommandLineOption version({u"v"_s, u"version"_s}, u"Show the version and exit."_s);
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(u"BOOK.VNT"_s, u"The card book to open."_s, u"[BOOK.VNT]"_s);

    CommandLine result;
    auto usage = [&](const QString& reason) {
        result.outcome = CommandLine::Outcome::Usage;
        result.text = u"varnet: "_s + reason + u'\n' + parser.helpText();
        return result;
    };
    // parse() reports an unknown option by returning false, where process() would print and exit
    // itself.
    if (!parser.parse(arguments))
        return usage(parser.errorText());
    // Help is tested before version and before the books are counted, so --help wins over
    // --version and over two book names.
    if (parser.isSet(help)) {
        result.outcome = CommandLine::Outcome::Help;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.outcome = CommandLine::Outcome::Version;
        result.text = u"varnet "_s + QCoreApplication::applicationVersion() + u'\n';
        return result;
    }
    const QStringList books = parser.positionalArguments();
    if (books.size() > 1) {
        QStringList names;
        for (const QString& book : books)
            names.append(quoted(book));
        return usage(u"more than one book named: "_s + names.join(u", "_s) + u'.');
    }
    if (books.size() == 1) {
        result.book = books.front();
        const int index = positionalIndex(argc, argv);
        // Index 0 is the program's name and -1 means none found; bookBytes then stays empty.
        if (index > 0)
            result.bookBytes = QByteArray(argv[index]);
    }
    return result;
}

int answerCommandLine(const CommandLine& commandLine)
{
    switch (commandLine.outcome) {
    case CommandLine::Outcome::Run:
        return 0;
    case CommandLine::Outcome::Help:
    case CommandLine::Outcome::Version:
        std::fputs(qPrintable(commandLine.text), stdout);
        return 0;
    case CommandLine::Outcome::Usage:
        std::fputs(qPrintable(commandLine.text), stderr);
        return ExitUsage;
    }
    return ExitUsage;
}

bool asksForHelpOrVersion(int argc, const char* const* argv)
{
    // An option unknown to the parser gives Usage, hence false, even beside --help.
    const CommandLine::Outcome outcome = readCommandLine(argc, argv).outcome;
    return outcome == CommandLine::Outcome::Help || outcome == CommandLine::Outcome::Version;
}

} // namespace varnet::app
