// Book files as files (bookio.h): what may be read, chunked reads against
// reads from memory, stamps, and saving with a backup or in place. Every case
// goes through real files in a temporary folder.

#include "book/editing/openbook.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "tests/support/savefaults.h"
#include "tests/support/unprivileged.h"
#include "tools/samplebook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace varnet;
using varnet::testing::ChildRun;
using varnet::testing::fullDisk;
using varnet::testing::permissionsApply;
using varnet::testing::runUnprivileged;

namespace {

QByteArray bytesOf(const CardBook& book)
{
    Result<QByteArray> bytes = writeCardBook(book);
    EXPECT_TRUE(bytes.ok()) << bytes.error().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

CardBook sampleBook(int transactions) { return generateSampleBook(3, 2, transactions, 7, 1995); }

QByteArray contents(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
QByteArray contents(const QString& path) { return contents(QFile::encodeName(path)); }

bool writeBytes(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

std::string text(const QString& string) { return string.toStdString(); }

// Where a test of a missing permission runs: here, when permissions apply
// to this process; otherwise again as nobody, whose verdict is then taken.
enum class Where { Here, Done, Nowhere };

Where runWherePermissionsApply(std::string& why)
{
    if (permissionsApply())
        return Where::Here;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const ChildRun child = runUnprivileged({QStringLiteral("--gtest_filter=%1.%2")
                                                .arg(QString::fromLatin1(test->test_suite_name()),
                                                     QString::fromLatin1(test->name()))});
    if (!child.started) {
        why = "permissions do not apply to root, and no unprivileged child could run: " +
              text(child.output);
        return Where::Nowhere;
    }
    EXPECT_TRUE(child.passed) << text(child.output);
    EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test")))
        << "the child did not run the test: " << text(child.output);
    return Where::Done;
}

// At the start of a test of a missing permission.
#define VARNET_WHERE_PERMISSIONS_APPLY()                                                           \
    do {                                                                                           \
        std::string why;                                                                           \
        switch (runWherePermissionsApply(why)) {                                                   \
        case Where::Here:                                                                          \
            break;                                                                                 \
        case Where::Done:                                                                          \
            return;                                                                                \
        case Where::Nowhere:                                                                       \
            GTEST_SKIP() << why;                                                                   \
        }                                                                                          \
    } while (false)

class BookIo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QByteArray path(const char* name) const
    {
        return QFile::encodeName(m_dir.path()) + '/' + QByteArray(name);
    }
    QString file(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
};

// --- What may be read ------------------------------------------------------

struct SpecialInput {
    const char* name;
    // Makes the input in the folder; its path.
    std::function<QByteArray(const QByteArray& folder)> make;
    // Part of the reason of the refusal; empty: the book is read.
    const char* reason;
};

// A book followed by 3 GB of nothing (a sparse file: no disk space).
QByteArray bookWithATail(const QByteArray& folder)
{
    const QByteArray path = folder + "/TAIL.VNT";
    if (!writeBytes(path, bytesOf(sampleBook(50))) || ::truncate(path.constData(), 3LL << 30) != 0)
        return {};
    return path;
}

const SpecialInput SpecialInputs[] = {
    {"namedPipe",
     [](const QByteArray& folder) {
         const QByteArray path = folder + "/PIPE.VNT";
         return ::mkfifo(path.constData(), 0644) == 0 ? path : QByteArray();
     },
     "it is a named pipe"},
    {"folder",
     [](const QByteArray& folder) {
         const QByteArray path = folder + "/FOLDER.VNT";
         return ::mkdir(path.constData(), 0755) == 0 ? path : QByteArray();
     },
     "it is a folder"},
    {"zeroDevice", [](const QByteArray&) { return QByteArray("/dev/zero"); }, "it is a device"},
    {"randomDevice", [](const QByteArray&) { return QByteArray("/dev/urandom"); },
     "it is a device"},
    {"missing", [](const QByteArray& folder) { return folder + "/MISSING.VNT"; },
     "No such file or directory"},
    {"emptyFile",
     [](const QByteArray& folder) {
         const QByteArray path = folder + "/EMPTY.VNT";
         return writeBytes(path, {}) ? path : QByteArray();
     },
     "the file ends early"},
    {"nonUtf8Name",
     [](const QByteArray& folder) {
         const QByteArray path = folder + "/B\xFC"
                                          "cher.VNT";
         return writeBytes(path, bytesOf(sampleBook(20))) ? path : QByteArray();
     },
     ""},
    {"tailAfterTheBook", bookWithATail, ""},
};

class SpecialFile : public BookIo, public ::testing::WithParamInterface<SpecialInput> {};

TEST_P(SpecialFile, IsRefusedAtOnceOrReadWithoutItsTail)
{
    const SpecialInput& input = GetParam();
    const QByteArray folder = QFile::encodeName(m_dir.path());
    const QByteArray path = input.make(folder);
    ASSERT_FALSE(path.isEmpty()) << "cannot make the input";
    // QTemporaryDir removes files by their names as text, which a name that
    // is not UTF-8 does not survive.
    const auto removed = qScopeGuard([&] {
        if (path.startsWith(folder) && ::unlink(path.constData()) != 0)
            ::rmdir(path.constData());
    });

    // A read that blocks on a named pipe is let go after two seconds by
    // writing to the pipe, so that the test fails rather than hangs.
    std::atomic<bool> done{false};
    std::thread release([&] {
        const auto start = std::chrono::steady_clock::now();
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done || !QByteArray(input.name).startsWith("namedPipe"))
            return;
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(fd, "not a book", 10);
            ::close(fd);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    const Result<BookFileRead> read = readBookFile(path);
    const auto took = std::chrono::steady_clock::now() - start;
    done = true;
    release.join();

    EXPECT_LT(took, std::chrono::seconds(1));
    if (*input.reason == '\0') {
        ASSERT_TRUE(read.ok()) << text(read.error());
        // The read stopped at the end of the book, a chunk at most beyond.
        EXPECT_LE(read.value().stamp.hashedLength, bytesOf(read.value().book).size() + 256 * 1024);
        return;
    }
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().startsWith(QStringLiteral("cannot read ") + QFile::decodeName(path)))
        << text(read.error());
    EXPECT_TRUE(read.error().contains(QString::fromUtf8(input.reason))) << text(read.error());

    // The open book reads files by the same code.
    const Result<OpenBook> opened = loadBookFile(QFile::decodeName(path));
    EXPECT_FALSE(opened.ok());
}

INSTANTIATE_TEST_SUITE_P(BookIo, SpecialFile, ::testing::ValuesIn(SpecialInputs),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(BookIo, AFileThatMayNotBeReadIsRefused)
{
    VARNET_WHERE_PERMISSIONS_APPLY();
    const QByteArray locked = path("LOCKED.VNT");
    ASSERT_TRUE(writeBytes(locked, bytesOf(sampleBook(20))));
    ASSERT_EQ(::chmod(locked.constData(), 0), 0);
    const Result<BookFileRead> read = readBookFile(locked);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains(QStringLiteral("Permission denied"))) << text(read.error());
}

// --- Chunked reads ---------------------------------------------------------

// The bytes of a buffer as a chunked source gives them: chunks of
// `chunkSize`, each read giving at most `readSize` bytes, and ending after
// `available` bytes although size() promises all of them.
class MemorySource : public BookSource {
public:
    MemorySource(QByteArray bytes, qint64 chunkSize, qint64 readSize, qint64 available = -1)
        : m_bytes(std::move(bytes))
        , m_chunkSize(chunkSize)
        , m_readSize(readSize)
        , m_available(available < 0 ? m_bytes.size() : available)
    {}

    qint64 size() const override { return m_bytes.size(); }
    qint64 read(char* into, qint64 max) override
    {
        EXPECT_GT(max, 0);
        const qint64 n = std::min({max, m_readSize, m_available - m_position});
        std::copy_n(m_bytes.constData() + m_position, n, into);
        m_position += n;
        m_asked = std::max(m_asked, m_position + max - n);
        return n;
    }
    QString error() const override { return {}; }
    qint64 chunkSize() const override { return m_chunkSize; }

    // How far into the bytes the reads went, and the furthest any asked for.
    qint64 position() const { return m_position; }
    qint64 asked() const { return m_asked; }

private:
    QByteArray m_bytes;
    qint64 m_chunkSize;
    qint64 m_readSize;
    qint64 m_available;
    qint64 m_position = 0;
    qint64 m_asked = 0;
};

// Keeps about half of the records, by the last character of their key.
const RecordFilter HalfOfTheRecords = [](const Table<CardRecord>&) {
    return KeyTest([](std::string_view key) { return !key.empty() && (key.back() & 1) != 0; });
};

void expectSameAsFromMemory(const QByteArray& bytes, qint64 chunkSize, qint64 readSize)
{
    for (const RecordFilter& filter : {RecordFilter(), HalfOfTheRecords}) {
        MemorySource source(bytes, chunkSize, readSize);
        const Result<CardBook> chunked = readCardBook(source, filter);
        const Result<CardBook> whole = readCardBook(QByteArrayView(bytes), filter);
        ASSERT_EQ(chunked.ok(), whole.ok())
            << text(chunked.error()) << " / " << text(whole.error());
        EXPECT_EQ(chunked.error(), whole.error());
        if (whole.ok()) {
            EXPECT_TRUE(chunked.value() == whole.value());
        }
        EXPECT_LE(source.asked(), bytes.size());
    }
}

// A book with a text longer than the chunks, so that an entry outgrows the
// window.
CardBook bookWithALongText()
{
    CardBook book = sampleBook(120);
    book.Purchases.edit(7).Item = Text(70000, 'x');
    return book;
}

TEST(ChunkedRead, GivesWhatAReadFromMemoryGivesWhereverTheChunksEnd)
{
    // Every truncation of a small book, its entries cut at every byte.
    const QByteArray small = bytesOf(sampleBook(6));
    for (qsizetype length = 0; length <= small.size(); ++length) {
        SCOPED_TRACE(length);
        for (const qint64 chunkSize : {1, 5, 64})
            expectSameAsFromMemory(small.left(length), chunkSize, 3);
    }

    // A larger book with a long text, whole and cut short, and damaged bytes.
    const QByteArray large = bytesOf(bookWithALongText());
    std::vector<QByteArray> inputs = {large, large + QByteArray(100000, '\7'),
                                      large.left(large.size() / 3), large.left(large.size() - 1)};
    for (const qsizetype at : {qsizetype(0), qsizetype(30), large.size() / 2, large.size() - 20}) {
        QByteArray damaged = large;
        damaged[at] = '\x7F';
        inputs.push_back(damaged);
    }
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.size());
        for (const qint64 chunkSize : {qint64(4096), qint64(65536), qint64(256 * 1024)})
            for (const qint64 readSize : {qint64(1000), qint64(1) << 30})
                expectSameAsFromMemory(input, chunkSize, readSize);
    }
}

TEST(ChunkedRead, StopsReadingAtTheEndOfTheBook)
{
    const QByteArray book = bytesOf(sampleBook(300));
    MemorySource source(book + QByteArray(10 << 20, '\0'), 4096, 1 << 30);
    ASSERT_TRUE(readCardBook(source, RecordFilter()).ok());
    EXPECT_LE(source.position(), book.size() + 4096);
}

TEST(ChunkedRead, ASourceThatEndsEarlyIsAFileThatEndsEarly)
{
    const QByteArray book = bytesOf(sampleBook(300));
    for (const qint64 available : {qint64(0), qint64(10), book.size() / 2, book.size() - 1}) {
        SCOPED_TRACE(available);
        MemorySource source(book, 4096, 1 << 30, available);
        const Result<CardBook> read = readCardBook(source, RecordFilter());
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error(), readCardBook(QByteArrayView(book.left(available))).error());
    }
}

// A real file that another program cuts short after the first chunk was read.
TEST_F(BookIo, AFileCutShortWhileItIsReadIsRefused)
{
    const QByteArray book = bytesOf(sampleBook(10000));
    ASSERT_GT(book.size(), 512 * 1024);
    const QString name = file("CUT.VNT");
    ASSERT_TRUE(writeBytes(QFile::encodeName(name), book));

    class CutAfterFirstRead : public BookSource {
    public:
        CutAfterFirstRead(QFile& file, qint64 size)
            : m_file(file)
            , m_size(size)
        {}
        qint64 size() const override { return m_size; }
        qint64 read(char* into, qint64 max) override
        {
            const qint64 n = m_file.read(into, max);
            if (!m_cut) {
                m_cut = true;
                QFile::resize(m_file.fileName(), m_size / 3);
            }
            return n;
        }
        QString error() const override { return m_file.errorString(); }

    private:
        QFile& m_file;
        qint64 m_size;
        bool m_cut = false;
    };

    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    CutAfterFirstRead source(file, book.size());
    const Result<CardBook> read = readCardBook(source, RecordFilter());
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains(QStringLiteral("the file ends early"))) << text(read.error());
}

