#include "forms/household/credituseform.h"

#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/figures/household.h"
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "platform/twips.h"

#include <algorithm>

namespace varnet::forms {

using namespace platform;

namespace {

constexpr int Width = 10200;

} // namespace

CreditUseForm::CreditUseForm(const OpenBook& book, Clock today, QWidget* parent)
    : HouseholdForm(QStringLiteral("CreditUseForm"), QStringLiteral("Credit Use"), book,
                    std::move(today), Width, {2400, 1300, 1300, 1300, 2100, 1300}, parent)
{
    auto* monthLabel =
        addControl<Label>(client(), QStringLiteral("MonthLabel"), Margin, TopRow + 60, 800, 300);
    monthLabel->setText(QStringLiteral("&Month:"));
    m_monthList =
        addControl<ComboList>(client(), QStringLiteral("lstMonth"), 960, TopRow, 1560, 360);
    m_yearList = addControl<ComboList>(client(), QStringLiteral("lstYear"), 2640, TopRow, 975, 360);
    monthLabel->setBuddy(m_monthList);
    m_yearList->setAccessibleName(QStringLiteral("Year"));
    for (int m = 1; m <= 12; ++m)
        m_monthList->addItem(fromAnsi(monthName(m)));

    setTabOrder(m_monthList, m_yearList);
    setTabOrder(m_yearList, grid()->focusProxy());

    connect(m_monthList, &ComboList::selected, this, &CreditUseForm::choiceChanged);
    connect(m_yearList, &ComboList::selected, this, &CreditUseForm::choiceChanged);
}

void CreditUseForm::showMonth(int month, int year)
{
    m_settingLists = true;
    const int thisYear = today().year();
    m_firstYear = thisYear - YearsBack;
    m_monthList->setListIndex(std::clamp(month, 1, 12) - 1);
    fillYearList(m_yearList, m_firstYear, thisYear, year);
    m_settingLists = false;
    showView();
}

int CreditUseForm::month() const { return m_monthList->listIndex() + 1; }

int CreditUseForm::year() const { return m_firstYear + std::max(m_yearList->listIndex(), 0); }

void CreditUseForm::choiceChanged()
{
    if (!m_settingLists)
        redraw();
}

HouseholdView CreditUseForm::build()
{
    return creditUse(book().book(), book().figureIndex(), year(), month());
}

} // namespace varnet::forms
