#pragma once

// The book that is open in the program, and the only way to change it.
//
// An OpenBook holds the records of one card book (CardBook), where its file
// is, and whether it has changes that are not saved. The windows read the
// records through book() and change them only through apply (an edit as a
// value, bookedit.h, which returns the edit that takes it back) or the
// editing functions below, each of which applies one edit; each keeps the
// tables dense, marks the book changed and tells the notifier what changed
// (bookchange.h). Figures (monthFigures) come from an index that follows
// every edit, so a view drawn after an edit always shows the book as it
// stands.
//
//   OpenBook open;                         // an empty book without a file
//   const int card = open.addCard(account, institution);
//   open.addPayment(payment);              // changed() is now true
//   saveBookFile(open);                    // writes path(), clears changed()
//   const BookEdit undo = open.apply(RemovePayment{1});
//
// Opening a file (loadBookFile) gives a new OpenBook; the windows replace the
// one they show by it only once the whole file was read.

#include "book/editing/bookchange.h"
#include "book/editing/bookedit.h"
#include "book/figures/figures.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "book/file/readahead.h"
#include "book/records/cardbook.h"
#include "book/records/records.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace varnet {

class OpenBook;

// Hears every change of an open book's records as it is made, in order: the
// edits apply carries out (an undo among them) and the records that the
// statement window adds, which are no edit. Made again in that order on the
// records the book had before the first, they give its records as they stand
// (the journal, journal.h).
class ChangeLog {
public:
    virtual ~ChangeLog() = default;
    // `book` carried out `edit` (never NoEdit).
    virtual void applied(const OpenBook& book, const BookEdit& edit) = 0;
    // findOrCreateBalance appended an empty balance record of `key`.
    virtual void addedEmptyBalance(const OpenBook& book, std::string_view key) = 0;
    // addPlaceholders(key, entryDate) added at least one record.
    virtual void addedPlaceholders(const OpenBook& book, std::string_view key,
                                   std::string_view entryDate) = 0;
};

class OpenBook {
public:
    // An empty book without a file.
    OpenBook();
    // A book as read from the file at `path` (local 8-bit bytes, see
    // encodeBookPath), shown as `title`; unchanged. `stamp` is the file as
    // it was read, when it was.
    OpenBook(CardBook book, Text path, Text title, std::optional<FileStamp> stamp = {});
    // A book with changes that its file at `path` does not have (one
    // restored after a crash); `stamp` is that file as the changes started
    // from, when it is known.
    static OpenBook withUnsavedChanges(CardBook book, Text path, Text title,
                                       std::optional<FileStamp> stamp);
    ~OpenBook();
    // Moving takes the records, the file and the history of revisions; the
    // notifier and the change log stay with their book, so that those
    // listening to the one that is assigned to keep listening, and hear that
    // its whole book changed.
    OpenBook(OpenBook&& other) noexcept;
    OpenBook& operator=(OpenBook&& other) noexcept;
    OpenBook(const OpenBook&) = delete;
    OpenBook& operator=(const OpenBook&) = delete;

    const CardBook& book() const { return m_book; }

    // The file's path as the local 8-bit bytes of its name; empty while the
    // book has never been saved or opened.
    const Text& path() const { return m_path; }
    // The file-name part of the path, shown in captions and questions.
    const Text& title() const { return m_title; }
    // True while the book has changes that are not saved: its revision is
    // not the one last saved.
    bool changed() const { return m_savedRevision != m_revision; }

    // Names the records as they stand among the states the book had since it
    // was read, saved or emptied: every edit applied gives a new one, unless
    // the one applying it says which state it returns to (apply).
    using Revision = std::uint64_t;
    Revision revision() const { return m_revision; }

    // Sends the changes of this book; it stays with it while it lives.
    const BookNotifier& notifier() const { return *m_notifier; }
    // Gives each change of the records to `log` as it is made (none: to
    // nobody); `log` must outlive the book or be taken away first.
    void setChangeLog(ChangeLog* log) { m_log = log; }
    // The file at path() as the book last read or wrote it; none when the
    // book never did (a new book, or one whose file was never read). A save
    // compares the file on disk with it (changedSince, bookio.h).
    const std::optional<FileStamp>& fileStamp() const { return m_stamp; }