// --- Stamps ----------------------------------------------------------------

TEST_F(BookIo, AStampTellsAnotherVersionFromTheSameBytes)
{
    const QString book = file("HOUSE.VNT");
    const QByteArray first = bytesOf(sampleBook(40));
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), first));
    const Result<BookFileRead> read = readBookFile(book);
    ASSERT_TRUE(read.ok()) << text(read.error());
    const FileStamp stamp = read.value().stamp;
    EXPECT_EQ(stamp.hash, hashOfBytes(first));
    EXPECT_FALSE(changedSince(book, stamp));

    // Written again with the same bytes: another file, the same book.
    ASSERT_TRUE(replaceFile(book, first).ok());
    EXPECT_FALSE(changedSince(book, stamp));

    // One byte changed in place, size and time as before.
    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(book).constData(), &before), 0);
    QByteArray changed = first;
    changed[changed.size() - 3] = char(changed[changed.size() - 3] ^ 1);
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), changed));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(book).constData(), times, 0), 0);
    EXPECT_TRUE(changedSince(book, stamp));

    // Another book in its place; no stamp: any file counts; nothing there.
    ASSERT_TRUE(replaceFile(book, bytesOf(sampleBook(41))).ok());
    EXPECT_TRUE(changedSince(book, stamp));
    EXPECT_TRUE(changedSince(book, std::nullopt));
    ASSERT_TRUE(QFile::remove(book));
    EXPECT_FALSE(changedSince(book, stamp));
    EXPECT_FALSE(changedSince(book, std::nullopt));

    // A save's stamp is that of the file it wrote.
    const Result<FileStamp> written = replaceFile(book, first);
    ASSERT_TRUE(written.ok());
    EXPECT_FALSE(changedSince(book, written.value()));
    EXPECT_EQ(written.value(), readBookFile(book).value().stamp);
}

