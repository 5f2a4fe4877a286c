#include "forms/household/spendingform.h"

#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/figures/household.h"
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QRadioButton>

#include <algorithm>

namespace varnet::forms {

using namespace platform;

namespace {

constexpr int Width = 11640;

} // namespace

SpendingForm::SpendingForm(const OpenBook& book, Clock today, QWidget* parent)
    : HouseholdForm(QStringLiteral("SpendingForm"), QStringLiteral("Spending"), book,
                    std::move(today), Width, {2600, 1000, 1600, 3600}, parent)
{
    // Laid out as Credit Use lays out its month and year, so that the window
    // stays narrow enough for a screen at 200 %.
    auto* monthLabel =
        addControl<Label>(client(), QStringLiteral("MonthLabel"), Margin, TopRow + 60, 800, 300);
    monthLabel->setText(QStringLiteral("&Month:"));
    m_monthList =
        addControl<ComboList>(client(), QStringLiteral("lstMonth"), 960, TopRow, 1560, 360);
    monthLabel->setBuddy(m_monthList);
    m_monthList->addItem(QStringLiteral("All months"));
    for (int m = 1; m <= 12; ++m)
        m_monthList->addItem(fromAnsi(monthName(m)));
    m_yearList = addControl<ComboList>(client(), QStringLiteral("lstYear"), 2640, TopRow, 975, 360);
    m_yearList->setAccessibleName(QStringLiteral("Year"));

    auto* cardLabel =
        addControl<Label>(client(), QStringLiteral("CardLabel"), 3735, TopRow + 60, 600, 300);
    cardLabel->setText(QStringLiteral("Ca&rd:"));
    m_cardList =
        addControl<ComboList>(client(), QStringLiteral("lstCard"), 4335, TopRow, 2700, 360);
    cardLabel->setBuddy(m_cardList);

    // The option buttons and the check box sit a little lower than the lists,
    // so that their texts line up with the lists' texts.
    const int choiceTop = TopRow + 30;
    m_groups = new OptionArray(QStringLiteral("optGroup"), this);
    m_groups->add(client(), QStringLiteral("&Place"), 7185, choiceTop, 900, 300)
        ->setObjectName(QStringLiteral("optPlace"));
    m_groups->add(client(), QStringLiteral("&Item"), 8085, choiceTop, 800, 300)
        ->setObjectName(QStringLiteral("optItem"));
    m_groups->setChosen(0);
    m_groups->option(0)->setAccessibleName(QStringLiteral("By place"));
    m_groups->option(1)->setAccessibleName(QStringLiteral("By item"));

    m_advancesBox =
        addControl<QCheckBox>(client(), QStringLiteral("chkAdvances"), 9005, choiceTop, 2515, 300);
    m_advancesBox->setText(QStringLiteral("Include cash &advances"));

    setTabOrder(m_monthList, m_yearList);
    setTabOrder(m_yearList, m_cardList);
    setTabOrder(m_cardList, m_groups->option(0));
    setTabOrder(m_groups->option(0), m_groups->option(1));
    setTabOrder(m_groups->option(1), m_advancesBox);
    setTabOrder(m_advancesBox, grid()->focusProxy());

    connect(m_yearList, &ComboList::selected, this, &SpendingForm::choiceChanged);
    connect(m_monthList, &ComboList::selected, this, &SpendingForm::choiceChanged);
    connect(m_cardList, &ComboList::selected, this, &SpendingForm::choiceChanged);
    connect(m_groups, &OptionArray::chosen, this, &SpendingForm::choiceChanged);
    connect(m_advancesBox, &QCheckBox::toggled, this, &SpendingForm::choiceChanged);
}

// "All cards", then the cards as the book has them now (a card may have been
// added or renamed since the last showing).
void SpendingForm::fillCardList()
{
    const int chosen = m_cardList->listIndex();
    m_cardList->clear();
    m_cardList->addItem(QStringLiteral("All cards"));
    for (const CardRecord& card : book().book().Cards)
        m_cardList->addItem(fromAnsi(cardLabel(card, " - ")));
    m_cardList->setListIndex(chosen > 0 && chosen < m_cardList->count() ? chosen : 0);
}

void SpendingForm::showSpending(int month, int year)
{
    m_settingLists = true;
    const int thisYear = today().year();
    m_firstYear = thisYear - YearsBack;
    fillYearList(m_yearList, m_firstYear, thisYear, year);
    m_monthList->setListIndex(std::clamp(month, 0, 12));
    fillCardList();
    m_settingLists = false;
    showView();
}

SpendingChoice SpendingForm::choice() const
{
    SpendingChoice choice;
    choice.Year = m_firstYear + std::max(m_yearList->listIndex(), 0);
    choice.Month = std::max(m_monthList->listIndex(), 0);
    choice.Card = std::max(m_cardList->listIndex(), 0);
    choice.By = m_groups->chosenIndex() == 1 ? SpendingGroup::Item : SpendingGroup::Place;
    choice.Advances = m_advancesBox->isChecked();
    return choice;
}

void SpendingForm::choiceChanged()
{
    if (!m_settingLists)
        redraw();
}

HouseholdView SpendingForm::build()
{
    return spending(book().book(), book().figureIndex(), choice());
}

} // namespace varnet::forms
