#pragma once

// Expiry: the cards whose expiration date falls within 60 days of today or has
// passed, and those whose date does not read as MM/YY, MM/YYYY or MM/DD/YY, as
// of today (the main window's clock). Expired cards are red, those expiring
// soon amber, with the state also in words.

#include "forms/household/householdform.h"

namespace varnet::forms {

class ExpiryForm : public HouseholdForm {
    Q_OBJECT

public:
    ExpiryForm(const OpenBook& book, Clock today, QWidget* parent = nullptr);

    // Shows the window modally, drawn for today.
    void showExpiry();

protected:
    HouseholdView build() override;

private:
    platform::Label* m_todayLabel;
};

} // namespace varnet::forms
