#include "tests/support/keyboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

namespace varnet::testing {

QString focusName()
{
    const QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(nothing)");
}

void typeInto(QWidget* dialog, const QString& box, const QString& text, CallSite where)
{
    QWidget* field = findNamed<QWidget>(dialog, box, where);
    if (!field)
        return;
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field, text);
}

bool waitForKeyboard(QWidget* window)
{
    return QTest::qWaitFor([window] {
        return !QApplication::activeModalWidget() && QApplication::activeWindow() == window &&
               window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle();
    });
}

} // namespace varnet::testing
