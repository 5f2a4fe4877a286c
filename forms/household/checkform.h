#pragma once

// Statement Check: one card's twelve months of a year, each month's previous
// balance plus its purchases, advances and interest paid less its payments,
// against the balance entered for the month. A month more than a cent off is
// red and says "mismatch"; a month without a balance says "not entered". A
// row opens the statement window on that month, to put the typing error right.

#include "forms/household/householdform.h"

namespace varnet::platform {
class ComboList;
}

namespace varnet::forms {

class CheckForm : public HouseholdForm {
    Q_OBJECT

public:
    CheckForm(const OpenBook& book, Clock today, QWidget* parent = nullptr);

    // Shows the window modally on card `card` (the first when the book has no
    // such card) in `year` (this year and the four before it are offered).
    void showCard(int card, int year);

    int card() const;
    int year() const;

protected:
    HouseholdView build() override;

private:
    void fillCardList();
    void choiceChanged();

    platform::ComboList* m_cardList;
    platform::ComboList* m_yearList;
    int m_firstYear = 0;
    bool m_settingLists = false;
};

} // namespace varnet::forms
