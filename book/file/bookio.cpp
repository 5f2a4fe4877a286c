#include "book/file/bookio.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace varnet {

namespace {

// The bytes a copy or a hash takes at a time.
constexpr qint64 CopyChunk = 1024 * 1024;

QString systemError(int error) { return qt_error_string(error); }

QString displayName(const QByteArray& path) { return QFile::decodeName(path); }

// What a file that is not a regular file is, for the reason of a refusal.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

FileStamp stampOf(const struct stat& info)
{
    FileStamp stamp;
    stamp.device = static_cast<quint64>(info.st_dev);
    stamp.inode = static_cast<quint64>(info.st_ino);
    stamp.size = static_cast<qint64>(info.st_size);
    stamp.modifiedNs = static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

bool sameVersion(const FileStamp& a, const FileStamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedNs == b.modifiedNs;
}

// The hash of FileStamp: the bytes in blocks of a fixed size, each hashed
// whole (Qt's fastest hash of a buffer) and the block hashes combined, so
// that the value depends on the bytes alone, not on how the reads cut them.
class PrefixHash {
public:
    void add(const char* data, qint64 size)
    {
        m_length += size;
        if (m_partialSize > 0) {
            const qint64 taken = std::min(size, Block - m_partialSize);
            std::memcpy(m_partial.get() + m_partialSize, data, static_cast<std::size_t>(taken));
            m_partialSize += taken;
            data += taken;
            size -= taken;
            if (m_partialSize < Block)
                return;
            addBlock(m_partial.get(), Block);
            m_partialSize = 0;
        }
        for (; size >= Block; data += Block, size -= Block)
            addBlock(data, Block);
        if (size > 0) {
            if (!m_partial)
                m_partial = std::make_unique<char[]>(static_cast<std::size_t>(Block));
            std::memcpy(m_partial.get(), data, static_cast<std::size_t>(size));
            m_partialSize = size;
        }
    }

    qint64 length() const { return m_length; }
    quint64 value() const
    {
        if (m_partialSize == 0)
            return m_hash;
        return combine(m_hash, qHashBits(m_partial.get(), std::size_t(m_partialSize), Seed));
    }

private:
    static constexpr qint64 Block = 64 * 1024;
    static constexpr std::size_t Seed = 0x9E3779B97F4A7C15u;

    static quint64 combine(quint64 hash, std::size_t block) { return qHashMulti(hash, block); }
    void addBlock(const char* data, qint64 size)
    {
        m_hash = combine(m_hash, qHashBits(data, std::size_t(size), Seed));
    }

    quint64 m_hash = 0;
    qint64 m_length = 0;
    std::unique_ptr<char[]> m_partial;
    qint64 m_partialSize = 0;
};

// A file opened for reading, closed with the object.
class ReadFile {
public:
    ReadFile() = default;
    ~ReadFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    // Opens a regular file. The kind is checked before the file is opened,
    // as opening some devices does something, and again on what was opened,
    // in case another file took its place in between; O_NONBLOCK keeps a
    // named pipe that slipped in from blocking the open.
    Status open(const QByteArray& path)
    {
        if (const QString reason = openOrReason(path); !reason.isEmpty())
            return failure(path, reason);
        return Status::success();
    }

    // As open, with the reason of a failure alone (without the file's name);
    // empty when the file is open.
    QString openOrReason(const QByteArray& path)
    {
        struct stat info = {};
        if (::stat(path.constData(), &info) != 0)
            return systemError(errno);
        if (!S_ISREG(info.st_mode))
            return QStringLiteral("it is %1").arg(kindOf(info.st_mode));
        m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return systemError(errno);
        if (::fstat(m_fd, &m_info) != 0)
            return systemError(errno);
        if (!S_ISREG(m_info.st_mode))
            return QStringLiteral("it is %1").arg(kindOf(m_info.st_mode));
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return QString();
    }

    int fd() const { return m_fd; }
    const struct stat& info() const { return m_info; }
    qint64 size() const { return static_cast<qint64>(m_info.st_size); }

    // Up to `max` bytes; 0 at the end, -1 on an error (errno).
    qint64 read(char* into, qint64 max)
    {
        for (;;) {
            const ssize_t n = ::read(m_fd, into, static_cast<std::size_t>(max));
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    bool seek(qint64 offset) { return ::lseek(m_fd, offset, SEEK_SET) == offset; }

private:
    static Status failure(const QByteArray& path, const QString& reason)
    {
        return Status::failure(QStringLiteral("cannot read %1: %2").arg(displayName(path), reason));
    }

    int m_fd = -1;
    struct stat m_info = {};
};

// The book's bytes from an open file, at most the size it had when it was
// opened, hashed as they pass.
class FileSource final : public BookSource {
public:
    FileSource(ReadFile& file, qint64 size, Hashing hashing)
        : m_file(file)
        , m_size(size)
        , m_hashing(hashing)
    {}

    qint64 size() const override { return m_size; }
    qint64 read(char* into, qint64 max) override
    {
        const qint64 n = m_file.read(into, std::min(max, m_size - m_read));
        if (n < 0) {
            m_error = systemError(errno);
            return -1;
        }
        m_read += n;
        if (m_hashing == Hashing::Take)
            m_hash.add(into, n);
        return n;
    }
    QString error() const override { return m_error; }

    // The hash of every byte read.
    const PrefixHash& hash() const { return m_hash; }

private:
    ReadFile& m_file;
    qint64 m_size;
    qint64 m_read = 0;
    Hashing m_hashing;
    PrefixHash m_hash;
    QString m_error;
};

// The hash of the first `length` bytes of the file at `path`; nothing when it
// cannot be read or is shorter.
std::optional<quint64> hashOfFileStart(const QByteArray& path, qint64 length)
{
    ReadFile file;
    if (!file.open(path) || file.size() < length)
        return std::nullopt;
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(CopyChunk));
    PrefixHash hash;
    while (hash.length() < length) {
        const qint64 n = file.read(buffer.get(), std::min(CopyChunk, length - hash.length()));
        if (n <= 0)
            return std::nullopt;
        hash.add(buffer.get(), n);
    }
    return hash.value();
}

Result<FileStamp> stampOfPath(const QByteArray& path)
{
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return Result<FileStamp>::failure(systemError(errno));
    return stampOf(info);
}

} // namespace

Result<BookFileRead> readBookFile(const QByteArray& path, const RecordFilter& filter,
                                  Hashing hashing)
{
    ReadFile file;
    if (Status opened = file.open(path); !opened)
        return Result<BookFileRead>::failure(opened.error());
    FileSource source(file, file.size(), hashing);
    Result<CardBook> book = readCardBook(source, filter);
    const PrefixHash& hash = source.hash();
    if (!book)
        return Result<BookFileRead>::failure(
            QStringLiteral("cannot read %1: %2").arg(displayName(path), book.error()));
    BookFileRead read{std::move(book).value(), stampOf(file.info())};
    read.stamp.hashedLength = hash.length();
    read.stamp.hash = hash.value();
    return read;
}

Result<BookFileRead> readBookFile(const QString& path, const RecordFilter& filter)
{
    return readBookFile(QFile::encodeName(path), filter, Hashing::Take);
}

Result<CardBook> readBookAt(const QString& path, qint64 offset)
{
    const QByteArray name = QFile::encodeName(path);
    ReadFile file;
    if (Status opened = file.open(name); !opened)
        return Result<CardBook>::failure(opened.error());
    if (offset > file.size() || !file.seek(offset))
        return Result<CardBook>::failure(
            QStringLiteral("cannot read %1: it ends before byte %2").arg(path).arg(offset));
    FileSource source(file, file.size() - offset, Hashing::Skip);
    Result<CardBook> book = readCardBook(source, RecordFilter());
    if (!book)
        return Result<CardBook>::failure(
            QStringLiteral("cannot read %1: %2").arg(path, book.error()));
    return book;
}

Result<QByteArray> readFileStart(const QString& path, qint64 size)
{
    Result<QByteArray> read = readRegularFile(path, size);
    if (!read)
        return Result<QByteArray>::failure(
            QStringLiteral("cannot read %1: %2").arg(path, read.error()));
    return read;
}

Result<QByteArray> readRegularFile(const QString& path, qint64 size)
{
    const QByteArray name = QFile::encodeName(path);
    ReadFile file;
    if (const QString reason = file.openOrReason(name); !reason.isEmpty())
        return Result<QByteArray>::failure(reason);
    QByteArray bytes(std::min(size, file.size()), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.read(bytes.data() + done, bytes.size() - done);
        if (n < 0)
            return Result<QByteArray>::failure(systemError(errno));
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
}

bool isDanglingLink(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    return ::stat(name.constData(), &info) != 0 &&
           (errno == ENOENT || errno == ELOOP || errno == ENOTDIR);
}

UnusableName unusableName(const QByteArray& path)
{
    const auto keeps = [](const QByteArray& bytes) {
        return QFile::encodeName(QFile::decodeName(bytes)) == bytes;
    };
    if (keeps(path))
        return UnusableName::None;
    return keeps(path.mid(path.lastIndexOf('/') + 1)) ? UnusableName::Folder : UnusableName::File;
}

quint64 hashOfBytes(const QByteArray& bytes)
{
    PrefixHash hash;
    hash.add(bytes.constData(), bytes.size());
    return hash.value();
}

Result<FileStamp> stampOfFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    Result<FileStamp> stamp = stampOfPath(name);
    if (!stamp)
        return stamp;
    const std::optional<quint64> hash = hashOfFileStart(name, stamp.value().size);
    if (!hash)
        return Result<FileStamp>::failure(QStringLiteral("cannot read %1").arg(path));
    stamp.value().hashedLength = stamp.value().size;
    stamp.value().hash = *hash;
    return stamp;
}

bool changedSince(const QString& path, const std::optional<FileStamp>& stamp)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (!stamp)
        return true;
    if (sameVersion(stampOf(info), *stamp))
        return false;
    const std::optional<quint64> hash = hashOfFileStart(name, stamp->hashedLength);
    return !hash || *hash != stamp->hash;
}

Status checkReplaceable(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Status::success(); // a new file, or the save tells what is wrong
    if (!S_ISREG(info.st_mode))
        return Status::failure(QStringLiteral("it is %1").arg(kindOf(info.st_mode)));
    // Root may write any file; a file that nobody may write is meant to stay
    // as it is all the same.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Status::failure(QStringLiteral("the file is read-only"));
    return Status::success();
}

// --- Writing ---------------------------------------------------------------

namespace {

SaveFault& installedFault()
{
    static SaveFault fault;
    return fault;
}

// The error the seam makes `call` fail with; 0 to let it run.
int faultOf(SaveCall call, qint64 bytes = 0)
{
    const SaveFault& fault = installedFault();
    return fault ? fault(call, bytes) : 0;
}

// The system calls of a save, each through the seam. They fail as the
// system calls do: false (or -1) with errno set.

int openToWrite(const QByteArray& path, int flags, mode_t mode = 0)
{
    if (const int error = faultOf(SaveCall::Open)) {
        errno = error;
        return -1;
    }
    for (;;) {
        const int fd = ::open(path.constData(), flags | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// The most bytes one write hands to the system: a long book is written in
// pieces, so that a failure can also come after some of it was written.
constexpr qint64 WritePiece = 256 * 1024;

bool writeAt(int fd, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const qint64 piece = std::min(size, WritePiece);
        if (const int error = faultOf(SaveCall::Write, piece)) {
            errno = error;
            return false;
        }
        const ssize_t n = ::pwrite(fd, data, static_cast<std::size_t>(piece), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

qint64 readAt(int fd, char* into, qint64 max, qint64 offset)
{
    if (const int error = faultOf(SaveCall::Read)) {
        errno = error;
        return -1;
    }
    for (;;) {
        const ssize_t n = ::pread(fd, into, static_cast<std::size_t>(max), offset);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool syncFile(int fd)
{
    if (const int error = faultOf(SaveCall::Sync)) {
        errno = error;
        return false;
    }
    for (;;) {
        if (::fdatasync(fd) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Closes `fd` in any case: a failed close leaves no descriptor behind.
bool closeFile(int fd)
{
    const int error = faultOf(SaveCall::Close);
    const int closed = ::close(fd);
    if (error != 0) {
        errno = error;
        return false;
    }
    return closed == 0;
}

bool renameFile(const QByteArray& from, const QByteArray& to)
{
    if (const int error = faultOf(SaveCall::Rename)) {
        errno = error;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// posix_fallocate returns its error rather than setting errno.
int allocate(int fd, qint64 offset, qint64 length)
{
    if (const int error = faultOf(SaveCall::Allocate, length))
        return error;
    return ::posix_fallocate(fd, offset, length);
}

bool truncateFile(int fd, qint64 size)
{
    if (const int error = faultOf(SaveCall::Truncate)) {
        errno = error;
        return false;
    }
    for (;;) {
        if (::ftruncate(fd, size) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The file a save of `path` writes: the one a symbolic link leads to, so that
// the link stays a link; the path itself when it is none, or leads nowhere.
QByteArray finalName(const QString& path)
{
    QFileInfo file(path);
    for (int depth = 0; depth < 128 && file.isSymLink(); ++depth) {
        const QString target = file.symLinkTarget();
        if (target.isEmpty())
            break;
        file.setFile(target);
    }
    return QFile::encodeName(file.isSymLink() ? path : file.filePath());
}

// A new file beside `place`, under a name no other file has, removed again
// unless it was renamed into a place (kept).
class NewFile {
public:
    NewFile() = default;
    ~NewFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_name.isEmpty() && !m_kept)
            ::unlink(m_name.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Creates the file, with the permissions of the file at `like` when there
    // is one (as the file it replaces had them), else the usual ones for a
    // new file.
    bool create(const QByteArray& place, const QByteArray& like)
    {
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QByteArray name = place + '.' + randomSuffix();
            m_fd = openToWrite(name, O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (m_fd >= 0) {
                m_name = name;
                struct stat info = {};
                if (::stat(like.constData(), &info) == 0)
                    ::fchmod(m_fd, info.st_mode & 07777);
                return true;
            }
            if (errno != EEXIST)
                return false;
        }
        return false;
    }

    bool write(const char* data, qint64 size)
    {
        if (!writeAt(m_fd, data, size, m_size))
            return false;
        m_size += size;
        return true;
    }

    // Puts the bytes on the disk, notes the file as it is then and closes it.
    bool finish(FileStamp& stamp)
    {
        struct stat info = {};
        if (!syncFile(m_fd) || ::fstat(m_fd, &info) != 0)
            return false;
        stamp = stampOf(info);
        const int fd = m_fd;
        m_fd = -1;
        return closeFile(fd);
    }

    const QByteArray& name() const { return m_name; }
    // The file is in its place now, under another name.
    void keep() { m_kept = true; }

private:
    static QByteArray randomSuffix()
    {
        static constexpr char Letters[] =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        QByteArray suffix(6, Qt::Uninitialized);
        for (char& c : suffix)
            c = Letters[QRandomGenerator::global()->bounded(int(sizeof(Letters) - 1))];
        return suffix;
    }

    int m_fd = -1;
    QByteArray m_name;
    qint64 m_size = 0;
    bool m_kept = false;
};

// The reason of a failed call, from errno.
QString lastError() { return systemError(errno); }

// Writes `bytes` to a new file beside the file at `name`, synced and closed.
bool writeBeside(NewFile& file, const QByteArray& name, const QByteArray& bytes, FileStamp& stamp)
{
    return file.create(name, name) && file.write(bytes.constData(), bytes.size()) &&
           file.finish(stamp);
}

// Copies the file at `from` to a new file beside `place`, synced and closed.
// The reason of a failure is left in `reason`.
bool copyBeside(NewFile& copy, const QByteArray& from, const QByteArray& place, QString& reason)
{
    if (const int error = faultOf(SaveCall::Open)) {
        reason = QStringLiteral("cannot read %1: %2").arg(displayName(from), systemError(error));
        return false;
    }
    ReadFile old;
    if (Status opened = old.open(from); !opened) {
        reason = opened.error();
        return false;
    }
    const bool exists = ::access(place.constData(), F_OK) == 0;
    if (!copy.create(place, exists ? place : from)) {
        reason = lastError();
        return false;
    }
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(CopyChunk));
    for (qint64 offset = 0;;) {
        const qint64 n = readAt(old.fd(), buffer.get(), CopyChunk, offset);
        if (n < 0) {
            reason = QStringLiteral("cannot read %1: %2").arg(displayName(from), lastError());
            return false;
        }
        if (n == 0)
            break;
        if (!copy.write(buffer.get(), n)) {
            reason = lastError();
            return false;
        }
        offset += n;
    }
    FileStamp ignored;
    if (!copy.finish(ignored)) {
        reason = lastError();
        return false;
    }
    return true;
}

} // namespace

const char* saveCallName(SaveCall call)
{
    switch (call) {
    case SaveCall::Open:
        return "open";
    case SaveCall::Read:
        return "read";
    case SaveCall::Write:
        return "write";
    case SaveCall::Allocate:
        return "allocate";
    case SaveCall::Truncate:
        return "truncate";
    case SaveCall::Sync:
        return "sync";
    case SaveCall::Close:
        return "close";
    case SaveCall::Rename:
        return "rename";
    }
    return "?";
}

SaveFaultScope::SaveFaultScope(SaveFault fault)
    : m_previous(std::exchange(installedFault(), std::move(fault)))
{}

SaveFaultScope::~SaveFaultScope() { installedFault() = std::move(m_previous); }

Result<FileStamp> replaceFile(const QString& path, const QByteArray& bytes)
{
    if (Status replaceable = checkReplaceable(path); !replaceable)
        return Result<FileStamp>::failure(replaceable.error());
    const QByteArray name = finalName(path);
    NewFile file;
    FileStamp stamp;
    if (!writeBeside(file, name, bytes, stamp) || !renameFile(file.name(), name))
        return Result<FileStamp>::failure(lastError());
    file.keep();
    stamp.hashedLength = bytes.size();
    stamp.hash = hashOfBytes(bytes);
    return stamp;
}

BackedUpReplace replaceWithBackup(const QString& path, const QByteArray& bytes,
                                  const QString& backup)
{
    const auto bookFailed = [](const QString& reason) {
        return BackedUpReplace::failed(false, reason);
    };
    const auto backupFailed = [](const QString& reason) {
        return BackedUpReplace::failed(true, reason);
    };
    if (Status replaceable = checkReplaceable(path); !replaceable)
        return bookFailed(replaceable.error());
    const QByteArray name = finalName(path);

    // The new bytes first: a disk too full for them stops the save before
    // the backup is touched.
    NewFile file;
    FileStamp stamp;
    if (!writeBeside(file, name, bytes, stamp))
        return bookFailed(lastError());
    stamp.hashedLength = bytes.size();
    stamp.hash = hashOfBytes(bytes);

    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        // Nothing to keep: a new file.
        if (!renameFile(file.name(), name))
            return bookFailed(lastError());
        file.keep();
        return BackedUpReplace::done(stamp);
    }

    if (Status replaceable = checkReplaceable(backup); !replaceable)
        return backupFailed(replaceable.error());
    const QByteArray backupName = finalName(backup);
    NewFile copy;
    if (QString reason; !copyBeside(copy, name, backupName, reason))
        return backupFailed(reason);

    // The old backup is set aside, not removed, until the file is in place:
    // a failure after this puts it back.
    NewFile aside;
    const bool hadBackup = ::lstat(backupName.constData(), &info) == 0;
    if (hadBackup) {
        FileStamp ignored;
        if (!aside.create(backupName, backupName) || !aside.finish(ignored) ||
            !renameFile(backupName, aside.name()))
            return backupFailed(lastError());
        aside.keep(); // it holds the old backup now
    }
    // Puts the backup back as it was; false when it cannot be, and the old
    // backup stays under the name it was set aside as.
    const auto restoreBackup = [&] {
        if (hadBackup)
            return renameFile(aside.name(), backupName);
        return ::unlink(backupName.constData()) == 0 || errno == ENOENT;
    };
    const auto unrestored = [&](const QString& reason) {
        return hadBackup ? QStringLiteral("%1 (the old backup is kept as %2)")
                               .arg(reason, displayName(aside.name()))
                         : reason;
    };

    if (!renameFile(copy.name(), backupName)) {
        const QString reason = lastError();
        if (!restoreBackup())
            return backupFailed(unrestored(reason));
        return backupFailed(reason);
    }
    copy.keep();
    if (!renameFile(file.name(), name)) {
        const QString reason = lastError();
        if (!restoreBackup())
            return bookFailed(unrestored(reason));
        return bookFailed(reason);
    }
    file.keep();
    if (hadBackup)
        ::unlink(aside.name().constData());
    return BackedUpReplace::done(stamp);
}

bool onlyInPlace(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return false;
    return ::faccessat(AT_FDCWD, folder.constData(), W_OK | X_OK, AT_EACCESS) != 0 &&
           errno == EACCES;
}

Result<FileStamp> writeInPlace(const QString& path, const QByteArray& bytes)
{
    if (Status replaceable = checkReplaceable(path); !replaceable)
        return Result<FileStamp>::failure(replaceable.error());
    const QByteArray name = QFile::encodeName(path);
    int fd = openToWrite(name, O_RDWR | O_NONBLOCK);
    if (fd < 0)
        return Result<FileStamp>::failure(lastError());
    const auto failed = [&fd](int error) {
        if (fd >= 0)
            ::close(fd);
        return Result<FileStamp>::failure(systemError(error));
    };
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return failed(errno);
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Result<FileStamp>::failure(QStringLiteral("it is %1").arg(kindOf(info.st_mode)));
    }

    // The old bytes, to be written back when a step fails after the first
    // byte was written: there is no other copy of them.
    const qint64 oldSize = info.st_size;
    QByteArray old(oldSize, Qt::Uninitialized);
    for (qint64 done = 0; done < oldSize;) {
        const qint64 n = readAt(fd, old.data() + done, oldSize - done, done);
        if (n < 0)
            return failed(errno);
        if (n == 0) {
            old.truncate(done);
            break;
        }
        done += n;
    }

    const qint64 newSize = bytes.size();
    if (newSize > old.size()) {
        if (const int error = allocate(fd, old.size(), newSize - old.size()); error != 0) {
            // Only zeros past the old end can have been added.
            [[maybe_unused]] const bool cut = truncateFile(fd, old.size());
            return failed(error);
        }
    }
    // After a failure from here on: the old bytes back in place, and the
    // reason, with what became of the file when they could not be.
    const auto putBack = [&](int error) {
        const QString reason = systemError(error);
        if (fd < 0)
            fd = openToWrite(name, O_RDWR | O_NONBLOCK);
        const bool restored = fd >= 0 && writeAt(fd, old.constData(), old.size(), 0) &&
                              truncateFile(fd, old.size()) && syncFile(fd);
        const int restoreError = errno;
        if (fd >= 0)
            ::close(fd);
        if (restored)
            return Result<FileStamp>::failure(reason);
        return Result<FileStamp>::failure(
            QStringLiteral("%1; its old bytes could not be written back either (%2): the file "
                           "may be damaged")
                .arg(reason, systemError(restoreError)));
    };
    if (!writeAt(fd, bytes.constData(), newSize, 0) || !truncateFile(fd, newSize) ||
        !syncFile(fd) || ::fstat(fd, &info) != 0)
        return putBack(errno);
    const int written = fd;
    fd = -1;
    if (!closeFile(written))
        return putBack(errno);
    FileStamp stamp = stampOf(info);
    stamp.hashedLength = newSize;
    stamp.hash = hashOfBytes(bytes);
    return stamp;
}

Result<CardBook> readCardBook(const QString& path)
{
    Result<BookFileRead> read = readBookFile(path);
    if (!read)
        return Result<CardBook>::failure(read.error());
    return std::move(read.value().book);
}

Status saveCardBook(const CardBook& book, const QString& path)
{
    // A book that cannot be stored is refused before the file system is touched.
    Result<QByteArray> bytes = writeCardBook(book);
    if (!bytes)
        return Status::failure(QStringLiteral("cannot save %1: %2").arg(path, bytes.error()));
    Result<FileStamp> written = replaceFile(path, bytes.value());
    if (!written)
        return Status::failure(QStringLiteral("cannot save %1: %2").arg(path, written.error()));
    return Status::success();
}

} // namespace varnet
