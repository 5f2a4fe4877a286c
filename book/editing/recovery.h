#pragma once

// Recovery files: the unsaved changes of the open book, kept in a folder of
// the user's data so that a program that ends without saving (a crash, a
// power cut) loses no more than the last few minutes of work.
//
// While the book has unsaved changes the program writes it to its recovery
// file (Recovery::write), atomically and for the user alone (0600, in a
// folder made 0700; a link planted at its path is replaced, not followed),
// named after the book's path
// ("untitled.recovery" while the book has no file); a successful save or
// discarding the changes removes it (Recovery::discard). At start-up
// pendingRecoveries lists the files that a program left behind and that hold
// changes the book's own file lacks, for the user to restore or drop. The
// book's own file is never written here.
//
// A recovery file is a header (what the file is, the book's path and title,
// and which version of the book's file the changes started from) followed by
// the book in the book file's format. A program holds a lock beside each
// recovery file it wrote for as long as it runs, so that another copy of the
// program started meanwhile does not take the file for one left by a crash.
//
// A save in place (bookio.h, writeInPlace) has no other copy of the book
// while the file holds part of its new bytes: before the first of them is
// written, the whole new book goes to the recovery file, synced, marked as the
// copy of a save in place (keep); once the book's file is
// synced the recovery file goes. A program killed in between leaves it, and
// the next start offers it whatever the book's file now holds, unless that
// is the same book (the save did finish: the file is removed then).
//
// When two running copies have changes of the same book, the second keeps
// its own in a numbered file beside the first one's (NAME.ID.2.recovery);
// the offer at start-up finds those too once their copy is gone.
//
// The whole book is written only when there is no cheaper way. Beside the
// recovery file, under the same name and lock, is the book's journal
// (NAME.ID.journal, journal.h): the changes made since a base, each appended
// and synced as it is made (Recovery is the open book's ChangeLog). The base
// is the book's file as it was read or last saved (named by its stamp), an
// empty book for a new one, or, when neither holds (the journal could not be
// written, the book's file was changed by another program while the book was
// open, the changes came from a recovery file), the whole book written to
// the recovery file as above. At start-up the journal is replayed on its
// base; when the book's file is no longer its base, on the backup a save
// left of it, when that is the base (the same file by a second name), and
// otherwise it is not offered.

#include "book/editing/journal.h"
#include "book/editing/openbook.h"
#include "book/file/bookfile.h"
#include "book/records/records.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QLockFile;

namespace varnet {

// A recovery file found at start-up.
struct RecoveryFile {
    QString file;
    Text bookPath; // the whole path, as OpenBook::path(); empty when untitled
    Text title;    // as OpenBook::title()
    QDateTime written;
    // The changes are those of a save in place that did not finish: the
    // book's file may hold part of them.
    bool savingInPlace = false;
    // The journal to replay on the recovery file's book, or on the base its
    // header names; empty when the recovery file holds it all.
    QString journal;
};

// The recovery file in `folder` of the book whose path is `bookPath` (as
// OpenBook::path(), taken from the current folder when it is relative).
QString recoveryFileFor(const QString& folder, const Text& bookPath);

// The recovery files in `folder` that no running program holds and that are
// newer than their book's file, or whose book's file is gone or cannot be
// read as a book, or that hold the book of a save in place that did not
// finish; the newest first. The file of a save in place that did finish (its
// book's file holds the same book) is removed. Files that cannot be read as
// recovery files are passed over and left where they are.
std::vector<RecoveryFile> pendingRecoveries(const QString& folder);
// The recovery file in `folder` of the book at `bookPath` (as
// OpenBook::path()) when it is pending, as pendingRecoveries tells.
std::optional<RecoveryFile> pendingRecoveryOf(const QString& folder, const Text& bookPath);

// Removes a recovery file, its journal and its lock.
bool removeRecovery(const QString& file);

// The recovery file of the book open in this program; also where its saves
// in place keep their copy (saveBookFile, openbook.h).
class Recovery final : public SaveInPlaceCopy, public ChangeLog {
public:
    explicit Recovery(QString folder);
    // Keeps the file: a program that ends with unsaved changes it did not
    // drop leaves them for the next start.
    ~Recovery() override;
    Recovery(const Recovery&) = delete;
    Recovery& operator=(const Recovery&) = delete;

    const QString& folder() const { return m_folder; }
    // The file written last; empty when there is none.
    const QString& file() const { return m_file; }

    // The book's records are now as the base of a new journal holds them:
    // `book` was read, saved, emptied or dropped its changes. Writes nothing;
    // the journal is made with the first edit after.
    void startFrom(const OpenBook& book);

    // Keeps the changes of `book` when its journal does not already: writes
    // the book to its recovery file, creating the folder when needed, as the
    // base of a new journal; a file written before under another path (the
    // book got a name, or another book was opened) is removed. Writes
    // nothing while the journal holds every change and its base is still
    // there (one look at the book's file).
    Status write(const OpenBook& book);
    // True while the journal and its base hold the book as it stands.
    bool holds(const OpenBook& book) const;
    // The journal file written last; empty when there is none.
    QString journalFile() const;
    // Writes `bytes`, the book's file as a save in place of `book` is about
    // to write it, to the book's recovery file as write() does, marked as the
    // copy of a save in place, and puts it on the disk with its folder.
    Status keep(const OpenBook& book, const QByteArray& bytes) override;
    // discard(), once the book's file is synced.
    void drop() override { discard(); }
    // Removes the files written last: the changes were saved or dropped.
    void discard();

    // ChangeLog: each change goes to the journal.
    void applied(const OpenBook& book, const BookEdit& edit) override;
    void addedEmptyBalance(const OpenBook& book, std::string_view key) override;
    void addedPlaceholders(const OpenBook& book, std::string_view key,
                           std::string_view entryDate) override;

    // The book `recovery` holds, under its own path and title and changed;
    // its file becomes this program's, to be removed by discard().
    Result<OpenBook> restore(const RecoveryFile& recovery);

private:
    struct Base {
        JournalBase kind = JournalBase::Empty;
        FileStamp stamp;
    };

    bool take(const QString& file);
    Status writeFile(const OpenBook& book, const QByteArray& bytes, bool savingInPlace);
    void log(const OpenBook& book, const JournalChange& change, bool edit);
    Status openJournal(const OpenBook& book);
    void dropJournal();
    Result<OpenBook> replay(const RecoveryFile& recovery);
    // The first numbered file beside `file` this copy holds or can take; a
    // lock taken over from `previousLock` when that is `previous`. Empty
    // when none can be taken.
    QString takeOwnFile(const QString& file, const QString& previous,
                        std::unique_ptr<QLockFile>& previousLock);

    QString m_folder;
    QString m_file;
    std::unique_ptr<QLockFile> m_lock;
    // What the journal starts from; none when no base holds the book as it
    // stood before the changes since (the next write() keeps the whole book).
    std::optional<Base> m_base;
    std::optional<JournalFile> m_journal;
    // Records that are no edit, made while the book had no journal: they go
    // to the journal with the first edit.
    QByteArray m_waiting;
};

} // namespace varnet
