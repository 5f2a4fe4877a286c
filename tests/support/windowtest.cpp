#include "tests/support/windowtest.h"

#include <QApplication>
#include <QDir>
#include <QSettings>

namespace varnet::testing {

WindowTest::WindowTest() = default;
WindowTest::~WindowTest() = default;

bool WindowTest::setUp(CallSite where)
{
    m_dir = std::make_unique<QTemporaryDir>();
    if (!m_dir->isValid()) {
        QTest::qFail(qPrintable(QStringLiteral("No temporary directory: ") + m_dir->errorString()),
                     where.file, where.line);
        m_dir.reset();
        return false;
    }
    m_previousDir = QDir::currentPath();
    if (!QDir::setCurrent(m_dir->path())) {
        QTest::qFail(
            qPrintable(QStringLiteral("Cannot make %1 the current directory").arg(m_dir->path())),
            where.file, where.line);
        return false;
    }
    // The settings the windows keep (the recent books, the import's folder)
    // are the test's own, never the user's, and apart from its files.
    m_settingsDir = std::make_unique<QTemporaryDir>();
    if (!m_settingsDir->isValid()) {
        QTest::qFail(
            qPrintable(QStringLiteral("No settings directory: ") + m_settingsDir->errorString()),
            where.file, where.line);
        return false;
    }
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir->path());
    return true;
}

void WindowTest::tearDown(const QList<const QWidget*>& keptShown, CallSite where)
{
    verifyNoPendingModalSteps(where);

    QStringList leftOpen;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (const QWidget* window : windows) {
        // A tooltip comes and goes with the pointer, not with the program.
        if (window->isVisible() && !keptShown.contains(window) &&
            window->windowType() != Qt::ToolTip)
            leftOpen.append(QStringLiteral("%1 \"%2\"")
                                .arg(QString::fromLatin1(window->metaObject()->className()),
                                     window->objectName()));
    }
    if (!leftOpen.isEmpty()) {
        QTest::qFail(
            qPrintable(QStringLiteral("Windows left open: ") + leftOpen.join(QStringLiteral(", "))),
            where.file, where.line);
    }
    closeModalWindows();
    for (QWidget* window : windows) {
        if (window->isVisible() && !keptShown.contains(window))
            window->hide();
    }

    if (!m_previousDir.isEmpty())
        QDir::setCurrent(m_previousDir);
    m_previousDir.clear();
    m_dir.reset();
    m_settingsDir.reset();
}

QString WindowTest::settingsPath() const
{
    return m_settingsDir ? m_settingsDir->path() : QString();
}

QString WindowTest::path() const { return m_dir ? m_dir->path() : QString(); }

QString WindowTest::filePath(const QString& name) const
{
    return m_dir ? m_dir->filePath(name) : QString();
}

} // namespace varnet::testing
