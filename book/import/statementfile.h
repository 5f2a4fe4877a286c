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

// The order of day, month and year in a date written with numbers.
enum class DateOrder { MDY, DMY, YMD };

// "MM/DD/YY", "DD/MM/YY", "YYYY/MM/DD".
QString dateOrderPattern(DateOrder order);

// What told the order of a file's dates.
enum class DateOrderReason {
    Default,       // nothing in the file: month first, as most statements write
    FirstAbove12,  // a first field above 12: day first
    SecondAbove12, // a second field above 12: month first
    YearFirst,     // the first field has four digits
    Dots,          // only fields up to 12, written with dots: day first
    DecimalComma,  // only fields up to 12, and amounts with a decimal comma: day first
    Slashes,       // only fields up to 12, written with slashes: month first
    Mixed,         // both a first and a second field above 12: the order most dates fit
};

struct DateOrderGuess {
    DateOrder Order = DateOrder::MDY;
    DateOrderReason Reason = DateOrderReason::Default;
    QString Example; // a date of the file that told it, as written

    friend bool operator==(const DateOrderGuess&, const DateOrderGuess&) = default;
};

// The order of a file's dates, from all of them at once: a first field above
// 12 anywhere means day first, a second field above 12 month first, a first
// field of four digits year first. Where the fields never pass 12, dots mean
// day first, as does `decimalComma` (the file's amounts write a decimal
// comma), and slashes month first. Where the dates disagree, the order under
// which most of them read wins (month first on a tie); the others are no date
// in it. Eight-digit dates (20260603) and texts that are no date are passed
// over.
DateOrderGuess guessDateOrder(const std::vector<QStringView>& dates, bool decimalComma = false);

// What the file itself says a transaction is, beyond its sign.
enum class StatementHint {
    None,
    Payment,     // a payment to the card
    CashAdvance, // cash taken on the card
    Fee,         // a fee or service charge
    Interest,    // interest charged or credited
};

struct StatementLine {
    int Line = 0;    // the line of the file it starts on, from 1
    int Account = 0; // the account it belongs to, an index into Statement::Accounts
    // Why the transaction cannot be read (its date, amount or type), with its
    // line; empty when it reads. Such a line has no date and no amount and
    // cannot be imported, but the file's other transactions can.
    QString Problem;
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
    QString Format; // "OFX", "QFX", "QIF" or "CSV"
    // The character set the file was read in (encodingName).
    QString Encoding;
    // The number of each account the file holds a statement of, as the file
    // writes it, perhaps masked, in the file's order; empty when the file
    // names none (a QIF or CSV file), whose lines are then of one account.
    std::vector<QString> Accounts;
    std::vector<StatementLine> Lines;
    // How the order of the dates was found, for a file that does not name it
    // (QIF); nothing for the others.
    std::optional<DateOrderGuess> Dates;

    int accountCount() const { return Accounts.empty() ? 1 : int(Accounts.size()); }
    // The number of account `account`; empty when the file names none.
    QString accountNumber(int account) const;
};

// The bytes of the file at `path`, or the reason it cannot be read (missing,
// unreadable, larger than MaxStatementFileSize).
Result<QByteArray> readStatementFile(const QString& path);

// The character sets a statement file is read in.
enum class TextEncoding { Utf8, Utf16, Windows1252, Latin1 };

// "UTF-8", "UTF-16", "Windows-1252", "ISO-8859-1".
QString encodingName(TextEncoding encoding);

struct DecodedText {
    QString Text;
    TextEncoding Encoding = TextEncoding::Utf8;
};

// The text of a statement file, the one decoding every reader uses. Bytes that
// are valid UTF-8 are read as UTF-8 (a byte-order mark is dropped), whatever
// the file declares: files that say Windows-1252 and are written in UTF-8 are
// common, and Windows-1252 text with letters beyond ASCII is almost never
// valid UTF-8. Otherwise the bytes are read in the character set `declared`
// names (an OFX header's CHARSET or ENCODING, an XML declaration's
// encoding) where it is Windows-1252 or ISO-8859-1, as UTF-16 where they start
// with its byte-order mark, and as Windows-1252 otherwise, the set of the
// older programs that write statements.
DecodedText decodeStatement(QByteArrayView bytes, QStringView declared = {});

// decodeStatement's text alone.
QString decodeStatementText(QByteArrayView bytes);

// "Dates are read day first (DD/MM/YY)", the start of what the import window
// says of the order.
QString datesReadIn(DateOrder order);

// The sentence the import window shows for a guess: "Dates are read day
// first (DD/MM/YY), as 13.11.25 in the file shows."
QString dateOrderText(const DateOrderGuess& guess);

// The reason a date that does not read in `order` is refused: "not a date in
// the order DD/MM/YY".
QString notADateIn(DateOrder order);

// A date written with numbers in `order`, separated by '/', '-', '.' or
// blanks (6/3/2026, 03.06.2026, 2026-06-03), or as eight digits in year,
// month, day order (20260603). Quicken's apostrophe before a two-digit year
// (6/ 3'26) means 2000 and later; otherwise two-digit years from 80 are the
// 1900s and below 80 the 2000s. A year of three digits is 1900 plus the
// number, as old exporters write 1999 (03/25/099). A time after the date (a blank or 'T', then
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
