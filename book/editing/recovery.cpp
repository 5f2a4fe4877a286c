#include "book/editing/recovery.h"

#include "book/file/bookio.h"
#include "book/file/sizedbytes.h"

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
const QString JournalSuffix = QStringLiteral(".journal");
// No header is longer: a path and a title of at most this many bytes each.
constexpr quint32 MaxNameSize = 16 * 1024;
constexpr qint64 MaxHeaderSize = MagicSize + 2 * (4 + MaxNameSize) + 1 + 4 * 8;

QString lockPathOf(const QString& file) { return file + QStringLiteral(".lock"); }

// The journal beside the recovery file `file`, under the same lock.
QString journalPathOf(const QString& file) { return file.chopped(Suffix.size()) + JournalSuffix; }

// The same version of the same file: a save, another program's write or a
// file put in its place gives another.
bool sameVersion(const FileStamp& a, const FileStamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedNs == b.modifiedNs;
}

// True when `own` is the recovery file `file` or one numbered beside it.
bool sameSlot(const QString& own, const QString& file)
{
    return own == file || own.startsWith(file.chopped(Suffix.size()) + u'.');
}

bool fileIsVersion(const QString& path, const FileStamp& stamp)
{
    const Result<FileStamp> now = stampOfFile(path);
    return now && sameVersion(now.value(), stamp);
}

