// Book files as files (bookio.h): what may be read, chunked reads against
// reads from memory, stamps, and saving with a backup or in place. Every case
// goes through real files in a temporary folder.

#include "book/editing/openbook.h"
#include "book/editing/recovery.h"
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
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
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

// Keeps the records of two months of every card, with a screen that turns
// the other keys down without asking the test, as varnet-report's views do.
const RecordFilter ScreenedMonths = [](const Table<CardRecord>& cards) {
    std::vector<Text> keys;
    for (int card = 1; card <= cards.count(); ++card)
        for (const int month : {2, 5})
            keys.push_back(monthKey(1996, card, month));
    auto screen = std::make_shared<KeyScreen>();
    for (const Text& key : keys)
        screen->add(key);
    return KeyTest(
        [keys](std::string_view key) {
            return std::find(keys.begin(), keys.end(), key) != keys.end();
        },
        std::move(screen));
};

void expectSameAsFromMemory(const QByteArray& bytes, qint64 chunkSize, qint64 readSize)
{
    for (const RecordFilter& filter : {RecordFilter(), HalfOfTheRecords, ScreenedMonths}) {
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
    const QString data = file("data");
    Recovery recovery(data);

    for (const int transactions : {400, 20}) { // longer, then shorter than the file
        SCOPED_TRACE(transactions);
        OpenBook open = changedBookAt(book, transactions);
        const SaveReport saved = saveBookFile(open, &recovery);
        ASSERT_TRUE(saved.ok()) << text(saved.error());
        EXPECT_EQ(saved.outcome(), SaveReport::Outcome::InPlace);
        EXPECT_FALSE(open.changed());
        EXPECT_EQ(contents(book), bytesOf(open.book()));
        EXPECT_FALSE(changedSince(book, open.fileStamp()));
        EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("HOUSE.VNT")});
        // The copy the save kept went with it.
        EXPECT_TRUE(filesIn(data).filter(QStringLiteral(".recovery")).isEmpty())
            << text(filesIn(data).join(u' '));
    }

    // Without a place for that copy the book is not written.
    {
        OpenBook open = changedBookAt(book, 30);
        const QByteArray before = contents(book);
        const SaveReport saved = saveBookFile(open);
        EXPECT_EQ(saved.outcome(), SaveReport::Outcome::Failed);
        EXPECT_TRUE(saved.error().contains(QStringLiteral("no copy of the book could be kept")))
            << text(saved.error());
        EXPECT_EQ(contents(book), before);
        EXPECT_TRUE(open.changed());
    }

    // Without write permission on the file too, nothing can be saved.
    ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), 0444), 0);
    OpenBook open = changedBookAt(book, 30);
    const QByteArray before = contents(book);
    EXPECT_EQ(saveBookFile(open, &recovery).outcome(), SaveReport::Outcome::Failed);
    EXPECT_EQ(contents(book), before);
}

