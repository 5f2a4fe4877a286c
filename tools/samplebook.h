#pragma once

// Realistic card books made up from a seed, for benchmarks, tests and demos.
// The same arguments always give the same book, on every machine.

#include "book/records/cardbook.h"

#include <cstdint>
#include <vector>

namespace varnet {

// A book of `cards` cards over `years` years from January of `firstYear`: every
// field of every record filled with text of realistic length (places, items and
// methods of 8 to 20 characters, dates "mm/dd/yy"), one balance record per card
// and month in month order (its balance within the card's credit limit), and `transactions`
// payments, purchases and advances (about 25%, 60% and 15%) spread over the cards and months in
// date order.
CardBook generateSampleBook(int cards, int years, int transactions, std::uint64_t seed,
                            int firstYear);

// Keys that a damaged or hand-made file may carry beside the month keys of
// `year`, each close to the key of card 1 in March: empty, another character in
// place of a digit (one just below '0' and one just above '9' among them), a
// leading 0, a trailing blank, bytes above 127, more digits than a month key
// has. monthKey builds none of them.
std::vector<Text> oddKeys(int year);

// The keys of the records addOddRecords appends.
struct OddRecords {
    Text March;            // card 1 in March of the year
    Text MissingCard;      // March of the card one past the book's last
    std::vector<Text> Odd; // oddKeys(year)
};

// Appends the records that readers, filters and views must take as they are:
// a second balance record for OddRecords::March (only the first of a key
// counts), an advance of a negative amount and a sub-cent payment with that
// key, a payment of a card the book does not have, and a purchase and a
// balance record for each odd key.
OddRecords addOddRecords(CardBook& book, int year);

} // namespace varnet
