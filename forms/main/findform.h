#pragma once

// Edit > Find: the payments, purchases and advances of the book that match a
// text, an amount or a range of amounts, a range of days, a card and kinds,
// in a grid, the latest month first (book/figures/find.h builds the rows, the
// same as varnet-report's `find`).
//
// The window only reads the book. It is created once by the main window and
// keeps its boxes between uses; each showing searches again with them when a
// search was made before, so that the rows show the book as it stands. Enter
// in a box, or the Find button (the default button), searches. A double click
// on a row, or Enter on the current row of the grid, closes the window with
// that record as its result; the caller opens the statement window on it:
//
//   if (const std::optional<FoundRecord> record = findForm.askRecord())
//       ... the statement window on record->Card, Month and Year ...
//
// A record of a year the statement window does not offer, or of a month that
// has not begun, is told so instead, and the window stays open.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/figures/find.h"
#endif
#include "platform/form.h"

#include <QDate>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;

namespace varnet {
class OpenBook;
} // namespace varnet

namespace varnet::platform {
class ComboList;
class Grid;
class Label;
class TextBox;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

class FindForm : public platform::Form {
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;

    // The find window's topic of the help (F1).
    static constexpr int HelpContext = 19;

    FindForm(const OpenBook& book, Messenger& messenger, Clock today, QWidget* parent = nullptr);
    ~FindForm() override;

    // Shows the window modally; the record whose row was chosen, or nothing
    // when the window was closed.
    std::optional<FoundRecord> askRecord();

    // Reads the boxes and lists the records that match. A box that does not
    // read is told through the messenger, gets the focus back, and nothing is
    // searched. Returns whether the search ran.
    bool find();

protected:
    void onLoad() override;

private:
    void fillCardList();
    // The query of the boxes; nothing, with the user told why, when a box
    // does not read.
    std::optional<FindQuery> queryOfBoxes();
    void draw(const FindView& found);
    void rowActivated(int row);

    const OpenBook& m_book;
    Messenger& m_messenger;
    Clock m_today;
    bool m_searched = false;
    std::optional<FoundRecord> m_chosen;
    std::vector<FoundRecord> m_records; // by grid row - 1

    platform::TextBox* m_text = nullptr;
    platform::TextBox* m_amountFrom = nullptr;
    platform::TextBox* m_amountTo = nullptr;
    platform::TextBox* m_dateFrom = nullptr;
    platform::TextBox* m_dateTo = nullptr;
    platform::ComboList* m_cardList = nullptr;
    QCheckBox* m_payments = nullptr;
    QCheckBox* m_purchases = nullptr;
    QCheckBox* m_advances = nullptr;
    QPushButton* m_findBtn = nullptr;
    QPushButton* m_closeBtn = nullptr;
    platform::Grid* m_grid = nullptr;
    platform::Label* m_summary = nullptr;
};

// The sentence that tells a record of a year the statement window does not
// offer: "The statement window shows the years 2022 to 2026."
QString statementYearsMessage(QDate today);

} // namespace varnet::forms
