#pragma once

// Reading OFX and QFX files (Open Financial Exchange: version 1 in SGML,
// version 2 in XML; QFX is OFX with Quicken's own elements added) through
// libofx.
//
// libofx reads a file against the OFX DTD, decodes its character set and
// entities and names each transaction's type. On a damaged file it may return
// some of the transactions, read an amount it cannot read as 0, or take
// minutes over deep nesting, and it reports through its own messages only. So
// the file's structure is checked here first: the header, one <OFX> element
// with every aggregate closed in order, names and nesting depth bounded, and
// each transaction's type, date and amount; the first fault refuses the file
// with its line. libofx only ever sees a file that passed, and what it returns
// is held against what the check read: the same transactions in the same order,
// with the same FITID and amount, and a NAME and a MEMO wherever the file has
// one. Any difference refuses the file.
//
// The dates and amounts are taken from the file's own text (the date part of
// DTPOSTED; TRNAMT exactly, as a Currency), the texts and the transaction types
// from libofx. libofx's time grows with the square of the transactions in one
// document, so a long statement is given to it in parts of OfxBatchSize
// transactions, each part a whole OFX document: the file's own envelope round
// those transactions.

#include "book/import/statementfile.h"

#include <QByteArrayView>

namespace varnet {

inline constexpr int OfxBatchSize = 1000;

// The file's transactions and account number, or why it cannot be read,
// naming the line or the element.
Result<Statement> readOfx(QByteArrayView bytes);

} // namespace varnet