// Save As onto a file in a folder that takes no new file writes that file in
// place: the copy it keeps first is that file's, so that, left by a save
// killed while it wrote, it is offered for that file and restored as its
// book, saved over it without the question about another program's version.
TEST_F(BookIo, ASaveAsInPlaceKeepsItsCopyAsTheFileItWrites)
{
    VARNET_WHERE_PERMISSIONS_APPLY();
    const QString book = file("HOUSE.VNT");
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), bytesOf(sampleBook(10))));
    const QString folder = file("books");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString other = folder + QStringLiteral("/OTHER.VNT");
    ASSERT_TRUE(writeBytes(QFile::encodeName(other), bytesOf(sampleBook(5))));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const auto writable =
        qScopeGuard([&] { ::chmod(QFile::encodeName(folder).constData(), 0755); });
    const QString data = file("data");

    // A copy that is never dropped: what a save killed before it was done
    // leaves.
    class NeverDropped final : public SaveInPlaceCopy {
    public:
        explicit NeverDropped(Recovery& recovery)
            : m_recovery(recovery)
        {}
        Status keep(const OpenBook& open, const QByteArray& bytes) override
        {
            return m_recovery.keep(open, bytes);
        }
        void drop() override {}

    private:
        Recovery& m_recovery;
    };
    OpenBook open = changedBookAt(book, 30);
    const QByteArray newFile = bytesOf(open.book());
    {
        Recovery recovery(data);
        NeverDropped copy(recovery);
        const SaveReport saved = saveBookFileAs(open, other, &copy);
        ASSERT_TRUE(saved.ok()) << text(saved.error());
        EXPECT_EQ(saved.outcome(), SaveReport::Outcome::InPlace);
        EXPECT_EQ(open.path(), encodeBookPath(other));
        EXPECT_EQ(contents(other), newFile);
    }
    // Killed halfway through its writes.
    ASSERT_TRUE(writeBytes(QFile::encodeName(other), newFile.left(newFile.size() / 2)));

    EXPECT_FALSE(pendingRecoveryOf(data, encodeBookPath(book)).has_value());
    const std::optional<RecoveryFile> left = pendingRecoveryOf(data, encodeBookPath(other));
    ASSERT_TRUE(left.has_value());
    EXPECT_TRUE(left->savingInPlace);
    EXPECT_EQ(left->bookPath, encodeBookPath(other));
    Recovery next(data);
    Result<OpenBook> restored = next.restore(*left);
    ASSERT_TRUE(restored.ok()) << text(restored.error());
    EXPECT_EQ(restored.value().path(), encodeBookPath(other));
    EXPECT_EQ(restored.value().book(), open.book());
    EXPECT_FALSE(changedSince(other, restored.value().fileStamp()));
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
    bool linksRefused;   // the file system makes no links: the backup is a copy
};

const FaultCase FaultCases[] = {
    {"replacingWithABackup", true, true, false, false},
    {"replacingWithoutABackupYet", true, false, false, false},
    {"replacingWithABackupByACopy", true, true, false, true},
    {"replacingWithoutABackupYetByACopy", true, false, false, true},
    {"aNewFile", false, false, false, false},
    {"inPlace", true, false, true, false},
};

// What a file system without links answers (FAT): every other call runs.
int refusedLink(SaveCall call) { return call == SaveCall::Link ? EPERM : 0; }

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

    // What the file system answers `call` in this case, when no fault is made.
    int answer(SaveCall call) const { return GetParam().linksRefused ? refusedLink(call) : 0; }

    QTemporaryDir m_dir;
    Recovery m_recovery{m_dir.filePath(QStringLiteral("data"))};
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
            return answer(call);
        });
        const SaveReport saved = saveBookFile(open, &m_recovery);
        ASSERT_TRUE(saved.ok()) << text(saved.error());
        EXPECT_EQ(saved.outcome(), GetParam().readOnlyFolder ? SaveReport::Outcome::InPlace
                                                             : SaveReport::Outcome::Replaced);
    }
    const auto count = [&](SaveCall call) { return std::count(calls.begin(), calls.end(), call); };
    EXPECT_GE(count(SaveCall::Open), 1);
    EXPECT_GE(count(SaveCall::Write), 2);
    EXPECT_GE(count(SaveCall::Sync), 1);
    EXPECT_GE(count(SaveCall::Close), 1);
    const FaultCase& c = GetParam();
    if (c.readOnlyFolder) {
        // The copy in the recovery folder renamed into its place, then the
        // book written in its own.
        EXPECT_EQ(count(SaveCall::Rename), 1);
        EXPECT_EQ(count(SaveCall::Link), 0);
        EXPECT_EQ(count(SaveCall::Allocate), 1);
        EXPECT_EQ(count(SaveCall::Truncate), 1);
    } else if (c.linksRefused) {
        // The link tried; the backup aside, the copy into its place, the
        // book into its.
        EXPECT_EQ(count(SaveCall::Link), 1);
        EXPECT_EQ(count(SaveCall::Rename), c.oldBackup ? 3 : 2);
    } else {
        // The old file and the old backup under second names; the old file
        // into the backup's place, the book into its.
        EXPECT_EQ(count(SaveCall::Link), c.oldBackup ? 2 : c.oldFile ? 1 : 0);
        EXPECT_EQ(count(SaveCall::Rename), c.oldFile ? 2 : 1);
        EXPECT_EQ(count(SaveCall::Read), 0);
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
            return seen++ == failing ? EIO : answer(call);
        });
        const SaveReport saved = saveBookFile(open, &m_recovery);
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
    const SaveFaultScope system([&](SaveCall call, qint64) { return answer(call); });
    ASSERT_TRUE(saveBookFile(open, &m_recovery).ok());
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
    bool linksRefused; // the backup is a copy
    SaveReport::Outcome outcome;
};

