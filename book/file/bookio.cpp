#include "book/file/bookio.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

std::chrono::milliseconds& installedLockWait()
{
    static std::chrono::milliseconds wait = std::chrono::seconds(10);
    return wait;
}

// Takes a lock of `kind` (LOCK_SH or LOCK_EX) on the open file `fd`, waiting
// at most lockWait() for other programs to let go of theirs. True also where
// the file system keeps no such locks: there is nothing to wait for then.
bool waitForLock(int fd, int kind)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + lockWait();
    std::chrono::milliseconds pause(1);
    for (;;) {
        if (::flock(fd, kind | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return true;
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, until - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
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
        // A save in place holds the file while it writes: its bytes are
        // read once it is done, and not while it is half written. The size
        // is the one after the save.
        if (!waitForLock(m_fd, LOCK_SH))
            return QStringLiteral("another program is writing it; try again when it is done");
        if (::fstat(m_fd, &m_info) != 0)
            return systemError(errno);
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

bool stillVersion(const QString& path, const FileStamp& stamp)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           sameVersion(stampOf(info), stamp);
}

bool holdsBytesOf(const QString& path, const QString& other, qint64 offset)
{
    ReadFile file;
    ReadFile source;
    if (!file.open(QFile::encodeName(path)) || !source.open(QFile::encodeName(other)) ||
        source.size() - offset != file.size() || !source.seek(offset))
        return false;
    auto mine = std::make_unique<char[]>(static_cast<std::size_t>(CopyChunk));
    auto theirs = std::make_unique<char[]>(static_cast<std::size_t>(CopyChunk));
    for (qint64 left = file.size(); left > 0;) {
        const qint64 n = file.read(mine.get(), std::min(CopyChunk, left));
        if (n <= 0)
            return false;
        for (qint64 done = 0; done < n;) {
            const qint64 m = source.read(theirs.get() + done, n - done);
            if (m <= 0)
                return false;
            done += m;
        }
        if (std::memcmp(mine.get(), theirs.get(), static_cast<std::size_t>(n)) != 0)
            return false;
        left -= n;
    }
    return true;
}

std::chrono::milliseconds lockWait() { return installedLockWait(); }

LockWaitScope::LockWaitScope(std::chrono::milliseconds wait)
    : m_previous(std::exchange(installedLockWait(), wait))
{}

LockWaitScope::~LockWaitScope() { installedLockWait() = m_previous; }

namespace {

// Whether a file of `info` may be replaced.
Status replaceable(const struct stat& info)
{
    if (!S_ISREG(info.st_mode))
        return Status::failure(QStringLiteral("it is %1").arg(kindOf(info.st_mode)));
    // Root may write any file; a file that nobody may write is meant to stay
    // as it is all the same.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return Status::failure(QStringLiteral("the file is read-only"));
    return Status::success();
}

// checkReplaceable of the entry at `path` itself: a symbolic link there may
// always be replaced, as it is what is replaced, not what it leads to.
Status checkReplaceableEntry(const QByteArray& path)
{
    struct stat info = {};
    if (::lstat(path.constData(), &info) != 0 || S_ISLNK(info.st_mode))
        return Status::success();
    return replaceable(info);
}

} // namespace

Status checkReplaceable(const QString& path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Status::success(); // a new file, or the save tells what is wrong
    return replaceable(info);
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

// A second name for a file; 0, or the error.
int linkFile(const QByteArray& existing, const QByteArray& name)
{
    if (const int error = faultOf(SaveCall::Link))
        return error;
    return ::link(existing.constData(), name.constData()) == 0 ? 0 : errno;
}

// The errors of a link that the file system cannot make at all (FAT and
// other systems without links, another device, a file with too many
// links, one the user may not link to): a copy is made instead.
bool linksUnsupported(int error)
{
    return error == EPERM || error == EXDEV || error == EMLINK || error == EOPNOTSUPP ||
           error == ENOSYS;
}

// Puts the renames of a folder on the disk, as a file's sync does its bytes.
void syncFolderOf(const QByteArray& name)
{
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : name.left(std::max<qsizetype>(slash, 1));
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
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

// Who may do what with a file: its owner, group and mode, and its extended
// attributes, its access control list among them (the system keeps that as
// the attribute system.posix_acl_access).
struct Access {
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::vector<std::pair<QByteArray, QByteArray>> attributes; // name, value
};

// The extended attributes of a file, through `list` and `get`
// (flistxattr/fgetxattr or listxattr/getxattr, errno on failure). An
// attribute that cannot be read, or a file system without them, gives none.
template <typename List, typename Get>
std::vector<std::pair<QByteArray, QByteArray>> attributesOf(List list, Get get)
{
    // A size asked first may have grown by the time of the read (ERANGE).
    const auto sized = [](const auto& read, QByteArray& into) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            const ssize_t size = read(nullptr, 0);
            if (size < 0)
                return false;
            into.resize(qsizetype(size));
            const ssize_t n = read(into.data(), std::size_t(size));
            if (n >= 0) {
                into.resize(qsizetype(n));
                return true;
            }
            if (errno != ERANGE)
                return false;
        }
        return false;
    };
    std::vector<std::pair<QByteArray, QByteArray>> attributes;
    QByteArray names;
    if (!sized(list, names))
        return attributes;
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value;
        if (sized([&](char* into, std::size_t size) { return get(name.constData(), into, size); },
                  value))
            attributes.emplace_back(name, value);
    }
    return attributes;
}

std::vector<std::pair<QByteArray, QByteArray>> attributesOf(int fd)
{
    return attributesOf([fd](char* into, std::size_t size) { return ::flistxattr(fd, into, size); },
                        [fd](const char* name, char* into, std::size_t size) {
                            return ::fgetxattr(fd, name, into, size);
                        });
}

Access accessOf(const struct stat& info, std::vector<std::pair<QByteArray, QByteArray>> attributes)
{
    return Access{info.st_uid, info.st_gid, info.st_mode & 07777, std::move(attributes)};
}

// The access of the file at `path` (the file a link leads to); nothing when
// there is no file.
std::optional<Access> accessOfFile(const QByteArray& path)
{
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return std::nullopt;
    const char* file = path.constData();
    return accessOf(
        info,
        attributesOf([file](char* into, std::size_t size) { return ::listxattr(file, into, size); },
                     [file](const char* name, char* into, std::size_t size) {
                         return ::getxattr(file, name, into, size);
                     }));
}

// Gives the new file open at `fd` the access of the file it takes the place
// of, as far as this process may: root sets any owner and group, another
// user only a group of theirs (the system refuses the rest, and the file
// stays theirs); the mode after the owner, as a change of owner clears the
// set-user-ID bit; then the attributes, each on its own, passing over those
// the file system or the process may not set, and removing any the new file
// got from its folder (a default access control list) that the old one
// lacks.
void giveAccess(int fd, const Access& access)
{
    struct stat info = {};
    if (::fstat(fd, &info) == 0 && (info.st_uid != access.owner || info.st_gid != access.group)) {
        if (::fchown(fd, access.owner, access.group) != 0 && errno == EPERM &&
            ::fchown(fd, uid_t(-1), access.group) != 0) {
            // Not a group of the saver's: the file keeps theirs.
        }
    }
    ::fchmod(fd, access.mode);
    for (const auto& attribute : attributesOf(fd)) {
        const QByteArray& name = attribute.first;
        const bool kept = std::any_of(access.attributes.begin(), access.attributes.end(),
                                      [&name](const auto& old) { return old.first == name; });
        if (!kept)
            ::fremovexattr(fd, name.constData());
    }
    for (const auto& [name, value] : access.attributes)
        ::fsetxattr(fd, name.constData(), value.constData(), std::size_t(value.size()), 0);
}

// The temporary files of a save: the name of their place, this mark, and six
// letters or digits.
constexpr char TemporaryMark[] = ".varnet-";
constexpr qsizetype SuffixSize = 6;
constexpr char SuffixLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

QByteArray temporaryName(const QByteArray& place)
{
    QByteArray name = place + TemporaryMark;
    for (qsizetype i = 0; i < SuffixSize; ++i)
        name += SuffixLetters[QRandomGenerator::global()->bounded(int(sizeof(SuffixLetters) - 1))];
    return name;
}

// True when `entry`, a name in a folder, is one temporaryName gives for the
// place whose name in that folder is `place`.
bool isTemporaryName(QByteArrayView entry, QByteArrayView place)
{
    const qsizetype markSize = qsizetype(sizeof(TemporaryMark) - 1);
    if (entry.size() != place.size() + markSize + SuffixSize || !entry.startsWith(place) ||
        entry.sliced(place.size(), markSize) != QByteArrayView(TemporaryMark, markSize))
        return false;
    const QByteArrayView suffix = entry.last(SuffixSize);
    return std::all_of(suffix.begin(), suffix.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

// A shared lock on a file, held for the object's life: as long as a save
// holds its temporary files so, no other copy of the program takes them for
// ones a killed save left (removeLeftTemporaries).
class FileHold {
public:
    FileHold() = default;
    ~FileHold()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;

    // Lets go of a file whose last name was removed. The close that ends the
    // file frees all its pages in the page cache, some milliseconds for a
    // large book: a thread of its own does it, and the save does not wait.
    void releaseRemoved()
    {
        if (m_fd < 0)
            return;
        const int fd = std::exchange(m_fd, -1);
        try {
            std::thread([fd] { ::close(fd); }).detach();
        } catch (const std::system_error&) {
            ::close(fd);
        }
    }

    // Holds the file open at `fd`, under a descriptor of its own that stays
    // open when `fd` is closed. False when the file is another program's
    // to remove: it holds it, or `name` no longer leads to it.
    bool takeOpen(int fd, const QByteArray& name)
    {
        const int held = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        return held < 0 || take(held, name);
    }
    // Holds the file at `name`; false as takeOpen, also when `name` is gone.
    // A file that cannot be opened to read is not held: another copy of the
    // program cannot open it to remove it either.
    bool takeNamed(const QByteArray& name)
    {
        const int held =
            ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (held < 0)
            return errno != ENOENT;
        return take(held, name);
    }

private:
    bool take(int held, const QByteArray& name)
    {
        const bool taken = ::flock(held, LOCK_SH | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        struct stat opened = {};
        struct stat named = {};
        if (!taken || ::fstat(held, &opened) != 0 || ::lstat(name.constData(), &named) != 0 ||
            opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) {
            ::close(held);
            return false;
        }
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = held;
        return true;
    }

    int m_fd = -1;
};

// A new file beside `place`, under a name no other file has, held while it
// exists and removed again unless it was renamed into a place (kept).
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

    // Creates the file with the access of the file it is to replace (`like`,
    // giveAccess) when there is one, else with the usual permissions of a
    // new file. Until it has that access only its owner may open it, so
    // that nobody keeps it open to read the bytes that follow.
    bool create(const QByteArray& place, const std::optional<Access>& like)
    {
        if (!open(place, like ? 0600 : 0666))
            return false;
        if (like)
            giveAccess(m_fd, *like);
        return true;
    }

    // Creates the file for its owner alone (0600), whatever the folder
    // would give a new file.
    bool createPrivate(const QByteArray& place)
    {
        if (!open(place, 0600))
            return false;
        ::fchmod(m_fd, 0600);
        return true;
    }

    // Gives the file at `existing` a second name beside `place`; 0, or the
    // error.
    int link(const QByteArray& existing, const QByteArray& place)
    {
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QByteArray name = temporaryName(place);
            if (const int error = linkFile(existing, name); error != 0) {
                if (error != EEXIST)
                    return error;
                continue;
            }
            if (m_hold.takeNamed(name)) {
                m_name = name;
                return 0;
            }
        }
        return EEXIST;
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
    int fd() const { return m_fd; }
    // The file's name was removed: it is let go of (FileHold::releaseRemoved).
    void releaseRemoved() { m_hold.releaseRemoved(); }
    // The bytes written so far.
    qint64 size() const { return m_size; }
    // The file is in its place now, under another name.
    void keep() { m_kept = true; }

private:
    // A new name beside `place` (temporaryName): never a file that is there,
    // nor one that a symbolic link there leads to. The file is held from
    // before its first byte.
    bool open(const QByteArray& place, mode_t mode)
    {
        for (int attempt = 0; attempt < 64; ++attempt) {
            const QByteArray name = temporaryName(place);
            const int fd = openToWrite(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
            if (fd < 0) {
                if (errno != EEXIST)
                    return false;
                continue;
            }
            // Another copy of the program that removes left temporary files
            // took it before it was held: it is that program's to remove.
            if (!m_hold.takeOpen(fd, name)) {
                ::close(fd);
                continue;
            }
            m_fd = fd;
            m_name = name;
            return true;
        }
        errno = EEXIST;
        return false;
    }

    int m_fd = -1;
    QByteArray m_name;
    qint64 m_size = 0;
    bool m_kept = false;
    FileHold m_hold; // let go of after the name is removed
};

// The reason of a failed call, from errno.
QString lastError() { return systemError(errno); }

// The bytes of a new file are written in pieces of this size, and each piece
// is sent on its way to the disk as soon as it is written (startWriteback).
constexpr qint64 SyncPiece = 4 * 1024 * 1024;

// Starts putting the `size` bytes written at `offset` on the disk without
// waiting for them, so that the file's sync at the end finds most of its bytes
// there already, the disk having written them while the rest was made. Only a
// hint: the sync reports any failure of those writes.
void startWriteback(int fd, qint64 offset, qint64 size)
{
    ::sync_file_range(fd, offset, size, SYNC_FILE_RANGE_WRITE);
}

// Writes a book's pieces to a new file (BookSink), each on a thread of its
// own while the writer makes the next one, hashing them as they go (the
// stamp of the file written) and starting each one's way to the disk. One
// piece is written at a time, in file order.
class FileSink final : public BookSink {
public:
    explicit FileSink(NewFile& file)
        : m_file(file)
    {}
    ~FileSink() override { static_cast<void>(finish()); }
    FileSink(const FileSink&) = delete;
    FileSink& operator=(const FileSink&) = delete;

    bool write(const char* data, qint64 size) override
    {
        if (!finish())
            return false;
        try {
            m_pending = std::async(std::launch::async,
                                   [this, data, size] { return writePiece(data, size); });
        } catch (const std::system_error&) {
            // No thread to be had: the piece is written here and now.
            return writePiece(data, size);
        }
        return true;
    }
    bool finish() override
    {
        if (m_pending.valid())
            m_pending.get();
        return m_error == 0;
    }
    QString error() const override { return systemError(m_error); }
    qint64 pieceSize() const override { return SyncPiece; }

    // The errno value of the failure; 0 when every piece was written.
    int errorCode() const { return m_error; }
    const PrefixHash& hash() const { return m_hash; }

private:
    bool writePiece(const char* data, qint64 size)
    {
        const qint64 offset = m_file.size();
        if (!m_file.write(data, size)) {
            m_error = errno != 0 ? errno : EIO;
            return false;
        }
        m_hash.add(data, size);
        startWriteback(m_file.fd(), offset, size);
        return true;
    }

    NewFile& m_file;
    std::future<bool> m_pending;
    int m_error = 0;
    PrefixHash m_hash;
};

// What a save puts in its new file: bytes held whole, or a book, whose bytes
// are made piece by piece as they are written (FileSink).
class Content {
public:
    Content(const QByteArray& bytes)
        : m_bytes(&bytes)
    {}
    Content(const CardBook& book)
        : m_book(&book)
    {}

    // Writes it all to `file`, noting in `stamp` the length and hash of what
    // was written; on failure the reason is left in `reason`.
    bool writeTo(NewFile& file, FileStamp& stamp, QString& reason) const
    {
        if (m_bytes) {
            for (qint64 done = 0; done < m_bytes->size(); done += SyncPiece) {
                const qint64 piece = std::min(SyncPiece, m_bytes->size() - done);
                if (!file.write(m_bytes->constData() + done, piece)) {
                    reason = lastError();
                    return false;
                }
                startWriteback(file.fd(), done, piece);
            }
            stamp.hashedLength = m_bytes->size();
            stamp.hash = hashOfBytes(*m_bytes);
            return true;
        }
        FileSink sink(file);
        if (const Status written = writeCardBook(*m_book, sink); !written) {
            // The reason of a failed write holds errno: it stays for the
            // callers that tell lastError().
            if (sink.errorCode() != 0)
                errno = sink.errorCode();
            reason = written.error();
            return false;
        }
        stamp.hashedLength = sink.hash().length();
        stamp.hash = sink.hash().value();
        return true;
    }

private:
    const QByteArray* m_bytes = nullptr;
    const CardBook* m_book = nullptr;
};

// Writes `content` to a new file beside the file at `name`, synced and closed,
// and notes it in `stamp`; the reason of a failure is left in `reason`.
bool writeBeside(NewFile& file, const QByteArray& name, const Content& content, FileStamp& stamp,
                 QString& reason)
{
    if (!file.create(name, accessOfFile(name))) {
        reason = lastError();
        return false;
    }
    FileStamp written;
    if (!content.writeTo(file, written, reason))
        return false;
    if (!file.finish(stamp)) {
        reason = lastError();
        return false;
    }
    stamp.hashedLength = written.hashedLength;
    stamp.hash = written.hash;
    return true;
}

// Copies the file at `from` to a new file beside `place`, synced and closed,
// with the access of `from` (its mode, owner, group and attributes): the
// copy is renamed over `place`, whatever is there, so it never takes the
// access of what it replaces, nor writes through a link there.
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
    if (!copy.create(place, accessOf(old.info(), attributesOf(old.fd())))) {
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
        startWriteback(copy.fd(), offset, n);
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
    case SaveCall::Link:
        return "link";
    }
    return "?";
}

SaveFaultScope::SaveFaultScope(SaveFault fault)
    : m_previous(std::exchange(installedFault(), std::move(fault)))
{}

SaveFaultScope::~SaveFaultScope() { installedFault() = std::move(m_previous); }

namespace {

Result<FileStamp> replaceFileWith(const QString& path, const Content& content)
{
    if (Status replaceable = checkReplaceable(path); !replaceable)
        return Result<FileStamp>::failure(replaceable.error());
    const QByteArray name = finalName(path);
    NewFile file;
    FileStamp stamp;
    if (QString reason; !writeBeside(file, name, content, stamp, reason))
        return Result<FileStamp>::failure(reason);
    if (!renameFile(file.name(), name))
        return Result<FileStamp>::failure(lastError());
    file.keep();
    syncFolderOf(name);
    return stamp;
}

} // namespace

Result<FileStamp> replaceFile(const QString& path, const QByteArray& bytes)
{
    return replaceFileWith(path, Content(bytes));
}

Result<FileStamp> replaceFile(const QString& path, const CardBook& book)
{
    return replaceFileWith(path, Content(book));
}

Result<FileStamp> replacePrivateFile(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info = {};
    if (::lstat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        return Result<FileStamp>::failure(QStringLiteral("it is %1").arg(kindOf(info.st_mode)));
    NewFile file;
    FileStamp stamp;
    if (!file.createPrivate(name) || !file.write(bytes.constData(), bytes.size()) ||
        !file.finish(stamp) || !renameFile(file.name(), name))
        return Result<FileStamp>::failure(lastError());
    file.keep();
    syncFolderOf(name);
    stamp.hashedLength = bytes.size();
    stamp.hash = hashOfBytes(bytes);
    return stamp;
}

namespace {

BackedUpReplace replaceWithBackupOf(const QString& path, const Content& content,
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
    if (QString reason; !writeBeside(file, name, content, stamp, reason))
        return bookFailed(reason);

    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        // Nothing to keep: a new file.
        if (!renameFile(file.name(), name))
            return bookFailed(lastError());
        file.keep();
        return BackedUpReplace::done(stamp);
    }

    // The backup is the entry at its path: a symbolic link there is replaced
    // like a file, never followed.
    const QByteArray backupName = QFile::encodeName(backup);
    if (Status replaceable = checkReplaceableEntry(backupName); !replaceable)
        return backupFailed(replaceable.error());
    // The old file becomes the backup: by a second name beside the backup's
    // place, where the file system makes links (the same bytes, owner,
    // permissions and attributes, whatever its size), else by a copy of it
    // with the same access.
    NewFile copy;
    const int linkError = copy.link(name, backupName);
    const bool linked = linkError == 0;
    if (!linked) {
        if (!linksUnsupported(linkError))
            return backupFailed(systemError(linkError));
        if (QString reason; !copyBeside(copy, name, backupName, reason))
            return backupFailed(reason);
    }

    // The old backup is set aside, not removed, until the file is in place:
    // a failure after this puts it back. Where links are made it keeps its
    // name meanwhile, under a second one.
    NewFile aside;
    FileHold oldBackup;
    const bool hadBackup = ::lstat(backupName.constData(), &info) == 0;
    if (hadBackup) {
        const int asideError = linked ? aside.link(backupName, backupName) : EPERM;
        if (asideError != 0 && !linksUnsupported(asideError))
            return backupFailed(systemError(asideError));
        if (asideError != 0) {
            FileStamp ignored;
            if (!aside.createPrivate(backupName) || !aside.finish(ignored))
                return backupFailed(lastError());
            // Under the name it is set aside as, the old backup is held too.
            oldBackup.takeNamed(backupName);
            if (!renameFile(backupName, aside.name()))
                return backupFailed(lastError());
            aside.keep(); // it holds the old backup now
        }
    }
    // Puts the backup back as it was; false when it cannot be, and the old
    // backup stays under the name it was set aside as.
    const auto restoreBackup = [&] {
        if (hadBackup)
            return renameFile(aside.name(), backupName);
        return ::unlink(backupName.constData()) == 0 || errno == ENOENT;
    };
    const auto unrestored = [&](const QString& reason) {
        aside.keep();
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
    // A second name is gone with the rename; one left (the backup was a name
    // of the same file already) is removed with the object.
    if (!linked)
        copy.keep();
    if (!renameFile(file.name(), name)) {
        const QString reason = lastError();
        if (!restoreBackup())
            return bookFailed(unrestored(reason));
        return bookFailed(reason);
    }
    file.keep();
    if (hadBackup) {
        ::unlink(aside.name().constData());
        aside.keep();
        aside.releaseRemoved();
        oldBackup.releaseRemoved();
    }
    return BackedUpReplace::done(stamp);
}

} // namespace

BackedUpReplace replaceWithBackup(const QString& path, const QByteArray& bytes,
                                  const QString& backup)
{
    return replaceWithBackupOf(path, Content(bytes), backup);
}

BackedUpReplace replaceWithBackup(const QString& path, const CardBook& book, const QString& backup)
{
    return replaceWithBackupOf(path, Content(book), backup);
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
    // Held from before the old bytes are read until the new ones are on the
    // disk: no reader sees the file half written, and none that began
    // before is cut short.
    if (!waitForLock(fd, LOCK_EX)) {
        ::close(fd);
        return Result<FileStamp>::failure(
            QStringLiteral("another program is reading it; try again when it is done"));
    }
    if (::fstat(fd, &info) != 0)
        return failed(errno);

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
        if (fd < 0) {
            fd = openToWrite(name, O_RDWR | O_NONBLOCK);
            if (fd >= 0)
                waitForLock(fd, LOCK_EX);
        }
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

namespace {

// Removes the file at `file`, a temporary file by its name, unless a running
// program holds it or it is no regular file.
void removeIfLeft(const QByteArray& file)
{
    struct stat named = {};
    if (::lstat(file.constData(), &named) != 0 || !S_ISREG(named.st_mode))
        return;
    const int fd =
        ::open(file.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return;
    struct stat opened = {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::lstat(file.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
        opened.st_ino == named.st_ino)
        ::unlink(file.constData());
    ::close(fd);
}

void removeTemporariesOf(const QByteArray& place)
{
    const qsizetype slash = place.lastIndexOf('/');
    const QByteArray folder =
        slash < 0 ? QByteArray(".") : place.left(std::max<qsizetype>(slash, 1));
    const QByteArray placeName = place.mid(slash + 1);
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    std::vector<QByteArray> found;
    while (const struct dirent* entry = ::readdir(dir)) {
        const QByteArrayView entryName(entry->d_name);
        if (isTemporaryName(entryName, placeName))
            found.push_back(folder + '/' + entryName.toByteArray());
    }
    ::closedir(dir);
    for (const QByteArray& file : found)
        removeIfLeft(file);
}

} // namespace

void removeLeftTemporaries(const QString& path)
{
    const QByteArray entry = QFile::encodeName(path);
    removeTemporariesOf(entry);
    if (const QByteArray target = finalName(path); target != entry)
        removeTemporariesOf(target);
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
    // A book that cannot be stored is refused before the file system is
    // touched (a text too long for the format as it is written: the new file
    // then goes, and the old one stays).
    if (Status storable = checkStorable(book); !storable)
        return Status::failure(QStringLiteral("cannot save %1: %2").arg(path, storable.error()));
    Result<FileStamp> written = replaceFile(path, book);
    if (!written)
        return Status::failure(QStringLiteral("cannot save %1: %2").arg(path, written.error()));
    return Status::success();
}

} // namespace varnet
