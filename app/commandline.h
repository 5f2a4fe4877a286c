#pragma once

// The program's command line: `varnet [options] [BOOK.VNT]`.
//
// readCommandLine decides from the arguments what the run is to do: open the
// window (with or without a book), print the help or the version, or print the
// usage after a wrong command line. answerCommandLine prints the texts and
// gives the exit status. Qt's own options (-style, -platform, ...) are taken
// out of argv by QApplication before the program reads it.

#include <QByteArray>
#include <QString>

namespace varnet::app {

// The exit status of a wrong command line, as varnet-report has it.
constexpr int ExitUsage = 64;

struct CommandLine {
    enum class Outcome {
        Run,     // open the main window
        Help,    // print the help, exit 0
        Version, // print the version, exit 0
        Usage,   // print the reason and the usage, exit ExitUsage
    };
    Outcome outcome = Outcome::Run;
    // The book argument, empty when there is none. `bookBytes` are its bytes
    // exactly as they came in argv, so that a file name that is not valid
    // UTF-8 can still be opened; `book` is those bytes decoded for display
    // (an invalid sequence becomes U+FFFD, which no longer names the file).
    QString book;
    QByteArray bookBytes;
    // What Help, Version and Usage print (Usage: the reason, then the usage).
    QString text;
};

// Reads the arguments main() was given, argv[0] first. The texts name the
// program as argv[0] does once a QCoreApplication exists.
CommandLine readCommandLine(int argc, const char* const* argv);

// Prints the outcome's text (Help and Version to standard output, Usage to
// standard error) and returns the exit status: 0, or ExitUsage. Run prints
// nothing and returns 0.
int answerCommandLine(const CommandLine& commandLine);

// Whether the arguments ask for the help or the version and nothing wrong.
// Those are answered before the window system is reached, so that they work
// without a display too; anything else waits until QApplication has taken out
// Qt's own options.
bool asksForHelpOrVersion(int argc, const char* const* argv);

} // namespace varnet::app