const DiskCase DiskCases[] = {
    // The new book would fit in the old one's place, not beside it.
    {"fitsOnlyInPlace", [](qint64 newSize, qint64) { return newSize - 1; }, false,
     SaveReport::Outcome::Failed},
    // The new book fits beside the old one, and the backup is the old file
    // under a second name: it takes no room.
    {"roomForTheNewBookOnly", [](qint64 newSize, qint64) { return newSize; }, false,
     SaveReport::Outcome::Replaced},
    // Where the backup must be a copy, the copy does not fit.
    {"noRoomForTheBackupsCopy",
     [](qint64 newSize, qint64 oldSize) { return newSize + oldSize - 1; }, true,
     SaveReport::Outcome::BackupFailed},
    {"roomForTheBookAndTheCopy", [](qint64 newSize, qint64 oldSize) { return newSize + oldSize; },
     true, SaveReport::Outcome::Replaced},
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

    const SaveFault disk = fullDisk(GetParam().free(newFile.size(), oldFile.size()));
    const bool linksRefused = GetParam().linksRefused;
    const SaveFaultScope fault([&](SaveCall call, qint64 bytes) {
        if (linksRefused && call == SaveCall::Link)
            return EPERM;
        return disk(call, bytes);
    });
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

// A book of several pieces of the writer (4 MiB each, written 256 KiB at a
// time while the next piece is made): saved, the file holds its bytes and the
// backup the old file's; a write that fails anywhere, in the first piece, at
// either side of a piece's end, in the last, or a disk that fills half way,
// leaves the file, the backup and the folder as they were.
TEST_F(BookIo, ABookOfSeveralPiecesIsSavedWholeOrNotAtAll)
{
    const QString book = file("HOUSE.VNT");
    const QByteArray oldFile = bytesOf(sampleBook(300));
    const QByteArray oldBackup = bytesOf(sampleBook(100));
    const auto prepare = [&] {
        EXPECT_TRUE(writeBytes(QFile::encodeName(book), oldFile));
        EXPECT_TRUE(writeBytes(QFile::encodeName(backupPath(book)), oldBackup));
    };
    const int transactions = 140000;
    const QByteArray newFile = bytesOf(changedBookAt(book, transactions).book());
    ASSERT_GT(newFile.size(), 2 * 4 * 1024 * 1024);

    prepare();
    int writes = 0;
    {
        OpenBook open = changedBookAt(book, transactions);
        const SaveFaultScope counting([&](SaveCall call, qint64) {
            writes += call == SaveCall::Write;
            return 0;
        });
        const SaveReport saved = saveBookFile(open);
        ASSERT_TRUE(saved.ok()) << text(saved.error());
        EXPECT_EQ(contents(book), newFile);
        EXPECT_EQ(contents(backupPath(book)), oldFile);
        EXPECT_FALSE(changedSince(book, open.fileStamp()));
        Result<CardBook> read = readCardBook(book);
        ASSERT_TRUE(read.ok()) << text(read.error());
        EXPECT_EQ(read.value(), open.book());
    }
    ASSERT_GT(writes, 32);

    const auto expectUntouched = [&](const SaveReport& saved, int error) {
        EXPECT_EQ(saved.outcome(), SaveReport::Outcome::Failed);
        EXPECT_TRUE(saved.error().contains(qt_error_string(error))) << text(saved.error());
        EXPECT_EQ(contents(book), oldFile);
        EXPECT_EQ(contents(backupPath(book)), oldBackup);
        EXPECT_EQ(filesIn(m_dir.path()),
                  (QStringList{QStringLiteral("HOUSE.VNT"), QStringLiteral("HOUSE.VNT.bak")}));
    };
    for (const int failing : {1, 16, 17, writes / 2, writes}) {
        SCOPED_TRACE("write " + std::to_string(failing) + " of " + std::to_string(writes));
        prepare();
        OpenBook open = changedBookAt(book, transactions);
        int seen = 0;
        const SaveFaultScope fault([&](SaveCall call, qint64) {
            return call == SaveCall::Write && ++seen == failing ? EIO : 0;
        });
        const SaveReport saved = saveBookFile(open);
        expectUntouched(saved, EIO);
        EXPECT_TRUE(open.changed());
    }
    {
        SCOPED_TRACE("a disk that fills half way");
        prepare();
        OpenBook open = changedBookAt(book, transactions);
        const SaveFaultScope fault(fullDisk(newFile.size() / 2));
        expectUntouched(saveBookFile(open), ENOSPC);
    }
}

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
    bool hardLinks;   // the file system makes hard links; else the backup is a copy
};

