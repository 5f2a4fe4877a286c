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
// temporary file beside it, renamed over it). A file that has no write
// permission at all is refused, also when the program runs as root, whom the
// system would let write it. Where the folder cannot hold a new file (no
// write permission on it) an atomic save is impossible: writeInPlace then
// writes the file itself, reserving the space first so that a full disk
// leaves the old bytes whole.
//
// Every read and write gives a FileStamp of the file as it saw it; a save
// compares the file on disk with it (changedSince) before replacing it.

#include "book/bookfile.h"
#include "book/cardbook.h"

#include <QByteArray>
#include <QString>

#include <optional>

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

// Checks that the file at `path`, if there is one, may be replaced: a
// regular file with a write permission for someone.
Status checkReplaceable(const QString& path);
// Puts `bytes` in place of the file at `path` atomically; on any failure the
// file that was there is left as it was.
Result<FileStamp> replaceFile(const QString& path, const QByteArray& bytes);
// Copies the file at `path` to `copy` atomically (the backup of a book).
Status copyFile(const QString& path, const QString& copy);

// True when the folder of `path` cannot hold a new file for lack of
// permission, though the file at `path` may be written: a save can then only
// write the file in place.
bool onlyInPlace(const QString& path);
// Writes `bytes` over the file at `path` itself. The space for a longer file
// is reserved before a byte is written, so a full disk leaves the file whole;
// an error while the bytes are written may leave it damaged.
Result<FileStamp> writeInPlace(const QString& path, const QByteArray& bytes);

} // namespace varnet
