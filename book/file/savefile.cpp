#include "book/file/savefile.h"

#include <QFile>
#include <QSaveFile>

#include <sys/stat.h>

#include <cerrno>

namespace varnet {

Readers exportReaders(const QString& bookPath)
{
    struct stat info = {};
    if (bookPath.isEmpty() || ::stat(QFile::encodeName(bookPath).constData(), &info) != 0)
        return Readers::Usual;
    return (info.st_mode & S_IROTH) == 0 ? Readers::OwnerOnly : Readers::Usual;
}

Status saveFileBytes(const QString& path, QByteArrayView bytes, Readers readers)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Status::failure(file.errorString());
    // QSaveFile gives the new file the permissions of the one it replaces.
    if (readers == Readers::OwnerOnly &&
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Status::failure(reason);
    }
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