const BackupLinkCase BackupLinkCases[] = {
    {"toAFileOfAnother", true, true},
    {"toNothing", false, true},
    {"toAFileOfAnotherByACopy", true, false},
    {"toNothingByACopy", false, false},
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
    std::optional<SaveFaultScope> noLinks;
    if (!GetParam().hardLinks)
        noLinks.emplace([](SaveCall call, qint64) { return refusedLink(call); });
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
    bool hardLinks; // the file system makes hard links; else the backup is a copy
};

const ModeCase ModeCases[] = {
    {"privateBookOverAReadableBackup", 0600, 0644, true},
    {"groupBookOverAnOpenBackup", 0640, 0666, true},
    {"readableBookOverAPrivateBackup", 0644, 0600, true},
    {"privateBookOverAReadableBackupByACopy", 0600, 0644, false},
    {"groupBookOverAnOpenBackupByACopy", 0640, 0666, false},
    {"readableBookOverAPrivateBackupByACopy", 0644, 0600, false},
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
    std::optional<SaveFaultScope> noLinks;
    if (!GetParam().hardLinks)
        noLinks.emplace([](SaveCall call, qint64) { return refusedLink(call); });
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

    // A backup of its own the second time; the last two where the file
    // system makes no hard links, so that the backup is a copy.
    for (const int transactions : {20, 30, 40, 50}) {
        SCOPED_TRACE(transactions);
        OpenBook open = changedBookAt(book, transactions);
        std::optional<SaveFaultScope> noLinks;
        if (transactions >= 40)
            noLinks.emplace([](SaveCall call, qint64) { return refusedLink(call); });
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

// --- Readers and a save in place -------------------------------------------
//
// A save in place holds an exclusive lock on the file while it writes, every
// read a shared one: a reader waits for the writer and reads one whole book.

TEST_F(BookIo, AReaderDuringSavesInPlaceReadsOneWholeBook)
{
    const QString book = file("HOUSE.VNT");
    const QByteArray longer = bytesOf(sampleBook(20000));
    const QByteArray shorter = bytesOf(sampleBook(8000));
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), shorter));

    std::atomic<bool> writing = true;
    std::thread writer([&] {
        for (int save = 0; save < 60; ++save) {
            const Result<FileStamp> written = writeInPlace(book, save % 2 == 0 ? longer : shorter);
            EXPECT_TRUE(written.ok()) << text(written.error());
        }
        writing = false;
    });
    int reads = 0;
    int wrong = 0;
    QString firstError;
    while (writing) {
        Result<BookFileRead> read = readBookFile(book);
        ++reads;
        if (!read || (read.value().stamp.hashedLength != longer.size() &&
                      read.value().stamp.hashedLength != shorter.size())) {
            ++wrong;
            if (firstError.isEmpty())
                firstError = read ? QStringLiteral("a book of another size") : read.error();
        }
    }
    writer.join();
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads; the first: " << text(firstError);
}

// Neither waits without end: a file another program holds is not read while
// it writes, nor written while it reads, and the reason says so.
TEST_F(BookIo, ALockHeldTooLongIsToldAndNothingIsWritten)
{
    const QString book = file("HOUSE.VNT");
    const QByteArray old = bytesOf(sampleBook(30));
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), old));
    const LockWaitScope shortWait(std::chrono::milliseconds(30));

    const int other = ::open(QFile::encodeName(book).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    const auto closed = qScopeGuard([&] { ::close(other); });

    ASSERT_EQ(::flock(other, LOCK_EX), 0); // another program writes
    const Result<BookFileRead> read = readBookFile(book);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains(QStringLiteral("another program is writing it")))
        << text(read.error());

    ASSERT_EQ(::flock(other, LOCK_SH), 0); // another program reads
    EXPECT_TRUE(readBookFile(book).ok());
    const QByteArray newer = bytesOf(sampleBook(40));
    const Result<FileStamp> written = writeInPlace(book, newer);
    ASSERT_FALSE(written.ok());
    EXPECT_TRUE(written.error().contains(QStringLiteral("another program is reading it")))
        << text(written.error());
    EXPECT_EQ(contents(book), old);

    ASSERT_EQ(::flock(other, LOCK_UN), 0);
    ASSERT_TRUE(writeInPlace(book, newer).ok());
    EXPECT_EQ(contents(book), newer);
}

