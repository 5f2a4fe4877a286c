#include "tests/support/keyboard.h"

#include <QApplication>
#include <QTest>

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

} // namespace varnet::testing