    bool hasCard(int card) const { return m_book.Cards.contains(card); }
    int cardCount() const { return m_book.Cards.count(); }

    // The figures of card `card` in month `month` of year `year` (figures.h).
    MonthFigures monthFigures(int year, int card, int month) const;
    // The index the views are built from; it follows every edit by itself.
    FigureIndex& figureIndex() const { return m_figures; }

    // --- The file ------------------------------------------------------

    // Gives the book a file (the name chosen for New or for the first Save).
    // `stamp` is the file already at `path` as the user agreed to replace it,
    // when there is one.
    void setFile(Text path, Text title, std::optional<FileStamp> stamp = {});
    // A save to path() completed, leaving the file as `stamp` says: the book
    // has no unsaved changes.
    void markSaved(std::optional<FileStamp> stamp = {});
    // Empties the book and drops its changes, keeping no file (New sets the
    // file it names afterwards).
    void clear();
    // The records are changes that the file at `path` does not have (a book
    // made again from a journal after a crash); `stamp` as for
    // withUnsavedChanges.
    void markRestored(Text path, Text title, std::optional<FileStamp> stamp);

    // --- Editing -------------------------------------------------------

    // Carries out `edit` and returns the edit that takes it back; NoEdit,
    // changing nothing, when `edit` names a card or position the book does
    // not have. The book is changed and has a new revision, or `returnsTo`
    // when given: an undo history gives the revision the book had before the
    // edit it takes back (and a redo the one it had after), so that undoing
    // back to the records last saved leaves the book unchanged. The notifier
    // tells what changed.
    BookEdit apply(const BookEdit& edit, std::optional<Revision> returnsTo = std::nullopt);

    // Every function below applies one edit and so marks the book changed,
    // except where it says otherwise. Positions are 1-based; a function given
    // a position or card that does not exist changes nothing and returns
    // false.

    // Appends a card with these fields, and a balance record of zeros with an
    // empty key, so that the balance table holds a record as soon as the book
    // has a card (unless it holds MaxBalanceRecords already: then it holds
    // records enough, and no room for another). Returns the new card's number
    // (its position).
    int addCard(const AccountData& account, const InstitutionData& institution);
    // Removes card `card` with every payment, purchase, advance and balance
    // record of it (by the card number in their keys), keeping each table's
    // order; the later cards move up one place and the keys of their records
    // are renumbered with them, so that every record stays with its card.
    //
    // A record is taken to belong to a card only when its key is exactly a
    // month key (readMonthKey: four-digit year, the card's number, two-digit
    // month); the number is read whole, so the keys of a card above 999 name
    // that card and no other. Every key with a higher number is renumbered,
    // also one of a card the book does not have, which so stays as many places
    // past the last card as before; the new key is monthKey of its year, the
    // number less one and its month. A record with any other key (empty, as
    // the balance record addCard appends, too short, holding other characters,
    // with bytes after the month) belongs to no card: it is never removed here
    // and its key is kept byte for byte, since no view shows it and there is
    // no telling which card it meant.
    bool deleteCard(int card);
    bool setAccountData(int card, const AccountData& account);
    bool setInstitutionData(int card, const InstitutionData& institution);

    // The records are stored as given (a window trims its texts before).

    // Append a record at the end of its table; return its position.
    int addPayment(const PaymentRecord& payment);
    int addPurchase(const PurchaseRecord& purchase);
    int addAdvance(const AdvanceRecord& advance);
    // Replace the record at `position` by the one given.
    bool replacePayment(int position, const PaymentRecord& payment);
    bool replacePurchase(int position, const PurchaseRecord& purchase);
    bool replaceAdvance(int position, const AdvanceRecord& advance);
    // Remove the record at `position`; the later ones move up one place.
    bool removePayment(int position);
    bool removePurchase(int position);
    bool removeAdvance(int position);

