#pragma once

// The account information dialog: the kind of a card, its account number,
// credit limit, interest rate, payment due day and its member-since and
// expiration dates.
//
// It serves two callers. Adding a card prepares it empty (prepareNewCard(),
// OK reads "Continue", the bank dialog follows); editing a card fills it from
// the card's account data (setAccount(), OK reads "&OK", the amounts written
// as plain numbers). Either way:
//
//   accForm.setAccount(accountOf(card));
//   if (const std::optional<AccountData> account = accForm.askAccount())
//       book.setAccountData(cardNumber, *account);
//
// Leaving the rate, limit or due-day box rewrites a number in that box's
// format ("00.00", "###,###.00", "##"); a text that is not a number stays as
// typed. OK checks the boxes in a fixed order and names the first fault, with
// the focus on its box; the result is read from the boxes' formatted texts,
// with the kind chosen in the list, so "1,500.00" is a limit of 1500 exactly.
// The dialog keeps its texts between uses, so each caller fills every box.

#include "platform/form.h"

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#endif

#include <optional>

class QPushButton;

namespace varnet::platform {
class ComboList;
class Frame;
class Label;
class TextBox;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

class AccForm : public platform::Form {
    Q_OBJECT

public:
    explicit AccForm(Messenger& messenger, QWidget* parent = nullptr);

    // For a new card: every box empty, Visa chosen, OK reading "Continue".
    void prepareNewCard();
    // For editing a card: its account data in the boxes, OK reading "&OK".
    // After that showing, accepted or not, OK reads "&Continue".
    void setAccount(const AccountData& account);

    // Shows the dialog modally: the account data as checked and read from
    // the boxes, or nothing when the user cancelled.
    std::optional<AccountData> askAccount();

protected:
    void onLoad() override;

private:
    void formatOnLeaving(platform::TextBox* box);
    void okClicked();
    void cancelClicked();
    std::optional<AccountData> checkedAccount();

    Messenger& m_messenger;
    bool m_editing = false;
    std::optional<AccountData> m_result;

    platform::Frame* m_accountFrame;
    platform::Frame* m_typeFrame;
    platform::Frame* m_datesFrame;
    platform::ComboList* m_accList;
    platform::TextBox* m_numBox;
    platform::TextBox* m_limitBox;
    platform::TextBox* m_intBox;
    platform::TextBox* m_memBox;
    platform::TextBox* m_expBox;
    platform::TextBox* m_txtDueDay;
    QPushButton* m_okBtn;
    QPushButton* m_cancelBtn;
};

} // namespace varnet::forms