QByteArray bytesOf(const Text& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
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
    putText(header, absolutePath(book.path()));
    putText(header, book.title());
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

// A name of the header: no file name holds a NUL byte, so a name with one is
// damage.
bool readName(SizedReader& reader, Text& name)
{
    return reader.text(name, MaxNameSize) && name.find('\0') == Text::npos;
}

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
    SizedReader reader(start.value());
    Header header;
    quint8 flags = 0;
    if (!start.value().startsWith(QByteArrayView(Magic, MagicSize)) || !reader.skip(MagicSize) ||
        !readName(reader, header.path) || !readName(reader, header.title) || !reader.u8(flags) ||
        (flags & ~AllFlags) != 0)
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

// The recovery file `info` when it is pending (pendingRecoveries), without
// a journal.
std::optional<RecoveryFile> pendingCopy(const QString& file, const Header& header,
                                        const QDateTime& written)
{
    RecoveryFile recovery{file, header.path, header.title, written, header.savingInPlace, {}};
    if (header.path.empty())
        return recovery;
    const QString bookPath = decodeBookPath(header.path);
    const QFileInfo book(bookPath);
    if (!book.exists())
        return recovery;
    if (header.savingInPlace) {
        // The save was killed after its last byte was synced, before it
        // removed this copy: the book is saved.
        if (holdsBytesOf(bookPath, file, header.size)) {
            removeRecovery(file);
            return std::nullopt;
        }
        return recovery;
    }
    if (book.lastModified() >= recovery.written && readsAsABook(bookPath))
        return std::nullopt; // the book was saved after these changes
    return recovery;
}

// The file the journal's changes start from, when it is there as the
// journal names it: the book's file, or the backup a save made of it.
std::optional<QString> journalBaseFile(const JournalHeader& header)
{
    const QString bookPath = decodeBookPath(header.path);
    if (fileIsVersion(bookPath, header.stamp))
        return bookPath;
    if (fileIsVersion(backupPath(bookPath), header.stamp))
        return backupPath(bookPath);
    return std::nullopt;
}

// The recovery file `file` (whether there or not) and its journal when they
// are pending (pendingRecoveries). A journal that no longer goes with the
// recovery file beside it, or that holds no change, is removed.
std::optional<RecoveryFile> pendingRecovery(const QString& file)
{
    if (heldByARunningProgram(file))
        return std::nullopt;
    const QFileInfo copy(file);
    std::optional<Header> header;
    if (copy.isFile()) {
        header = readHeader(file);
        if (!header)
            return std::nullopt;
    }
    const QString journal = journalPathOf(file);
    const QFileInfo journalInfo(journal);
    if (!journalInfo.isFile())
        return header ? pendingCopy(file, *header, copy.lastModified()) : std::nullopt;
    const std::optional<JournalRead> read = readJournal(journal);
    if (!read)
        return header ? pendingCopy(file, *header, copy.lastModified()) : std::nullopt;
    const JournalHeader& base = read->header;
    // The whole book written after the journal began holds its changes: the
    // journal was about to go (a save in place's copy among them).
    const bool stale = base.base == JournalBase::FullCopy
                           ? !header || header->savingInPlace || !fileIsVersion(file, base.stamp)
                           : header.has_value();
    if (stale || (read->changes.empty() && base.base != JournalBase::FullCopy)) {
        QFile::remove(journal);
        return header ? pendingCopy(file, *header, copy.lastModified()) : std::nullopt;
    }
    RecoveryFile recovery{file, base.path, base.title, journalInfo.lastModified(), false, journal};
    switch (base.base) {
    case JournalBase::Empty:
        return recovery;
    case JournalBase::BookFile:
        // Neither the book's file nor its backup is what the changes start
        // from: they cannot be made again, and are left where they are.
        if (!journalBaseFile(base))
            return std::nullopt;
        return recovery;
    case JournalBase::FullCopy:
        if (read->changes.empty())
            return pendingCopy(file, *header, copy.lastModified());
        if (!header->path.empty()) {
            const QFileInfo book(decodeBookPath(header->path));
            if (book.exists() && book.lastModified() >= recovery.written &&
                readsAsABook(book.absoluteFilePath()))
                return std::nullopt; // the book was saved after these changes
        }
        return recovery;
    }
    return std::nullopt;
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
    const QFileInfoList files =
        QDir(folder).entryInfoList({QLatin1Char('*') + Suffix, QLatin1Char('*') + JournalSuffix},
                                   QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // A journal and its recovery file are one recovery.
    std::vector<QString> slots;
    for (const QFileInfo& info : files) {
        const QString file = info.absoluteFilePath();
        slots.push_back(file.endsWith(JournalSuffix) ? file.chopped(JournalSuffix.size()) + Suffix
                                                     : file);
    }
    std::sort(slots.begin(), slots.end());
    slots.erase(std::unique(slots.begin(), slots.end()), slots.end());
    for (const QString& file : slots) {
        if (std::optional<RecoveryFile> recovery = pendingRecovery(file))
            pending.push_back(std::move(*recovery));
    }
    std::sort(pending.begin(), pending.end(),
              [](const RecoveryFile& a, const RecoveryFile& b) { return a.written > b.written; });
    return pending;
}

std::optional<RecoveryFile> pendingRecoveryOf(const QString& folder, const Text& bookPath)
{
    const QString file = recoveryFileFor(folder, bookPath);
    if (!QFileInfo(file).isFile() && !QFileInfo(journalPathOf(file)).isFile())
        return std::nullopt;
    return pendingRecovery(QFileInfo(file).absoluteFilePath());
}

bool removeRecovery(const QString& file)
{
    const bool removed = QFile::remove(file) || !QFileInfo::exists(file);
    const QString journal = journalPathOf(file);
    const bool journalRemoved = QFile::remove(journal) || !QFileInfo::exists(journal);
    QFile::remove(lockPathOf(file));
    return removed && journalRemoved;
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
        if (!QFileInfo::exists(own) && !QFileInfo::exists(journalPathOf(own)) && take(own))
            return own;
    }
    return {};
}

void Recovery::startFrom(const OpenBook& book)
{
    dropJournal();
    m_waiting.clear();
    m_base.reset();
    if (book.changed())
        return;
    const CardBook& records = book.book();
    if (records.Cards.isEmpty() && records.Payments.isEmpty() && records.Purchases.isEmpty() &&
        records.Advances.isEmpty() && records.Balances.isEmpty())
        m_base = Base{JournalBase::Empty, {}};
    else if (book.fileStamp() && !book.path().empty())
        m_base = Base{JournalBase::BookFile, *book.fileStamp()};
}

bool Recovery::holds(const OpenBook& book) const
{
    if (!m_base || m_file.isEmpty() || !sameSlot(m_file, recoveryFileFor(m_folder, book.path())))
        return false;
    switch (m_base->kind) {
    case JournalBase::Empty:
        return m_journal.has_value();
    case JournalBase::BookFile:
        return m_journal.has_value() &&
               fileIsVersion(decodeBookPath(absolutePath(book.path())), m_base->stamp);
    case JournalBase::FullCopy:
        return true;
    }
    return false;
}

QString Recovery::journalFile() const
{
    if (m_file.isEmpty() || !QFileInfo::exists(journalPathOf(m_file)))
        return {};
    return journalPathOf(m_file);
}

Status Recovery::write(const OpenBook& book)
{
    if (!book.changed() || holds(book))
        return Status::success();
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
    if (previous.isEmpty() || !m_lock || !sameSlot(previous, file)) {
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
    } else {
        file = previous;
    }
    const Result<FileStamp> written =
        replacePrivateFile(file, headerOf(book, savingInPlace) + bytes);
    if (!written) {
        if (previousLock)
            m_lock = std::move(previousLock);
        return Status::failure(written.error());
    }
    m_file = file;
    // The whole book is the journal's new base; the one before goes.
    dropJournal();
    m_waiting.clear();
    if (savingInPlace)
        m_base.reset(); // kept only until the book's file is synced
    else
        m_base = Base{JournalBase::FullCopy, written.value()};
    if (!previous.isEmpty() && previous != file) {
        previousLock.reset();
        removeRecovery(previous);
    }
    return Status::success();
}

void Recovery::dropJournal()
{
    m_journal.reset();
    if (!m_file.isEmpty())
        QFile::remove(journalPathOf(m_file));
}

Status Recovery::openJournal(const OpenBook& book)
{
    if (m_base->kind == JournalBase::FullCopy) {
        // The whole book is in the recovery file of the book's path: a path
        // since changed names another file.
        if (m_file.isEmpty() || !fileIsVersion(m_file, m_base->stamp))
            return Status::failure(QStringLiteral("the recovery file changed"));
    } else {
        QString file = recoveryFileFor(m_folder, book.path());
        if (!makePrivateFolder(m_folder))
            return Status::failure(QStringLiteral("cannot make the folder %1").arg(m_folder));
        if (m_file.isEmpty() || !m_lock || !sameSlot(m_file, file)) {
            std::unique_ptr<QLockFile> previousLock = std::move(m_lock);
            const QString previous = m_file;
            if (!take(file)) {
                file = takeOwnFile(file, previous, previousLock);
                if (file.isEmpty()) {
                    m_lock = std::move(previousLock);
                    return Status::failure(
                        QStringLiteral("another copy of Varnet keeps the changes of this book"));
                }
            }
            m_file = file;
            if (!previous.isEmpty() && previous != file) {
                previousLock.reset();
                removeRecovery(previous);
            }
        }
        // A recovery file there is older than this base.
        QFile::remove(m_file);
    }
    const QString path = journalPathOf(m_file);
    // This copy holds the lock: a journal there is one it left, or a stale one.
    QFile::remove(path);
    JournalHeader header{absolutePath(book.path()), book.title(), m_base->kind, m_base->stamp};
    Result<JournalFile> created = JournalFile::create(path, header);
    if (!created)
        return Status::failure(created.error());
    m_journal.emplace(std::move(created).value());
    return Status::success();
}

void Recovery::log(const OpenBook& book, const JournalChange& change, bool edit)
{
    if (m_folder.isEmpty() || !m_base)
        return; // the next write() keeps the whole book
    QByteArray record = journalRecord(change);
    if (!m_journal) {
        // A journal of records that are no edit would offer a book with no
        // change worth keeping.
        if (!edit) {
            m_waiting.append(record);
            return;
        }
        if (!openJournal(book)) {
            m_base.reset();
            m_waiting.clear();
            return;
        }
    }
    if (!m_waiting.isEmpty()) {
        record.prepend(m_waiting);
        m_waiting.clear();
    }
    if (!m_journal->append(record) || !m_journal->sync()) {
        // The journal ends before this change: what it holds is no longer
        // the book, and the next write() keeps the whole book instead.
        dropJournal();
        m_base.reset();
    }
}

void Recovery::applied(const OpenBook& book, const BookEdit& edit) { log(book, edit, true); }

void Recovery::addedEmptyBalance(const OpenBook& book, std::string_view key)
{
    log(book, EmptyBalanceAdded{Text(key)}, false);
}

void Recovery::addedPlaceholders(const OpenBook& book, std::string_view key,
                                 std::string_view entryDate)
{
    log(book, PlaceholdersAdded{Text(key), Text(entryDate)}, false);
}

void Recovery::discard()
{
    m_journal.reset();
    m_waiting.clear();
    m_base.reset();
    if (m_file.isEmpty())
        return;
    QFile::remove(m_file);
    QFile::remove(journalPathOf(m_file));
    m_lock.reset();
    m_file.clear();
}

// The stamp a restored book keeps of its file, from the header of the
// recovery file `header` (restore).
std::optional<FileStamp> keptStamp(const std::optional<FileStamp>& stamp, const Text& path,
                                   bool savingInPlace)
{
    if (!stamp || path.empty())
        return std::nullopt;
    // The save's question whether another program changed the book's file
    // then compares with the version these changes started from, when that
    // file has not changed since.
    // A save in place that did not finish changed the file itself: the file
    // that save wrote (the same device and inode) is taken as the one these
    // changes started from, so that saving them does not ask about it.
    const Result<FileStamp> now = stampOfFile(decodeBookPath(path));
    if (now && now.value().device == stamp->device && now.value().inode == stamp->inode &&
        (savingInPlace ||
         (now.value().size == stamp->size && now.value().modifiedNs == stamp->modifiedNs)))
        return now.value();
    return std::nullopt;
}

Result<OpenBook> Recovery::replay(const RecoveryFile& recovery)
{
    const auto failure = [&recovery] {
        return Result<OpenBook>::failure(
            QStringLiteral("%1 is not a recovery file").arg(recovery.journal));
    };
    const std::optional<JournalRead> journal = readJournal(recovery.journal);
    if (!journal)
        return failure();
    const JournalHeader& header = journal->header;
    OpenBook book;
    std::optional<FileStamp> stamp;
    switch (header.base) {
    case JournalBase::Empty:
        break;
    case JournalBase::BookFile: {
        const std::optional<QString> file = journalBaseFile(header);
        if (!file)
            return Result<OpenBook>::failure(
                QStringLiteral("%1 is no longer the file its changes start from")
                    .arg(decodeBookPath(header.path)));
        Result<BookFileRead> read = readBookFile(*file);
        if (!read)
            return Result<OpenBook>::failure(read.error());
        if (!sameVersion(read.value().stamp, header.stamp) ||
            read.value().stamp.hash != header.stamp.hash)
            return Result<OpenBook>::failure(
                QStringLiteral("%1 changed while it was read").arg(*file));
        // Restored on the book's own file, a save asks nothing; on its
        // backup, the file was saved since and a save asks first.
        if (*file == decodeBookPath(header.path))
            stamp = read.value().stamp;
        book = OpenBook(std::move(read.value().book), {}, {});
        break;
    }
    case JournalBase::FullCopy: {
        const std::optional<Header> copy = readHeader(recovery.file);
        if (!copy || !fileIsVersion(recovery.file, header.stamp))
            return failure();
        Result<CardBook> records = readBookAt(recovery.file, copy->size);
        if (!records)
            return Result<OpenBook>::failure(records.error());
        stamp = keptStamp(copy->stamp, copy->path, copy->savingInPlace);
        book = OpenBook(std::move(records).value(), {}, {});
        break;
    }
    }
    qint64 valid = journal->validSize;
    for (const JournalChange& change : journal->changes) {
        // A change that does not fit its book is damage the checksums did
        // not catch: the journal ends before it.
        if (!replayChange(book, change)) {
            valid = -1;
            break;
        }
    }
    if (valid < 0)
        return failure();
    book.markRestored(header.path, header.title, stamp);
    discard();
    if (take(recovery.file)) {
        m_file = recovery.file;
        Result<JournalFile> reopened = JournalFile::reopen(recovery.journal, valid);
        if (reopened) {
            m_journal.emplace(std::move(reopened).value());
            m_base = Base{header.base, header.stamp};
        }
    }
    return book;
}

Result<OpenBook> Recovery::restore(const RecoveryFile& recovery)
{
    if (!recovery.journal.isEmpty())
        return replay(recovery);
    const std::optional<Header> header = readHeader(recovery.file);
    if (!header)
        return Result<OpenBook>::failure(
            QStringLiteral("%1 is not a recovery file").arg(recovery.file));
    Result<CardBook> book = readBookAt(recovery.file, header->size);
    if (!book)
        return Result<OpenBook>::failure(book.error());
    const std::optional<FileStamp> stamp =
        keptStamp(header->stamp, header->path, header->savingInPlace);
    discard();
    if (take(recovery.file)) {
        m_file = recovery.file;
        // The recovery file holds the book as restored: the base of the
        // changes to come.
        if (const Result<FileStamp> copy = stampOfFile(recovery.file); copy)
            m_base = Base{JournalBase::FullCopy, copy.value()};
    }
    return OpenBook::withUnsavedChanges(std::move(book).value(), header->path, header->title,
                                        stamp);
}

} // namespace varnet
