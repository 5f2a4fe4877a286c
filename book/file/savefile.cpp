#include "book/file/savefile.h"

#include <QSaveFile>

#include <cerrno>

namespace varnet {

Status saveFileBytes(const QString& path, QByteArrayView bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return Status::failure(reason);
        }
        done += qsizetype(written);
    }
    return commitSaveFile(file);
}

Status commitSaveFile(QSaveFile& file)
{
    if (!file.flush()) {
        // The system's words (a full disk, a file too large); the file's own
        // error text here is only "Unknown error".
        const QString reason = qt_error_string(errno);
        file.cancelWriting();
        return Status::failure(reason);
    }
    if (!file.commit())
        return Status::failure(file.errorString());
    return Status::success();
}

} // namespace varnet
