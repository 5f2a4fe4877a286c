#include "book/editing/selection.h"

#include "book/records/cardbook.h"

namespace varnet {

Selection::Selection(QDate today)
{
    m_current.month = today.month();
    m_current.year = today.year();
    m_drawn = m_current;
}

bool isFutureMonth(int month, int year, QDate today)
{
    return year > today.year() || (year == today.year() && month > today.month());
}

Text Selection::key() const { return monthKey(m_current.year, m_current.card, m_current.month); }

bool Selection::isFutureMonth(QDate today) const
{
    return varnet::isFutureMonth(m_current.month, m_current.year, today);
}

Selection::Response Selection::chooseCard(int card)
{
    m_current.card = card;
    return showsAllCards(m_current.view) ? Response::Keep : Response::Redraw;
}

Selection::Response Selection::chooseMonth(int month, int year, QDate today)
{
    m_current.month = month;
    m_current.year = year;
    if (!dependsOnMonth(m_current.view))
        return Response::ListBack;
    if (isFutureMonth(today))
        return Response::FutureMonth;
    return Response::Redraw;
}

Selection::Response Selection::chooseYear(int month, int year, QDate today)
{
    m_current.month = month;
    m_current.year = year;
    if (isFutureMonth(today))
        return Response::FutureMonth;
    return Response::Redraw;
}

void Selection::rollBack()
{
    m_current.card = m_drawn.card;
    m_current.month = m_drawn.month;
    m_current.year = m_drawn.year;
}

void Selection::recordDrawn(int cardCount)
{
    m_drawn = m_current;
    if (m_drawn.card < 1 || m_drawn.card > cardCount)
        m_drawn.card = cardCount > 0 ? 1 : 0;
}

void Selection::clampCard(int cardCount)
{
    const auto clamp = [cardCount](int& card) {
        if (card > cardCount)
            card = cardCount;
        if (card < 0)
            card = 0;
    };
    clamp(m_current.card);
    clamp(m_drawn.card);
}

} // namespace varnet
