#pragma once

// The program's help viewer: what showHelp() (platform/help.h) reaches. It
// opens the help window, HelpForm, on the help file named in the call and
// carries out the command there: the contents, the keyword search, the topic
// of a help context.
//
// The window is made on first use and kept, so that it keeps its place, its
// topic and its history between uses; a call that names another help file
// makes a new one. A help file that is missing or cannot be read is told
// through the Messenger and changes nothing: the window of before, if any,
// stays as it was.

#include "platform/help.h"

#include <QString>

#include <memory>

namespace varnet::forms {

class HelpForm;
class Messenger;

class ProgramHelp : public platform::HelpViewer {
public:
    explicit ProgramHelp(Messenger& messenger);
    ~ProgramHelp() override;
    ProgramHelp(const ProgramHelp&) = delete;
    ProgramHelp& operator=(const ProgramHelp&) = delete;

    bool show(QWidget* caller, const QString& helpFile, platform::HelpCommand command,
              const QString& keyword, int context) override;

    // The help window, once one was opened.
    HelpForm* window() const { return m_window.get(); }

private:
    Messenger& m_messenger;
    std::unique_ptr<HelpForm> m_window;
};

} // namespace varnet::forms