// --- Saving ----------------------------------------------------------------

OpenBook changedBookAt(const QString& path, int transactions)
{
    OpenBook open(sampleBook(transactions), encodeBookPath(path), "HOUSE.VNT");
    open.removePayment(open.addPayment(PaymentRecord{}));
    return open;
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST_F(BookIo, EachSaveKeepsTheVersionItReplacesAsTheBackup)
{
    const QString book = file("HOUSE.VNT");
    OpenBook open = changedBookAt(book, 10);
    SaveReport saved = saveBookFile(open);
    ASSERT_TRUE(saved.ok()) << text(saved.error());
    EXPECT_EQ(saved.outcome(), SaveReport::Outcome::Replaced);
    // A new file has nothing to keep.
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{QStringLiteral("HOUSE.VNT")});
    const QByteArray first = contents(book);

    open.addPayment(PaymentRecord{Currency::fromUnits(5), "cash", "", "199500101", ""});
    ASSERT_TRUE(saveBookFile(open).ok());
    const QByteArray second = contents(book);
    EXPECT_EQ(contents(backupPath(book)), first);

    open.addPayment(PaymentRecord{Currency::fromUnits(6), "cash", "", "199500101", ""});
    ASSERT_TRUE(saveBookFile(open).ok());
    EXPECT_EQ(contents(backupPath(book)), second);
    EXPECT_EQ(contents(book), bytesOf(open.book()));
    EXPECT_EQ(filesIn(m_dir.path()),
              (QStringList{QStringLiteral("HOUSE.VNT"), QStringLiteral("HOUSE.VNT.bak")}));
    EXPECT_FALSE(changedSince(book, open.fileStamp()));
}

