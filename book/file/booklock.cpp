#include "book/file/booklock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <utility>

namespace varnet {

namespace {

const QString Suffix = QStringLiteral(".lock");

// The book's file itself, through any links to it; where no file is yet, the
// whole path.
QString realPathOf(const QString& path)
{
    const QFileInfo info(path);
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

// True when process `pid` of this machine has ended.
bool goneFromThisMachine(qint64 pid, const QString& host)
{
    return host == QSysInfo::machineHostName() && pid > 0 &&
           ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

bool makePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace

BookLock::BookLock(const QString& bookPath, QString runtimeFolder)
    : m_realPath(realPathOf(bookPath))
    , m_runtimeFolder(std::move(runtimeFolder))
{}

BookLock::~BookLock() = default;

bool BookLock::isFor(const QString& bookPath) const { return realPathOf(bookPath) == m_realPath; }

QString BookLock::runtimeFileFor(const QString& runtimeFolder, const QString& bookPath)
{
    const QString real = realPathOf(bookPath);
    // Books of one name in two folders get two locks.
    const QByteArray id =
        QCryptographicHash::hash(QFile::encodeName(real), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    QString name;
    for (const QChar c : QFileInfo(real).fileName().left(64)) {
        const bool plain = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
        name.append(plain ? c : QChar(u'_'));
    }
    return QDir(runtimeFolder).filePath(name + QLatin1Char('.') + QString::fromLatin1(id) + Suffix);
}

QString BookLock::defaultRuntimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QString() : QDir(runtime).filePath(QStringLiteral("varnet"));
}

BookLock::Outcome BookLock::take()
{
    if (m_lock)
        return Outcome::Taken;
    m_owner.reset();
    switch (attempt(m_realPath + Suffix)) {
    case Attempt::Taken:
        return Outcome::Taken;
    case Attempt::HeldElsewhere:
        return Outcome::HeldElsewhere;
    case Attempt::CannotHold:
        break;
    }
    // The book's folder cannot hold the lock.
    if (m_runtimeFolder.isEmpty() || !makePrivateFolder(m_runtimeFolder))
        return Outcome::NoPlace;
    switch (attempt(runtimeFileFor(m_runtimeFolder, m_realPath))) {
    case Attempt::Taken:
        return Outcome::Taken;
    case Attempt::HeldElsewhere:
        return Outcome::HeldElsewhere;
    case Attempt::CannotHold:
        break;
    }
    return Outcome::NoPlace;
}

BookLock::Attempt BookLock::attempt(const QString& file)
{
    auto lock = std::make_unique<QLockFile>(file);
    // A lock is stale only when its process is gone, however long it is held.
    lock->setStaleLockTime(0);
    for (int round = 0; round < 2; ++round) {
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            m_file = file;
            return Attempt::Taken;
        }
        if (lock->error() != QLockFile::LockFailedError)
            return Attempt::CannotHold;
        qint64 pid = 0;
        QString host;
        QString program;
        if (!lock->getLockInfo(&pid, &host, &program)) {
            // Not a lock, or one whose program was killed while it wrote it.
            if (round == 0 && lock->removeStaleLockFile())
                continue;
            return Attempt::CannotHold;
        }
        // QLockFile removes the lock of a process that is gone; one that is
        // still there lies in a folder that no longer takes a new file.
        const QFileInfo info(file);
        if (goneFromThisMachine(pid, host) && !QFileInfo(info.absolutePath()).isWritable())
            return Attempt::CannotHold;
        QString user = info.owner();
        if (user.isEmpty())
            user = QString::number(info.ownerId());
        m_owner = BookLockOwner{user, host, pid, info.lastModified()};
        m_file = file;
        return Attempt::HeldElsewhere;
    }
    return Attempt::CannotHold;
}

} // namespace varnet
