#pragma once

// Reading a QIF file (Quicken Interchange Format), as card issuers give it out:
// sections that start with a line such as "!Type:CCard", each holding records
// of one-letter fields (D date, T amount, P payee, M memo, L category, ...)
// that end with a line "^".
//
// The transactions of the !Type:CCard and !Type:Bank sections are read; the
// records of other sections (category and account lists) are passed over.
// Amounts are as Quicken writes them: negative for a charge, positive for a
// payment or refund. QIF names no date order: the file's dates are read month
// first, unless one of them can only be read day first, or all are year first.

#include "book/import/statementfile.h"

#include <QByteArrayView>

namespace varnet {

// The file's transactions, or why it cannot be read, naming the line.
Result<Statement> readQif(QByteArrayView bytes);

} // namespace varnet
