#pragma once

// The card chooser: a list of the open book's cards, one line per card in
// card order, from which the user picks the card a command is meant for
// (delete, edit the account or the bank data, switch the statement window to
// another card).
//
//   CardAvForm chooser(book, messenger, window);
//   if (const std::optional<int> card = chooser.chooseCard())
//       ...                              // 1 .. book.cardCount()
//
// A line's position stands for the card number minus one, so two cards with
// the same line are still told apart. The list is built from the book each
// time the window becomes active and emptied once chooseCard() returns, so it
// always shows the book as it is at that moment. OK (or a double click on a
// line) takes the selected line; with none selected, or a line without text,
// it asks for a card and the window stays open. Cancel, Escape and the window
// manager's close give no card.

#include "platform/form.h"

#include <optional>

class QPushButton;

namespace varnet {
class OpenBook;
}

namespace varnet::platform {
class Label;
class ListBox;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

class CardAvForm : public platform::Form {
    Q_OBJECT

public:
    CardAvForm(const OpenBook& book, Messenger& messenger, QWidget* parent = nullptr);

    // Shows the chooser modally: the number of the chosen card (1 to the
    // book's card count), or nothing when the user cancelled.
    std::optional<int> chooseCard();

protected:
    void onLoad() override;
    void onActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillList();
    void okClicked();

    const OpenBook& m_book;
    Messenger& m_messenger;
    platform::ListBox* m_cardList;
    QPushButton* m_cancelBtn;
    platform::Label* m_questionLabel;
    QPushButton* m_okBtn;
};

} // namespace varnet::forms
