#pragma once

// Due Dates: every card's payment due day, this month's and the next due date,
// the days left and whether this month is paid, as of today (the main
// window's clock). Overdue cards are red, cards due within 7 days amber, with
// the state also in words. A row opens the statement window on its card and
// today's month.

#include "forms/household/householdform.h"

namespace varnet::forms {

class DueForm : public HouseholdForm {
    Q_OBJECT

public:
    DueForm(const OpenBook& book, Clock today, QWidget* parent = nullptr);

    // Shows the window modally, drawn for today.
    void showDueDates();

protected:
    HouseholdView build() override;

private:
    platform::Label* m_todayLabel;
};

} // namespace varnet::forms