// --- The backup by a second name --------------------------------------------

// The version a save replaces becomes the backup without a byte copied: the
// same file under the backup's name, with its owner and permissions, however
// long the file (here a book followed by 1 GB that is not the book's).
TEST_F(BookIo, TheBackupIsTheReplacedFileUnderASecondName)
{
    const QString book = file("HOUSE.VNT");
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), bytesOf(sampleBook(50))));
    ASSERT_EQ(::truncate(QFile::encodeName(book).constData(), 1LL << 30), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(book).constData(), 0640), 0);
    ASSERT_TRUE(writeBytes(QFile::encodeName(backupPath(book)), "an older backup"));
    struct stat old = {};
    ASSERT_EQ(::stat(QFile::encodeName(book).constData(), &old), 0);

    OpenBook open = changedBookAt(book, 60);
    std::vector<SaveCall> calls;
    const SaveFaultScope counting([&](SaveCall call, qint64) {
        calls.push_back(call);
        return 0;
    });
    const SaveReport saved = saveBookFile(open);
    ASSERT_TRUE(saved.ok()) << text(saved.error());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), SaveCall::Read), 0);

    struct stat backup = {};
    ASSERT_EQ(::stat(QFile::encodeName(backupPath(book)).constData(), &backup), 0);
    EXPECT_EQ(backup.st_ino, old.st_ino);
    EXPECT_EQ(backup.st_dev, old.st_dev);
    EXPECT_EQ(backup.st_nlink, 1u);
    EXPECT_EQ(backup.st_size, 1LL << 30);
    EXPECT_EQ(backup.st_mode & 07777, 0640u);
    EXPECT_EQ(backup.st_uid, old.st_uid);
    EXPECT_EQ(contents(book), bytesOf(open.book()));
    EXPECT_EQ(filesIn(m_dir.path()),
              (QStringList{QStringLiteral("HOUSE.VNT"), QStringLiteral("HOUSE.VNT.bak")}));
}

// Where the file system makes no links (FAT answers EPERM), the backup is a
// copy, as before links were used.
TEST_F(BookIo, WithoutLinksTheBackupIsACopy)
{
    const QString book = file("HOUSE.VNT");
    const QByteArray old = bytesOf(sampleBook(50));
    ASSERT_TRUE(writeBytes(QFile::encodeName(book), old));
    ASSERT_TRUE(writeBytes(QFile::encodeName(backupPath(book)), "an older backup"));

    OpenBook open = changedBookAt(book, 60);
    const SaveFaultScope noLinks([](SaveCall call, qint64) { return refusedLink(call); });
    const SaveReport saved = saveBookFile(open);
    ASSERT_TRUE(saved.ok()) << text(saved.error());
    EXPECT_EQ(contents(backupPath(book)), old);
    EXPECT_EQ(contents(book), bytesOf(open.book()));
    EXPECT_EQ(filesIn(m_dir.path()),
              (QStringList{QStringLiteral("HOUSE.VNT"), QStringLiteral("HOUSE.VNT.bak")}));
}

// --- Temporary files of killed saves -----------------------------------------

struct LeftFile {
    const char* name;
    // How it is made in the folder; a plain file when empty.
    enum Kind { Plain, Held, Link, Folder } kind;
    bool removed;
};

