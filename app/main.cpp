#include "book/openbook.h"
#include "forms/mainform.h"
#include "forms/messenger.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The names the settings file is found by (the CSV columns of the
    // statements imported, the folder they came from).
    QApplication::setOrganizationName(QStringLiteral("Varnet"));
    QApplication::setApplicationName(QStringLiteral("Varnet"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    // The main window ends the program itself, after offering to save.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments();
    const QString book = arguments.size() > 1 ? arguments.at(1) : QString();

    varnet::OpenBook openBook;
    varnet::forms::Messenger messenger;
    varnet::forms::MainForm mainForm(openBook, messenger, book);
    QObject::connect(&mainForm, &varnet::forms::MainForm::programEnded, &app,
                     &QCoreApplication::quit);
    mainForm.showModeless();
    return QApplication::exec();
}
