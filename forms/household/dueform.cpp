#include "forms/household/dueform.h"

#include "book/editing/openbook.h"
#include "book/figures/household.h"
#include "platform/controls.h"
#include "platform/twips.h"

namespace varnet::forms {

using namespace platform;

namespace {

constexpr int Width = 10200;

} // namespace

DueForm::DueForm(const OpenBook& book, Clock today, QWidget* parent)
    : HouseholdForm(QStringLiteral("DueForm"), QStringLiteral("Due Dates"), book, std::move(today),
                    Width, {2400, 800, 1300, 1300, 900, 1100, 1200}, parent)
{
    m_todayLabel = addControl<Label>(client(), QStringLiteral("TodayLabel"), Margin, TopRow + 60,
                                     Width - 2 * Margin, 300);
}

void DueForm::showDueDates() { showView(); }

HouseholdView DueForm::build()
{
    const QDate now = today();
    m_todayLabel->setText(QStringLiteral("Today is ") + longDay(now) + QStringLiteral("."));
    return dueDates(book().book(), book().figureIndex(), now);
}

} // namespace varnet::forms
