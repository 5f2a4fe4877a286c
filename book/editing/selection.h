#pragma once

// What the main window shows: the view, card, month and year chosen in its
// lists, and the same four of the view last drawn.
//
// A choice in a list first changes the current card, month or year, then
// asks whether that can be drawn (chooseCard, chooseMonth, chooseYear). A
// refused choice (a future month, a month where the view shows none) puts
// that list back on the view on the screen, and a details view that finds no
// data puts all three back (rollBack). Because the lists return to the view
// on the screen, drawn() is recorded whenever a view has been drawn, and only
// then.
//
// The year lists offer this year and the four before it, so a year is given
// as a year and the window turns it into a list position itself.

#include "book/figures/views.h"
#include "book/records/records.h"

#include <QDate>

namespace varnet {

// The year lists of every window offer this year and the YearsBack years
// before it: five years, the oldest first.
inline constexpr int YearsBack = 4;

// True when `month` of `year` has not begun yet on `today`. No window shows a
// statement for such a month.
bool isFutureMonth(int month, int year, QDate today);

class Selection {
public:
    // What a choice in a list asks of the window.
    enum class Response {
        Redraw,      // draw the view for the new choice
        Keep,        // the choice is taken, but the view on the screen shows it already
        ListBack,    // put the list back on the view's position, silently
        FutureMonth, // tell the user that future months cannot be shown, then put the list back
    };

    struct Choice {
        int card = 0; // 0 = no card
        int month = 1;
        int year = 0;
        ViewKind view = ViewKind::Overview;

        friend bool operator==(const Choice&, const Choice&) = default;
    };

    Selection() = default;
    // Today's month of today's year, no card, the overview; also what was drawn.
    explicit Selection(QDate today);

    const Choice& current() const { return m_current; }
    const Choice& drawn() const { return m_drawn; }

    int card() const { return m_current.card; }
    int month() const { return m_current.month; }
    int year() const { return m_current.year; }
    ViewKind view() const { return m_current.view; }
    // The month key of the current card, month and year.
    Text key() const;
    // True when the current month lies after today's month of today's year.
    bool isFutureMonth(QDate today) const;

    // Set by the program: nothing is asked.
    void setCard(int card) { m_current.card = card; }
    void setMonth(int month) { m_current.month = month; }
    void setYear(int year) { m_current.year = year; }
    void setView(ViewKind view) { m_current.view = view; }

    // The user chose card `card` in the card list.
    Response chooseCard(int card);
    // The user chose `month` in the month list; the year list shows `year`.
    Response chooseMonth(int month, int year, QDate today);
    // The user chose `year` in the year list; the month list shows `month`.
    Response chooseYear(int month, int year, QDate today);

    // After ListBack or FutureMonth: the month, or the year, of the view on
    // the screen becomes current again.
    void monthBack() { m_current.month = m_drawn.month; }
    void yearBack() { m_current.year = m_drawn.year; }
    // The card, month and year of the view on the screen become current again
    // (the view stays as chosen).
    void rollBack();

    // The current view has been drawn. A current card outside 1..cardCount is
    // recorded as card 1, or none in a book without cards.
    void recordDrawn(int cardCount);
    // Brings the current and the drawn card into 0..cardCount (after a card
    // was deleted or the book emptied): a card beyond the last becomes the
    // last, and no card is left when there is none.
    void clampCard(int cardCount);

private:
    Choice m_current;
    Choice m_drawn;
};

} // namespace varnet