TEST_F(BookIo, ABackupThatCannotBeWrittenStopsTheSave)
{
    const QString book = file("HOUSE.VNT");
    const QByteArray old = bytesOf(sampleBook(10));
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), old));
    ASSERT_TRUE(QDir().mkdir(backupPath(book))); // a folder where the backup goes

    OpenBook open = changedBookAt(book, 20);
    const SaveReport saved = saveBookFile(open);
    EXPECT_EQ(saved.outcome(), SaveReport::Outcome::BackupFailed);
    EXPECT_FALSE(saved.error().isEmpty());
    EXPECT_TRUE(open.changed());
    EXPECT_EQ(contents(book), old);
    EXPECT_EQ(filesIn(m_dir.path()),
              (QStringList{QStringLiteral("HOUSE.VNT"), QStringLiteral("HOUSE.VNT.bak")}));
}

// Root may write a file without write permission; the program may not.
TEST_F(BookIo, AFileWithoutWritePermissionIsNotReplaced)
{
    const QString book = file("HOUSE.VNT");
    const QByteArray old = bytesOf(sampleBook(10));
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), old));
    ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), 0444), 0);

    OpenBook open = changedBookAt(book, 20);
    const SaveReport saved = saveBookFile(open);
    EXPECT_EQ(saved.outcome(), SaveReport::Outcome::Failed);
    EXPECT_TRUE(saved.error().contains(QStringLiteral("read-only"))) << text(saved.error());
    EXPECT_TRUE(open.changed());
    EXPECT_EQ(contents(book), old);
    EXPECT_EQ(filesIn(m_dir.path()), QStringList{QStringLiteral("HOUSE.VNT")});
    EXPECT_FALSE(saveCardBook(open.book(), book).ok());
    EXPECT_EQ(contents(book), old);
}

// A folder that takes no new file (no write permission) holds a book that may
// be written: it is written in place, and no backup is made.
TEST_F(BookIo, AFolderWithoutWritePermissionIsSavedInPlace)
{
    VARNET_WHERE_PERMISSIONS_APPLY();
    const QString folder = file("books");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString book = folder + QStringLiteral("/HOUSE.VNT");
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), bytesOf(sampleBook(200))));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto writable =
        qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });

    for (const int transactions : {400, 20}) { // longer, then shorter than the file
        SCOPED_TRACE(transactions);
        OpenBook open = changedBookAt(book, transactions);
        const SaveReport saved = saveBookFile(open);
        ASSERT_TRUE(saved.ok()) << text(saved.error());
        EXPECT_EQ(saved.outcome(), SaveReport::Outcome::InPlace);
        EXPECT_FALSE(open.changed());
        EXPECT_EQ(contents(book), bytesOf(open.book()));
        EXPECT_FALSE(changedSince(book, open.fileStamp()));
        EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("HOUSE.VNT")});
    }

    // Without write permission on the file too, nothing can be saved.
    ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), 0444), 0);
    OpenBook open = changedBookAt(book, 30);
    const QByteArray before = contents(book);
    EXPECT_EQ(saveBookFile(open).outcome(), SaveReport::Outcome::Failed);
    EXPECT_EQ(contents(book), before);
}

// --- Faults in a save ------------------------------------------------------
//
// Every call by which a save changes files fails in turn (the seam of
// bookio.h): each failure leaves the book's file and its backup byte for
// byte as they were, no file of the save behind, the book changed, and the
// system's reason in the report. A book in place that fails is written
// back; a save with a backup puts the old backup back.

