#pragma once

// A window of the program: created (loaded) once, afterwards only shown and
// hidden, so that its controls keep their texts, entries and selections.
//
//   class DateForm : public platform::Form {
//   public:
//       DateForm() : Form(u"DateForm"_s) {
//           setWindowTitle(u"Date?"_s);
//           setClientSizeTwips(4065, 2160);
//           auto* ok = addControl<QPushButton>(client(), u"OKBtn"_s, 2340, 1530, 1215, 420);
//           ...
//       }
//   protected:
//       void onLoad() override { centerForm(this); }
//       void onActivate() override { ... }
//   };
//
// Controls are children of client(), placed in twips relative to it. A caller
// fills the window, shows it with showModal(), which returns once the window
// is hidden, and then reads the window's result: true when an OK handler
// closed it with accept(), false for reject() (Cancel) or a plain hide(). The
// opener receives its activate event again after that, as it would when the
// desktop hands the focus back.
//
// Closing: a window without a control box (setControlBox(false)) has no close
// button and ignores the window manager's close; Escape presses the cancel
// button when one is set (setCancelButton) and does nothing otherwise. A close
// request on a window with a control box runs onUnload(), which presses the
// cancel button when there is one (the window's close means Cancel) and
// otherwise hides the window; the main window overrides it with its close
// handling and ends the program there. close() counts as the window manager's
// close, so code hides its windows with hide(). Enter presses the default
// button (QPushButton::setDefault), or the focused button.
//
// Help: a window that carries a help context number (setHelpContext) opens
// that topic of the application's help file when the user presses F1
// (platform/help.h).

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QMenuBar;

namespace varnet::platform {

class Form : public QDialog {
    Q_OBJECT

public:
    enum class Kind {
        Dialog,    // a modal dialog: caption and, with a control box, a close button
        MainWindow // the program's main window: also a minimise button and a taskbar entry
    };

    explicit Form(const QString& name, Kind kind = Kind::Dialog, QWidget* parent = nullptr);

    // The area the controls are placed in: below the menu bar when there is one.
    QWidget* client() const { return m_client; }

    // The menu bar at the top of the window, created on first use.
    QMenuBar* menuBar();

    // Fixed client size in twips (4800 x 3600 until set).
    void setClientSizeTwips(int width, int height);

    // Call while the window is hidden (before its first showing).
    void setControlBox(bool on);
    bool hasControlBox() const { return m_controlBox; }

    // The button that Escape and the window manager's close press.
    void setCancelButton(QAbstractButton* button);
    QAbstractButton* cancelButton() const { return m_cancel; }

    // The help topic F1 opens while this window is active; 0 (the default)
    // for none.
    void setHelpContext(int context);
    int helpContext() const { return m_helpContext; }

    // Runs the load event once; later calls do nothing. The show functions
    // call it, so a window may also be loaded only when it is first shown.
    void load();
    bool isLoaded() const { return m_loaded; }

    // Shows the window modally and returns once it is hidden: true when it was
    // accepted. Call it on a hidden window.
    bool showModal();
    // Shows the window without blocking the caller.
    void showModeless();

Q_SIGNALS:
    // Each time the window becomes the active window, after onActivate().
    void activated();

protected:
    // Load event: once, before the first showing (or when load() is called).
    virtual void onLoad() {}
    // Activate event: each time the window becomes the active window, also when
    // a modal window that it opened has been hidden.
    virtual void onActivate() {}
    // Unload event: the window manager asked to close a window that has a
    // control box. The default presses the cancel button, or hides the window.
    virtual void onUnload();

    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyWindowFlags();
    void makeSureItIsActive();

    Kind m_kind;
    QWidget* m_client = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QPointer<QAbstractButton> m_cancel;
    int m_helpContext = 0;
    bool m_controlBox = true;
    bool m_loaded = false;
};

// Centres a window on its screen (centerForm): left = screen width / 2 -
// window width / 2, top likewise, in twips, so a window larger than the screen
// gets a negative position. The hourglass pointer shows meanwhile. The
// overload takes the screen's geometry in pixels.
void centerForm(QWidget* window);
void centerForm(QWidget* window, const QRect& screen);

// The position centerForm gives a window of `window` twips on a screen of
// `screen` twips.
QPoint centredPositionTwips(QSize window, QSize screen);

// Shows the hourglass pointer for the lifetime of the object.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The system beep.
void beep();

// Gives a window a fixed client area (the area below the caption and the menu
// bar) of width x height twips (Form::setClientSizeTwips for a Form); the user
// cannot resize it. The sizes of every window of the program are client sizes.
void setClientSizeTwips(QWidget* window, int width, int height);

} // namespace varnet::platform