    // The positions of the payments, purchases or advances of month key
    // `key`, in table order (line n of a statement's list is the n-th).
    std::vector<int> paymentsOf(std::string_view key) const;
    std::vector<int> purchasesOf(std::string_view key) const;
    std::vector<int> advancesOf(std::string_view key) const;

    // Gives each of the payment, purchase and advance tables that is empty one
    // record of amount 0 with empty texts, key `key` and entry date
    // `entryDate`, so that a book the statement window closes on holds a
    // record of each kind. Returns how many it added. Like findOrCreateBalance
    // it is no edit and does not mark the book changed: a record of 0 adds
    // nothing to any figure, and a user who only looked at a month is not
    // asked to save, nor offered to undo it. The notifier tells of the records
    // (a list of the month shows them).
    int addPlaceholders(std::string_view key, std::string_view entryDate);

    // The position of the first balance record whose key is `key`, 0 when
    // there is none.
    int findBalance(std::string_view key) const;
    // The position of the first balance record whose key is `key`; when there
    // is none, appends a record of zeros with that key first. A record of
    // zeros gives the same figures as no record, so this does not mark the
    // book changed. 0 when there is none and the table holds
    // MaxBalanceRecords, the most a book file can store: a month without a
    // record shows zeros, and its figures cannot be entered (the statement
    // window tells the user why). No edit, and nothing to tell: the record
    // shows as no record does.
    int findOrCreateBalance(std::string_view key);
    // True when the balance table holds the most records a book file can
    // store.
    bool balanceTableFull() const { return m_book.Balances.count() >= MaxBalanceRecords; }
    // Sets the interest paid, the balance and the key of the balance record at
    // `position`.
    bool setMonthFigures(int position, std::string_view key, Currency interestPaid,
                         Currency balance);

private:
    // Table edits that keep the figure index up to date as they go.
    template <typename Record>
    int append(Table<Record>& table, const Record& record);
    template <typename Record>
    bool replace(Table<Record>& table, int position, const Record& record);
    template <typename Record>
    bool remove(Table<Record>& table, int position);
    template <typename Record>
    bool insert(Table<Record>& table, int position, const Record& record);

    // The table of each kind of record.
    Table<PaymentRecord>& tableOf(const PaymentRecord*) { return m_book.Payments; }
    Table<PurchaseRecord>& tableOf(const PurchaseRecord*) { return m_book.Purchases; }
    Table<AdvanceRecord>& tableOf(const AdvanceRecord*) { return m_book.Advances; }

    // Each kind of edit; each returns its inverse, or NoEdit having changed
    // nothing, and says in `told` what it changed.
    BookEdit carryOut(const NoEdit&, BookChange&) { return NoEdit{}; }
    BookEdit carryOut(const AddCard& edit, BookChange& told);
    BookEdit carryOut(const RemoveAddedCard& edit, BookChange& told);
    BookEdit carryOut(const DeleteCard& edit, BookChange& told);
    BookEdit carryOut(const RestoreCard& edit, BookChange& told);
    BookEdit carryOut(const SetAccountData& edit, BookChange& told);
    BookEdit carryOut(const SetInstitutionData& edit, BookChange& told);
    template <typename Record>
    BookEdit carryOut(const AddRecord<Record>& edit, BookChange& told);
    template <typename Record>
    BookEdit carryOut(const RemoveLastRecord<Record>& edit, BookChange& told);
    template <typename Record>
    BookEdit carryOut(const ReplaceRecord<Record>& edit, BookChange& told);
    template <typename Record>
    BookEdit carryOut(const RemoveRecord<Record>& edit, BookChange& told);
    template <typename Record>
    BookEdit carryOut(const RestoreRecord<Record>& edit, BookChange& told);
    BookEdit carryOut(const SetMonthFigures& edit, BookChange& told);
    BookEdit carryOut(const ImportRows& edit, BookChange& told);
    BookEdit carryOut(const RemoveImportedRows& edit, BookChange& told);

    // A revision no state of this book had.
    Revision newRevision() { return ++m_lastRevision; }

