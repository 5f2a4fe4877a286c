#include "tests/support/modal.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace varnet::testing {

struct ModalStep::State {
    QString expectedName;
    std::function<void(QWidget*)> step;
    CallSite where;
    QPointer<QWidget> modalBefore; // the modal window open when the step was arranged
    QElapsedTimer clock;
    int timeoutMs = 0;
    bool ran = false;
    bool timedOut = false;
    // Has no parent; finish() deletes it and sets this to null.
    QTimer* poll = nullptr;
};

bool ModalStep::ran() const { return m_state && m_state->ran; }
bool ModalStep::timedOut() const { return m_state && m_state->timedOut; }

namespace {

// The list owns the states, so a step stays armed even when the test drops the handle whenModal()
// returned.
QList<std::shared_ptr<ModalStep::State>>& pendingSteps()
{
    static QList<std::shared_ptr<ModalStep::State>> steps;
    return steps;
}

void fail(const QString& message, const CallSite& where)
{
    QTest::qFail(qPrintable(message), where.file, where.line);
}

void finish(const std::shared_ptr<ModalStep::State>& state)
{
    pendingSteps().removeOne(state);
    if (state->poll) {
        state->poll->stop();
        // finish() may run inside this timer's own timeout signal, so the timer must outlive the
        // current call.
        state->poll->deleteLater();
        state->poll = nullptr;
    }
}

QString describe(const QWidget* window)
{
    // The three texts go in with one arg() call, so a percent sign in a window title is not taken
    // for a place marker.
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(window->metaObject()->className()), window->objectName(),
             window->windowTitle());
}

// The top modal window. A window the desktop does not show (one of no size)
// is not on Qt's modal stack, yet its modal loop runs all the same.
QWidget* topModalWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->isVisible() && window->isModal())
            return window;
    }
    return nullptr;
}

void poll(const std::shared_ptr<ModalStep::State>& state)
{
    QWidget* modal = topModalWindow();
    // A step arranged while a dialog is already open waits for the next one: the window recorded
    // in modalBefore does not count.
    if (modal && modal != state->modalBefore && modal->isVisible()) {
        // This comes before the step because the step may run an event loop itself, and another
        // tick would then run it a second time.
        finish(state);
        if (!state->expectedName.isEmpty() && modal->objectName() != state->expectedName) {
            fail(QStringLiteral("Expected the modal window \"%1\", but %2 appeared")
                     .arg(state->expectedName, describe(modal)),
                 state->where);
            closeModalWindows();
            return;
        }
        state->ran = true;
        state->step(modal);
        // A failed QVERIFY returns from the step only; the window would stay in its loop.
        if (QTest::currentTestFailed())
            closeModalWindows();
        return;
    }
    // Checked after the search, so a window found on a late tick still gets its step. With a
    // timeout of 200, the step fails on the first tick past 200 ms that finds no new window.
    if (state->clock.elapsed() > state->timeoutMs) {
        finish(state);
        state->timedOut = true;
        fail(QStringLiteral("The modal window \"%1\" did not appear within %2 ms")
                 .arg(state->expectedName.isEmpty() ? QStringLiteral("(any)") : state->expectedName)
                 .arg(state->timeoutMs),
             state->where);
        closeModalWindows();
    }
}

} // namespace

ModalStep whenModal(const QString& expectedName, std::function<void(QWidget*)> step, int timeoutMs,
                    CallSite where)
{
    auto state = std::make_shared<ModalStep::State>();
    state->expectedName = expectedName;
    state->step = std::move(step);
    state->where = where;
    state->modalBefore = topModalWindow();
    state->timeoutMs = timeoutMs;
    state->clock.start();
    state->poll = new QTimer;
    state->poll->setInterval(10);
    // The timer holds the state weakly, so it does not prolong the state's life.
    QObject::connect(state->poll, &QTimer::timeout, state->poll, [weak = std::weak_ptr(state)] {
        if (const auto alive = weak.lock())
            poll(alive);
    });
    pendingSteps().append(state);
    state->poll->start();

    ModalStep handle;
    handle.m_state = state;
    return handle;
}

void verifyNoPendingModalSteps(CallSite where)
{
    // A copy, since finish() removes entries from the list during the loop.
    const auto steps = pendingSteps();
    for (const auto& state : steps) {
        finish(state);
        fail(QStringLiteral("The modal window \"%1\" awaited at %2:%3 never appeared")
                 .arg(state->expectedName, QString::fromUtf8(state->where.file))
                 .arg(state->where.line),
             where);
    }
}

void closeModalWindows()
{
    // Each hide ends one modal loop; the loops unwind once control returns to
    // them, so hide them all now, the top one first.
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* modal = topModalWindow();
        if (!modal)
            return;
        // done() ends a dialog's exec() with Rejected, so the code that opened it sees a refusal.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->hide();
        if (topModalWindow() == modal)
            return; // it would not go away; do not spin
    }
}

QStringList childNames(const QObject* root)
{
    QStringList names;
    if (!root)
        return names;
    const QList<QObject*> children = root->findChildren<QObject*>();
    for (const QObject* child : children) {
        // Names starting with qt_ are those Qt gives to its own inner widgets.
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_"))
            names.append(child->objectName());
    }
    names.removeDuplicates();
    return names;
}

bool clickButton(const QObject* root, const QString& name, CallSite where)
{
    auto* button = findNamed<QAbstractButton>(root, name, where);
    if (!button)
        return false;
    // A button that is both hidden and disabled is reported as hidden.
    if (!button->isVisible() || !button->isEnabled()) {
        fail(QStringLiteral("The button \"%1\" cannot be clicked: it is %2")
                 .arg(name,
                      button->isVisible() ? QStringLiteral("disabled") : QStringLiteral("hidden")),
             where);
        return false;
    }
    // The button's handlers run within this call. If one opens a modal window, the call returns
    // only after that window's loop ends, so whenModal() has to come first.
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

void clickThroughWindow(QWidget* widget, QPoint position)
{
    if (position.isNull())
        position = widget->rect().center();
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window, position));
}

void keyThroughWindow(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window->window()->windowHandle(), key, modifiers);
}

void typeThroughWindow(QWidget* window, const QString& text)
{
    for (const QChar character : text) {
        const char latin = character.toLatin1();
        QTest::keyClick(window->window()->windowHandle(), latin);
    }
}

} // namespace varnet::testing
