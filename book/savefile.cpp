#include "book/savefile.h"

#include <QSaveFile>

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
    // QSaveFile buffers what it is given: a full disk often shows only here.
    if (!file.commit())
        return Status::failure(file.errorString());
    return Status::success();
}

} // namespace varnet
