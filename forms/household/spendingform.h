#pragma once

// Spending: where the money went. The purchases of a year, or of one month of
// it, on every card or one, grouped by place or by item: each group's count,
// total and share of the listed total with a bar, the largest total first,
// and a totals row. "Include cash advances" adds the advances as one more
// line that takes its share. Every choice redraws the view at once; the
// window keeps the card, the grouping and the advances between showings and
// takes the month and year from the main window each time it opens.

#include "forms/household/householdform.h"

class QCheckBox;

namespace varnet::platform {
class ComboList;
class OptionArray;
} // namespace varnet::platform

namespace varnet::forms {

class SpendingForm : public HouseholdForm {
    Q_OBJECT

public:
    SpendingForm(const OpenBook& book, Clock today, QWidget* parent = nullptr);

    // Shows the window modally on `month` (0 for the whole year) of `year`
    // (this year and the four before it are offered; another year is shown as
    // the nearest of them).
    void showSpending(int month, int year);

    // What the window lists now.
    SpendingChoice choice() const;

protected:
    HouseholdView build() override;

private:
    void fillCardList();
    void choiceChanged();

    platform::ComboList* m_yearList;
    platform::ComboList* m_monthList;
    platform::ComboList* m_cardList;
    platform::OptionArray* m_groups;
    QCheckBox* m_advancesBox;
    int m_firstYear = 0;
    bool m_settingLists = false;
};

} // namespace varnet::forms
