#pragma once

// The main window's card commands: add a card, delete one, edit a card's
// account or bank data.
//
// Each command runs its dialogs (the card chooser, the account and bank
// dialogs, the question before a deletion), changes the book only through
// the undo history (BookHistory::make, each change one step) and tells the
// main window what it did; what
// the window shows afterwards (the current card, the lists, the view) is the
// main window's. The dialogs are created on first use and kept, so they keep
// their texts between uses.
//
//   if (const std::optional<int> card = cardCommands.addCard())
//       ...   // card `*card` was appended: make it current, enable the book controls

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace varnet {
class OpenBook;
struct CardRecord;
} // namespace varnet

namespace varnet::forms {

class AccForm;
class BankForm;
class BookHistory;
class CardAvForm;
class Messenger;

class CardCommands {
public:
    // `window` is the main window, the parent of the dialogs.
    CardCommands(OpenBook& book, BookHistory& history, Messenger& messenger, QWidget* window);
    ~CardCommands();
    CardCommands(const CardCommands&) = delete;
    CardCommands& operator=(const CardCommands&) = delete;

    // What a command on a chosen card did.
    struct Outcome {
        // The card chosen in the chooser; 0 when the chooser was cancelled.
        // The card numbered so before the command, even when it was deleted.
        int card = 0;
        // The question or the dialog after the chooser was accepted and the
        // book changed.
        bool changed = false;
    };

    // The account dialog, then the bank dialog; when both were accepted, the
    // card is appended. The new card's number, or nothing when either dialog
    // was cancelled (the book is then untouched).
    std::optional<int> addCard();
    // The chooser, then the question; on Yes the card goes with its records.
    Outcome deleteCard();
    // The chooser, then the account dialog filled from the chosen card.
    Outcome editAccount();
    // The chooser, then the bank dialog filled from the chosen card.
    Outcome editInstitution();

    // The card chooser, also for other windows of the main window's.
    CardAvForm& chooser();

    // The question before card `card` is deleted.
    static QString deleteQuestion(const CardRecord& card);

private:
    AccForm& accForm();
    BankForm& bankForm();

    OpenBook& m_book;
    BookHistory& m_history;
    Messenger& m_messenger;
    QWidget* m_window;
    std::unique_ptr<CardAvForm> m_chooser;
    std::unique_ptr<AccForm> m_accForm;
    std::unique_ptr<BankForm> m_bankForm;
};

} // namespace varnet::forms