struct FaultCase {
    const char* name;
    bool oldFile;        // a file is at the book's path
    bool oldBackup;      // and a backup beside it
    bool readOnlyFolder; // the folder takes no new file: the save is in place
};

const FaultCase FaultCases[] = {
    {"replacingWithABackup", true, true, false},
    {"replacingWithoutABackupYet", true, false, false},
    {"aNewFile", false, false, false},
    {"inPlace", true, false, true},
};

class SaveFaults : public ::testing::TestWithParam<FaultCase> {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    void TearDown() override
    {
        for (const QString& folder : m_readOnly)
            ::chmod(QFile::encodeName(folder).constData(), 0755);
    }

    // A folder of its own, with the case's files in it; the book's path.
    QString prepare(const QString& name)
    {
        const FaultCase& c = GetParam();
        const QString folder = m_dir.filePath(name);
        EXPECT_TRUE(QDir().mkdir(folder));
        const QString book = folder + QStringLiteral("/HOUSE.VNT");
        if (c.oldFile) {
            EXPECT_TRUE(writeBytes(QFile::encodeName(book), m_oldFile));
        }
        if (c.oldBackup) {
            EXPECT_TRUE(writeBytes(QFile::encodeName(backupPath(book)), m_oldBackup));
        }
        m_entries = filesIn(folder);
        if (c.readOnlyFolder) {
            EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
            m_readOnly.append(folder);
        }
        return book;
    }

    // The files are as prepare() made them.
    void expectUntouched(const QString& book) const
    {
        const FaultCase& c = GetParam();
        EXPECT_EQ(filesIn(QFileInfo(book).path()), m_entries);
        if (c.oldFile) {
            EXPECT_EQ(contents(book), m_oldFile);
        }
        if (c.oldBackup) {
            EXPECT_EQ(contents(backupPath(book)), m_oldBackup);
        }
    }

    QTemporaryDir m_dir;
    QStringList m_readOnly;
    const QByteArray m_oldFile = bytesOf(sampleBook(300));
    const QByteArray m_oldBackup = bytesOf(sampleBook(100));
    QStringList m_entries;
};

// Longer than the old file, and written in more than one piece.
constexpr int NewTransactions = 8000;

TEST_P(SaveFaults, EveryCallThatFailsLeavesTheFilesAsTheyWere)
{
    if (GetParam().readOnlyFolder)
        VARNET_WHERE_PERMISSIONS_APPLY();

    // The calls of a save that succeeds.
    std::vector<SaveCall> calls;
    {
        const QString book = prepare(QStringLiteral("calls"));
        OpenBook open = changedBookAt(book, NewTransactions);
        const SaveFaultScope counting([&](SaveCall call, qint64) {
            calls.push_back(call);
            return 0;
        });
        const SaveReport saved = saveBookFile(open);
        ASSERT_TRUE(saved.ok()) << text(saved.error());
        EXPECT_EQ(saved.outcome(), GetParam().readOnlyFolder ? SaveReport::Outcome::InPlace
                                                             : SaveReport::Outcome::Replaced);
    }
    const auto count = [&](SaveCall call) { return std::count(calls.begin(), calls.end(), call); };
    EXPECT_GE(count(SaveCall::Open), 1);
    EXPECT_GE(count(SaveCall::Write), 2);
    EXPECT_GE(count(SaveCall::Sync), 1);
    EXPECT_GE(count(SaveCall::Close), 1);
    if (GetParam().readOnlyFolder) {
        EXPECT_EQ(count(SaveCall::Rename), 0);
        EXPECT_EQ(count(SaveCall::Allocate), 1);
        EXPECT_EQ(count(SaveCall::Truncate), 1);
    } else {
        // The backup aside, the copy into its place, the book into its.
        EXPECT_EQ(count(SaveCall::Rename), GetParam().oldBackup ? 3 : GetParam().oldFile ? 2 : 1);
    }

    int backupFailures = 0;
    for (std::size_t failing = 0; failing < calls.size(); ++failing) {
        const std::string step = std::to_string(failing + 1) + ": " + saveCallName(calls[failing]);
        SCOPED_TRACE(step);
        const QString book = prepare(QStringLiteral("fault%1").arg(failing));
        OpenBook open = changedBookAt(book, NewTransactions);
        const CardBook before = open.book();
        std::size_t seen = 0;
        const SaveFaultScope fault([&](SaveCall call, qint64) {
            EXPECT_TRUE(seen != failing || call == calls[failing]) << "another call in its place";
            return seen++ == failing ? EIO : 0;
        });
        const SaveReport saved = saveBookFile(open);
        EXPECT_FALSE(saved.ok());
        EXPECT_TRUE(saved.error().contains(qt_error_string(EIO))) << text(saved.error());
        backupFailures += saved.outcome() == SaveReport::Outcome::BackupFailed;
        EXPECT_TRUE(open.changed());
        EXPECT_EQ(open.book(), before);
        expectUntouched(book);
    }
    // Only a save that keeps a backup can fail in it.
    if (!GetParam().oldFile || GetParam().readOnlyFolder) {
        EXPECT_EQ(backupFailures, 0);
    } else {
        EXPECT_GT(backupFailures, 0);
    }

    // With no fault, the same save goes through.
    const QString book = prepare(QStringLiteral("after"));
    OpenBook open = changedBookAt(book, NewTransactions);
    ASSERT_TRUE(saveBookFile(open).ok());
    EXPECT_EQ(contents(book), bytesOf(open.book()));
    if (GetParam().oldFile && !GetParam().readOnlyFolder) {
        EXPECT_EQ(contents(backupPath(book)), m_oldFile);
    }
}

