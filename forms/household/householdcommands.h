#pragma once

// The main window's Household commands: the due dates, credit use, the
// statement check, expiry, the lost-card sheet, the chart of a card's year,
// where the money went and the payoff plans.
//
// Each window is created the first time its command runs and kept for the
// run (their parent is the main window), so that it keeps its choices between
// showings. The windows only read the book; they take the card, month and year
// from the main window's selection when they open, and count days from the
// main window's clock. A row of the due dates, credit use or statement check
// opens the statement window through the main window's opener.
//
//   HouseholdCommands household(book, selection, messenger, today, opener, window);
//   household.showDueDates();        // modal; returns once the window is closed

#include "forms/household/householdform.h"

#include <memory>

class QWidget;

namespace varnet {
class OpenBook;
class Selection;
} // namespace varnet

namespace varnet::forms {

class ChartForm;
class CheckForm;
class CreditUseForm;
class DueForm;
class ExpiryForm;
class LostSheetPreview;
class Messenger;
class SpendingForm;
class PayoffForm;

class HouseholdCommands {
public:
    using Clock = HouseholdForm::Clock;
    using StatementOpener = HouseholdForm::StatementOpener;

    // `window` is the main window, the parent of the windows.
    HouseholdCommands(const OpenBook& book, const Selection& selection, Messenger& messenger,
                      Clock today, StatementOpener openStatement, QWidget* window);
    ~HouseholdCommands();
    HouseholdCommands(const HouseholdCommands&) = delete;
    HouseholdCommands& operator=(const HouseholdCommands&) = delete;

    void showDueDates();
    // The credit use of the selection's month and year.
    void showCreditUse();
    // The statement check of the selection's card and year.
    void showStatementCheck();
    void showExpiry();
    // The print preview of the lost-card sheet.
    void showLostCardSheet();
    // The chart of the selection's card and year; a book without cards is
    // told it has none to chart.
    void showYearChart();
    // Where the money went in the selection's month and year.
    void showSpending();
    // The payoff plans from the balances up to the selection's month.
    void showPayoffPlan();

private:
    // The window kept in `window`, created with `arguments` and the main
    // window as its parent when it does not exist yet.
    template <typename Window, typename... Arguments>
    Window& kept(std::unique_ptr<Window>& window, Arguments&&... arguments);
    // A window whose rows open the statement window.
    template <typename Window>
    Window& keptWithOpener(std::unique_ptr<Window>& window);

    const OpenBook& m_book;
    const Selection& m_selection;
    Messenger& m_messenger;
    Clock m_today;
    StatementOpener m_openStatement;
    QWidget* m_window;

    std::unique_ptr<DueForm> m_dueForm;
    std::unique_ptr<CreditUseForm> m_creditUseForm;
    std::unique_ptr<CheckForm> m_checkForm;
    std::unique_ptr<ExpiryForm> m_expiryForm;
    std::unique_ptr<LostSheetPreview> m_lostSheet;
    std::unique_ptr<ChartForm> m_chartForm;
    std::unique_ptr<SpendingForm> m_spendingForm;
    std::unique_ptr<PayoffForm> m_payoffForm;
};

} // namespace varnet::forms
