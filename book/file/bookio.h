#pragma once

// Book files as files: which files may be read, reading them in chunks,
// replacing them, the backup of the version a save replaces, and telling
// whether another program changed a file since the book was read from it.
//
// Reading (readBookFile): anything but a regular file is refused before it is
// opened, and again on the open descriptor, so that a named pipe cannot block
// the program and a device cannot feed it without end. The file is read in
// chunks (bookfile.h, BookSource), never past its size as it was when it was
// opened and never past the end of the book. It is not mapped: another
// program may cut the file short while it is read, which then reads as a file
// that ends early rather than ending the process.
//
// Writing: replaceFile puts new bytes in place of a file atomically (a
// temporary file beside it, given the old file's mode, owner, group and
// extended attributes, written, synced and renamed over it);
// replaceWithBackup does the same and keeps the file's old bytes as its
// backup, so that a failure at any step leaves both the file and the backup
// as they were. A file that has no write permission at all is refused, also
// when the program runs as root, whom the system would let write it. Where
// the folder cannot hold a new file (no write permission on it) an atomic
// save is impossible: writeInPlace then writes the file itself, reserving the
// space first so that a full disk leaves the old bytes whole, and putting the
// old bytes back when a later step fails. What a save in place cannot do
// itself, keep the new bytes whole while the file holds part of them, is the
// caller's: the open book's save keeps them in its recovery file first
// (openbook.h).
//
// Locks: a save in place holds an exclusive lock (flock) on the file while it
// writes, and every read takes a shared one, so that no reader, this program
// or varnet-report, sees a file half written. Either waits a few seconds at
// most (lockWait) and then fails with the reason: a reader does not read a
// file whose writer did not finish, and a save does not write a file that
// another program goes on reading.
//
// Temporary files: a save's new files are made beside their places under
// names of their own (NAME.VNT.varnet-XXXXXX, NAME.VNT.bak.varnet-XXXXXX),
// and the program that makes one holds a shared lock on it until it is in
// its place or removed. Those of a save that was killed stay behind:
// removeLeftTemporaries removes the ones of a file that no running program
// holds.
//
// Every call by which these functions change a file goes through one seam
// (SaveCall, SaveFaultScope), where a test can make any one of them fail.
// Giving a new file the old one's owner, mode and attributes is no such
// call: what the system refuses of it is passed over, and the save goes on.
//
// Every read and write gives a FileStamp of the file as it saw it; a save
// compares the file on disk with it (changedSince) before replacing it.

#include "book/file/bookfile.h"
#include "book/records/cardbook.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace varnet {

// One version of a file as the program last read or wrote it: which file
// (device and inode), its size and modification time, and a hash of its
// first `hashedLength` bytes (all the bytes a read took, or all those
// written). The hash is only compared within one run of the program.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0; // since the epoch
    qint64 hashedLength = 0;
    quint64 hash = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct BookFileRead {
    CardBook book;
    FileStamp stamp;
};

// Reads the book file at `path` (local 8-bit bytes, or a QString that
// QFile::encodeName turns into them), keeping the records `filter` asks for.
// The failure names the file and the reason: it does not exist, it is a
// folder, a named pipe or a device, it cannot be read, or what is wrong with
// its bytes.
// A read that only looks at the book (a report) may leave the hash out of
// the stamp (hashedLength 0), which saves a pass over the bytes.
enum class Hashing { Take, Skip };
Result<BookFileRead> readBookFile(const QByteArray& path, const RecordFilter& filter = {},
                                  Hashing hashing = Hashing::Take);
Result<BookFileRead> readBookFile(const QString& path, const RecordFilter& filter = {});
// Reads a book that starts `offset` bytes into the file at `path`.
Result<CardBook> readBookAt(const QString& path, qint64 offset);
// The first bytes of the file at `path`, at most `size`, with readBookFile's
// checks.
Result<QByteArray> readFileStart(const QString& path, qint64 size);
// The same for a file that is no book (a statement), with the reason of a
// refusal alone, without the file's name: "it is a named pipe", or the
// system's reason.
Result<QByteArray> readRegularFile(const QString& path, qint64 size);

// True when `path` is a symbolic link that leads to no file: the file it
// names, or one a link further on names, does not exist, or the links go
// round in a loop.
bool isDanglingLink(const QString& path);