INSTANTIATE_TEST_SUITE_P(BookIo, SaveFaults, ::testing::ValuesIn(FaultCases),
                         [](const auto& param) { return std::string(param.param.name); });

struct DiskCase {
    const char* name;
    // The free space, from the sizes of the new and the old file.
    qint64 (*free)(qint64 newSize, qint64 oldSize);
    SaveReport::Outcome outcome;
};

const DiskCase DiskCases[] = {
    // The new book would fit in the old one's place, not beside it.
    {"fitsOnlyInPlace", [](qint64 newSize, qint64) { return newSize - 1; },
     SaveReport::Outcome::Failed},
    // The new book fits beside the old one; its backup's copy does not.
    {"noRoomForTheBackup", [](qint64 newSize, qint64 oldSize) { return newSize + oldSize - 1; },
     SaveReport::Outcome::BackupFailed},
    {"roomForBoth", [](qint64 newSize, qint64 oldSize) { return newSize + oldSize; },
     SaveReport::Outcome::Replaced},
};

class FullDisk : public BookIo, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(FullDisk, ASaveThatDoesNotFitLeavesTheFilesAsTheyWere)
{
    const QString book = file("HOUSE.VNT");
    const QByteArray oldFile = bytesOf(sampleBook(3000));
    const QByteArray oldBackup = bytesOf(sampleBook(100));
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), oldFile));
    ASSERT_TRUE(writeBytes(QFile::encodeName(backupPath(book)), oldBackup));
    OpenBook open = changedBookAt(book, 2900);
    const QByteArray newFile = bytesOf(open.book());
    ASSERT_LT(newFile.size(), oldFile.size());

    const SaveFaultScope disk(fullDisk(GetParam().free(newFile.size(), oldFile.size())));
    const SaveReport saved = saveBookFile(open);
    EXPECT_EQ(saved.outcome(), GetParam().outcome) << text(saved.error());
    if (saved.ok()) {
        EXPECT_EQ(contents(book), newFile);
        EXPECT_EQ(contents(backupPath(book)), oldFile);
        return;
    }
    EXPECT_TRUE(saved.error().contains(qt_error_string(ENOSPC))) << text(saved.error());
    EXPECT_TRUE(open.changed());
    EXPECT_EQ(contents(book), oldFile);
    EXPECT_EQ(contents(backupPath(book)), oldBackup);
    EXPECT_EQ(filesIn(m_dir.path()),
              (QStringList{QStringLiteral("HOUSE.VNT"), QStringLiteral("HOUSE.VNT.bak")}));
}

INSTANTIATE_TEST_SUITE_P(BookIo, FullDisk, ::testing::ValuesIn(DiskCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A book whose folder went (a stick pulled out, a folder deleted) is not
// saved anywhere else, and the reason says what is missing.
TEST_F(BookIo, ABookWhoseFolderWentIsNotSaved)
{
    const QString folder = file("books");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString book = folder + QStringLiteral("/HOUSE.VNT");
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), bytesOf(sampleBook(10))));
    OpenBook open = changedBookAt(book, 20);
    ASSERT_TRUE(QDir(folder).removeRecursively());

    const SaveReport saved = saveBookFile(open);
    EXPECT_EQ(saved.outcome(), SaveReport::Outcome::Failed);
    EXPECT_TRUE(saved.error().contains(qt_error_string(ENOENT))) << text(saved.error());
    EXPECT_TRUE(open.changed());
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(filesIn(m_dir.path()).isEmpty());
}

// A book reached through a symbolic link is saved to the file the link leads
// to, which keeps its backup; the link stays a link.
TEST_F(BookIo, ASaveThroughASymbolicLinkReplacesTheFileItLeadsTo)
{
    const QString target = file("HOUSE.VNT");
    const QByteArray old = bytesOf(sampleBook(10));
    ASSERT_TRUE(writeBytes(QFile::encodeName(target), old));
    const QString link = file("LINK.VNT");
    ASSERT_EQ(::symlink("HOUSE.VNT", QFile::encodeName(link).constData()), 0);

    OpenBook open = changedBookAt(link, 20);
    const SaveReport saved = saveBookFile(open);
    ASSERT_TRUE(saved.ok()) << text(saved.error());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(target), bytesOf(open.book()));
    EXPECT_EQ(contents(backupPath(link)), old);
    EXPECT_FALSE(changedSince(link, open.fileStamp()));
}

// --- Links, modes, owners and attributes ------------------------------------

