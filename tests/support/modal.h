#pragma once

// Helpers for window tests that drive the real widgets through real modal
// loops, the way a user would.
//
// A modal window blocks the code that shows it, so a test arranges the answer
// before it starts the action that opens the window:
//
//   auto step = whenModal(u"FormDialog"_s, [](QWidget* dialog) {
//       clickButton(dialog, u"YesBtn"_s);
//   });
//   clickButton(mainForm, u"DelBtn"_s);     // opens the dialog; the step answers it
//   QVERIFY(step.ran());
//
// The step runs on the next modal window that appears. When no such window
// comes within the timeout, or a different window comes, or the step fails (a
// QVERIFY in it returned early), the test fails with a message that says so
// and the helper hides the modal windows left open, so the loops end and the
// test does not hang. Call verifyNoPendingModalSteps() in cleanup() to fail a
// test whose expected window never came before it ended.

#include <QAbstractButton>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

namespace varnet::testing {

// Where a helper was called from, for its failure messages: the default
// arguments are taken at the call (std::source_location is not available to
// every compiler the project builds with).
struct CallSite {
    constexpr CallSite(const char* callerFile = __builtin_FILE(), int callerLine = __builtin_LINE())
        : file(callerFile)
        , line(callerLine)
    {}
    const char* file;
    int line;
};

class ModalStep {
public:
    // True once the step has run on its window.
    bool ran() const;
    // True when the expected window did not come in time.
    bool timedOut() const;

    struct State; // shared with the polling timer

private:
    friend ModalStep whenModal(const QString&, std::function<void(QWidget*)>, int, CallSite);
    std::shared_ptr<State> m_state;
};

inline constexpr int DefaultModalTimeoutMs = 10000;

// Runs `step` on the next modal window whose objectName is `expectedName`
// (any modal window when it is empty).
ModalStep whenModal(const QString& expectedName, std::function<void(QWidget*)> step,
                    int timeoutMs = DefaultModalTimeoutMs, CallSite where = {});

// Fails the current test for every step still waiting for its window, and
// drops those steps.
void verifyNoPendingModalSteps(CallSite where = {});

// Hides every modal window that is open, the top one first.
void closeModalWindows();

// The names of root's descendants, for failure messages.
QStringList childNames(const QObject* root);

// Finds the descendant of `root` named `name`, of type T. When there is none
// the current test fails with a message naming what was looked for and what
// there is, and the result is nullptr.
template <typename T = QWidget>
T* findNamed(const QObject* root, const QString& name, CallSite where = {})
{
    T* found = root ? root->findChild<T*>(name) : nullptr;
    if (!found) {
        const QString message = QStringLiteral("No %1 named \"%2\" in %3; it holds: %4")
                                    .arg(QString::fromLatin1(T::staticMetaObject.className()), name,
                                         root ? root->objectName() : QStringLiteral("(nothing)"),
                                         childNames(root).join(QStringLiteral(", ")));
        QTest::qFail(qPrintable(message), where.file, where.line);
    }
    return found;
}

// Clicks the visible, enabled button `name` of `root` with the mouse. Fails
// the test when there is no such button or it cannot be clicked.
bool clickButton(const QObject* root, const QString& name, CallSite where = {});

// A click and keys delivered the way the desktop delivers them: to the
// window, which passes them on to its control unless a modal window blocks it.
// (QTest's overloads that take a widget hand the event to the widget itself,
// blocked or not.) The click goes to `position` of `widget`, its middle by
// default; the keys to the control of `window` that has the focus.
void clickThroughWindow(QWidget* widget, QPoint position = {});
void keyThroughWindow(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {});
void typeThroughWindow(QWidget* window, const QString& text);

} // namespace varnet::testing

// Declares `var` as the descendant of `root` named `name` of type Type, or
// returns from the test (or step) with a failure when there is none.
#define VARNET_FIND(Type, var, root, name)                                                         \
    Type* var = ::varnet::testing::findNamed<Type>((root), (name));                                \
    if (!var)                                                                                      \
        return;
