#include "book/editing/recovery.h"

#include "book/file/bookio.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QtEndian>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace varnet {

namespace {

// The first bytes of every recovery file (version 1 of its header).
constexpr char Magic[] = "Varnet recovery\n";
constexpr qsizetype MagicSize = sizeof(Magic) - 1;
const QString Suffix = QStringLiteral(".recovery");
// No header is longer: a path and a title of at most this many bytes each.
constexpr quint32 MaxNameSize = 16 * 1024;
constexpr qint64 MaxHeaderSize = MagicSize + 2 * (4 + MaxNameSize) + 1 + 4 * 8;

QString lockPathOf(const QString& file) { return file + QStringLiteral(".lock"); }

QByteArray bytesOf(const Text& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

void putU32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void putU64(QByteArray& out, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

void putName(QByteArray& out, const Text& name)
{
    putU32(out, static_cast<quint32>(name.size()));
    out.append(bytesOf(name));
}

// Recovery files outlive the program's current folder: they name books by
// their whole path.
Text absolutePath(const Text& path)
{
    if (path.empty())
        return path;
    return encodeBookPath(QFileInfo(decodeBookPath(path)).absoluteFilePath());
}

// The bits of the header's flags byte. A program that knows only the first
// passes a file with the second over.
constexpr quint8 HasStamp = 1;      // the version of the book's file follows
constexpr quint8 SavingInPlace = 2; // the copy of a save in place
constexpr quint8 AllFlags = HasStamp | SavingInPlace;

QByteArray headerOf(const OpenBook& book, bool savingInPlace)
{
    QByteArray header(Magic, MagicSize);
    putName(header, absolutePath(book.path()));
    putName(header, book.title());
    const std::optional<FileStamp>& stamp = book.fileStamp();
    header.append(char((stamp ? HasStamp : 0) | (savingInPlace ? SavingInPlace : 0)));
    if (stamp) {
        putU64(header, stamp->device);
        putU64(header, stamp->inode);
        putU64(header, static_cast<quint64>(stamp->size));
        putU64(header, static_cast<quint64>(stamp->modifiedNs));
    }
    return header;
}

// Reads a header from its bytes, in order; every read checks what remains.
class HeaderReader {
public:
    explicit HeaderReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {}

    bool magic()
    {
        if (!m_bytes.startsWith(QByteArrayView(Magic, MagicSize)))
            return false;
        m_pos = MagicSize;
        return true;
    }
    bool u8(quint8& value)
    {
        if (m_bytes.size() - m_pos < 1)
            return false;
        value = static_cast<quint8>(m_bytes[m_pos]);
        m_pos += 1;
        return true;
    }
    bool u32(quint32& value)
    {
        if (m_bytes.size() - m_pos < 4)
            return false;
        value = qFromLittleEndian<quint32>(m_bytes.data() + m_pos);
        m_pos += 4;
        return true;
    }
    bool u64(quint64& value)
    {
        if (m_bytes.size() - m_pos < 8)
            return false;
        value = qFromLittleEndian<quint64>(m_bytes.data() + m_pos);
        m_pos += 8;
        return true;
    }
    // No file name holds a NUL byte, so a name with one is damage.
    bool name(Text& text)
    {
        quint32 size = 0;
        if (!u32(size) || size > MaxNameSize || m_bytes.size() - m_pos < qsizetype(size))
            return false;
        text.assign(m_bytes.data() + m_pos, size);
        m_pos += size;
        return text.find('\0') == Text::npos;
    }
    qsizetype position() const { return m_pos; }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

struct Header {
    Text path;
    Text title;
    std::optional<FileStamp> stamp; // without its hash
    bool savingInPlace = false;
    qint64 size = 0; // where the book starts
};

std::optional<Header> readHeader(const QString& file)
{
    const Result<QByteArray> start = readFileStart(file, MaxHeaderSize);
    if (!start)
        return std::nullopt;
    HeaderReader reader(start.value());
    Header header;
    quint8 flags = 0;
    if (!reader.magic() || !reader.name(header.path) || !reader.name(header.title) ||
        !reader.u8(flags) || (flags & ~AllFlags) != 0)
        return std::nullopt;
    header.savingInPlace = (flags & SavingInPlace) != 0;
    if ((flags & HasStamp) != 0) {
        FileStamp stamp;
        quint64 size = 0;
        quint64 modified = 0;
        if (!reader.u64(stamp.device) || !reader.u64(stamp.inode) || !reader.u64(size) ||
            !reader.u64(modified))
            return std::nullopt;
        stamp.size = static_cast<qint64>(size);
        stamp.modifiedNs = static_cast<qint64>(modified);
        header.stamp = stamp;
    }
    header.size = reader.position();
    return header;
}

// The file name's readable part: the book's title in letters that every file
// system takes.
QString readablePart(const Text& title)
{
    QString part;
    for (const char c : title.substr(0, 64)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        part.append(plain ? QLatin1Char(c) : QLatin1Char('_'));
    }
    return part;
}

// Makes `folder` (and the folders above it, as any new folder) for its
// owner alone: recovery files hold whole books. A folder that is already
// there and belongs to this user loses what it grants to others.
bool makePrivateFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
        return false;
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0)
        ::chmod(name.constData(), info.st_mode & 07700);
    return true;
}

// True while a running program holds the lock beside `file`.
bool heldByARunningProgram(const QString& file)
{
    QLockFile lock(lockPathOf(file));
    lock.setStaleLockTime(0); // stale only when its program is gone
    if (lock.tryLock(0)) {
        lock.unlock();
        return false;
    }
    return lock.error() == QLockFile::LockFailedError;
}

// True when the file at `path` reads as a book (its records are checked, not
// kept).
bool readsAsABook(const QString& path)
{
    const RecordFilter keepNone = [](const Table<CardRecord>&) {
        return KeyTest([](std::string_view) { return false; });
    };
    return readBookFile(QFile::encodeName(path), keepNone, Hashing::Skip).ok();
}

// The recovery file `info` when it is pending (pendingRecoveries).
std::optional<RecoveryFile> pendingRecovery(const QFileInfo& info)
{
    const QString file = info.absoluteFilePath();
    if (heldByARunningProgram(file))
        return std::nullopt;
    const std::optional<Header> header = readHeader(file);
    if (!header)
        return std::nullopt;
    RecoveryFile recovery{file, header->path, header->title, info.lastModified(),
                          header->savingInPlace};
    if (header->path.empty())
        return recovery;
    const QString bookPath = decodeBookPath(header->path);
    const QFileInfo book(bookPath);
    if (!book.exists())
        return recovery;
    if (header->savingInPlace) {
        // The save was killed after its last byte was synced, before it
        // removed this copy: the book is saved.
        if (holdsBytesOf(bookPath, file, header->size)) {
            removeRecovery(file);
            return std::nullopt;
        }
        return recovery;
    }
    if (book.lastModified() >= recovery.written && readsAsABook(bookPath))
        return std::nullopt; // the book was saved after these changes
    return recovery;
}

} // namespace

QString recoveryFileFor(const QString& folder, const Text& book)
{
    if (book.empty())
        return QDir(folder).filePath(QStringLiteral("untitled") + Suffix);
    const Text bookPath = absolutePath(book);
    // Books of one name in two folders get two files.
    const QByteArray id =
        QCryptographicHash::hash(bytesOf(bookPath), QCryptographicHash::Sha1).toHex().left(16);
    const Text title = bookPath.substr(bookPath.find_last_of('/') + 1);
    return QDir(folder).filePath(readablePart(title) + QLatin1Char('.') + QString::fromLatin1(id) +
                                 Suffix);
}

std::vector<RecoveryFile> pendingRecoveries(const QString& folder)
{
    std::vector<RecoveryFile> pending;
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QLatin1Char('*') + Suffix}, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : files) {
        if (std::optional<RecoveryFile> recovery = pendingRecovery(info))
            pending.push_back(std::move(*recovery));
    }
    std::sort(pending.begin(), pending.end(),
              [](const RecoveryFile& a, const RecoveryFile& b) { return a.written > b.written; });
    return pending;
}

