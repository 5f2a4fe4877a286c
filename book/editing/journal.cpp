#include "book/editing/journal.h"

#include "book/file/sizedbytes.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

namespace varnet {

namespace {

constexpr char Magic[] = "Varnet journal\n";
constexpr qsizetype MagicSize = sizeof(Magic) - 1;
// No header is longer: a path and a title of at most this many bytes each.
constexpr quint32 MaxNameSize = 16 * 1024;
// No change is longer than an import of every record a book can hold.
constexpr quint32 MaxChangeSize = 1u << 30;

// The kinds of change in a record, its first byte.
constexpr char EditChange = 0;
constexpr char BalanceChange = 1;
constexpr char PlaceholdersChange = 2;

// CRC-32 (IEEE 802.3, reflected), as zip and PNG compute it.
constexpr std::array<quint32, 256> crcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 n = 0; n < 256; ++n) {
        quint32 c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<quint32, 256> CrcTable = crcTable();

quint32 crc32(const char* data, qsizetype size)
{
    quint32 c = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i)
        c = CrcTable[(c ^ static_cast<quint8>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::optional<JournalChange> decodeChange(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    const QByteArrayView rest = bytes.sliced(1);
    switch (bytes[0]) {
    case EditChange:
        if (std::optional<BookEdit> edit = decodeEdit(rest))
            return JournalChange(std::move(*edit));
        return std::nullopt;
    case BalanceChange: {
        SizedReader reader(rest);
        EmptyBalanceAdded added;
        if (!reader.text(added.Key, MaxChangeSize) || !reader.atEnd())
            return std::nullopt;
        return JournalChange(std::move(added));
    }
    case PlaceholdersChange: {
        SizedReader reader(rest);
        PlaceholdersAdded added;
        if (!reader.text(added.Key, MaxChangeSize) ||
            !reader.text(added.EntryDate, MaxChangeSize) || !reader.atEnd())
            return std::nullopt;
        return JournalChange(std::move(added));
    }
    default:
        return std::nullopt;
    }
}

std::optional<JournalHeader> decodeHeader(QByteArrayView bytes, qsizetype& size)
{
    if (!bytes.startsWith(QByteArrayView(Magic, MagicSize)))
        return std::nullopt;
    SizedReader reader(bytes);
    JournalHeader header;
    quint8 base = 0;
    if (!reader.skip(MagicSize) || !reader.text(header.path, MaxNameSize) ||
        !reader.text(header.title, MaxNameSize) || !reader.u8(base) || base > 2)
        return std::nullopt;
    header.base = JournalBase(base);
    if (header.base != JournalBase::Empty) {
        quint64 size64 = 0;
        quint64 modified = 0;
        quint64 hashed = 0;
        if (!reader.u64(header.stamp.device) || !reader.u64(header.stamp.inode) ||
            !reader.u64(size64) || !reader.u64(modified) || !reader.u64(hashed) ||
            !reader.u64(header.stamp.hash))
            return std::nullopt;
        header.stamp.size = qint64(size64);
        header.stamp.modifiedNs = qint64(modified);
        header.stamp.hashedLength = qint64(hashed);
    }
    const qsizetype checked = reader.position();
    quint32 crc = 0;
    if (!reader.u32(crc) || crc != crc32(bytes.data(), checked))
        return std::nullopt;
    size = reader.position();
    return header;
}

bool syncFolderOf(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

QString systemReason(const QString& path)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, std::size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

QByteArray encodeJournalHeader(const JournalHeader& header)
{
    QByteArray out(Magic, MagicSize);
    putText(out, header.path);
    putText(out, header.title);
    out.append(char(header.base));
    if (header.base != JournalBase::Empty) {
        putU64(out, header.stamp.device);
        putU64(out, header.stamp.inode);
        putU64(out, quint64(header.stamp.size));
        putU64(out, quint64(header.stamp.modifiedNs));
        putU64(out, quint64(header.stamp.hashedLength));
        putU64(out, header.stamp.hash);
    }
    putU32(out, crc32(out.constData(), out.size()));
    return out;
}

QByteArray journalRecord(const JournalChange& change)
{
    QByteArray body;
    if (const BookEdit* edit = std::get_if<BookEdit>(&change)) {
        body.append(EditChange);
        body.append(encodeEdit(*edit));
    } else if (const auto* balance = std::get_if<EmptyBalanceAdded>(&change)) {
        body.append(BalanceChange);
        putText(body, balance->Key);
    } else {
        const auto& placeholders = std::get<PlaceholdersAdded>(change);
        body.append(PlaceholdersChange);
        putText(body, placeholders.Key);
        putText(body, placeholders.EntryDate);
    }
    QByteArray record;
    record.reserve(body.size() + 8);
    putU32(record, quint32(body.size()));
    record.append(body);
    putU32(record, crc32(record.constData(), record.size()));
    return record;
}

bool replayChange(OpenBook& book, const JournalChange& change)
{
    if (const BookEdit* edit = std::get_if<BookEdit>(&change))
        return !changesNothing(book.apply(*edit));
    if (const auto* balance = std::get_if<EmptyBalanceAdded>(&change))
        return book.findOrCreateBalance(balance->Key) != 0;
    const auto& placeholders = std::get<PlaceholdersAdded>(change);
    book.addPlaceholders(placeholders.Key, placeholders.EntryDate);
    return true;
}

std::optional<JournalRead> readJournal(const QString& path)
{
    const Result<QByteArray> read = readRegularFile(path, std::numeric_limits<qint64>::max());
    if (!read)
        return std::nullopt;
    const QByteArray& bytes = read.value();
    qsizetype headerSize = 0;
    std::optional<JournalHeader> header = decodeHeader(bytes, headerSize);
    if (!header)
        return std::nullopt;
    JournalRead journal;
    journal.header = std::move(*header);
    journal.fileSize = bytes.size();
    qsizetype pos = headerSize;
    while (true) {
        SizedReader reader(QByteArrayView(bytes).sliced(pos));
        quint32 length = 0;
        if (!reader.u32(length) || length > MaxChangeSize || !reader.skip(length))
            break;
        quint32 crc = 0;
        if (!reader.u32(crc) || crc != crc32(bytes.constData() + pos, 4 + length))
            break;
        std::optional<JournalChange> change =
            decodeChange(QByteArrayView(bytes).sliced(pos + 4, length));
        if (!change)
            break;
        journal.changes.push_back(std::move(*change));
        pos += 4 + length + 4;
    }
    journal.validSize = pos;
    return journal;
}

Result<JournalFile> JournalFile::create(const QString& path, const JournalHeader& header)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result<JournalFile>::failure(systemReason(path));
    JournalFile journal(fd, 0);
    const QByteArray bytes = encodeJournalHeader(header);
    if (!writeAll(fd, bytes.constData(), bytes.size()) || ::fdatasync(fd) != 0 ||
        !syncFolderOf(path)) {
        const QString reason = systemReason(path);
        ::unlink(name.constData());
        return Result<JournalFile>::failure(reason);
    }
    journal.m_size = bytes.size();
    return journal;
}

Result<JournalFile> JournalFile::reopen(const QString& path, qint64 validSize)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Result<JournalFile>::failure(systemReason(path));
    JournalFile journal(fd, validSize);
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        return Result<JournalFile>::failure(QStringLiteral("%1 is not a journal").arg(path));
    if ((info.st_mode & 077) != 0)
        ::fchmod(fd, 0600);
    if (::ftruncate(fd, validSize) != 0 || ::lseek(fd, validSize, SEEK_SET) < 0 ||
        ::fdatasync(fd) != 0)
        return Result<JournalFile>::failure(systemReason(path));
    return journal;
}

JournalFile::JournalFile(JournalFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
{}

JournalFile& JournalFile::operator=(JournalFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
    }
    return *this;
}

JournalFile::~JournalFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Status JournalFile::append(const QByteArray& record)
{
    if (!writeAll(m_fd, record.constData(), record.size())) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        // A part written would end the journal there: what follows could
        // never be read.
        if (::ftruncate(m_fd, m_size) == 0)
            ::lseek(m_fd, m_size, SEEK_SET);
        return Status::failure(reason);
    }
    m_size += record.size();
    return Status::success();
}

Status JournalFile::sync()
{
    if (::fdatasync(m_fd) != 0)
        return Status::failure(QString::fromLocal8Bit(std::strerror(errno)));
    return Status::success();
}

} // namespace varnet
