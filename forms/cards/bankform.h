#pragma once

// The bank information dialog: the name, address, city, state and zip code
// of the bank, finance company or store that issued a card, and its
// information and lost-card telephone numbers.
//
//   bankForm.setInstitution(institutionOf(card));   // or {} for a new card
//   if (const std::optional<InstitutionData> institution = bankForm.askInstitution())
//       book.setInstitutionData(cardNumber, *institution);
//
// Nothing is checked: the state is put in capitals when the focus leaves its
// box, and the texts lose their trailing blanks on the way out (leading
// blanks stay). The address may span several lines. The dialog keeps its
// texts between uses, so each caller fills every box.

#include "platform/form.h"

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#endif

#include <optional>

class QPushButton;

namespace varnet::platform {
class Frame;
class MultiLineTextBox;
class TextBox;
} // namespace varnet::platform

namespace varnet::forms {

class BankForm : public platform::Form {
    Q_OBJECT

public:
    explicit BankForm(QWidget* parent = nullptr);

    // The institution's fields in the boxes; an empty InstitutionData empties
    // them all, for a new card.
    void setInstitution(const InstitutionData& institution);

    // Shows the dialog modally: the boxes' texts, or nothing when the user
    // cancelled.
    std::optional<InstitutionData> askInstitution();

protected:
    void onLoad() override;
    void onActivate() override;

private:
    InstitutionData institution() const;
    void okClicked();
    void cancelClicked();

    // The window was just shown: its first activation puts the focus on the
    // name.
    bool m_justShown = false;
    platform::Frame* m_institutionFrame;
    platform::TextBox* m_nameBox;
    platform::MultiLineTextBox* m_addressBox;
    platform::TextBox* m_cityBox;
    platform::TextBox* m_stateBox;
    platform::TextBox* m_zipBox;
    platform::TextBox* m_infoPhoneBox;
    platform::TextBox* m_lostPhoneBox;
    QPushButton* m_cancelBtn;
    QPushButton* m_okBtn;
};

} // namespace varnet::forms
