#include "forms/household/householdcommands.h"

#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/figures/household.h"
#include "book/records/ansi.h"
#include "forms/household/checkform.h"
#include "forms/household/credituseform.h"
#include "forms/household/dueform.h"
#include "forms/household/expiryform.h"
#include "forms/household/lostsheet.h"
#include "forms/household/payoffform.h"
#include "forms/household/spendingform.h"
#include "forms/messages/messenger.h"
#include "forms/print/chartform.h"

namespace varnet::forms {

HouseholdCommands::HouseholdCommands(const OpenBook& book, const Selection& selection,
                                     Messenger& messenger, Clock today,
                                     StatementOpener openStatement, QWidget* window)
    : m_book(book)
    , m_selection(selection)
    , m_messenger(messenger)
    , m_today(std::move(today))
    , m_openStatement(std::move(openStatement))
    , m_window(window)
{}

HouseholdCommands::~HouseholdCommands() = default;

template <typename Window, typename... Arguments>
Window& HouseholdCommands::kept(std::unique_ptr<Window>& window, Arguments&&... arguments)
{
    if (!window)
        window = std::make_unique<Window>(std::forward<Arguments>(arguments)..., m_window);
    return *window;
}

template <typename Window>
Window& HouseholdCommands::keptWithOpener(std::unique_ptr<Window>& window)
{
    if (!window) {
        kept(window, m_book, m_today);
        window->setStatementOpener(m_openStatement);
    }
    return *window;
}

void HouseholdCommands::showDueDates() { keptWithOpener(m_dueForm).showDueDates(); }

void HouseholdCommands::showCreditUse()
{
    keptWithOpener(m_creditUseForm).showMonth(m_selection.month(), m_selection.year());
}

void HouseholdCommands::showStatementCheck()
{
    keptWithOpener(m_checkForm).showCard(m_selection.card(), m_selection.year());
}

void HouseholdCommands::showExpiry() { kept(m_expiryForm, m_book, m_today).showExpiry(); }

void HouseholdCommands::showLostCardSheet()
{
    kept(m_lostSheet, m_messenger)
        .showSheet({lostCardSheet(m_book.book()), fromAnsi(m_book.title()),
                    decodeBookPath(m_book.path()), m_today()});
}

void HouseholdCommands::showYearChart()
{
    if (m_book.cardCount() == 0) {
        m_messenger.tell(QStringLiteral("    This book has no cards to chart yet."),
                         Picture::Information);
        return;
    }
    ChartForm& chart = kept(m_chartForm, m_book, m_messenger, m_today);
    chart.setChart(m_selection.card(), m_selection.year());
    chart.showModal();
}

void HouseholdCommands::showSpending()
{
    kept(m_spendingForm, m_book, m_today).showSpending(m_selection.month(), m_selection.year());
}

void HouseholdCommands::showPayoffPlan()
{
    kept(m_payoffForm, m_book, m_messenger).showPlan(m_selection.month(), m_selection.year());
}

} // namespace varnet::forms
