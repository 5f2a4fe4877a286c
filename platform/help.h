#pragma once

// The desktop's help service, as the windows call it: one call names the
// window asking, the help file, a command and its keyword or context number.
//
//   showHelp(this, helpFile(), HelpCommand::Contents);             // Help > Contents
//   showHelp(this, helpFile(), HelpCommand::PartialKey, {});       // Help > Search For Help On...
//   showHelpContext(this, 18);                                     // F1 in the statement window
//
// A Form with a help context (Form::setHelpContext) opens that topic by itself
// when the user presses F1.
//
// The window that shows the help is the program's own (forms/helpform.h); the
// start-up installs it for the run (HelpViewerScope), so that this layer needs
// nothing from forms/. A call that cannot be carried out (no viewer installed,
// a help file missing or damaged) returns false and leaves every window as it
// was; the viewer tells the user why.

#include <QString>

class QWidget;

namespace varnet::platform {

// The help commands, numbered as the help files' viewers have always numbered
// them.
enum class HelpCommand {
    Context = 0x0001,    // the topic of a help context number (F1)
    Contents = 0x0003,   // the contents page
    PartialKey = 0x0105, // the keyword index, searched for a keyword, which may be empty
};

class HelpViewer {
public:
    virtual ~HelpViewer();
    // Carries out `command` on `helpFile` for the window `caller`; false when
    // the help could not be shown.
    virtual bool show(QWidget* caller, const QString& helpFile, HelpCommand command,
                      const QString& keyword, int context) = 0;
};

// Installs a viewer for the lifetime of the object; the one installed before
// (or none) comes back afterwards.
class HelpViewerScope {
public:
    explicit HelpViewerScope(HelpViewer& viewer);
    ~HelpViewerScope();
    HelpViewerScope(const HelpViewerScope&) = delete;
    HelpViewerScope& operator=(const HelpViewerScope&) = delete;

private:
    HelpViewer* m_previous;
};

bool showHelp(QWidget* caller, const QString& helpFile, HelpCommand command,
              const QString& keyword = {}, int context = 0);

// The application's help file, which F1 and showHelpContext() open. The main
// window names it when it is created.
void setApplicationHelpFile(const QString& path);
QString applicationHelpFile();

// The topic of help context `context` in the application's help file.
bool showHelpContext(QWidget* caller, int context);

// Where the program's help file `fileName` lies: beside the program, else in
// the data folder of an installed program (share/varnet beside the bin folder
// that holds it). When neither holds it, the path beside the program, so that
// a message names the place it was first looked for.
QString findHelpFile(const QString& fileName);
QString findHelpFile(const QString& fileName, const QString& programDir);

} // namespace varnet::platform
