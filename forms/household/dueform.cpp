#include "forms/household/dueform.h"

#include "book/editing/openbook.h"
#include "book/figures/household.h"
#include "platform/controls.h"

namespace varnet::forms {

DueForm::DueForm(const OpenBook& book, Clock today, QWidget* parent)
    : HouseholdForm(QStringLiteral("DueForm"), QStringLiteral("Due Dates"), book, std::move(today),
                    10200, {2400, 800, 1300, 1300, 900, 1100, 1200}, parent)
    , m_todayLabel(addTodayLabel())
{}

void DueForm::showDueDates() { showView(); }

HouseholdView DueForm::build()
{
    const QDate now = today();
    m_todayLabel->setText(todayIs(now) + QStringLiteral("."));
    return dueDates(book().book(), book().figureIndex(), now);
}

} // namespace varnet::forms
