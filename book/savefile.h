#pragma once

// Writing a whole file so that a failure never leaves half of it behind.

#include "book/bookfile.h"

#include <QByteArrayView>
#include <QString>

namespace varnet {

// Writes `bytes` to a temporary file beside `path` and renames it to `path`
// once every byte is on the disk (QSaveFile). On failure, a full disk, a
// directory that does not exist or cannot be written, a path that names a
// directory, the temporary file is removed, the file at `path` is left as it
// was, and the reason (the system's words) is returned.
Status saveFileBytes(const QString& path, QByteArrayView bytes);

} // namespace varnet
