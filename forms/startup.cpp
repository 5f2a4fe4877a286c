#include "forms/startup.h"

#include "forms/help/aboutform.h"

namespace varnet::forms {

Program::Program(OpenBook& book, Messenger& messenger, QString commandLineBook,
                 MainForm::Clock today, AboutForm::StartUpClock startUpClock)
    : m_help(messenger)
    , m_helpScope(m_help)
    , m_mainForm(
          std::make_unique<MainForm>(book, messenger, std::move(commandLineBook), std::move(today)))
    , m_aboutBox(std::make_unique<AboutForm>())
    , m_startUpClock(std::move(startUpClock))
{
    connect(m_aboutBox.get(), &AboutForm::timeUp, this, &Program::continueStart);
}

Program::~Program() = default;

void Program::start()
{
    m_aboutBox->showAtStartUp(m_startUpClock);
    // The About box's half second is spent reading the book to open.
    m_mainForm->readCommandLineBookAhead();
}

void Program::continueStart()
{
    m_mainForm->showModeless();
    m_mainForm->loadStatementWindow();
    m_aboutBox->endStartUp();
    m_mainForm->keepAboutBox(std::move(m_aboutBox));

    // The main window is up: the unsaved changes a program that did not end
    // properly left behind are offered before a book opens.
    m_mainForm->offerRecovery();

    m_mainForm->openCommandLineBook();
    Q_EMIT started();
}

std::unique_ptr<Program> startProgram(OpenBook& book, Messenger& messenger,
                                      const QString& commandLineBook, MainForm::Clock today)
{
    auto program = std::make_unique<Program>(book, messenger, commandLineBook, std::move(today));
    program->start();
    return program;
}

} // namespace varnet::forms
