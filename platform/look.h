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

// The windows' own colours, named for where they go.
//
// The face of the main window, the statement window, the card and entry
// dialogs, the import window and the message dialog.
inline constexpr quint32 WindowGrey = 0x00E0E0E0;
// The face of the smaller dialogs and the household windows, and of the
// frames, panels and tool strip set on the light grey windows.
inline constexpr quint32 PanelGrey = 0x00C0C0C0;
// Grids, lists and the boxes that show a value; the text of the grids.
inline constexpr quint32 FieldWhite = 0x00FFFFFF;
inline constexpr quint32 GridText = 0x00000000;
// The card and the view that lists and labels show, and the month and year.
inline constexpr quint32 CardBlue = 0x00FF0000;
inline constexpr quint32 DateRed = 0x000000FF;
// The picture buttons of the main window's tool strip and of the statement
// window: their faces, and the light edges drawn round them.
inline constexpr quint32 BlueButtonFace = 0x00FF0000;
inline constexpr quint32 RedButtonFace = 0x000000FF;
inline constexpr quint32 YellowButtonFace = 0x0000FFFF;
inline constexpr quint32 GreenButtonFace = 0x0000FF00;
inline constexpr quint32 LightEdge = 0x00FFFFFF;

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
