#pragma once

// varnet-report: prints one of the main window's views of a book file as text,
// or the answer of one of the Household windows (due dates, credit use, the
// statement check, the payoff plans), or the records Edit > Find lists
// (book/figures/find.h).
//
// runReport parses the command line, reads the book, builds the view with
// views.h or household.h and writes it with writeTable (book/viewtext.h), the
// writer the main window's Export View uses too: the heading row, the data
// rows and, for the overview, the yearly table and the credit use, the totals
// row, each cell as the window's grid shows it, converted from the book's
// Windows-1252 to UTF-8.

#include "book/figures/viewtext.h"

#include <string>
#include <vector>

namespace varnet {

// Exit codes of the command.
constexpr int ExitOk = 0;
constexpr int ExitUnreadableBook = 2;
constexpr int ExitUsage = 64;
// A payoff's monthly amount is below the cards' minimum payments.
constexpr int ExitRefused = 65;

// Runs the command for `arguments` (without the program name); what it prints
// goes to `out` and `err`. Returns the exit code.
int runReport(const std::vector<std::string>& arguments, std::string& out, std::string& err);

} // namespace varnet
