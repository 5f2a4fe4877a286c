#pragma once

// What a household asks of its card book beyond the month views: when each
// card's payment is due, how much of the credit is in use, whether the
// statements add up, which cards expire, and the sheet to keep for a lost card.
//
// Everything here is derived from the book as it stands; nothing is stored.
// Each question is answered as a HouseholdView: the cell texts row by row, as
// the Household windows show them and varnet-report prints them, with what
// the windows add to the texts (a row's mark, a bar, the statement a row
// stands for). The words of every mark are in the cells too, so that a
// screen reader and the report say what the colours say.
//
//   const HouseholdView due = dueDates(book.book(), book.figureIndex(), today);
//   writeTable(gridViewOf(due), TableFormat::Tabs);   // book/viewtext.h
//
// Texts are the book's Windows-1252 bytes (Text); amounts are formatted as the
// main window's views format them.

#include "book/figures/figures.h"
#include "book/figures/views.h"
#include "book/records/cardbook.h"
#include "book/records/records.h"

#include <QDate>

#include <optional>
#include <string_view>
#include <vector>

namespace varnet {

// How a row stands out beside its words.
enum class RowMark {
    None,
    Warning, // amber: due soon, a high credit use, expiring soon
    Alert,   // red: overdue, a credit use above 90 %, a statement that does not add up, expired
};

// The statement of one card and month: where a double click on a row leads.
struct StatementMonth {
    int Card = 0;
    int Year = 0;
    int Month = 0;

    friend bool operator==(const StatementMonth&, const StatementMonth&) = default;
};

struct HouseholdRow {
    std::vector<Text> Cells; // one per heading
    RowMark Mark = RowMark::None;
    // How much of the bar column's cell the bar fills, in thousandths; -1 for
    // no bar.
    int Bar = -1;
    std::optional<StatementMonth> Statement;
    // Cells whose figure stands for nothing entered (views.h).
    std::vector<CellNote> Notes;

    friend bool operator==(const HouseholdRow&, const HouseholdRow&) = default;
};

struct HouseholdView {
    std::vector<Text> Headings;
    std::vector<HouseholdRow> Rows;
    // The household's row under the cards' rows (credit use).
    std::optional<HouseholdRow> Total;
    // The column whose cells also draw their row's bar; -1 for none.
    int BarColumn = -1;
    // One sentence under the grid that sums the view up.
    Text Summary;

    friend bool operator==(const HouseholdView&, const HouseholdView&) = default;
};

// The cells alone, the household's row as the totals row: what varnet-report
// prints.
GridView gridViewOf(const HouseholdView& view);

// --- Due dates -------------------------------------------------------------

// The due date of a payment due day in a month. A day beyond the month's last
// day falls on the last day (31 is 28 February, or 29 in a leap year); a day of
// 0 or less is not set and gives nothing.
std::optional<QDate> dueDateIn(int dueDay, int year, int month);

enum class DueState {
    NotSet,  // no due day
    Open,    // nothing due within a week, no payment this month
    Paid,    // a payment carries today's month key, and nothing else is due soon
    DueSoon, // the next due date is 0 to 7 days away and its month has no payment
    Overdue, // this month's due date has passed and no payment carries today's month key
};

struct DueDate {
    std::optional<QDate> ThisMonth; // the due date of today's month
    std::optional<QDate> Next;      // the first due date on or after today
    int DaysLeft = 0;               // from today to Next
    bool PaidThisMonth = false;     // a payment carries today's month key
    DueState State = DueState::NotSet;

