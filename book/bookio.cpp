#include "book/bookio.h"

#include "book/savefile.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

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
        struct stat info = {};
        if (::stat(path.constData(), &info) != 0)
            return failure(path, systemError(errno));
        if (!S_ISREG(info.st_mode))
            return failure(path, QStringLiteral("it is %1").arg(kindOf(info.st_mode)));
        m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (m_fd < 0)
            return failure(path, systemError(errno));
        if (::fstat(m_fd, &m_info) != 0)
            return failure(path, systemError(errno));
        if (!S_ISREG(m_info.st_mode))
            return failure(path, QStringLiteral("it is %1").arg(kindOf(m_info.st_mode)));
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
        return Status::success();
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

// Writes all of `size` bytes at `offset`; false with errno on an error.
bool writeAllAt(int fd, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<std::size_t>(size), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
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
    const QByteArray name = QFile::encodeName(path);
    ReadFile file;
    if (Status opened = file.open(name); !opened)
        return Result<QByteArray>::failure(opened.error());
    QByteArray bytes(std::min(size, file.size()), Qt::Uninitialized);
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.read(bytes.data() + done, bytes.size() - done);
        if (n < 0)
            return Result<QByteArray>::failure(
                QStringLiteral("cannot read %1: %2").arg(path, systemError(errno)));
        if (n == 0)
            break;
        done += n;
    }
    bytes.truncate(done);
    return bytes;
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

Result<FileStamp> replaceFile(const QString& path, const QByteArray& bytes)
{
    if (Status replaceable = checkReplaceable(path); !replaceable)
        return Result<FileStamp>::failure(replaceable.error());
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return Result<FileStamp>::failure(file.errorString());
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            const QString reason = n < 0 ? file.errorString()
                                         : QStringLiteral("only %1 of %2 bytes could be written")
                                               .arg(done)
                                               .arg(bytes.size());
            file.cancelWriting();
            return Result<FileStamp>::failure(reason);
        }
        done += n;
    }
    if (Status committed = commitSaveFile(file); !committed)
        return Result<FileStamp>::failure(committed.error());
    Result<FileStamp> stamp = stampOfPath(QFile::encodeName(path));
    if (!stamp)
        return stamp;
    stamp.value().hashedLength = bytes.size();
    stamp.value().hash = hashOfBytes(bytes);
    return stamp;
}

Status copyFile(const QString& path, const QString& copy)
{
    ReadFile from;
    if (Status opened = from.open(QFile::encodeName(path)); !opened)
        return opened;
    if (Status replaceable = checkReplaceable(copy); !replaceable)
        return replaceable;
    QSaveFile to(copy);
    to.setDirectWriteFallback(false);
    if (!to.open(QIODevice::WriteOnly))
        return Status::failure(to.errorString());
    auto buffer = std::make_unique<char[]>(static_cast<std::size_t>(CopyChunk));
    for (;;) {
        const qint64 n = from.read(buffer.get(), CopyChunk);
        if (n < 0) {
            const int error = errno;
            to.cancelWriting();
            return Status::failure(
                QStringLiteral("cannot read %1: %2").arg(path, systemError(error)));
        }
        if (n == 0)
            break;
        if (to.write(buffer.get(), n) != n) {
            const QString reason = to.errorString();
            to.cancelWriting();
            return Status::failure(reason);
        }
    }
    return commitSaveFile(to);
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
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Result<FileStamp>::failure(systemError(errno));
    const auto failed = [fd](int error) {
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
    const qint64 oldSize = info.st_size;
    const qint64 newSize = bytes.size();
    if (newSize > oldSize) {
        if (const int error = ::posix_fallocate(fd, oldSize, newSize - oldSize); error != 0) {
            // Only zeros past the old end can have been added.
            [[maybe_unused]] const int cut = ::ftruncate(fd, oldSize);
            return failed(error);
        }
    }
    if (!writeAllAt(fd, bytes.constData(), newSize, 0))
        return failed(errno);
    if (::ftruncate(fd, newSize) != 0 || ::fdatasync(fd) != 0 || ::fstat(fd, &info) != 0)
        return failed(errno);
    if (::close(fd) != 0)
        return Result<FileStamp>::failure(systemError(errno));
    FileStamp stamp = stampOf(info);
    stamp.hashedLength = newSize;
    stamp.hash = hashOfBytes(bytes);
    return stamp;
}

} // namespace varnet
