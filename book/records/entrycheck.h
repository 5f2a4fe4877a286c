#pragma once

// The rules a payment, purchase or advance must meet before it goes into the
// book, shared by the entry dialog (what the user types) and the statement
// import (what a file says), so that the two refuse exactly the same entries.
//
// The amount must pass the entry dialog's number check: rounded to a whole
// number with halves to the even neighbour it lies from -32768 to 32767, so
// from -32768.5 up to but not including 32767.5. The entry date is written
// mm/dd/yy. A text may be as long as a book file's 16-bit text length can say.

#include "book/records/currency.h"
#include "book/records/records.h"

#include <QDate>

#include <cstddef>
#include <optional>
#include <string_view>

namespace varnet {

// The longest text a record may carry: the largest length a 16-bit Integer
// holds, which is how a book file writes the length of every text that fits.
inline constexpr std::size_t MaxEntryTextLength = 32767;

// True when `amount` passes the entry dialog's number check.
bool isEntryAmount(Currency amount);

// The amount box's text as the entry dialog takes it: a number (thousands
// separators allowed) that passes the number check, as a Currency; nothing
// otherwise. The check is made on the text itself, as the dialog makes it, so
// no rounding to four decimals comes before it.
std::optional<Currency> readEntryAmount(std::string_view text);

// True when `text` may be stored in a record.
bool fitsEntryText(std::string_view text);

// The entry date of `date` as the program stores it: two-digit month, day and
// year separated by "/" (3 June 2026 gives "06/03/26").
Text entryDate(QDate date);

// Why an imported entry cannot go into the book; None when it can.
enum class EntryRefusal {
    None,
    FutureDate,  // its date is after today
    EarlyYear,   // its year has fewer than four digits, which no month key holds
    Amount,      // the entry dialog's number check refuses its amount
    TextTooLong, // one of its texts is longer than MaxEntryTextLength
};

// The first rule that an entry dated `date` with `amount` and the texts
// `first` and `second` breaks, checked in the order of EntryRefusal.
EntryRefusal checkEntry(QDate date, QDate today, Currency amount, std::string_view first,
                        std::string_view second);

} // namespace varnet
