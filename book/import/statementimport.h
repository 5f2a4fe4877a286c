#pragma once

// A statement file's transactions on their way into the book: what the import
// window previews and what its OK stores.
//
//   StatementImport import(readOfx(bytes).value(), today);
//   import.matchCards(book.book(), current);                // each account's card
//   import.setKind(book.book(), 3, ImportKind::Purchase);   // the user's choice
//   import.setTaken(5, true);                               // a duplicate taken in
//   import.storeInto(book);                                 // OK
//
// Each transaction becomes a row: a payment, purchase or advance of the card
// chosen for its account (a file may hold several) with the month key of its
// own date, its amount as the entry dialog
// would store it, its texts, and whether it is new, already in the book
// (the book has a record of the same card, kind, date and amount; each book
// record answers for one row) or refused: by the rules of entrycheck.h, or
// because the file's date, amount or type of it cannot be read. New
// rows are taken by default, the others not; a refused row cannot be taken.
// A new row no view could show (a year before the ones the year lists offer)
// or of a zero amount is left out with the reason, and can still be taken.
// Nothing changes the book before storeInto.

#include "book/editing/bookedit.h"
#include "book/import/statementfile.h"
#include "book/records/cardbook.h"
#include "book/records/entrycheck.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace varnet {

class OpenBook;

// What the import window previews: a statement file's name and either its
// transactions (OFX, QFX, QIF) or its text (CSV), whose columns the user maps
// in the window.
struct ImportSource {
    QString fileName;
    std::optional<Statement> statement;
    QString csvText;
    QString encoding; // the character set the file was read in (encodingName)
    // A QIF file's bytes, read again when the user chooses another date order.
    QByteArray qifBytes;

    // True when the file holds no transaction at all.
    bool isEmpty() const;
};

// Reads the statement file at `path`: its format by its extension (.ofx,
// .qfx, .qif, .csv), or by its first bytes when the extension names none of
// them; the reason when it cannot be read, naming the line or element that
// failed.
Result<ImportSource> readImportSource(const QString& path);

enum class ImportKind { Payment, Purchase, Advance };

enum class ImportStatus {
    New,       // not in the book yet
    Duplicate, // a record of the book matches it
    Refused,   // the entry rules refuse it
};

// Why a new row is left out until the user takes it in.
enum class ImportNote {
    None,
    BeforeViews, // before the first year the year lists offer (selection.h)
    ZeroAmount,  // a closing line of 0.00, an OFX amount of -0
};

struct ImportRow {
    StatementLine Source;
    ImportKind Kind = ImportKind::Purchase;
    // The record's fields: the date mm/dd/yy, the amount (positive for a
    // payment credited or an amount charged, negative otherwise), the method
    // of a payment or the item of a purchase (empty for an advance), the
    // place, and the month key.
    Text Date;
    Currency Amount;
    Text First;
    Text Place;
    Text Key;
    ImportStatus Status = ImportStatus::New;
    EntryRefusal Refusal = EntryRefusal::None;
    ImportNote Note = ImportNote::None;
    int FirstShownYear = 0; // the first year the views show, for BeforeViews
    bool Taken = false;
    bool TakenChosen = false; // the user chose Taken
};

// The kind a transaction gets until the user chooses another: a cash
// advance where the file says so, else a payment for a credit and a purchase
// for a charge.
ImportKind defaultKind(const StatementLine& line);

// The card of `book` whose AccountNumber matches `accountNumber`: by all its
// digits, or where the number is masked (holds other characters than digits,
// blanks and dashes, as XXXX1234) by the last four digits. `fallback` when no
// card matches or the number has no digits.
int cardForAccount(const CardBook& book, const QString& accountNumber, int fallback);

// "payment", "purchase", "advance".
QString kindName(ImportKind kind);
// "new", "already in the book", "refused: " and the reason, or why a new row
// is left out: "before 2022: no view shows it", "zero amount".
QString statusText(const ImportRow& row);

// Whether the row can never be imported: the entry rules refuse it, or the
// file's text of it could not be read.
bool isRefused(const ImportRow& row);

class StatementImport {
public:
    StatementImport(Statement statement, QDate today);

    const Statement& statement() const { return m_statement; }
    const std::vector<ImportRow>& rows() const { return m_rows; }
    int accountCount() const { return int(m_cards.size()); }
    // The card the rows of account `account` go to.
    int card(int account = 0) const;

    // The rows of account `account` go to card `card`: their keys follow,
    // and the duplicates are found again against `book`.
    void setCard(const CardBook& book, int card, int account = 0);
    // Each account's card: the card whose number matches the account's
    // (cardForAccount), else `fallback`.
    void matchCards(const CardBook& book, int fallback);
    // Row `row` becomes a `kind`; its amount's sign, texts and status follow.
    void setKind(const CardBook& book, int row, ImportKind kind);
    // Takes row `row` into the book or leaves it out; false (and nothing
    // changes) for a refused row or a row that does not exist.
    bool setTaken(int row, bool taken);

    int count(ImportStatus status) const;
    int takenCount() const;

    // The taken rows of every account in the file's order, as the one edit
    // that appends them; none of an account whose card is not in the book.
    ImportRows importEdit(const OpenBook& book) const;
    // Applies importEdit() to the book; returns how many rows it stored.
    int storeInto(OpenBook& book) const;

private:
    void fill(ImportRow& row) const;
    void markDuplicates(const CardBook& book);

    Statement m_statement;
    QDate m_today;
    std::vector<int> m_cards; // by account
    std::vector<ImportRow> m_rows;
};

} // namespace varnet