// Which part of a path given as bytes (a command line's) the program cannot
// hold as text and give back unchanged, as the bytes are not valid in the
// system's encoding of file names: opening the decoded name would open
// another file, or none. File when the file's own name cannot be held, Folder
// when only the name of a folder on the way cannot.
enum class UnusableName : int { None, File, Folder };
UnusableName unusableName(const QByteArray& path);

// The hash of FileStamp over `bytes`, as a read of a file holding them gives.
quint64 hashOfBytes(const QByteArray& bytes);
// The stamp of the whole file at `path` as it is now.
Result<FileStamp> stampOfFile(const QString& path);

// True when a regular file is at `path` and it is not the version `stamp`
// describes: another file took its place, or its bytes changed (a new time
// alone, with the same bytes, is no change). Without a stamp any file there
// counts as changed, as the book never read it. False when nothing, or
// something other than a regular file, is there: a save then creates the
// file, or fails with the reason.
bool changedSince(const QString& path, const std::optional<FileStamp>& stamp);
// True when the regular file at `path` is still the one `stamp` was taken of,
// untouched since: the same file, size and modification time. Its bytes are
// not read; any doubt is false.
bool stillVersion(const QString& path, const FileStamp& stamp);

// Checks that the file at `path`, if there is one, may be replaced: a
// regular file with a write permission for someone.
Status checkReplaceable(const QString& path);
// Puts `bytes` in place of the file at `path` atomically; on any failure the
// file that was there is left as it was. The new file keeps the old one's
// mode, its owner and group where this process may set them (root may; a
// user only a group of theirs), and its extended attributes, its access
// control list among them, each as far as the file system takes it. A
// symbolic link at `path` stays a link: the file it leads to is replaced.
Result<FileStamp> replaceFile(const QString& path, const QByteArray& bytes);
// The same with the book's file, written in pieces as it is made
// (writeCardBook with a BookSink): the file's bytes are never all in memory,
// and each piece is on its way to the disk while the next is made.
Result<FileStamp> replaceFile(const QString& path, const CardBook& book);

// Puts `bytes` in place of what is at `path` atomically, as a file that only
// its owner may read or write (0600), whatever was there: a symbolic link at
// `path` is replaced itself, never followed. The file and its new name are on
// the disk when it returns. For the program's own files that hold a book
// (recovery.h).
Result<FileStamp> replacePrivateFile(const QString& path, const QByteArray& bytes);

// What replaceWithBackup did.
class [[nodiscard]] BackedUpReplace {
public:
    static BackedUpReplace done(FileStamp stamp) { return BackedUpReplace(stamp, false, {}); }
    static BackedUpReplace failed(bool inBackup, QString reason)
    {
        return BackedUpReplace(std::nullopt, inBackup, std::move(reason));
    }

    bool ok() const { return m_stamp.has_value(); }
    // The file as it was written; only when ok().
    const FileStamp& stamp() const { return *m_stamp; }
    // The step that failed was the backup's: the file's old bytes could not
    // be kept, so the file was not touched.
    bool backupFailed() const { return m_inBackup; }
    const QString& error() const { return m_reason; }

private:
    BackedUpReplace(std::optional<FileStamp> stamp, bool inBackup, QString reason)
        : m_stamp(stamp)
        , m_inBackup(inBackup)
        , m_reason(std::move(reason))
    {}

    std::optional<FileStamp> m_stamp;
    bool m_inBackup;
    QString m_reason;
};

// Puts `bytes` in place of the file at `path` and the file's old bytes in
// place of `backup`, both atomically and together: the new file is written
// and synced beside its place first; the old file becomes the backup by a
// second name (a hard link beside the backup's place: no bytes are copied,
// and the backup is the file itself, with its mode, owner, group and
// attributes), or, where the file system makes no links, by a copy written
// and synced beside it and given the same access; the old backup is set
// aside (by a second name too, where links are made, so that the backup's
// name is never without a file), and only then are the two renamed into
// place, the file last. On any failure the file and the backup are left
// exactly as they were (when a step after the backup's rename fails, the old
// backup is renamed back). When there is no file at `path` yet, no backup is
// made. The file keeps its access as with replaceFile; the backup gets that
// of the version it keeps, never that of the backup it replaces. `backup` is
// replaced as an entry of its folder: a symbolic link there is replaced by
// the backup, never written through.
BackedUpReplace replaceWithBackup(const QString& path, const QByteArray& bytes,
                                  const QString& backup);
