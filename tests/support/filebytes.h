#pragma once

// The bytes of a file as the tests compare them: what it holds, or nothing
// when it cannot be read (a file that is not there reads as empty).

#include <QByteArray>
#include <QFile>
#include <QString>

namespace varnet::testfiles {

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace varnet::testfiles
