#pragma once

// The transaction entry dialog: the amount, the date (month, day and
// two-digit year in three boxes) and the texts of one payment, purchase or
// cash advance.
//
// The statement window prepares it for a kind of record, shows it and makes
// the record from what it returns (book/statement.h). OK checks the boxes in
// a fixed order and names the first one that is wrong; the day and the month
// are only warned about while they are typed. Leaving a box formats its number
// (the amount "###,###.00", the date boxes "00"), and so does OK pressed with
// Enter in it, so that the entry returned is what the boxes show. The dialog is created once: the
// month and the year stay in their boxes for the next entry, the amount and
// the drop-down boxes are emptied after every use, the day after every entry
// or edit.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/statement.h"
#endif
#include "platform/form.h"

#include <QDate>

#include <functional>
#include <optional>

class QPushButton;

namespace varnet::platform {
class Frame;
class Label;
class SortedComboBox;
class TextBox;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

class Add2Form : public platform::Form {
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;

    Add2Form(Messenger& messenger, Clock today, QWidget* parent = nullptr);

    // A new record of `kind`: what was typed, or nothing when cancelled.
    std::optional<TransactionEntry> askNew(EntryKind kind);
    // An edit of a record of `kind`, the boxes filled from `entry`: what the
    // boxes hold on OK, or nothing when cancelled.
    std::optional<TransactionEntry> askEdit(EntryKind kind, const TransactionEntry& entry);

protected:
    void onLoad() override;

private:
    void prepare(EntryKind kind);
    std::optional<TransactionEntry> ask();
    void afterUse(bool emptyDay);

    void amountLeft();
    void dayEdited();
    void monthLeft();
    void dateKeyReleased(platform::TextBox* box);
    void okClicked();
    void cancelClicked();
    void refuse(const QString& message, QWidget* focus);

    Messenger& m_messenger;
    Clock m_today;
    TransactionEntry m_entry;

    platform::Frame* m_amountDateFrame;
    platform::Label* m_amountLabel;
    platform::TextBox* m_amtBox;
    platform::Label* m_dateLabel;
    platform::TextBox* m_monthBox;
    platform::Label* m_monthDaySlash;
    platform::TextBox* m_dayBox;
    platform::Label* m_dayYearSlash;
    platform::TextBox* m_yearBox;
    platform::Frame* m_itemFrame;
    platform::SortedComboBox* m_itemBox;
    platform::Frame* m_placeFrame;
    platform::SortedComboBox* m_placeBox;
    QPushButton* m_okBtn;
    QPushButton* m_cancelBtn;
};

} // namespace varnet::forms
