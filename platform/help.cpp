/*
 * Passes each help request to whichever viewer is installed at that moment, through one plain
 * pointer that the scope objects swap. Context help fills in the stored application help file and
 * then takes the same path. The search for a help file is separate and only tests paths on disk.
 */
#include "platform/help.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace varnet::platform {

namespace {

// The run's help: like the desktop's help service, there is one for the
// program, reached from every window.
HelpViewer* g_viewer = nullptr;
QString g_applicationHelpFile;

} // namespace

HelpViewer::~HelpViewer() = default;

HelpViewerScope::HelpViewerScope(HelpViewer& viewer)
    : m_previous(g_viewer)
{
    // Only the address is kept, so the viewer has to outlive this scope.
    g_viewer = &viewer;
}

// Puts back what the constructor saved, so nested scopes must end in reverse order of their
// creation.
HelpViewerScope::~HelpViewerScope() { g_viewer = m_previous; }

bool showHelp(QWidget* caller, const QString& helpFile, HelpCommand command, const QString& keyword,
              int context)
{
    if (!g_viewer)
        return false;
    return g_viewer->show(caller, helpFile, command, keyword, context);
}

void setApplicationHelpFile(const QString& path) { g_applicationHelpFile = path; }

QString applicationHelpFile() { return g_applicationHelpFile; }

bool showHelpContext(QWidget* caller, int context)
{
    return showHelp(caller, g_applicationHelpFile, HelpCommand::Context, {}, context);
}

QString findHelpFile(const QString& fileName)
{
    return findHelpFile(fileName, QCoreApplication::applicationDirPath());
}

QString findHelpFile(const QString& fileName, const QString& programDir)
{
    const QDir beside(programDir);
    const QString besideProgram = QDir::cleanPath(beside.filePath(fileName));
    if (QFileInfo(besideProgram).isFile())
        return besideProgram;
    // For the program folder /opt/bin and a.hlp, cleanPath() folds "bin/.." away and gives
    // /opt/share/varnet/a.hlp.
    const QString installed =
        QDir::cleanPath(beside.filePath(QStringLiteral("../share/varnet/") + fileName));
    if (QFileInfo(installed).isFile())
        return installed;
    return besideProgram;
}

} // namespace varnet::platform
