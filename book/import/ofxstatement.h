#pragma once

// Reading OFX and QFX files (Open Financial Exchange: version 1 in SGML,
// version 2 in XML; QFX is OFX with Quicken's own elements added).
//
// One pass over the file's text, as an SGML parser with the OFX DTD would read
// it, without the DTD: an element followed by text is a leaf with that value,
// whose end tag may follow or not (<SEVERITY>INFO</SEVERITY> and
// <SEVERITY>INFO alike); one followed by another tag is an aggregate. An end
// tag closes the element it names and whatever is still open inside it (a
// <BANKTRANLIST> left open before </CCSTMTRS>), and a start tag of an element
// that is open closes that one first, since no OFX aggregate holds one of its
// own kind. Values may stand in CDATA sections (OFX 2); entities and numeric
// references are decoded, and a '&' that starts none stays as it is
// ("B&R Hardware"). Element names and enumerations are read in any case.
//
// Strict where it matters: the header, one <OFX> element that ends, bounded
// names and nesting are checked, and the first fault refuses the file with its
// line. A transaction whose type, date or amount is missing or cannot be read
// is refused alone, with its line (StatementLine::Problem); the file's other
// transactions are read.
//
// Each statement of the file (<STMTRS>, <CCSTMTRS>) is an account by its
// <ACCTID>; a file may hold several. The text is decoded by decodeStatement
// with the character set the header or the XML declaration names.

#include "book/import/statementfile.h"

#include <QByteArrayView>

namespace varnet {

// The file's accounts and transactions, or why it cannot be read, naming the
// line or the element.
Result<Statement> readOfx(QByteArrayView bytes);

} // namespace varnet
