#pragma once

// The lock of a book file: which running copy of the program has the book
// open. A copy takes the lock of each book it opens; another copy that opens
// the same book finds it taken, learns by whom and since when, and its user
// decides whether to open the book all the same.
//
// The lock is a file beside the book, NAME.VNT.lock, made by QLockFile: it
// holds the process id, the program's name, the machine's name and ids; its
// owner is the user, and its modification time the moment it was taken.
// Where the book's folder cannot hold a new file (no write permission, a
// read-only disk) the lock goes to the user's runtime folder instead
// ($XDG_RUNTIME_DIR/varnet), named after the book's real path, so that every
// copy of that user finds it by whichever path it opened the book.
//
// A lock whose process is gone from this machine (a crash, a power cut) is
// taken over without a word; a lock of another machine stays taken, as its
// process may be alive. The lock file is only ever created where no file is
// (O_CREAT | O_EXCL), so a link planted at its path is never followed; a file
// there that does not read as a lock is no lock, and is replaced.

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class QLockFile;

namespace varnet {

// Who holds a book's lock.
struct BookLockOwner {
    QString user; // the lock file's owner
    QString host;
    qint64 pid = 0;
    QDateTime since; // local time
};

class BookLock {
public:
    // The lock of the book at `bookPath`; `runtimeFolder` holds the locks of
    // books whose folder cannot hold one (none when empty).
    explicit BookLock(const QString& bookPath, QString runtimeFolder = defaultRuntimeFolder());
    // Releases the lock when this copy holds it.
    ~BookLock();
    BookLock(const BookLock&) = delete;
    BookLock& operator=(const BookLock&) = delete;

    enum class Outcome {
        Taken,         // this copy holds it now
        HeldElsewhere, // another running copy holds it: owner() says who
        NoPlace,       // no folder can hold it: the book is open without one
    };
    Outcome take();

    // Who holds the lock, after take() found it held elsewhere.
    const std::optional<BookLockOwner>& owner() const { return m_owner; }
    // The lock file, once taken or found held.
    const QString& file() const { return m_file; }
    // True when this is the lock of the book at `bookPath`, by whatever path.
    bool isFor(const QString& bookPath) const;

    // The lock of the book at `bookPath` in `runtimeFolder`.
    static QString runtimeFileFor(const QString& runtimeFolder, const QString& bookPath);
    // A folder in the user's runtime folder (QStandardPaths::RuntimeLocation);
    // empty when there is none.
    static QString defaultRuntimeFolder();

private:
    enum class Attempt { Taken, HeldElsewhere, CannotHold };
    Attempt attempt(const QString& file);

    QString m_realPath;
    QString m_runtimeFolder;
    QString m_file;
    std::unique_ptr<QLockFile> m_lock;
    std::optional<BookLockOwner> m_owner;
};

} // namespace varnet