    friend bool operator==(const DueDate&, const DueDate&) = default;
};

// The due dates of card `card` as of `today`. A payment counts by its month
// key alone, whatever its amount.
DueDate dueDateOf(const CardBook& book, FigureIndex& index, int card, QDate today);

// "overdue", "due soon", "paid", or empty.
Text dueStateWords(DueState state);

// Every card with its due day, this month's and the next due date, the days
// left, whether it is paid this month and its state. A row leads to the card's
// statement of today's month.
HouseholdView dueDates(const CardBook& book, FigureIndex& index, QDate today);

// The month keys whose payments dueDates() looks at for these cards: today's
// month of every card, and the next month of a card whose due date this month
// has passed and whose next one is a week away or less. A book that holds the
// records of these keys gives the same due dates as the whole book.
std::vector<Text> dueDateKeys(const Table<CardRecord>& cards, QDate today);

// --- Credit use ------------------------------------------------------------

// The part of `limit` that `balance` uses, in tenths of a percent rounded to
// the nearest (halves to even); nothing when the limit is 0 or less.
std::optional<std::int64_t> usedTenthsOfPercent(Currency balance, Currency limit);

// The credit limit, balance, credit available and the percentage used of every
// card in month `month` of year `year`, each row with a bar of its percentage
// (full at 100 %), marked above 30 % and above 90 %. A card without a limit (0
// or less) shows "no limit" and no percentage. The household's row adds the
// cells up as shown; its percentage is that of the cards with a limit. A card
// without a statement that month has its balance and credit available noted
// as the overview notes them, and the summary ends with the main window's
// noStatementLine.
HouseholdView creditUse(const CardBook& book, FigureIndex& index, int year, int month);

// --- Statement check -------------------------------------------------------

enum class CheckState {
    NotEntered, // no balance record, or interest and balance both 0
    Opening,    // the first balance of the card: nothing before it to check against
    Matches,    // within a cent of the previous balance and the month's records
    Mismatch,   // more than a cent away
};

// "not entered", "opening balance", "ok", "mismatch".
Text checkStateWords(CheckState state);

// Whether a month's balance was entered: it has a balance record whose
// interest paid or balance is not 0 (showing a month in the statement window
// creates a record of zeros).
bool isBalanceEntered(const MonthFigures& figures);

// Card `card`'s twelve months of `year`: the previous balance plus the
// month's purchases, advances and interest paid less its payments, against the
// balance entered for the month. A month that is not entered is passed over:
// the next month is checked from the last entered balance plus the records of
// the months between. January starts from the last balance entered before the
// year; a card with none starts at its first entered balance. Each row leads
// to its month's statement.
HouseholdView statementCheck(const CardBook& book, FigureIndex& index, int card, int year);

// --- Expiry ----------------------------------------------------------------

// An expiration date as typed: MM/YY or MM/YYYY (the card is good through the
// last day of that month) or MM/DD/YY or MM/DD/YYYY, with the month and day of
// one or two digits and blanks around the whole allowed. A two-digit year is
// the one of the century that puts it within 50 years before and 49 after
// `today`'s year. Anything else, a month or day that does not exist included,
// gives nothing: a date is never guessed.
std::optional<QDate> readExpiry(std::string_view text, QDate today);

enum class ExpiryState {
    Later,       // more than 60 days away: not listed
    Soon,        // today up to 60 days away
    Expired,     // before today
    NotReadable, // a text readExpiry does not read
    NotEntered,  // an empty text
};

// How a card's expiration date stands on `today`.
ExpiryState expiryStateOf(std::string_view expirationDate, QDate today);

// The cards whose expiration date falls within 60 days of today or has passed,
// and those whose date does not read, in card order.
HouseholdView expiry(const CardBook& book, QDate today);

// --- Spending --------------------------------------------------------------

// What the purchases are grouped by.
enum class SpendingGroup { Place, Item };

// The purchases the spending view lists: of a year or one month of it, of
// every card or one.
struct SpendingChoice {
    int Year = 0;
    int Month = 0; // 1 to 12; 0 for the whole year
    int Card = 0;  // a card's number; 0 for every card
    SpendingGroup By = SpendingGroup::Place;
    bool Advances = false; // the cash advances as one more line

    friend bool operator==(const SpendingChoice&, const SpendingChoice&) = default;
};

// How a place or an item is grouped: its blanks trimmed at both ends and its
// letters (those of Windows-1252 included) in lower case, so "Safeway ",
// "SAFEWAY" and "safeway" are one group.
Text spendingGroupKey(std::string_view text);

// The month keys whose records the spending view of `choice` looks at: the
// chosen month, or every month of the year, of the chosen card or every card.
// A book that holds the records of these keys gives the same view as the
// whole book.
std::vector<Text> spendingKeys(const Table<CardRecord>& cards, const SpendingChoice& choice);

// Where the money went: the chosen purchases grouped by place or by item, one
// row per group with its count, total and share of the listed total (to one
// decimal, the shares adding up to 100.0 % by giving the tenths that rounding
// leaves over to the largest remainders), largest total first, equal totals
// by name. A group is shown in its most frequent spelling (blanks trimmed);
// of spellings met equally often, the one met first in the book. With
// Advances, the cash advances are one more row, "Cash advances", ranked and
// shared with the groups. The records the statement window adds by itself
// (amount 0 and no texts) are left out. The totals row adds the totals up as
// shown; the share column draws each row's bar (full at 100 %).
HouseholdView spending(const CardBook& book, FigureIndex& index, const SpendingChoice& choice);

// --- Lost-card sheet -------------------------------------------------------

// An account number for paper: every letter and digit but the last four is
// replaced by '*', blanks and punctuation stay; trailing blanks go. A number of
// four letters and digits or fewer is masked whole, since its last four would
// be all of it. A blank number stays blank.
Text maskedAccountNumber(std::string_view accountNumber);

// Each card's label, masked account number, institution, lost-card and
// information phone numbers and expiration date, in card order.
GridView lostCardSheet(const CardBook& book);

// A day as the Household views write it: "06/15/2026".
Text dayText(QDate day);

} // namespace varnet
