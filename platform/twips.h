#pragma once

// Geometry in twips, the unit every window of the program is laid out in.
//
// 1440 twips make an inch and 15 twips one device-independent pixel, so the
// twip values of a layout are turned into pixels here and Qt's high-DPI
// scaling (QT_SCALE_FACTOR, the screen's scale) does the rest: a window laid
// out in twips looks the same at 100 %, 150 % and 200 %.

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace varnet::platform {

inline constexpr int TwipsPerPixel = 15;

// Twips to device-independent pixels, rounded to the nearest pixel (halves
// away from zero, so negative positions round like positive ones).
constexpr int twips(int value)
{
    return value >= 0 ? (value + TwipsPerPixel / 2) / TwipsPerPixel
                      : -((-value + TwipsPerPixel / 2) / TwipsPerPixel);
}

// Pixels back to twips.
constexpr int toTwips(int pixels) { return pixels * TwipsPerPixel; }

QRect twipsRect(int left, int top, int width, int height);

// Places a control inside its container: left and top relative to the
// container's client area, all four in twips.
void placeTwips(QWidget* control, int left, int top, int width, int height);

// Width and height of a widget in twips.
int widthTwips(const QWidget* widget);
int heightTwips(const QWidget* widget);

// The size of the screen that shows `window` (the primary one when it is not
// placed yet), in twips.
QSize screenSizeTwips(const QWidget* window);

// Creates a control of type Control as a child of `parent`, names it and
// places it: the one line that turns a row of a window's control table into
// code.
//   auto* ok = addControl<QPushButton>(client(), u"OKBtn"_s, 2340, 3420, 1215, 420);
template <typename Control>
Control* addControl(QWidget* parent, const QString& name, int left, int top, int width, int height)
{
    auto* control = new Control(parent);
    control->setObjectName(name);
    placeTwips(control, left, top, width, height);
    return control;
}

} // namespace varnet::platform
