#pragma once

// One card's month as the monthly statement window shows and edits it: the
// lines of its three lists, the records the transaction entry dialog makes,
// and the checks that dialog runs on its boxes.
//
// The entry dialog hands over what was typed (TransactionEntry); the window
// makes the record from it, for a new record (newPayment, ...) or for an edit
// of one (editedPayment, ...), and stores it with the open book's editing
// functions. A new record and an edited one trim their texts differently:
// that is the program's long-standing behaviour, which the books written with
// it carry.

#include "book/records/currency.h"
#include "book/records/records.h"

#include <QDate>

#include <string_view>

namespace varnet {

// The kind of record the entry dialog works on.
enum class EntryKind { Payment = 1, Purchase = 2, Advance = 3 };

// What the entry dialog gives for one record.
struct TransactionEntry {
    Currency Amount;
    // The upper drop-down box: a payment's method, a purchase's item, an
    // advance's place.
    Text Description;
    // The lower drop-down box: a payment's or a purchase's place; an advance
    // has none.
    Text Place;
    // The three date boxes joined: month, "/", day, "/", year.
    Text EntryDate;

    friend bool operator==(const TransactionEntry&, const TransactionEntry&) = default;
};

// The lines of the statement's lists: the amount ("#,###.00" for payments and
// purchases, "##,###.00" for advances, so no leading zero: .50), then the
// texts without their trailing blanks, five blanks apart for payments and
// advances, three for purchases.
Text statementLine(const PaymentRecord& payment);
Text statementLine(const PurchaseRecord& purchase);
Text statementLine(const AdvanceRecord& advance);

// The records a new entry makes, with month key `key`. A payment's method and
// place lose their trailing blanks; a purchase's texts and an advance's place
// are stored as typed.
PaymentRecord newPayment(const TransactionEntry& entry, std::string_view key);
PurchaseRecord newPurchase(const TransactionEntry& entry, std::string_view key);
AdvanceRecord newAdvance(const TransactionEntry& entry, std::string_view key);

// A record changed by an edit: everything but its key from `entry`. Here a
// payment's and a purchase's texts are stored as typed, and an advance's place
// loses its trailing blanks.
PaymentRecord editedPayment(PaymentRecord payment, const TransactionEntry& entry);
PurchaseRecord editedPurchase(PurchaseRecord purchase, const TransactionEntry& entry);
AdvanceRecord editedAdvance(AdvanceRecord advance, const TransactionEntry& entry);

// A record as the entry dialog shows it for an edit.
TransactionEntry entryOf(const PaymentRecord& payment);
TransactionEntry entryOf(const PurchaseRecord& purchase);
TransactionEntry entryOf(const AdvanceRecord& advance);

// The texts of the entry dialog's amount and date boxes.
struct EntryTexts {
    std::string_view Amount;
    std::string_view Month;
    std::string_view Day;
    std::string_view Year;
};

// The first thing wrong with the boxes, in the order the dialog checks them:
// a date box empty, the amount empty, then the amount, day, month and year
// each read as a 16-bit whole number (readInteger16, so an amount from
// -32768.5 up to but not including 32767.5). Ranges of day and month are not
// checked: they are only warned about while typing.
enum class EntryProblem {
    None,
    NoDate,
    NoAmount,
    AmountNotANumber,
    DayNotANumber,
    MonthNotANumber,
    YearNotANumber,
};
EntryProblem checkEntry(const EntryTexts& texts);

// The entry date of the records the statement window adds when it closes
// with OK: today's month, "/", two blanks, "/", today's year in two digits
// (07/  /95).
Text placeholderDate(QDate today);

} // namespace varnet
