#pragma once

// Payoff Plan: when the cards are paid off, paying one amount each month in
// all. The window starts from each card's last statement up to the main
// window's month (book/figures/payoff.h); the user types the monthly amount
// in txtMonthly and Plan (the default button) draws both plans: the summary
// in Grid, each plan month by month in gridMonths, and what one order saves
// over the other in lblCompare. An amount below the first month's minimum
// payments is told through the Messenger and the focus goes back to the box.
//
// The window only reads the book, and keeps the amount typed between uses;
// reopened with an amount it plans at once.
//
//   payoff.showPlan(month, year);   // modal; returns when the window is closed

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/figures/payoff.h"
#endif
#include "platform/form.h"

class QPushButton;

namespace varnet {
class OpenBook;
} // namespace varnet

namespace varnet::platform {
class Grid;
class Label;
class TextBox;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

class PayoffForm : public platform::Form {
    Q_OBJECT

public:
    PayoffForm(const OpenBook& book, Messenger& messenger, QWidget* parent = nullptr);

    // Shows the window modally on the balances up to `month` of `year`.
    void showPlan(int month, int year);

protected:
    void onLoad() override;

private:
    void planClicked();
    // Plans for the amount in the box; false, drawing no plan, when it does
    // not read or is below the minimums. `tell` says why through the Messenger.
    bool plan(bool tell);
    void drawStart();

    const OpenBook& m_book;
    Messenger& m_messenger;
    PayoffStart m_start;

    platform::TextBox* m_monthly;
    QPushButton* m_planBtn;
    platform::Label* m_startLabel;
    platform::Grid* m_grid;
    platform::Label* m_compare;
    platform::Grid* m_months;
    QPushButton* m_closeBtn;
};

} // namespace varnet::forms
