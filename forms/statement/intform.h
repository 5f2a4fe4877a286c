#pragma once

// The interest and balance dialog (frmInt): the interest paid and the balance
// that a card's monthly statement shows, for one card and month.
//
// It has no Cancel: it closes only through OK, once both boxes hold amounts
// and the balance is not above the card's credit limit. Leaving a box writes
// its amount in the box's format, and so does OK pressed with Enter in it, so
// that the figures returned are the ones shown.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/records/currency.h"
#endif
#include "platform/form.h"

#include <QString>

#include <optional>

class QPushButton;

namespace varnet::platform {
class Label;
class TextBox;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

class IntForm : public platform::Form {
    Q_OBJECT

public:
    explicit IntForm(Messenger& messenger, QWidget* parent = nullptr);

    // What the dialog shows it is for: the card's label, the month's name, the
    // year, and the card's credit limit, which the balance may not exceed.
    struct Month {
        QString card;
        QString monthName;
        int year = 0;
        Currency creditLimit;
    };
    struct Figures {
        Currency interestPaid;
        Currency balance;

        friend bool operator==(const Figures&, const Figures&) = default;
    };

    // Shows the dialog modally for `month`, its boxes starting with the texts
    // `interest` and `balance`; the two amounts accepted. Both boxes are
    // emptied afterwards. Nothing only when the dialog was hidden by other
    // means than its OK.
    std::optional<Figures> askFigures(const Month& month, const QString& interest,
                                      const QString& balance);

protected:
    void onLoad() override;

private:
    void okClicked();
    void refuse(const QString& message, platform::TextBox* box);

    Messenger& m_messenger;
    Currency m_creditLimit;
    Figures m_figures;
    platform::TextBox* m_txtInt;
    platform::TextBox* m_txtBal;
    QPushButton* m_okBtn;
    platform::Label* m_interestLabel;
    platform::Label* m_balanceLabel;
    platform::Label* m_lblYear;
    platform::Label* m_lblMonth;
    platform::Label* m_lblCard;
};

} // namespace varnet::forms
