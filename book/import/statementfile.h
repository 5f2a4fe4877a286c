#pragma once

// A card statement as a statement file gives it: the transactions an issuer's
// web site lists, read by the OFX, QIF and CSV readers (ofxstatement.h,
// qifstatement.h, csvstatement.h) into one shape, before the import
// (statementimport.h) turns each into a payment, purchase or advance of a
// card.
//
// The readers share the limits of outside input: a file is read whole, up to
// MaxStatementFileSize, and either read completely or refused with the reason,
// naming the line or element that failed; they never return part of a file.

#include "book/file/bookfile.h"
#include "book/records/currency.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace varnet {

// Larger than the statement of any household card by far; a larger file is
// refused before it is read.
inline constexpr qint64 MaxStatementFileSize = 64 * 1024 * 1024;

// What the file itself says a transaction is, beyond its sign.
enum class StatementHint {
    None,
    Payment,     // a payment to the card
    CashAdvance, // cash taken on the card
    Fee,         // a fee or service charge
    Interest,    // interest charged or credited
};

struct StatementLine {
    int Line = 0; // the line of the file it starts on, from 1
    QDate Date;
    // Negative when the amount was charged to the card, positive when it was
    // credited (a payment, a refund).
    Currency Amount;
    StatementHint Hint = StatementHint::None;
    QString Description; // the payee or merchant, as the file names it
    QString Memo;

    friend bool operator==(const StatementLine&, const StatementLine&) = default;
};

struct Statement {
    QString Format;        // "OFX", "QFX", "QIF" or "CSV"
    QString AccountNumber; // as the file writes it, perhaps masked; empty when it gives none
    std::vector<StatementLine> Lines;
};

// The bytes of the file at `path`, or the reason it cannot be read (missing,
// unreadable, larger than MaxStatementFileSize).
Result<QByteArray> readStatementFile(const QString& path);

// Text of a file in an unknown encoding: UTF-8 (a byte-order mark is dropped)
// when the bytes are valid UTF-8, Windows-1252 otherwise, as the older
// programs that write statements use it.
QString decodeStatementText(QByteArrayView bytes);

// The order of day, month and year in a date written with numbers.
enum class DateOrder { MDY, DMY, YMD };

// A date written with numbers in `order`, separated by '/', '-', '.' or
// blanks (6/3/2026, 03.06.2026, 2026-06-03), or as eight digits in year,
// month, day order (20260603). Quicken's apostrophe before a two-digit year
// (6/ 3'26) means 2000 and later; otherwise two-digit years from 80 are the
// 1900s and below 80 the 2000s. A time after the date (a blank or 'T', then
// anything) is passed over. Nothing when the text is no such date.
std::optional<QDate> readNumericDate(QStringView text, DateOrder order);

// An amount as statements write it: optional blanks, a currency sign ($, €,
// £) before or after, a sign before or after, or parentheses for a negative
// amount, digits with thousands grouping, and `decimalMark` ('.' or ',')
// before the decimals; the other of the two marks is the grouping. Decimals
// beyond the fourth are rounded. Nothing when the text is no such amount.
std::optional<Currency> readStatementAmount(QStringView text, QChar decimalMark = u'.');

// What a transaction's texts say it is, for the files whose transactions carry
// no type: a cash advance, interest or a fee by those words, a payment by
// "payment"; None otherwise.
StatementHint hintFromText(const QString& text);

// A refusal's reason at a line of the file: "Line 12: ...".
QString lineReason(int line, const QString& problem);

} // namespace varnet
