#include "book/openbook.h"
#include "forms/mainform.h"
#include "forms/messenger.h"

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace {

// The book named on the command line, from the argument's own bytes: empty
// when none is named, nothing when those bytes are not a name the program can
// hold as text and give back unchanged (they are not valid in the system's
// encoding of file names), as opening a file under the decoded name would
// open another file, or none.
std::optional<QString> bookArgument(int argc, char* argv[])
{
    if (argc < 2)
        return QString();
    const QByteArray bytes(argv[1]);
    QString path = QFile::decodeName(bytes);
    if (QFile::encodeName(path) != bytes)
        return std::nullopt;
    return path;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnet"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    // The main window ends the program itself, after offering to save.
    QApplication::setQuitOnLastWindowClosed(false);

    // QApplication has taken its own options out of argv.
    const std::optional<QString> book = bookArgument(argc, argv);

    varnet::OpenBook openBook;
    varnet::forms::Messenger messenger;
    varnet::forms::MainForm mainForm(openBook, messenger, book.value_or(QString()));
    if (!book)
        mainForm.refuseCommandLineBook();
    QObject::connect(&mainForm, &varnet::forms::MainForm::programEnded, &app,
                     &QCoreApplication::quit);
    mainForm.showModeless();
    return QApplication::exec();
}
