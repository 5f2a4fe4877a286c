#pragma once

// The main window's grid views as data: the cell texts, row by row, that the
// window puts into its grid, with the headings, the totals row and the card
// list lines that go with them. The window owns the grid's geometry (widths,
// heights, the spacer row); a view here is only what the cells say.
//
// Texts are the book's Windows-1252 bytes (Text); amounts are formatted with
// formatNumber, totals written with plainDecimal (format.h).

#include "book/figures/figures.h"
#include "book/records/cardbook.h"
#include "book/records/records.h"

#include <initializer_list>
#include <string_view>
#include <vector>

namespace varnet {

// The six views of the main window's grid, in the order of its view list.
enum class ViewKind {
    Overview = 0,        // every card's figures of a month, with totals
    YearTable = 1,       // one card's twelve months of a year, with totals
    CardDetails = 2,     // every card's account and institution data
    PaymentDetails = 3,  // one card's payments of a month
    PurchaseDetails = 4, // one card's purchases of a month
    AdvanceDetails = 5,  // one card's advances of a month
};
inline constexpr int ViewKindCount = 6;

// The overview and the card details show every card, so choosing a card
// changes nothing they show.
constexpr bool showsAllCards(ViewKind view)
{
    return view == ViewKind::Overview || view == ViewKind::CardDetails;
}
// The yearly table and the card details show no single month.
constexpr bool dependsOnMonth(ViewKind view)
{
    return view != ViewKind::YearTable && view != ViewKind::CardDetails;
}

// A cell whose figure stands for nothing entered, with the words that say so.
// The window draws it muted and shows the note on its tooltip; the cell's text
// stays what it is, so that exports and the report do not change.
struct CellNote {
    std::size_t Column = 0;
    Text Note;

    friend bool operator==(const CellNote&, const CellNote&) = default;
};

struct GridView {
    std::vector<Text> Headings;
    // Data rows, each with one cell per heading.
    std::vector<std::vector<Text>> Rows;
    // The noted cells of each data row, one entry per row of Rows; empty for
    // a view that notes no cell. Only the windows draw them: writeTable
    // (viewtext.h) and the printed pages take the texts alone.
    std::vector<std::vector<CellNote>> Notes;
    // The totals row of the overview and the yearly table: "Totals", then for
    // each further column the sum of that column's cells as displayed (each
    // already rounded to two decimals), as plain decimal text; "overflow"
    // (OverflowText, format.h) where a cell of the column overflowed or the
    // sum lies beyond Currency's range. Empty for the views that hide the
    // totals row.
    std::vector<Text> Totals;
    // The lines of the main window's card list, one per card in card order, for
    // the views that refill it (overview, yearly table, card details). The
    // transaction details leave the card list as it is and give none.
    std::vector<Text> CardLabels;

    friend bool operator==(const GridView&, const GridView&) = default;
};

// A heading row of these names, for the views here and in household.h.
std::vector<Text> headingsOf(std::initializer_list<std::string_view> names);

// The lines of the main window's card list as the overview and the yearly
// table give them: Discover and American Express by the kind, a store card by
// its institution, Visa and MasterCard by the institution, two blanks and the
// kind.
std::vector<Text> cardListLabels(const CardBook& book);

// The overview's headings, also shown over an empty overview.
std::vector<Text> overviewHeadings();

// The overview of a month: one row per card with its label and six figures.
// The balance and credit available of a card without a statement that month
// (FigureIndex::hasStatement) carry noStatementNote.
GridView overview(const CardBook& book, FigureIndex& index, int year, int month);

// The note on the cells of a month without a statement: "No statement entered
// for March 2026".
Text noStatementNote(int year, int month);

// How many of the book's cards have no statement for month `month` of `year`.
int cardsWithoutStatement(const CardBook& book, FigureIndex& index, int year, int month);

// The main window's status line: "No statement entered for 2 of 3 cards this
// month.", or empty when every card has one (a book without cards included).
Text noStatementLine(int withoutStatement, int cards);

// One card's twelve months of a year, January first. A card number outside the
// book gives twelve rows of zeros.
GridView yearTable(const CardBook& book, FigureIndex& index, int year, int card);

// The account and institution data of every card, thirteen cells a row.
GridView cardDetails(const CardBook& book);

// The argument of the details view: the kind of transaction it lists.
enum class DetailsKind { Payments = 0, Purchases = 1, Advances = 2 };

// The transactions of one kind whose Key is `key`, in table order. When the
// view has no rows the window keeps the previous view and shows
// noDataMessage instead.
GridView details(const CardBook& book, DetailsKind kind, std::string_view key);

// The view `view` of card `card` in month `month` of year `year`, built by the
// function above that draws it; each view takes of the three what it shows
// (the overview no card, the yearly table no month, the card details none).
// The main window exports and prints, and varnet-report prints, this.
GridView buildView(const CardBook& book, FigureIndex& index, ViewKind view, int year, int month,
                   int card);

// How the no-data message names a card: six blanks, then the kind name for
// Discover and American Express, the institution for a store card, and
// otherwise the institution, " - " and the kind name.
Text noDataCardLine(const CardRecord& card);

// The message shown when a details view finds nothing for a card and month.
// Its line breaks are line feed then carriage return.
Text noDataMessage(const CardRecord& card, std::string_view monthName, int year);

} // namespace varnet
