#include "forms/help/programhelp.h"

#include "forms/help/helpform.h"
#include "forms/messages/messenger.h"

#include <QDir>
#include <QFileInfo>

namespace varnet::forms {

namespace {

QString problemMessage(HelpForm::Problem problem, const QString& helpFile)
{
    const QString path = QDir::toNativeSeparators(helpFile);
    if (problem == HelpForm::Problem::Missing)
        return QStringLiteral("The help file cannot be found:") + LineBreak + LineBreak + path;
    return QStringLiteral("The help file cannot be read:") + LineBreak + LineBreak + path +
           LineBreak + LineBreak +
           QStringLiteral("It may be damaged. Installing Varnet again restores it.");
}

} // namespace

ProgramHelp::ProgramHelp(Messenger& messenger)
    : m_messenger(messenger)
{}

ProgramHelp::~ProgramHelp() = default;

bool ProgramHelp::show(QWidget* caller, const QString& helpFile, platform::HelpCommand command,
                       const QString& keyword, int context)
{
    // The window keeps working on a file that has gone since it was opened,
    // but the user is told, as for any other missing file.
    if (!QFileInfo(helpFile).isFile()) {
        m_messenger.tell(problemMessage(HelpForm::Problem::Missing, helpFile),
                         Picture::Information);
        return false;
    }
    if (!m_window || m_window->collectionFile() != helpFile) {
        HelpForm::Problem problem = HelpForm::Problem::None;
        std::unique_ptr<HelpForm> opened = HelpForm::open(helpFile, problem);
        if (!opened) {
            m_messenger.tell(problemMessage(problem, helpFile), Picture::Information);
            return false;
        }
        m_window = std::move(opened);
    }

    switch (command) {
    case platform::HelpCommand::Contents:
        m_window->showContents();
        break;
    case platform::HelpCommand::PartialKey:
        m_window->showSearch(keyword);
        break;
    case platform::HelpCommand::Context:
        m_window->showContext(context);
        break;
    }
    m_window->present(caller);
    return true;
}

} // namespace varnet::forms