const LeftFile LeftFiles[] = {
    {"HOUSE.VNT.varnet-Ab12Cd", LeftFile::Plain, true},     // the new book of a killed save
    {"HOUSE.VNT.bak.varnet-xY34Zw", LeftFile::Plain, true}, // its backup
    {"HOUSE.VNT.varnet-Run001", LeftFile::Held, false},     // a save that runs
    {"HOUSE.VNT.backup", LeftFile::Plain, false},           // the user's files
    {"HOUSE.VNT.Copy01", LeftFile::Plain, false},
    {"HOUSE.VNT.varnet-Ab12C", LeftFile::Plain, false},
    {"HOUSE.VNT.varnet-Ab12Cd7", LeftFile::Plain, false},
    {"HOUSE.VNT.varnet-Ab-2Cd", LeftFile::Plain, false},
    {"OTHER.VNT.varnet-Ab12Cd", LeftFile::Plain, false}, // another book's
    {"HOUSE.VNT.varnet-Link01", LeftFile::Link, false},
    {"HOUSE.VNT.varnet-Fold01", LeftFile::Folder, false},
};

// Opening or saving a book removes what saves of it that were killed left
// beside it, and only that: files of the program's own names that no running
// program holds.
TEST_F(BookIo, OpenAndSaveRemoveTheTemporaryFilesOfKilledSaves)
{
    for (const bool bySave : {false, true}) {
        SCOPED_TRACE(bySave ? "save" : "open");
        const QString folder = file(bySave ? "save" : "open");
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString book = folder + QStringLiteral("/HOUSE.VNT");
        ASSERT_TRUE(writeBytes(QFile::encodeName(book), bytesOf(sampleBook(20))));
        ASSERT_TRUE(writeBytes(QFile::encodeName(backupPath(book)), bytesOf(sampleBook(10))));
        std::vector<int> holds;
        const auto released = qScopeGuard([&] {
            for (const int fd : holds)
                ::close(fd);
        });
        QStringList kept{QStringLiteral("HOUSE.VNT"), QStringLiteral("HOUSE.VNT.bak")};
        for (const LeftFile& left : LeftFiles) {
            const QByteArray name = QFile::encodeName(folder) + '/' + left.name;
            switch (left.kind) {
            case LeftFile::Plain:
                ASSERT_TRUE(writeBytes(name, "part of a book"));
                break;
            case LeftFile::Held: {
                ASSERT_TRUE(writeBytes(name, "part of a book"));
                const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
                ASSERT_GE(fd, 0);
                holds.push_back(fd);
                ASSERT_EQ(::flock(fd, LOCK_SH), 0);
                break;
            }
            case LeftFile::Link:
                ASSERT_EQ(::symlink("HOUSE.VNT", name.constData()), 0);
                break;
            case LeftFile::Folder:
                ASSERT_EQ(::mkdir(name.constData(), 0755), 0);
                break;
            }
            if (!left.removed)
                kept.append(QString::fromLatin1(left.name));
        }
        kept.sort();

        if (bySave) {
            OpenBook open = changedBookAt(book, 30);
            ASSERT_TRUE(saveBookFile(open).ok());
        } else {
            ASSERT_TRUE(loadBookFile(book).ok());
        }
        QStringList found = filesIn(folder);
        found.sort();
        EXPECT_EQ(text(found.join(u' ')), text(kept.join(u' ')));
    }
}

// --- Saves killed at any call ----------------------------------------------
//
// A child process saves and is killed (SIGKILL) just before one call of its
// save, for every call in turn. What it leaves is the old book or the new
// one; a save in place may also leave the new book in its recovery file,
// which the next start then offers. The next open or save leaves no file of
// the killed one behind.

struct KillCase {
    const char* name;
    bool readOnlyFolder;
};

const KillCase KillCases[] = {
    {"replacingWithABackup", false},
    {"inPlace", true},
};

class KilledSaves : public ::testing::TestWithParam<KillCase> {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QTemporaryDir m_dir;
    const QByteArray m_oldFile = bytesOf(sampleBook(300));
    const QByteArray m_oldBackup = bytesOf(sampleBook(100));
};

