#include "forms/household/checkform.h"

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

constexpr int Width = 11400;

} // namespace

CheckForm::CheckForm(const OpenBook& book, Clock today, QWidget* parent)
    : HouseholdForm(QStringLiteral("CheckForm"), QStringLiteral("Statement Check"), book,
                    std::move(today), Width,
                    {1250, 1150, 1000, 1000, 950, 1000, 1150, 1100, 1100, 1200}, parent)
{
    auto* cardLabel =
        addControl<Label>(client(), QStringLiteral("CardLabel"), Margin, TopRow + 60, 600, 300);
    cardLabel->setText(QStringLiteral("C&ard:"));
    m_cardList = addControl<ComboList>(client(), QStringLiteral("lstCard"), 780, TopRow, 3330, 360);
    cardLabel->setBuddy(m_cardList);
    auto* yearLabel =
        addControl<Label>(client(), QStringLiteral("YearLabel"), 4380, TopRow + 60, 600, 300);
    yearLabel->setText(QStringLiteral("&Year:"));
    m_yearList = addControl<ComboList>(client(), QStringLiteral("lstYear"), 5040, TopRow, 975, 360);
    yearLabel->setBuddy(m_yearList);

    setTabOrder(m_cardList, m_yearList);
    setTabOrder(m_yearList, grid()->focusProxy());

    connect(m_cardList, &ComboList::selected, this, &CheckForm::choiceChanged);
    connect(m_yearList, &ComboList::selected, this, &CheckForm::choiceChanged);
}

// The cards as the book has them now (a card may have been added or renamed
// since the last showing).
void CheckForm::fillCardList()
{
    m_cardList->clear();
    for (const CardRecord& card : book().book().Cards)
        m_cardList->addItem(fromAnsi(cardLabel(card, " - ")));
}

void CheckForm::showCard(int card, int year)
{
    m_settingLists = true;
    fillCardList();
    const int cards = m_cardList->count();
    m_cardList->setListIndex(cards == 0 ? -1 : (card >= 1 && card <= cards ? card - 1 : 0));
    const int thisYear = today().year();
    m_firstYear = thisYear - YearsBack;
    fillYearList(m_yearList, m_firstYear, thisYear, year);
    m_settingLists = false;
    showView();
}

int CheckForm::card() const { return m_cardList->listIndex() + 1; }

int CheckForm::year() const { return m_firstYear + std::max(m_yearList->listIndex(), 0); }

void CheckForm::choiceChanged()
{
    if (!m_settingLists)
        redraw();
}

HouseholdView CheckForm::build()
{
    if (!book().hasCard(card())) {
        FigureIndex nothing;
        HouseholdView none = statementCheck(CardBook(), nothing, 0, year());
        none.Rows.clear();
        none.Summary = "The book has no cards.";
        return none;
    }
    return statementCheck(book().book(), book().figureIndex(), card(), year());
}

} // namespace varnet::forms
