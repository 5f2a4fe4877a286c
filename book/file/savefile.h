#pragma once

// Writing a whole file so that a failure never leaves half of it behind.

#include "book/file/bookfile.h"

#include <QByteArrayView>
#include <QString>

class QSaveFile;

namespace varnet {

// Who may read a file written from a book (an export: CSV, TSV, PDF, a
// picture of the chart).
enum class Readers {
    Usual,     // as any new file the user writes (the umask), or as the file it replaces
    OwnerOnly, // its owner alone (0600), whatever the file it replaces allowed
};

// The readers of an export of the book whose file is at `bookPath`: its owner
// alone when the book's mode gives others no read permission, so that a
// private book does not leave world-readable copies of its figures; the
// usual ones for a book without a file (new, never saved, or gone).
Readers exportReaders(const QString& bookPath);

// Writes `bytes` to a temporary file beside `path` and renames it to `path`
// once every byte is on the disk (QSaveFile). On failure, a full disk, a
// directory that does not exist or cannot be written, a path that names a
// directory, the temporary file is removed, the file at `path` is left as it
// was, and the reason (the system's words) is returned. With
// Readers::OwnerOnly the file is made 0600 before its first byte is written.
Status saveFileBytes(const QString& path, QByteArrayView bytes, Readers readers = Readers::Usual);

// Puts a QSaveFile whose bytes have all been written in place of its file.
// QSaveFile keeps the last bytes in its buffer, and a failure to write them (a
// full disk, a file too large) shows only when they are flushed: a plain
// commit() would then put the cut file in place of the old one and report
// success. This flushes first and, on failure, drops the temporary file and
// returns the system's reason.
Status commitSaveFile(QSaveFile& file);

} // namespace varnet
