#include "app/commandline.h"
#include "book/editing/openbook.h"
#include "book/file/bookio.h"
#include "forms/mainform.h"
#include "forms/messenger.h"
#include "forms/startup.h"
#include "varnet/version.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <optional>

namespace {

// The book named on the command line, from the argument's own bytes: empty
// when none is named, nothing when those bytes are not a name the program can
// hold as text and give back unchanged (they are not valid in the system's
// encoding of file names), as opening a file under the decoded name would
// open another file, or none.
std::optional<QString> bookPath(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QString();
    if (varnet::unusableName(bytes) != varnet::UnusableName::None)
        return std::nullopt;
    return QFile::decodeName(bytes);
}

} // namespace

int main(int argc, char* argv[])
{
    // The names the settings file is found by (the CSV columns of the
    // statements imported, the folder they came from).
    QCoreApplication::setOrganizationName(QStringLiteral("Varnet"));
    QCoreApplication::setApplicationName(QStringLiteral("Varnet"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VARNET_VERSION));

    // --help and --version need no window system: answered here, they work in
    // a terminal without a display too.
    if (varnet::app::asksForHelpOrVersion(argc, argv)) {
        const QCoreApplication core(argc, argv);
        return varnet::app::answerCommandLine(varnet::app::readCommandLine(argc, argv));
    }

    // QApplication takes Qt's own options (-style, -platform, ...) out of argv.
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral(VARNET_APP_ID));
    const varnet::app::CommandLine commandLine = varnet::app::readCommandLine(argc, argv);
    if (commandLine.outcome != varnet::app::CommandLine::Outcome::Run)
        return varnet::app::answerCommandLine(commandLine);
    // The main window ends the program itself, after offering to save.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::optional<QString> book = bookPath(commandLine.bookBytes);

    varnet::OpenBook openBook;
    varnet::forms::Messenger messenger;
    const std::unique_ptr<varnet::forms::Program> program =
        varnet::forms::startProgram(openBook, messenger, book.value_or(QString()));
    if (!book)
        program->mainForm().refuseCommandLineBook(varnet::unusableName(commandLine.bookBytes));
    QObject::connect(&program->mainForm(), &varnet::forms::MainForm::programEnded, &app,
                     &QCoreApplication::quit);
    return QApplication::exec();
}
