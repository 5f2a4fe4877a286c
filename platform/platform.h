#pragma once

// The thin layer over Qt Widgets that every window of the program is built
// from. The windows are laid out in twips and write their colours &H00BBGGRR&;
// this layer turns both into Qt's terms and adds the few behaviours the
// windows rely on that plain Qt widgets do not have:
//
//   twips.h       twips to pixels, placing controls, client sizes, addControl<T>()
//   look.h        colours, fonts, line breaks of message and record texts
//   form.h        Form: load once, show modally or not, activate/unload events,
//                 closing rules; centerForm; the hourglass; the beep
//   controls.h    labels, text boxes, lists, drop-down lists, frames, option
//                 arrays, picture buttons, images, lines
//   menus.h       menus, submenus, separators, item arrays
//   grid.h        the grid with its heading row
//   help.h        the help service: showHelp, F1, where the help file lies
//   opendialog.h  the Open dialog and file-type filters
//   pictures.h    the compiled-in pictures and icons

#include "platform/controls.h"
#include "platform/form.h"
#include "platform/grid.h"
#include "platform/help.h"
#include "platform/look.h"
#include "platform/menus.h"
#include "platform/opendialog.h"
#include "platform/pictures.h"
#include "platform/twips.h"
