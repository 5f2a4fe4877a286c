#pragma once

// Credit Use: for a chosen month, every card's credit limit, balance, credit
// available and the percentage of the limit in use, with a bar per card, and
// the household's row under them. Cards above 30 % are amber, above 90 % red,
// with the level also in words; a card without a limit says "no limit". A card
// without a statement that month has its balance and credit available in grey
// (the note on their tooltip), and the line under the grid counts such cards.
// A row opens the statement window on its card and the chosen month.

#include "forms/household/householdform.h"

namespace varnet::platform {
class ComboList;
}

namespace varnet::forms {

class CreditUseForm : public HouseholdForm {
    Q_OBJECT

public:
    CreditUseForm(const OpenBook& book, Clock today, QWidget* parent = nullptr);

    // Shows the window modally on `month` of `year` (this year and the four
    // before it are offered; another year is shown as the nearest of them).
    void showMonth(int month, int year);

    int month() const;
    int year() const;

protected:
    HouseholdView build() override;

private:
    void choiceChanged();

    platform::ComboList* m_monthList;
    platform::ComboList* m_yearList;
    int m_firstYear = 0;
    bool m_settingLists = false;
};

} // namespace varnet::forms