    CardBook m_book;
    Text m_path;
    Text m_title;
    std::optional<FileStamp> m_stamp;
    Revision m_lastRevision = 1;
    Revision m_revision = 1;
    // None when no revision is the one saved (changes restored after a crash).
    std::optional<Revision> m_savedRevision = 1;
    std::unique_ptr<BookNotifier> m_notifier = std::make_unique<BookNotifier>();
    ChangeLog* m_log = nullptr;
    // Sums by key; it re-sums a table after that table changed, so reading
    // figures from a const book may update it.
    mutable FigureIndex m_figures;
};

// Reads the book file at `path`: the book with its path, title (the
// file-name part of the path) and the file's stamp, unchanged, or the reason
// it cannot be read. Temporary files that killed saves of the book or of its
// backup left beside them go first (removeLeftTemporaries, bookio.h).
Result<OpenBook> loadBookFile(const QString& path);
// The same, taking the book from `ahead` when it read this path (and the file
// is still the version it read).
Result<OpenBook> loadBookFile(const QString& path, BookReadAhead* ahead);

// What saveBookFile did.
class [[nodiscard]] SaveReport {
public:
    enum class Outcome {
        Replaced,     // the file was replaced atomically, its old bytes kept as the backup
        InPlace,      // the folder takes no new file: written in place, with no backup
        BackupFailed, // the backup could not be written; the file was not touched
        Failed,       // the file could not be written; it is as it was
    };

    SaveReport(Outcome outcome, QString reason = {})
        : m_outcome(outcome)
        , m_reason(std::move(reason))
    {}

    Outcome outcome() const { return m_outcome; }
    bool ok() const { return m_outcome == Outcome::Replaced || m_outcome == Outcome::InPlace; }
    // Why it failed: for BackupFailed the system's reason alone, otherwise
    // with the file's name. Empty when ok().
    const QString& error() const { return m_reason; }

private:
    Outcome m_outcome;
    QString m_reason;
};

// The backup a save keeps of the file it replaces: its path with ".bak"
// added (HOUSE.VNT.bak).
QString backupPath(const QString& bookPath);

// Where a save in place keeps the whole new book while the book's file holds
// only part of it: the book's recovery file (Recovery, recovery.h).
class SaveInPlaceCopy {
public:
    virtual ~SaveInPlaceCopy() = default;
    // Puts `bytes`, the file of `book` as the save is about to write it, on
    // the disk, where the next start finds it should the save not finish.
    virtual Status keep(const OpenBook& book, const QByteArray& bytes) = 0;
    // The book's file is on the disk: the copy goes.
    virtual void drop() = 0;
};

// Writes the book to its path and marks it saved. The file that was there
// becomes its backup, and both are replaced together (replaceWithBackup,
// bookio.h); where its folder cannot hold a new file (no permission) the file
// is written in place instead, without one. Before the first byte is written
// in place the whole new book goes to `copy`, which is dropped once the
// book's file is on the disk: killed in between, the save leaves it for the
// next start to offer. Without a copy, or when it cannot be written, a book
// that can only be written in place is not saved. A file without any write
// permission is refused. On failure (also when the book has no path) the book
// stays changed and the file at its path and its backup are left as they
// were. The caller asks first whether another program's version may be
// replaced (changedSince). Temporary files that killed saves left go first.
SaveReport saveBookFile(OpenBook& book, SaveInPlaceCopy* copy = nullptr);

// Writes the book to `path` as saveBookFile writes it to its own, and makes
// that file the book's: its path, its title (the file-name part) and the file
// as written, with no unsaved changes. A file already at `path` becomes the
// backup it replaces; a new file has none. On failure the book keeps its
// path, title, stamp and changes, and the file at `path` is left as it was.
// The caller asks first whether a file already there may be replaced. A
// save in place keeps its copy in `copy` as saveBookFile does, as the copy of
// the book under its new path: restored, it saves to the file at `path`.
SaveReport saveBookFileAs(OpenBook& book, const QString& path, SaveInPlaceCopy* copy = nullptr);

} // namespace varnet
