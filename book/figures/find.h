#pragma once

// Edit > Find: the payments, purchases and advances of the book that match
// what the user asks for, as cell texts.
//
// The Find window and varnet-report's `find` print the same FindView: one row
// per record found, the latest month first and, within a month, the latest
// entry date first, with the card's label, the date as stored, the kind, the
// amount as the details view writes it and the record's texts. Beside each row
// the view says which record it is (FoundRecord), so that the window can open
// the statement window on that record's card and month with its line selected.
//
//   FindQuery query;
//   query.Words = "grocer";
//   query.From = QDate(2026, 1, 1);
//   const FindView found = findRecords(book.book(), query);
//   writeTable(found.View, TableFormat::Tabs);   // viewtext.h
//
// Nothing here changes the book. The records the statement window leaves in an
// empty table (an amount of 0 and no texts) are never listed or counted.
// Texts are the book's Windows-1252 bytes (Text).

#include "book/figures/views.h"
#include "book/records/cardbook.h"
#include "book/records/currency.h"
#include "book/records/records.h"

#include <QDate>

#include <optional>
#include <string_view>
#include <vector>

namespace varnet {

struct FindQuery {
    // A part of the item, the place or the method, letters compared without
    // case; empty for any.
    Text Words;
    // The amounts from AmountFrom up to AmountTo, both included; an end left
    // out is open. One amount is asked for with both ends on it.
    std::optional<Currency> AmountFrom;
    std::optional<Currency> AmountTo;
    // The days from From up to To, both included; an end left out is open.
    // A record matches when the month its key names lies within the months of
    // From and To and, where its entry date reads as a day (readEntryDay), that
    // day lies within From and To. A record whose entry date does not read is
    // found by its month key alone.
    std::optional<QDate> From;
    std::optional<QDate> To;
    // The card's number; 0 for every card.
    int Card = 0;
    bool Payments = true;
    bool Purchases = true;
    bool Advances = true;

    friend bool operator==(const FindQuery&, const FindQuery&) = default;
};

// Which record a row of the view is.
struct FoundRecord {
    DetailsKind Kind = DetailsKind::Payments;
    int Position = 0; // in its table
    int Card = 0;
    int Year = 0;
    int Month = 0;

    friend bool operator==(const FoundRecord&, const FoundRecord&) = default;
};

struct FindView {
    // Headings "Credit Card", "Date", "Kind", "Amount", "Item / Method",
    // "Location"; one row per record found.
    GridView View;
    // One per row of View.Rows.
    std::vector<FoundRecord> Records;
    // "3 records, total 45.50"; when payments and charges (purchases and
    // advances) are both listed, each is summed apart: "3 records, total
    // payments 20.00, total charges 25.50".
    Text Summary;

    friend bool operator==(const FindView&, const FindView&) = default;
};

// The records of `book` that match `query`. Records whose key is no month key
// of a card of the book belong to no statement and are not listed.
FindView findRecords(const CardBook& book, const FindQuery& query);

// A record the statement window adds to an empty table: amount 0 and every
// text (but the date) empty or blank.
bool isPlaceholder(const PaymentRecord& record);
bool isPlaceholder(const PurchaseRecord& record);
bool isPlaceholder(const AdvanceRecord& record);

// A day written month/day/year: one or two digits for the month and the day,
// two or four for the year, trailing blanks allowed. A two-digit year is the
// one that lies within 50 years before and 49 after `nearYear`. Nothing for
// any other text or a day the calendar does not have.
std::optional<QDate> readEntryDay(std::string_view text, int nearYear);

} // namespace varnet
