#pragma once

// Colours, fonts and texts as the windows' layouts give them.
//
// Colours are written &H00BBGGRR& (low byte red, then green, then blue), so
// colorFromBgr(0x000000FF) is red and colorFromBgr(0x00FF0000) blue. A value with
// the high bit set names a colour of the desktop instead (0x80000008, the
// window-text colour), which is taken from the application's palette.
//
// The faces "System" and "MS Sans Serif" that the layouts name are the desktop's user
// interface font: uiFont(9.75) is that family at 9.75 points, sized in pixels
// as on a 96-dpi screen so that texts keep their proportion to the twip-sized
// controls whatever the screen's resolution.

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringView>
#include <QtGlobal>

class QWidget;

namespace varnet::platform {

// The system colours the layouts use.
inline constexpr quint32 WindowBackground = 0x80000005; // background of text boxes and lists
inline constexpr quint32 WindowText = 0x80000008;       // text; the dark edge of raised buttons
inline constexpr quint32 ButtonFace = 0x8000000F;
inline constexpr quint32 ButtonShadow = 0x80000010;
inline constexpr quint32 ButtonText = 0x80000012;
inline constexpr quint32 ButtonHighlight = 0x80000014;

// An explicit colour &H00BBGGRR&, or one of the system colours above from the
// application's palette. An unknown system colour gives an invalid QColor.
QColor colorFromBgr(quint32 value);

// Background and text colour of a control. The background goes to the
// palette role the control paints its face with (the base of text boxes,
// lists and grids; the button face of drop-down lists; the window colour of
// forms, frames, labels and picture boxes, which then fill their rectangle).
void setBackColor(QWidget* control, const QColor& color);
void setForeColor(QWidget* control, const QColor& color);

// The desktop's UI font at `points` points.
QFont uiFont(qreal points);

// Message and record texts mark a line break with the two characters line feed
// and carriage return, in that order; texts pasted from other programs may carry
// carriage return and line feed. Both pairs, and a lone line feed or carriage
// return, become one '\n' here.
QString withQtLineBreaks(QStringView text);

} // namespace varnet::platform