std::optional<RecoveryFile> pendingRecoveryOf(const QString& folder, const Text& bookPath)
{
    const QFileInfo info(recoveryFileFor(folder, bookPath));
    if (!info.isFile())
        return std::nullopt;
    return pendingRecovery(info);
}

bool removeRecovery(const QString& file)
{
    const bool removed = QFile::remove(file) || !QFileInfo::exists(file);
    QFile::remove(lockPathOf(file));
    return removed;
}

Recovery::Recovery(QString folder)
    : m_folder(std::move(folder))
{}

Recovery::~Recovery() = default;

bool Recovery::take(const QString& file)
{
    if (m_lock && m_file == file)
        return true;
    auto lock = std::make_unique<QLockFile>(lockPathOf(file));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

QString Recovery::takeOwnFile(const QString& file, const QString& previous,
                              std::unique_ptr<QLockFile>& previousLock)
{
    const QString stem = file.chopped(Suffix.size());
    for (int number = 2; number < 100; ++number) {
        const QString own = stem + QLatin1Char('.') + QString::number(number) + Suffix;
        if (own == previous) {
            m_lock = std::move(previousLock);
            return own;
        }
        // A file there is another running copy's, or one a copy that did not
        // end left for the offer at start-up.
        if (!QFileInfo::exists(own) && take(own))
            return own;
    }
    return {};
}

Status Recovery::write(const OpenBook& book)
{
    Result<QByteArray> bytes = writeCardBook(book.book());
    if (!bytes)
        return Status::failure(bytes.error());
    return writeFile(book, bytes.value(), false);
}

Status Recovery::keep(const OpenBook& book, const QByteArray& bytes)
{
    if (m_folder.isEmpty())
        return Status::failure(QStringLiteral("Varnet has no data folder"));
    return writeFile(book, bytes, true);
}

Status Recovery::writeFile(const OpenBook& book, const QByteArray& bytes, bool savingInPlace)
{
    QString file = recoveryFileFor(m_folder, book.path());
    if (!makePrivateFolder(m_folder))
        return Status::failure(QStringLiteral("cannot make the folder %1").arg(m_folder));
    // What a program killed while it wrote this file left beside it.
    removeLeftTemporaries(file);
    const QString previous = m_file;
    std::unique_ptr<QLockFile> previousLock;
    if (previous != file) {
        previousLock = std::move(m_lock);
        // Another running copy of the program keeps its changes of this book
        // there: this copy's go to a file of their own.
        if (!take(file)) {
            file = takeOwnFile(file, previous, previousLock);
            if (file.isEmpty()) {
                m_lock = std::move(previousLock);
                return Status::failure(
                    QStringLiteral("another copy of Varnet keeps the changes of this book"));
            }
        }
    }
    const Result<FileStamp> written =
        replacePrivateFile(file, headerOf(book, savingInPlace) + bytes);
    if (!written) {
        if (previousLock)
            m_lock = std::move(previousLock);
        return Status::failure(written.error());
    }
    m_file = file;
    if (!previous.isEmpty() && previous != file) {
        previousLock.reset();
        removeRecovery(previous);
    }
    return Status::success();
}

void Recovery::discard()
{
    if (m_file.isEmpty())
        return;
    QFile::remove(m_file);
    m_lock.reset();
    m_file.clear();
}

Result<OpenBook> Recovery::restore(const RecoveryFile& recovery)
{
    const std::optional<Header> header = readHeader(recovery.file);
    if (!header)
        return Result<OpenBook>::failure(
            QStringLiteral("%1 is not a recovery file").arg(recovery.file));
    Result<CardBook> book = readBookAt(recovery.file, header->size);
    if (!book)
        return Result<OpenBook>::failure(book.error());
    // The save's question whether another program changed the book's file
    // then compares with the version these changes started from, when that
    // file has not changed since.
    // A save in place that did not finish changed the file itself: the file
    // that save wrote (the same device and inode) is taken as the one these
    // changes started from, so that saving them does not ask about it.
    std::optional<FileStamp> stamp;
    if (header->stamp && !header->path.empty()) {
        const Result<FileStamp> now = stampOfFile(decodeBookPath(header->path));
        if (now && now.value().device == header->stamp->device &&
            now.value().inode == header->stamp->inode &&
            (header->savingInPlace || (now.value().size == header->stamp->size &&
                                       now.value().modifiedNs == header->stamp->modifiedNs)))
            stamp = now.value();
    }
    discard();
    if (take(recovery.file))
        m_file = recovery.file;
    return OpenBook::withUnsavedChanges(std::move(book).value(), header->path, header->title,
                                        stamp);
}

} // namespace varnet
