#include "platform/form.h"

#include "platform/help.h"
#include "platform/twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace varnet::platform {

Form::Form(const QString& name, Kind kind, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
{
    setObjectName(name);
    setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    layout->addWidget(m_client);
    // Until the window sets its own size: a window of no size would not show.
    setClientSizeTwips(4800, 3600);

    applyWindowFlags();
}

QMenuBar* Form::menuBar()
{
    if (!m_menuBar) {
        m_menuBar = new QMenuBar(this);
        m_menuBar->setNativeMenuBar(false);
        layout()->setMenuBar(m_menuBar);
    }
    return m_menuBar;
}

void Form::setClientSizeTwips(int width, int height)
{
    m_client->setFixedSize(twips(width), twips(height));
    layout()->activate();
}

void Form::setControlBox(bool on)
{
    m_controlBox = on;
    applyWindowFlags();
}

void Form::setCancelButton(QAbstractButton* button) { m_cancel = button; }

void Form::setHelpContext(int context)
{
    // A shortcut rather than the key event: the focused control would get F1
    // first, and some (the grid, the lists) may keep it.
    if (m_helpContext == 0 && context != 0) {
        auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
        f1->setObjectName(QStringLiteral("HelpKey"));
        f1->setContext(Qt::WindowShortcut);
        connect(f1, &QShortcut::activated, this, [this] {
            if (m_helpContext != 0)
                showHelpContext(this, m_helpContext);
        });
    }
    m_helpContext = context;
}

void Form::applyWindowFlags()
{
    Qt::WindowFlags flags = m_kind == Kind::MainWindow ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
    if (m_controlBox) {
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (m_kind == Kind::MainWindow)
            flags |= Qt::WindowMinimizeButtonHint;
    }
    setWindowFlags(flags);
}

void Form::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    onLoad();
}

bool Form::showModal()
{
    load();
    if (isVisible()) {
        qWarning("Form %s is already shown; it cannot be shown modally as well",
                 qPrintable(objectName()));
        return false;
    }

    // The window that opened this one gets the activation back afterwards,
    // also on desktops (and in the offscreen platform) that do not hand it
    // back themselves.
    QWidget* opener = QApplication::activeWindow();
    if (!opener)
        opener = QApplication::activeModalWidget();
    if (!opener && parentWidget())
        opener = parentWidget()->window();
    if (opener == this)
        opener = nullptr;
    if (opener && !parentWidget()) {
        create();
        if (QWindow* handle = windowHandle())
            handle->setTransientParent(opener->window()->windowHandle());
    }
    const QPointer<QWidget> back(opener);

    QTimer::singleShot(0, this, &Form::makeSureItIsActive);
    const bool accepted = exec() == QDialog::Accepted;

    if (back && back->isVisible())
        back->activateWindow();
    return accepted;
}

void Form::showModeless()
{
    load();
    show();
    raise();
    activateWindow();
    QTimer::singleShot(0, this, &Form::makeSureItIsActive);
}

void Form::makeSureItIsActive()
{
    // The offscreen platform, which the window tests run on, does not activate
    // a window shown for the second time while no other window was active in
    // between; desktops do. Without this its focus and activate event would be
    // missing there.
    if (isVisible() && !isActiveWindow() &&
        QGuiApplication::platformName() == QLatin1StringView("offscreen"))
        QApplication::setActiveWindow(this);
}

void Form::onUnload()
{
    if (m_cancel && m_cancel->isVisible() && m_cancel->isEnabled())
        m_cancel->click();
    else
        hide();
}

bool Form::event(QEvent* event)
{
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::WindowActivate) {
        onActivate();
        Q_EMIT activated();
    }
    return handled;
}

void Form::closeEvent(QCloseEvent* event)
{
    // Nothing closes a window behind the program's back: it is hidden by its
    // own handlers, here onUnload().
    event->ignore();
    if (m_controlBox)
        onUnload();
}

void Form::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        if (m_cancel && m_cancel->isVisible() && m_cancel->isEnabled())
            m_cancel->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPoint centredPositionTwips(QSize window, QSize screen)
{
    const auto half = [](int difference) { return int(std::lround(difference / 2.0)); };
    return {half(screen.width() - window.width()), half(screen.height() - window.height())};
}

void centerForm(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    centerForm(window, screen ? screen->geometry() : QRect());
}

void centerForm(QWidget* window, const QRect& screen)
{
    const WaitCursor hourglass;
    // The frame is known only once the desktop has shown the window; before
    // that the window's own size stands for it.
    const QSize size = window->frameGeometry().size();
    const QPoint position =
        centredPositionTwips(QSize(toTwips(size.width()), toTwips(size.height())),
                             QSize(toTwips(screen.width()), toTwips(screen.height())));
    window->move(screen.topLeft() + QPoint(twips(position.x()), twips(position.y())));
}

WaitCursor::WaitCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
WaitCursor::~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }

void beep() { QApplication::beep(); }

void setClientSizeTwips(QWidget* window, int width, int height)
{
    if (auto* form = qobject_cast<Form*>(window))
        form->setClientSizeTwips(width, height);
    else
        window->setFixedSize(twips(width), twips(height));
}

} // namespace varnet::platform
