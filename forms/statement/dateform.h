#pragma once

// The date dialog: a month and a year for the monthly statement window, from
// the twelve months and the five years the program offers (this year and the
// four before it). A month of this year that has not begun yet is refused.
//
// The dialog is created once and afterwards only hidden, so it opens on the
// month and year chosen last, a cancelled choice included.

#include "platform/form.h"

#include <QDate>

#include <functional>
#include <optional>

class QPushButton;

namespace varnet::platform {
class ComboList;
class Label;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

// A month (1 to 12) of a four-digit year.
struct MonthOfYear {
    int month = 1;
    int year = 0;

    friend bool operator==(const MonthOfYear&, const MonthOfYear&) = default;
};

class DateForm : public platform::Form {
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;

    // `today` gives today's date; the years offered are those of the day the
    // dialog was created.
    DateForm(Messenger& messenger, Clock today, QWidget* parent = nullptr);

    // Shows the dialog modally; the chosen month and year, or nothing when the
    // user cancelled.
    std::optional<MonthOfYear> chooseMonth();

protected:
    void onLoad() override;

private:
    MonthOfYear chosen() const;
    void okClicked();

    Messenger& m_messenger;
    Clock m_today;
    int m_firstYear;
    platform::ComboList* m_yearCombo;
    platform::ComboList* m_monthCombo;
    QPushButton* m_cancelBtn;
    QPushButton* m_okBtn;
    platform::Label* m_promptLabel;
};

} // namespace varnet::forms
