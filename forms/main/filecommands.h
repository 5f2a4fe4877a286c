#pragma once

// The main window's file commands: New, Open, Open Recent, Save, Save As, and
// the question before the program ends.
//
// They work on the one OpenBook of the run: before the book is replaced or the
// program ends they offer to save unsaved changes, and they never go on when
// the user asked for a save that did not complete. A file that cannot be read
// is reported and leaves an empty book without a file, so that a later Save
// cannot write over a file that was never read. A save asks before it
// replaces a file that another program changed since the book was read from
// it, and keeps the version it replaces as the book's backup (openbook.h,
// saveBookFile). What the window shows after each command (caption, lists,
// grid) is the main window's.
//
// Every book read or saved goes first in the list of recent books
// (recentbooks.h), which File > Open Recent offers again. Save As writes the
// book to a file chosen in the Save dialog, through the same safe save, and
// that file is the book's from then on; a failed Save As leaves the book under
// its own file.
//
// While the book has unsaved changes they also keep its recovery file
// (book/recovery.h) in the user's data folder: written at most two minutes
// after a change and whenever writeRecoveryNow() is called, removed when the
// changes are saved or dropped. offerRecovery() offers, at start-up, the
// changes a program left there when it ended without saving them.
//
// Each book read, or saved under a name, is locked for this copy of the
// program (book/file/booklock.h, NAME.VNT.lock) until another book takes its
// place or the program ends. Opening a book that another running copy has
// locked asks first whether to open it all the same; a copy that does so
// holds no lock of that book, and its saves leave the other copy's lock where
// it is (whichever copy saves second is asked before it replaces the file the
// other one wrote).

#include "book/file/bookio.h"
#include "book/file/readahead.h"
#include "book/records/cardbook.h"
#include "book/records/records.h"
#include "forms/main/recentbooks.h"

#include <QString>

#include <memory>
#include <optional>
#include <set>

class QTimer;
class QWidget;

namespace varnet {
class BookLock;
class OpenBook;
class Recovery;
struct RecoveryFile;
class SaveReport;
} // namespace varnet

namespace varnet::forms {

class Messenger;
class NewForm;

class FileCommands {
public:
    // `window` is the main window, the parent of the dialogs. Recovery files
    // go to `recoveryFolder`; by default a folder in the user's data location
    // (QStandardPaths::AppDataLocation).
    FileCommands(OpenBook& book, Messenger& messenger, QWidget* window,
                 QString recoveryFolder = defaultRecoveryFolder());
    ~FileCommands();
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    enum class Opened {
        Cancelled,  // nothing changed
        Read,       // the book now is the file's
        Unreadable, // reported; the book is empty and has no file
        NewFile,    // no file has the name: an empty book under it
    };

    // New: offers to save, then asks for the new book's name. True when the
    // book was emptied under that name.
    bool newBook();
    // Open: offers to save, then the Open dialog, then reads the chosen file.
    Opened open();
    // Opens the book named on the command line, as Open opens a chosen file;
    // a name that no file has yet starts an empty book under that name. A
    // book restored from its recovery file is kept when it is that book.
    Opened openNamed(const QString& path);
    // Starts reading the book at `path` on a thread of its own, for the
    // openNamed(path) to come (at start-up, while the About box is up). The
    // next openNamed takes the book from there when the file is unchanged,
    // and drops the read otherwise.
    void readAhead(const QString& path);
    // Open Recent: the book at `path`, as Open opens a chosen file. A file
    // that is gone is told and taken out of the recent list, and nothing
    // else changes.
    Opened openRecent(const QString& path);
    // Tells that the name given on the command line cannot be used, and
    // whether the file or its folder is to be renamed.
    void refuseUnusableName(UnusableName name);
    // Saves the book, asking for a name first when it has no file. True when
    // the book was written; a failure is reported.
    bool save();
    // Save As: the Save dialog, then the book written to the chosen file,
    // which becomes the book's. True when the book was written; a failure is
    // reported and leaves the book under its own file, changes and all.
    bool saveAs();

    // The books read and saved last.
    RecentBooks& recentBooks() { return m_recent; }

    // The question of Exit and the question when the main window is closed.
    enum class Ending { Exit, Close };
    // Offers to save before the program ends. False when the user asked for a
    // save that did not complete: the program must not end then.
    bool mayEnd(Ending ending);

    // Makes sure the book's unsaved changes are kept for the next start (the
    // statement window calls this when it closes): nothing is written while
    // its journal holds them, the whole book otherwise.
    void writeRecoveryNow();
    // Offers, one after the other and the newest first, the changes that
    // recovery files hold; Yes to one makes it the open book, changed, under
    // its own path, and ends the offers; No removes the file. Meant for
    // start-up, while the open book is empty. True when a book was restored.
    // Open and the book named on the command line offer the same for the
    // book they open, when its recovery file is pending: the copy a save in
    // place that did not finish left, or changes of a book whose file can no
    // longer be read.
    bool offerRecovery();

    static QString defaultRecoveryFolder();

private:
    enum class Offer { Restored, Dropped, Unreadable };
    Offer offer(const RecoveryFile& recovery);
    NewForm& newForm();
    bool offerToSave(const QString& question);
    Opened read(const QString& path, BookReadAhead* ahead = nullptr);
    std::optional<std::unique_ptr<BookLock>> lockToOpen(const QString& path);
    void holdLockOf(const QString& path);
    QString replaceQuestion() const;
    bool mayReplace(const QString& path);
    void tellSaveFailure(const QString& path, const QString& reason);
    // Tells what a save that did not simply replace the file did; true when
    // the book was written.
    bool reportSave(const SaveReport& saved, const QString& path);
    bool stillThere(const QString& path);
    void changesDropped();
    void recoveryTick();

    OpenBook& m_book;
    Messenger& m_messenger;
    QWidget* m_window;
    std::unique_ptr<NewForm> m_newForm;
    RecentBooks m_recent;
    std::unique_ptr<Recovery> m_recovery;
    // The lock of the open book; none when another copy holds it, or when
    // the book has no file yet.
    std::unique_ptr<BookLock> m_lock;
    std::unique_ptr<BookReadAhead> m_readAhead;
    QTimer* m_recoveryTimer = nullptr;
    // The books whose saves in place the user was told about.
    std::set<Text> m_toldInPlace;
};

} // namespace varnet::forms