// The entry at `path` itself, not what a link there leads to.
struct stat entryOf(const QString& path)
{
    struct stat info = {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << text(path);
    return info;
}

mode_t modeOf(const QString& path) { return entryOf(path).st_mode & 07777; }

// The value of the extended attribute `name` of the file at `path`; nothing
// when it has none.
std::optional<QByteArray> attribute(const QString& path, const char* name)
{
    const QByteArray file = QFile::encodeName(path);
    char value[512];
    const ssize_t size = ::getxattr(file.constData(), name, value, sizeof(value));
    if (size < 0)
        return std::nullopt;
    return QByteArray(value, qsizetype(size));
}

bool setAttribute(const QString& path, const char* name, const QByteArray& value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(),
                      std::size_t(value.size()), 0) == 0;
}

// An access control list as the system stores it (acl_ea.h): a version,
// then entries of a tag, permissions and an id, in the order of their tags.
QByteArray aclOf(std::initializer_list<std::array<quint32, 3>> entries)
{
    const auto put = [](QByteArray& out, quint32 value, int size) {
        for (int i = 0; i < size; ++i)
            out.append(char((value >> (8 * i)) & 0xFF));
    };
    QByteArray acl;
    put(acl, 2, 4);
    for (const auto& [tag, permissions, id] : entries) {
        put(acl, tag, 2);
        put(acl, permissions, 2);
        put(acl, id, 4);
    }
    return acl;
}

constexpr quint32 AclUserObj = 0x01, AclUser = 0x02, AclGroupObj = 0x04, AclMask = 0x10,
                  AclOther = 0x20, NoId = 0xFFFFFFFF;
constexpr const char* AccessAcl = "system.posix_acl_access";
constexpr const char* DefaultAcl = "system.posix_acl_default";

// Mode 0640 and the user 4242 who may read: what `setfacl -m u:4242:r` on a
// file of mode 0640 leaves.
const QByteArray ReaderAcl = aclOf({{AclUserObj, 6, NoId},
                                    {AclUser, 4, 4242},
                                    {AclGroupObj, 4, NoId},
                                    {AclMask, 4, NoId},
                                    {AclOther, 0, NoId}});

// Gives `book` an attribute of the user's and an access control list with
// another reader; the reason when the file system takes them not, else
// nothing.
std::optional<std::string> giveAttributes(const QString& book)
{
    if (!setAttribute(book, "user.varnet.note", "kept"))
        return "the file system takes no user attributes: " + text(qt_error_string(errno));
    if (!setAttribute(book, AccessAcl, ReaderAcl))
        return "the file system takes no access control lists: " + text(qt_error_string(errno));
    return std::nullopt;
}

struct BackupLinkCase {
    const char* name;
    bool targetThere; // the link leads to a file; else to a name where none is
};

const BackupLinkCase BackupLinkCases[] = {
    {"toAFileOfAnother", true},
    {"toNothing", false},
};

class BackupLink : public BookIo, public ::testing::WithParamInterface<BackupLinkCase> {};

// Whoever may write the book's folder can plant a link where the backup
// goes. The save replaces the link with the backup: the file it leads to
// keeps its bytes (or stays absent), and the book's old bytes go nowhere but
// the backup, with the book's mode.
TEST_P(BackupLink, IsReplacedNotWrittenThrough)
{
    const QString elsewhere = file("elsewhere");
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    const QString target = elsewhere + QStringLiteral("/important.txt");
    const QByteArray theirs = "another user's own file\n";
    if (GetParam().targetThere) {
        ASSERT_TRUE(writeBytes(QFile::encodeName(target), theirs));
    }
    const QString book = file("HOUSE.VNT");
    const QByteArray old = bytesOf(sampleBook(10));
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), old));
    ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(backupPath(book)).constData()),
              0);

    OpenBook open = changedBookAt(book, 20);
    const SaveReport saved = saveBookFile(open);
    ASSERT_TRUE(saved.ok()) << text(saved.error());
    EXPECT_EQ(contents(book), bytesOf(open.book()));
    EXPECT_TRUE(S_ISREG(entryOf(backupPath(book)).st_mode));
    EXPECT_EQ(contents(backupPath(book)), old);
    EXPECT_EQ(modeOf(backupPath(book)), 0600u);
    if (GetParam().targetThere) {
        EXPECT_EQ(contents(target), theirs);
        EXPECT_EQ(filesIn(elsewhere), QStringList{QStringLiteral("important.txt")});
    } else {
        EXPECT_TRUE(filesIn(elsewhere).isEmpty());
    }
    QStringList left = filesIn(m_dir.path());
    left.sort();
    EXPECT_EQ(text(left.join(u' ')), "HOUSE.VNT HOUSE.VNT.bak elsewhere");
}

INSTANTIATE_TEST_SUITE_P(BookIo, BackupLink, ::testing::ValuesIn(BackupLinkCases),
                         [](const auto& param) { return std::string(param.param.name); });

struct ModeCase {
    const char* name;
    mode_t book;
    mode_t oldBackup;
};

const ModeCase ModeCases[] = {
    {"privateBookOverAReadableBackup", 0600, 0644},
    {"groupBookOverAnOpenBackup", 0640, 0666},
    {"readableBookOverAPrivateBackup", 0644, 0600},
};