// The same with the book's file, written in pieces as replaceFile(path, book)
// writes it. A text too long for the format fails the save when the write
// reaches it, before the backup is touched.
BackedUpReplace replaceWithBackup(const QString& path, const CardBook& book, const QString& backup);

// True when the folder of `path` cannot hold a new file for lack of
// permission, though the file at `path` may be written: a save can then only
// write the file in place.
bool onlyInPlace(const QString& path);
// Writes `bytes` over the file at `path` itself, holding an exclusive lock
// on it from before its old bytes are read until the new ones are synced. The
// space for a longer file is reserved before a byte is written, so a full
// disk leaves the file whole; when a later step fails (a write, the sync, the
// close) the file's old bytes are written back, and the reason says so when
// even that failed. A file that other programs go on reading past lockWait()
// is not written.
Result<FileStamp> writeInPlace(const QString& path, const QByteArray& bytes);

// Removes the temporary files that saves of the file at `path` (and of the
// file a symbolic link there leads to) left beside it when they were killed:
// files named as this program names them, that no running program holds.
// Anything else is left alone, as is whatever cannot be removed.
void removeLeftTemporaries(const QString& path);

// True when the file at `path` holds exactly the bytes of the file at
// `other` from byte `offset` on.
bool holdsBytesOf(const QString& path, const QString& other, qint64 offset);

// How long a read waits for a save in place to finish, and a save in place
// for reads to finish, before it gives up.
std::chrono::milliseconds lockWait();
// Puts another wait in place of lockWait() for the scope's life (tests).
class LockWaitScope {
public:
    explicit LockWaitScope(std::chrono::milliseconds wait);
    ~LockWaitScope();
    LockWaitScope(const LockWaitScope&) = delete;
    LockWaitScope& operator=(const LockWaitScope&) = delete;

private:
    std::chrono::milliseconds m_previous;
};

// --- The seam of the writes -------------------------------------------------

// The calls by which replaceFile, replaceWithBackup and writeInPlace change
// files. The program writes with no buffer of its own: each write is one
// system call, the flush of a buffered writer, and a file's bytes are handed
// to the disk by its sync. (A new file's pieces are also sent on their way to
// the disk as they are written, sync_file_range: a hint that fails nothing,
// and so no call of the seam.)
enum class SaveCall {
    Open,     // creating a new file beside its place, or opening a file to write or copy
    Read,     // reading the old file (the backup's copy, the old bytes of a save in place)
    Write,    // writing bytes to a file
    Allocate, // reserving the room of a file written in place
    Truncate, // cutting a file written in place to its size
    Sync,     // fdatasync: the bytes of a written file on the disk
    Close,    // closing a written file (which reports what a delayed write found)
    Rename,   // renaming a file into place, or an old backup aside and back
    Link,     // a second name for a file: the old file as the backup, the old backup aside
};
inline constexpr int SaveCallCount = 9;
const char* saveCallName(SaveCall call);

// Asked before each of those calls: 0 lets it run, an errno value makes it
// fail with that error instead (for a Close the file is closed all the same).
// `bytes` is what a Write or an Allocate asks for; 0 for the others.
using SaveFault = std::function<int(SaveCall call, qint64 bytes)>;

// Puts `fault` in place for the scope's life: a test's way to make one call
// of a save fail and see what the save leaves. One scope at a time, set on
// the thread that saves; the program itself never sets one. It is asked on
// that thread, except for the writes of a book written in pieces, which a
// thread of the save's own makes while the next piece is made; never from two
// threads at once.
class SaveFaultScope {
public:
    explicit SaveFaultScope(SaveFault fault);
    ~SaveFaultScope();
    SaveFaultScope(const SaveFaultScope&) = delete;
    SaveFaultScope& operator=(const SaveFaultScope&) = delete;

private:
    SaveFault m_previous;
};

// Reads the book file at `path` (readBookFile).
Result<CardBook> readCardBook(const QString& path);
// Replaces the file at `path` by the book's file, atomically: on any failure the
// file that was there is left exactly as it was, and the reason is returned.
// A file without any write permission is refused, also for root (replaceFile).
// No backup is kept: that is the open book's save (openbook.h).
Status saveCardBook(const CardBook& book, const QString& path);

} // namespace varnet
