#pragma once

// What the windows tell the user who chose a month that has not begun yet
// (which months those are, isFutureMonth in book/editing/selection.h decides).
// The statement window and the date dialog say it on one line, the main window
// on three, with "information" set in by blanks on the middle one.

#include <QString>

namespace varnet::forms {

// The statement window's and the date dialog's refusal.
QString futureMonthMessage();

// The main window's month list and year list each refuse with a text of their
// own, and the year list's sets "information" in by one blank more than the
// month list's. Both texts are kept as they have always read.
inline constexpr int MonthListInformationIndent = 9;
inline constexpr int YearListInformationIndent = 10;

// The main window's refusal, with "information" set in by `informationIndent`
// blanks.
QString mainWindowFutureMonthMessage(int informationIndent);

} // namespace varnet::forms