class BackupMode : public BookIo, public ::testing::WithParamInterface<ModeCase> {};

// The backup is the book as it was, and anyone who may not read the book
// may not read its backup either: it takes the book's mode, not the old
// backup's, and the book keeps its own.
TEST_P(BackupMode, IsTheBooksMode)
{
    const QString book = file("HOUSE.VNT");
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), bytesOf(sampleBook(10))));
    ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), GetParam().book), 0);
    ASSERT_TRUE(writeBytes(QFile::encodeName(backupPath(book)), "an old backup"));
    ASSERT_EQ(::chmod(QFile::encodeName(backupPath(book)).constData(), GetParam().oldBackup), 0);

    OpenBook open = changedBookAt(book, 20);
    ASSERT_TRUE(saveBookFile(open).ok());
    EXPECT_EQ(modeOf(book), GetParam().book);
    EXPECT_EQ(modeOf(backupPath(book)), GetParam().book);
}

INSTANTIATE_TEST_SUITE_P(BookIo, BackupMode, ::testing::ValuesIn(ModeCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Root saving a user's book leaves it theirs: the owner and group, the mode,
// an attribute of theirs and the access control list that lets another
// reader in, on the book and on its backup.
TEST_F(BookIo, ASaveByRootKeepsTheOwnerGroupAndAttributes)
{
    if (permissionsApply())
        GTEST_SKIP() << "only root may give a file to another user";
    const QString book = file("HOUSE.VNT");
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), bytesOf(sampleBook(10))));
    ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), 0640), 0);
    if (const std::optional<std::string> refused = giveAttributes(book))
        GTEST_SKIP() << *refused;
    ASSERT_EQ(::chown(QFile::encodeName(book).constData(), 1000, 1000), 0);
    ASSERT_TRUE(writeBytes(QFile::encodeName(backupPath(book)), "root's old backup"));
    const std::optional<QByteArray> acl = attribute(book, AccessAcl);
    ASSERT_TRUE(acl);

    for (const int transactions : {20, 30}) { // a backup of its own the second time
        SCOPED_TRACE(transactions);
        OpenBook open = changedBookAt(book, transactions);
        const SaveReport saved = saveBookFile(open);
        ASSERT_TRUE(saved.ok()) << text(saved.error());
        for (const QString& written : {book, backupPath(book)}) {
            SCOPED_TRACE(text(written));
            const struct stat info = entryOf(written);
            EXPECT_EQ(info.st_uid, 1000u);
            EXPECT_EQ(info.st_gid, 1000u);
            EXPECT_EQ(info.st_mode & 07777, 0640u);
            EXPECT_EQ(attribute(written, "user.varnet.note"), QByteArray("kept"));
            EXPECT_EQ(attribute(written, AccessAcl), acl);
        }
    }
}

// A user's save keeps the book's attributes and access control list on the
// book and its backup, and gives them none the old book did not have, not
// even those its folder gives new files (a default access control list).
TEST_F(BookIo, ASaveKeepsTheAttributesOfTheBook)
{
    VARNET_WHERE_PERMISSIONS_APPLY();
    const QString book = file("HOUSE.VNT");
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), bytesOf(sampleBook(10))));
    ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), 0640), 0);
    if (const std::optional<std::string> refused = giveAttributes(book))
        GTEST_SKIP() << *refused;
    const std::optional<QByteArray> acl = attribute(book, AccessAcl);
    ASSERT_TRUE(acl);
    OpenBook open = changedBookAt(book, 20);
    ASSERT_TRUE(saveBookFile(open).ok());
    for (const QString& written : {book, backupPath(book)}) {
        SCOPED_TRACE(text(written));
        EXPECT_EQ(modeOf(written), 0640u);
        EXPECT_EQ(attribute(written, "user.varnet.note"), QByteArray("kept"));
        EXPECT_EQ(attribute(written, AccessAcl), acl);
    }

    const QString folder = file("shared");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString plain = folder + QStringLiteral("/PLAIN.VNT");
    ASSERT_TRUE(writeBytes(QFile::encodeName(plain), bytesOf(sampleBook(10))));
    ASSERT_EQ(::chmod(QFile::encodeName(plain).constData(), 0600), 0);
    ASSERT_TRUE(setAttribute(folder, DefaultAcl,
                             aclOf({{AclUserObj, 7, NoId},
                                    {AclUser, 6, 4242},
                                    {AclGroupObj, 5, NoId},
                                    {AclMask, 7, NoId},
                                    {AclOther, 5, NoId}})));
    for (const int transactions : {20, 30}) {
        SCOPED_TRACE(transactions);
        OpenBook changed = changedBookAt(plain, transactions);
        ASSERT_TRUE(saveBookFile(changed).ok());
        for (const QString& written : {plain, backupPath(plain)}) {
            SCOPED_TRACE(text(written));
            EXPECT_EQ(modeOf(written), 0600u);
            EXPECT_FALSE(attribute(written, AccessAcl));
        }
    }
}

} // namespace