// Saves `open` in a child process killed before its call number `kill`
// (from 0), or not at all when the save has fewer calls. False when the
// child could not run, or its save failed.
bool saveInAChild(OpenBook& open, const QString& data, std::size_t kill)
{
    const pid_t child = ::fork();
    if (child == 0) {
        Recovery recovery(data);
        std::size_t seen = 0;
        const SaveFaultScope killed([&](SaveCall, qint64) {
            if (seen++ == kill)
                ::raise(SIGKILL);
            return 0;
        });
        ::_exit(saveBookFile(open, &recovery).ok() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child &&
           (WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));
}

TEST_P(KilledSaves, LeaveTheOldBookTheNewOneOrItsCopy)
{
    if (GetParam().readOnlyFolder)
        VARNET_WHERE_PERMISSIONS_APPLY();

    const auto prepare = [&](const QString& name) {
        const QString folder = m_dir.filePath(name);
        EXPECT_TRUE(QDir().mkdir(folder));
        const QString book = folder + QStringLiteral("/HOUSE.VNT");
        EXPECT_TRUE(writeBytes(QFile::encodeName(book), m_oldFile));
        if (GetParam().readOnlyFolder) {
            EXPECT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        } else {
            EXPECT_TRUE(writeBytes(QFile::encodeName(backupPath(book)), m_oldBackup));
        }
        return book;
    };
    const auto writable = qScopeGuard([&] {
        for (const QString& folder :
             QDir(m_dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            ::chmod(QFile::encodeName(m_dir.filePath(folder)).constData(), 0755);
    });

    std::size_t calls = 0;
    {
        const QString book = prepare(QStringLiteral("calls"));
        OpenBook open = changedBookAt(book, NewTransactions);
        Recovery recovery(m_dir.filePath(QStringLiteral("calls.data")));
        const SaveFaultScope counting([&](SaveCall, qint64) {
            ++calls;
            return 0;
        });
        ASSERT_TRUE(saveBookFile(open, &recovery).ok());
    }
    ASSERT_GT(calls, 5u);

    int oldBooks = 0;
    int newBooks = 0;
    int offered = 0;
    // The last round is not killed.
    for (std::size_t kill = 0; kill <= calls; ++kill) {
        SCOPED_TRACE("killed before call " + std::to_string(kill + 1));
        const QString book = prepare(QStringLiteral("kill%1").arg(kill));
        const QString data = m_dir.filePath(QStringLiteral("kill%1.data").arg(kill));
        OpenBook open = changedBookAt(book, NewTransactions);
        const QByteArray newFile = bytesOf(open.book());
        ASSERT_TRUE(saveInAChild(open, data, kill));

        // What the next start finds.
        const std::vector<RecoveryFile> pending = pendingRecoveries(data);
        const QByteArray found = contents(book);
        if (!pending.empty()) {
            ASSERT_EQ(pending.size(), 1u);
            EXPECT_TRUE(GetParam().readOnlyFolder);
            EXPECT_TRUE(pending[0].savingInPlace);
            Recovery next(data);
            Result<OpenBook> restored = next.restore(pending[0]);
            ASSERT_TRUE(restored.ok()) << text(restored.error());
            EXPECT_EQ(bytesOf(restored.value().book()), newFile);
            ++offered;
        } else if (found == newFile) {
            ++newBooks;
        } else {
            EXPECT_EQ(found, m_oldFile) << "neither the old book nor the new one";
            ++oldBooks;
        }
        // The backup is the one before, or the book's file before this save
        // (then the new backup was in its place, the new book not yet).
        if (!GetParam().readOnlyFolder) {
            const QByteArray backup = contents(backupPath(book));
            EXPECT_TRUE(backup == m_oldFile || (found != newFile && backup == m_oldBackup));
        }

        // The next open leaves the book and its backup alone, and nothing
        // else: in its folder, and in the recovery folder once a recovery
        // file is written there again.
        ASSERT_TRUE(loadBookFile(book).ok());
        const QStringList expected =
            GetParam().readOnlyFolder
                ? QStringList{QStringLiteral("HOUSE.VNT")}
                : QStringList{QStringLiteral("HOUSE.VNT"), QStringLiteral("HOUSE.VNT.bak")};
        EXPECT_EQ(filesIn(QFileInfo(book).path()), expected);
        Recovery later(data);
        ASSERT_TRUE(later.write(open).ok());
        EXPECT_TRUE(filesIn(data).filter(QStringLiteral(".varnet-")).isEmpty())
            << text(filesIn(data).join(u' '));
    }
    EXPECT_GT(oldBooks, 0);
    if (GetParam().readOnlyFolder) {
        EXPECT_GT(offered, 0);
    } else {
        EXPECT_GT(newBooks, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BookIo, KilledSaves, ::testing::ValuesIn(KillCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
