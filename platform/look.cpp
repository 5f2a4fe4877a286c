/*
 * Turns the layouts' colour numbers, point sizes and line breaks into Qt values, and colours
 * controls through their palettes. Both colour setters copy the control's current palette, change
 * a few roles and put it back. They touch different roles, so a background and a text colour can
 * be set in either order.
 */
#include "platform/look.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

#include <cmath>

namespace varnet::platform {

QColor colorFromBgr(quint32 value)
{
    // Red sits in the low byte: 0x00C3C7F4 gives red 0xF4, green 0xC7 and blue 0xC3.
    if ((value & 0x80000000u) == 0)
        return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));

    // Read afresh on each call; a QColor returned earlier does not follow a later palette change.
    const QPalette palette = QApplication::palette();
    switch (value) {
    case WindowBackground:
        return palette.color(QPalette::Base);
    case WindowText:
        return palette.color(QPalette::WindowText);
    case ButtonFace:
        return palette.color(QPalette::Button);
    case ButtonShadow:
        return palette.color(QPalette::Dark);
    case ButtonText:
        return palette.color(QPalette::ButtonText);
    case ButtonHighlight:
        return palette.color(QPalette::Light);
    default:
        return {};
    }
}

namespace {

// Text boxes, lists and grids paint their face with the base colour.
bool paintsWithBase(const QWidget* control)
{
    if (qobject_cast<const QLineEdit*>(control) ||
        qobject_cast<const QAbstractScrollArea*>(control))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(control);
    return combo && combo->isEditable();
}

} // namespace

void setBackColor(QWidget* control, const QColor& color)
{
    QPalette palette = control->palette();
    // Tested first, so that an editable combo box gets the base role and only a fixed one reaches
    // the button branch.
    if (paintsWithBase(control)) {
        palette.setColor(QPalette::Base, color);
    } else if (qobject_cast<QComboBox*>(control)) {
        palette.setColor(QPalette::Button, color);
    } else {
        palette.setColor(QPalette::Window, color);
        if (qobject_cast<QAbstractButton*>(control))
            palette.setColor(QPalette::Button, color);
        // A plain widget leaves its background to its parent unless this is on, and the colour
        // would not show.
        control->setAutoFillBackground(true);
    }
    control->setPalette(palette);
}

void setForeColor(QWidget* control, const QColor& color)
{
    // The disabled colours stay the desktop's, so a disabled control still
    // looks disabled.
    QPalette palette = control->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, color);
        palette.setColor(group, QPalette::Text, color);
        palette.setColor(group, QPalette::ButtonText, color);
    }
    control->setPalette(palette);
}

QFont uiFont(qreal points)
{
    QFont font(QApplication::font().family());
    // 9.75 points give 9.75 * 96 / 72 = 13 pixels. The lower bound of 1 is there because
    // setPixelSize() needs a size above zero.
    font.setPixelSize(qMax(1, int(std::lround(points * 96.0 / 72.0))));
    return font;
}

QString withQtLineBreaks(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\n' || c == u'\r') {
            result += u'\n';
            // Only the opposite character completes a pair, so "\n\r" becomes one break but "\n\n"
            // stays two, keeping empty lines.
            const QChar partner = c == u'\n' ? u'\r' : u'\n';
            if (i + 1 < text.size() && text[i + 1] == partner)
                ++i;
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace varnet::platform
