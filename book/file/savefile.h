#pragma once

// Writing a whole file so that a failure never leaves half of it behind.

#include "book/file/bookfile.h"

#include <QByteArrayView>
#include <QString>

class QSaveFile;

namespace varnet {

// Writes `bytes` to a temporary file beside `path` and renames it to `path`
// once every byte is on the disk (QSaveFile). On failure, a full disk, a
// directory that does not exist or cannot be written, a path that names a
// directory, the temporary file is removed, the file at `path` is left as it
// was, and the reason (the system's words) is returned.
Status saveFileBytes(const QString& path, QByteArrayView bytes);

// Puts a QSaveFile whose bytes have all been written in place of its file.
// QSaveFile keeps the last bytes in its buffer, and a failure to write them (a
// full disk, a file too large) shows only when they are flushed: a plain
// commit() would then put the cut file in place of the old one and report
// success. This flushes first and, on failure, drops the temporary file and
// returns the system's reason.
Status commitSaveFile(QSaveFile& file);

} // namespace varnet
