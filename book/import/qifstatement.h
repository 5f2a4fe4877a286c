#pragma once

// Reading a QIF file (Quicken Interchange Format), as card issuers give it out:
// sections that start with a line such as "!Type:CCard", each holding records
// of one-letter fields (D date, T amount, P payee, M memo, L category, ...)
// that end with a line "^".
//
// The transactions of the !Type:CCard, !Type:Bank, !Type:Cash and
// !Type:Oth A / Oth L sections are read; the records of other sections
// (account, category and class lists) are passed over, and so are the lines
// before the first section (comments some exporters write). Amounts are as
// Quicken writes them: negative for a charge, positive for a payment or
// refund, with a decimal point or, in some countries' files, a decimal comma.
//
// QIF names no date order: it is guessed from all the file's dates at once
// (guessDateOrder), or given by the user. A transaction whose date does not
// read in that order, or whose amount does not read, is refused alone with
// its line (StatementLine::Problem); a record that never ends or holds a field
// no transaction has refuses the file.

#include "book/import/statementfile.h"

#include <QByteArrayView>

#include <optional>

namespace varnet {

// The file's transactions, their dates read in `order` or, without one, in the
// order guessed (Statement::Dates); or why the file cannot be read, naming the
// line.
Result<Statement> readQif(QByteArrayView bytes, std::optional<DateOrder> order = std::nullopt);

} // namespace varnet
