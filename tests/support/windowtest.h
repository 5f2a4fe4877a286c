#pragma once

// The frame every window test runs in: each test function starts in a
// temporary directory of its own as the current directory (new books are
// created there), with a settings folder of its own beside it, and ends with
// no modal step still waiting for its window and no window left on the
// screen.
//
//   class NewFormTest : public QObject {
//       Q_OBJECT
//   private Q_SLOTS:
//       void init()
//       {
//           QVERIFY(fixture.setUp());
//           form = std::make_unique<NewForm>(...);
//       }
//       void cleanup()
//       {
//           fixture.tearDown();
//           form.reset();
//       }
//       ...
//   private:
//       WindowTest fixture;
//       std::unique_ptr<NewForm> form;
//   };
//
// tearDown() runs before the test drops its windows, so that a dialog they own
// which is still shown is found; it hides whatever it finds, so that the next
// test starts with no window up.

#include "tests/support/modal.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace varnet::testing {

class WindowTest {
public:
    WindowTest();
    ~WindowTest();
    WindowTest(const WindowTest&) = delete;
    WindowTest& operator=(const WindowTest&) = delete;

    // From init(): a new temporary directory becomes the current directory.
    // False, with the test failed, when there is none.
    bool setUp(CallSite where = {});
    // From cleanup(): fails the test for every modal step still waiting and for
    // every window shown other than `keptShown` (a main window the test keeps
    // up), hides those, and makes the directory of before setUp() current
    // again.
    void tearDown(const QList<const QWidget*>& keptShown = {}, CallSite where = {});

    // The test's own directory, the current one between setUp() and
    // tearDown().
    QString path() const;
    QString filePath(const QString& name) const;
    // Where the test's settings are (QSettings::setPath, user scope).
    QString settingsPath() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QTemporaryDir> m_settingsDir;
    QString m_previousDir;
};

} // namespace varnet::testing
