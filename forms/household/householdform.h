#pragma once

// The frame the Household windows share (due dates, credit use, the statement
// check, expiry): a grid that shows one HouseholdView of book/household.h, a
// line under it that sums the view up, and a Close button.
//
// The windows only read the book. Each builds its view from the book as it
// stands whenever it is drawn: when it is shown, when one of its own choosers
// (month, year, card) changes, and whenever the book tells of a change while
// it is up (the statement window that a row led to changes the book). A row's mark is drawn as its
// background (amber or red), its words are in its cells; a bar column draws each row's bar beside
// its text. A noted cell (a figure nothing was entered for) is drawn grey with its note on the
// tooltip.
//
//   dueForm.setStatementOpener([this](const StatementMonth& m) { ... });
//   dueForm.showDueDates();      // modal; returns when the window is closed
//
// A double click on a row, or Enter on the current one, opens the statement
// window on that row's card and month through the opener.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/figures/household.h"
#endif
#include "platform/form.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace varnet {
class OpenBook;
} // namespace varnet

namespace varnet::platform {
class Grid;
class Label;
} // namespace varnet::platform

namespace varnet::forms {

class HouseholdForm : public platform::Form {
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;
    // Opens the statement window on a card and month and returns once it has
    // been closed.
    using StatementOpener = std::function<void(const StatementMonth&)>;

    void setStatementOpener(StatementOpener opener) { m_openStatement = std::move(opener); }

    platform::Grid* grid() const { return m_grid; }

    // Builds the view from the book again and draws it.
    void redraw();

protected:
    // `clientWidth` in twips; `widths` are the grid's column widths in twips.
    HouseholdForm(const QString& name, const QString& caption, const OpenBook& book, Clock today,
                  int clientWidth, std::vector<int> widths, QWidget* parent);

    // The view as the book stands now.
    virtual HouseholdView build() = 0;

    // Draws the view, puts the focus on the grid's first row and shows the
    // window modally until it is closed.
    void showView();

    const OpenBook& book() const { return m_book; }
    QDate today() const { return m_today(); }

    // A label across the window in the row of the windows' own controls, for
    // the windows that say which day they are drawn for.
    platform::Label* addTodayLabel();
    // "Today is Monday, June 15, 2026", how such a label starts.
    static QString todayIs(QDate day);

    // The top of the row the windows put their own controls in, and the left
    // of the client area's margin, in twips.
    static constexpr int TopRow = 150;
    static constexpr int Margin = 120;

    void onLoad() override;

private:
    void rowActivated(int row);

    const OpenBook& m_book;
    Clock m_today;
    int m_clientWidth;
    std::vector<int> m_widths;
    StatementOpener m_openStatement;
    // The statement each grid row leads to, by grid row (row 0 is the heading).
    std::vector<std::optional<StatementMonth>> m_statements;

    platform::Grid* m_grid;
    platform::Label* m_summary;
    QPushButton* m_closeBtn;
};

// "Monday, June 15, 2026", the way the Household windows name today.
QString longDay(QDate day);

} // namespace varnet::forms
