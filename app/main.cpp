#include "book/openbook.h"
#include "forms/mainform.h"
#include "forms/messenger.h"
#include "forms/startup.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnet"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    // The main window ends the program itself, after offering to save.
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList arguments = QApplication::arguments();
    const QString book = arguments.size() > 1 ? arguments.at(1) : QString();

    varnet::OpenBook openBook;
    varnet::forms::Messenger messenger;
    const std::unique_ptr<varnet::forms::Program> program =
        varnet::forms::startProgram(openBook, messenger, book);
    QObject::connect(&program->mainForm(), &varnet::forms::MainForm::programEnded, &app,
                     &QCoreApplication::quit);
    return QApplication::exec();
}
