#pragma once

// The keyboard as the window tests use it: where the focus is, and typing
// into a box the way the user does.

#include "tests/support/modal.h"

#include <QString>
#include <QWidget>

namespace varnet::testing {

// The objectName of the widget with the focus, "(nothing)" when none has it.
QString focusName();

// Waits until key presses sent to `window` reach its shortcuts: it is the
// active window, its window has the system's focus and no modal window is
// up. After a modal window closes, the system gives the focus back a moment
// later, later still on a loaded machine. False when that does not happen.
bool waitForKeyboard(QWidget* window);

// Puts the focus in the descendant `box` of `dialog` and types `text` there.
// Fails the test when there is no such box.
void typeInto(QWidget* dialog, const QString& box, const QString& text, CallSite where = {});

} // namespace varnet::testing
