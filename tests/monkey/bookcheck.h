#pragma once

// What must hold of the open book after every step of the monkey, checked by
// plain walks over the tables. The walks share no code with the figure index
// (book/figures.h) or the views (book/views.h) they check, so that a fault
// there cannot hide itself. Each check returns the first thing it found
// broken, or an empty text.

#include "book/records/cardbook.h"

#include <QString>

namespace varnet {
class OpenBook;
}

namespace varnet::monkey {

// Each table is dense and 1-based (positions 1..count() reach every record,
// in order); every key of a payment, purchase, advance or balance record is a
// month key in the form monthKey builds, of a month 1..12, naming a card of the
// book (a balance record may also have the empty key a new card's first
// record carries, and a record that holds nothing, as the statement window
// adds by itself, may name a card past the last: one whose Add Card was
// undone); and the positions the book lists for a key
// (paymentsOf, purchasesOf, advancesOf, findBalance) are exactly those of the
// records with that key, in table order.
QString checkTables(const OpenBook& book);

// For every card and every month of the years firstYear..lastYear, the
// figures the book gives (monthFigures) equal the sums of a walk over the
// tables, summed exactly: a sum beyond the Currency range is a figure that
// overflowed, whatever the order of its records.
QString checkFigures(const OpenBook& book, int firstYear, int lastYear);

// The overview of `month` of `year` (book/views.h) holds, for each card, its
// label and the walk's figures as the views format amounts.
QString checkOverview(const OpenBook& book, int year, int month);

// The records of `book` without those that hold nothing (a balance record of
// zeros, a payment, purchase or advance of 0 without texts), which the
// statement window adds by itself and no undo takes back: what Undo and Redo
// must bring back exactly.
CardBook withoutEmptyRecords(const CardBook& book);

// The book written to bytes and read back is the same book. A book the format
// cannot hold (writeCardBook refuses it) passes: the save refuses it too.
QString checkRoundTrip(const OpenBook& book);

} // namespace varnet::monkey
