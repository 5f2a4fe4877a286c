#pragma once

// The start of the program, in this order:
//
//   1. the About box comes up, centred and without its button, and its timer
//      (Timer2) runs for half a second;
//   2. the main window comes up;
//   3. the statement window and the entry dialog are created, not shown;
//   4. the About box hides itself; the main window keeps it for the Help menu;
//   5. the book named on the command line opens.
//
// Steps 2 to 5 run when Timer2 fires, in Program::continueStart(), the one
// place that says what follows the About box. app/main.cpp and
// bench/startup_probe.cpp both start the program through startProgram(), so
// the benchmark times what the program does. A test gives Program a start-up
// clock of its own (AboutForm::StartUpClock), so that it need not wait for
// the half second.
//
//   const auto program = startProgram(book, messenger, commandLineBook);
//   QObject::connect(&program->mainForm(), &MainForm::programEnded, &app, &QCoreApplication::quit);
//   return app.exec();

#include "forms/help/aboutform.h"
#include "forms/help/programhelp.h"
#include "forms/main/mainform.h"
#include "platform/help.h"

#include <QObject>
#include <QString>

#include <memory>

namespace varnet {
class OpenBook;
}

namespace varnet::forms {

class Messenger;

class Program : public QObject {
    Q_OBJECT

public:
    // `startUpClock` starts the About box's Timer2 at step 1; the empty one
    // runs it for its half second.
    Program(OpenBook& book, Messenger& messenger, QString commandLineBook,
            MainForm::Clock today = {}, AboutForm::StartUpClock startUpClock = {});
    ~Program() override;

    // Step 1: shows the About box and starts its timer. The rest follows in
    // the event loop.
    void start();

    MainForm& mainForm() const { return *m_mainForm; }
    // The About box of the start, until the main window takes it over at
    // step 4.
    AboutForm* aboutBox() const { return m_aboutBox.get(); }
    // The program's help viewer, which showHelp() reaches for the run.
    ProgramHelp& help() { return m_help; }

Q_SIGNALS:
    // The start is over: the main window is up and the command-line book open.
    void started();

private:
    void continueStart();

    ProgramHelp m_help;
    platform::HelpViewerScope m_helpScope;
    std::unique_ptr<MainForm> m_mainForm;
    std::unique_ptr<AboutForm> m_aboutBox;
    AboutForm::StartUpClock m_startUpClock;
};

// Creates the program's windows and starts them (Program::start()); the
// caller runs the event loop. `today` gives the day the windows count from
// (the system's when empty); a run that must repeat exactly fixes it.
std::unique_ptr<Program> startProgram(OpenBook& book, Messenger& messenger,
                                      const QString& commandLineBook, MainForm::Clock today = {});

} // namespace varnet::forms
