#include "book/editing/openbook.h"
#include "book/file/bookfile.h"
#include "tools/samplebook.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace varnet;

namespace {

// Builds book-file bytes by hand, little-endian, independent of the writer.
class Bytes {
public:
    Bytes& i16(int value) { return put(static_cast<std::uint64_t>(value), 2); }
    Bytes& i32(std::int32_t value) { return put(static_cast<std::uint64_t>(value), 4); }
    Bytes& i64(std::int64_t value) { return put(static_cast<std::uint64_t>(value), 8); }
    Bytes& tag0() { return i16(0); }
    Bytes& tag2(int value) { return i16(2).i16(value); }
    Bytes& tag3(std::int32_t value) { return i16(3).i32(value); }
    Bytes& raw(std::string_view text)
    {
        m_data.append(text.data(), static_cast<qsizetype>(text.size()));
        return *this;
    }
    Bytes& text(std::string_view text) { return tag2(static_cast<int>(text.size())).raw(text); }
    Bytes& header(int cards, int payments, int purchases, int advances, int balances)
    {
        return tag2(cards).tag2(payments).tag2(purchases).tag2(advances).i16(balances).tag0();
    }
    // A card entry with all numbers 0 and all texts empty.
    Bytes& emptyCard()
    {
        i64(0).i64(0).i16(0).i16(0);
        for (int i = 0; i < 10; ++i)
            text({});
        return *this;
    }

    operator QByteArray() const { return m_data; }

private:
    Bytes& put(std::uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            m_data.append(static_cast<char>((value >> (8 * i)) & 0xFF));
        return *this;
    }

    QByteArray m_data;
};

QByteArray fixture(const char* name)
{
    QFile file(QStringLiteral(VARNET_TEST_DATA "/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

CardRecord oneCard()
{
    CardRecord card;
    card.CreditLimit = Currency::fromUnits(1500);
    card.InterestRate = Currency::fromRaw(123400); // 12.34
    card.PaymentDueDay = 15;
    card.CardKind = KindVisa;
    card.AccountNumber = "4123 4567 8901 2345";
    card.Institution = "First Bank";
    card.Address = "1 Main St";
    card.City = "Reno";
    card.State = "NV";
    card.Zip = "89501";
    card.InfoPhone = "555-0100";
    card.LostPhone = "555-0199";
    card.MemberSince = "01/90";
    card.ExpirationDate = "12/96";
    return card;
}

CardBook sampleBook(int transactions = 200)
{
    return generateSampleBook(3, 2, transactions, 7, 1995);
}

QByteArray bytesOf(const CardBook& book)
{
    Result<QByteArray> bytes = writeCardBook(book);
    EXPECT_TRUE(bytes.ok()) << bytes.error().toStdString();
    return bytes.ok() ? bytes.value() : QByteArray();
}

QByteArray fileContents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// `book` open under `path` with changes that are not saved: an edit that leaves
// the records as they were.
OpenBook changedBook(CardBook book, const QString& path)
{
    OpenBook open(std::move(book), encodeBookPath(path), "BOOK.VNT");
    open.removePayment(open.addPayment(PaymentRecord{}));
    return open;
}

std::int32_t littleEndian32(const QByteArray& bytes, qsizetype at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return static_cast<std::int32_t>(value);
}

} // namespace

TEST(BookFile, OneCardBookMatchesTheGoldenBytes)
{
    CardBook book;
    book.Cards.append(oneCard());
    const QByteArray golden = fixture("ONECARD.VNT");

    const QByteArray written = bytesOf(book);
    EXPECT_EQ(written, golden);
    EXPECT_EQ(written.left(20), QByteArray::fromHex("0200010002000000020000000200000000000000"));
    // CreditLimit, then InterestRate 12.34 as the 8 bytes of 123400.
    EXPECT_EQ(written.mid(28, 8), QByteArray::fromHex("08e2010000000000"));

    Result<CardBook> read = readCardBook(golden);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value(), book);
}

class TextLength : public testing::TestWithParam<int> {};

TEST_P(TextLength, RoundTripsWithTheTagItsLengthNeeds)
{
    const int length = GetParam();
    CardBook book;
    PurchaseRecord& purchase = book.Purchases.append();
    Text item;
    for (int i = 0; i < length; ++i)
        item.push_back(static_cast<char>(0x20 + i % 0xE0)); // all byte values from 0x20
    purchase.Item = item;
    purchase.Key = "199500103";

    const QByteArray bytes = bytesOf(book);
    // Header 20 bytes, Amount 8, Key 4 + 9, then the Item's tagged length.
    EXPECT_EQ(bytes[20 + 8 + 13], length <= 32767 ? 2 : 3);
    Result<CardBook> read = readCardBook(bytes);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value(), book);
}

INSTANTIATE_TEST_SUITE_P(BookFile, TextLength, testing::Values(0, 300, 32767, 32768, 40000));

TEST(BookFile, ReadsEveryTagWhereverTaggedValuesStand)
{
    // Tag 3 and tag 0 counts, a tag-3 reserved value, tag-3 and tag-0 text lengths.
    const QByteArray bytes = Bytes()
                                 .tag0()
                                 .tag3(1)
                                 .tag2(0)
                                 .tag0()
                                 .i16(1)
                                 .tag3(-7)
                                 .i64(123400)
                                 .tag3(9)
                                 .raw("199500103")
                                 .tag3(5)
                                 .raw("Check")
                                 .tag0()
                                 .tag2(8)
                                 .raw("03/07/95")
                                 .i64(-1)
                                 .text("199500103")
                                 .i64(-50000)
                                 .raw("ignored trailing bytes");
    Result<CardBook> read = readCardBook(bytes);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    const CardBook& book = read.value();
    EXPECT_TRUE(book.Cards.isEmpty());
    EXPECT_TRUE(book.Purchases.isEmpty());
    EXPECT_TRUE(book.Advances.isEmpty());
    ASSERT_EQ(book.Payments.count(), 1);
    EXPECT_EQ(book.Payments.at(1),
              (PaymentRecord{Currency::fromRaw(123400), "Check", "", "199500103", "03/07/95"}));
    ASSERT_EQ(book.Balances.count(), 1);
    EXPECT_EQ(book.Balances.at(1),
              (BalanceRecord{Currency::fromRaw(-1), Currency::fromRaw(-50000), "199500103"}));
}

struct CorruptCase {
    const char* name;
    QByteArray bytes;
    const char* reason; // part of the error text
};

// Shown by a failing case in place of the struct's raw bytes.
void PrintTo(const CorruptCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.bytes.size() << " bytes " << c.bytes.toHex(' ').toStdString()
        << ", refused for \"" << c.reason << "\"";
}

class CorruptFile : public testing::TestWithParam<CorruptCase> {};

TEST_P(CorruptFile, IsRefusedWithAReason)
{
    Result<CardBook> read = readCardBook(GetParam().bytes);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(read.error().contains(QString::fromLatin1(GetParam().reason)))
        << read.error().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    BookFile, CorruptFile,
    testing::Values(
        CorruptCase{"Empty", Bytes(), "ends early"},
        CorruptCase{"HeaderCut", Bytes().tag2(0).tag2(0).i16(2), "ends early"},
        CorruptCase{"NoReservedValue", Bytes().tag2(0).tag2(0).tag2(0).tag2(0).i16(0),
                    "ends early"},
        CorruptCase{"CountTag1", Bytes().i16(1).i16(0).header(0, 0, 0, 0, 0), "unknown type tag 1"},
        CorruptCase{"CountTag4", Bytes().tag2(0).i16(4).i32(0).header(0, 0, 0, 0, 0),
                    "unknown type tag 4"},
        CorruptCase{"ReservedTagFFFF", Bytes().tag2(0).tag2(0).tag2(0).tag2(0).i16(0).i16(0xFFFF),
                    "unknown type tag 65535"},
        CorruptCase{"TextTag5",
                    Bytes()
                        .header(1, 0, 0, 0, 0)
                        .i64(0)
                        .i64(0)
                        .i16(0)
                        .i16(0)
                        .i16(5)
                        .raw(std::string(30, '\0')),
                    "unknown type tag 5"},
        CorruptCase{"NegativeCardCount", Bytes().tag2(-1).tag2(0).tag2(0).tag2(0).i16(0).tag0(),
                    "negative count"},
        CorruptCase{"NegativeTag3Count", Bytes().tag2(0).tag3(-5).tag2(0).tag2(0).i16(0).tag0(),
                    "negative count"},
        CorruptCase{"NegativeBalanceCount", Bytes().header(0, 0, 0, 0, -1), "negative count"},
        CorruptCase{"NegativeLength",
                    Bytes().header(0, 0, 0, 1, 0).i64(0).tag2(-3).raw("xxxxxxxxxxxxxxxxxxxx"),
                    "negative text length"},
        CorruptCase{"HugeCount", Bytes().tag2(0).tag3(0x7FFFFFFF).tag2(0).tag2(0).i16(0).tag0(),
                    "need at least"},
        CorruptCase{"CountsTooLargeTogether",
                    Bytes().header(1, 1, 1, 1, 1).raw(std::string(100, '\0')), "need at least"},
        CorruptCase{"HugeBalanceCount", Bytes().header(0, 0, 0, 0, 32767).raw("short"),
                    "need at least"},
        CorruptCase{"HugeLength",
                    Bytes().header(0, 1, 0, 0, 0).i64(0).tag3(0x7FFFFFFF).raw("xxxxxxxxxx"),
                    "a text of 2147483647 bytes"},
        CorruptCase{"EndsInsideATextField",
                    Bytes()
                        .header(1, 0, 0, 0, 0)
                        .i64(0)
                        .i64(0)
                        .i16(0)
                        .i16(0)
                        .text("4123 4567 8901 2345")
                        .tag2(10)
                        .raw("First"),
                    "ends early"},
        CorruptCase{"EntryMissing",
                    Bytes().header(0, 0, 0, 0, 2).i64(0).text("199500103").i64(0).raw("1234567"),
                    "ends early"}),
    [](const testing::TestParamInfo<CorruptCase>& row) { return std::string(row.param.name); });

TEST(BookFile, EveryTruncatedFileIsRefused)
{
    const QByteArray bytes = bytesOf(sampleBook(12));
    for (qsizetype size = 0; size < bytes.size(); ++size) {
        Result<CardBook> read = readCardBook(QByteArrayView(bytes.constData(), size));
        ASSERT_FALSE(read.ok()) << "a file cut at byte " << size << " was read";
    }
    EXPECT_TRUE(readCardBook(bytes).ok());
}

TEST(BookFile, GeneratedBookRoundTripsAndResavesByteForByte)
{
    const CardBook book = sampleBook();
    ASSERT_FALSE(book.Payments.isEmpty());
    ASSERT_FALSE(book.Purchases.isEmpty());
    ASSERT_FALSE(book.Advances.isEmpty());
    const QByteArray bytes = bytesOf(book);

    Result<CardBook> read = readCardBook(bytes);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value(), book);
    EXPECT_EQ(bytesOf(read.value()), bytes);
}

TEST(BookFile, CountsAbove32767TakeTag3)
{
    CardBook book;
    book.Payments.reserve(40000);
    for (int i = 0; i < 40000; ++i) {
        PaymentRecord& payment = book.Payments.append();
        payment.Amount = Currency::fromRaw(i);
        payment.Key = "199500103";
    }
    const QByteArray bytes = bytesOf(book);
    EXPECT_EQ(bytes.mid(4, 2), QByteArray::fromHex("0300"));
    EXPECT_EQ(littleEndian32(bytes, 6), 40000);
    EXPECT_EQ(bytes.mid(0, 4), QByteArray::fromHex("02000000"));
    EXPECT_EQ(bytes.mid(10, 4), QByteArray::fromHex("02000000"));

    Result<CardBook> read = readCardBook(bytes);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value(), book);
}

// A temporary directory; also a tmpfs mount point when a test needs one.
class BookFileOnDisk : public testing::Test {
protected:
    void TearDown() override
    {
        if (m_mounted)
            ::umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
        ::chmod(m_dir.path().toLocal8Bit().constData(), 0700);
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    bool mountTmpfs(const char* options)
    {
        m_mounted =
            ::mount("tmpfs", m_dir.path().toLocal8Bit().constData(), "tmpfs", 0, options) == 0;
        return m_mounted;
    }

    bool remountReadOnly()
    {
        const QByteArray dir = m_dir.path().toLocal8Bit();
        return m_mounted &&
               ::mount("tmpfs", dir.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    QStringList entries() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    bool m_mounted = false;
};

TEST_F(BookFileOnDisk, SavingOverALongerFileLeavesExactlyTheSavedBook)
{
    const QString file = path("BOOK.VNT");
    ASSERT_TRUE(saveCardBook(sampleBook(500), file).ok());
    const CardBook smaller = sampleBook(20);
    ASSERT_TRUE(saveCardBook(smaller, file).ok());

    EXPECT_EQ(fileContents(file), bytesOf(smaller));
    Result<CardBook> read = readCardBook(file);
    ASSERT_TRUE(read.ok()) << read.error().toStdString();
    EXPECT_EQ(read.value(), smaller);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("BOOK.VNT")});
}

TEST_F(BookFileOnDisk, TooManyBalanceRecordsAreRefusedAndNothingIsWritten)
{
    CardBook book;
    book.Balances.reserve(MaxBalanceRecords + 1);
    for (int i = 0; i <= MaxBalanceRecords; ++i)
        book.Balances.append().Key = "199500103";

    Result<QByteArray> bytes = writeCardBook(book);
    ASSERT_FALSE(bytes.ok());
    EXPECT_TRUE(bytes.error().contains(QStringLiteral("32767")));

    OpenBook open = changedBook(book, path("NEW.VNT"));
    ASSERT_TRUE(open.changed());
    const SaveReport saved = saveBookFile(open);
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().contains(QStringLiteral("32767")));
    EXPECT_TRUE(open.changed());
    EXPECT_TRUE(entries().isEmpty());

    book.Balances.removeAt(1); // exactly the most a file holds
    EXPECT_TRUE(saveCardBook(book, path("MOST.VNT")).ok());
}

// A folder without write permission is saved in place (bookio_test.cpp); a
// file system mounted read-only takes no write at all.
TEST_F(BookFileOnDisk, FailedSaveOnAReadOnlyFileSystemKeepsTheOldFile)
{
    if (!mountTmpfs("size=1m"))
        GTEST_SKIP() << "cannot mount a tmpfs here";
    const QString file = path("BOOK.VNT");
    const QByteArray old = bytesOf(sampleBook(10));
    writeFile(file, old);
    if (!remountReadOnly())
        GTEST_SKIP() << "cannot remount the tmpfs read-only";

    OpenBook open = changedBook(sampleBook(300), file);
    const SaveReport saved = saveBookFile(open);
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().isEmpty());
    EXPECT_TRUE(open.changed());
    EXPECT_EQ(fileContents(file), old);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("BOOK.VNT")});
}

TEST_F(BookFileOnDisk, FailedSaveOnAFullDiskKeepsTheOldFile)
{
    if (!mountTmpfs("size=64k"))
        GTEST_SKIP() << "cannot mount a small tmpfs here";
    const QString file = path("BOOK.VNT");
    const QByteArray old = bytesOf(sampleBook(10));
    writeFile(file, old);

    OpenBook open = changedBook(sampleBook(3000), file);
    ASSERT_GT(bytesOf(open.book()).size(), 64 * 1024);
    const SaveReport saved = saveBookFile(open);
    EXPECT_FALSE(saved.ok());
    EXPECT_TRUE(saved.error().contains(QStringLiteral("space"), Qt::CaseInsensitive))
        << saved.error().toStdString();
    EXPECT_TRUE(open.changed());
    EXPECT_EQ(fileContents(file), old);
    // The new book is written before the backup: a failed save makes none.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("BOOK.VNT")});
}

// A small book is written from QSaveFile's buffer only when the file is
// closed; a failure then (here the file size limit, as a full disk does) must
// not put the cut file in place of the book.
TEST_F(BookFileOnDisk, FailedSaveOfASmallBookKeepsTheOldFile)
{
    const QString file = path("BOOK.VNT");
    const QByteArray old = bytesOf(sampleBook(10));
    const QByteArray oldBackup = bytesOf(sampleBook(5));
    writeFile(file, old);
    writeFile(file + QStringLiteral(".bak"), oldBackup);
    OpenBook open = changedBook(sampleBook(40), file);
    ASSERT_LT(bytesOf(open.book()).size(), 16 * 1024); // within QSaveFile's buffer

    const qsizetype newSize = bytesOf(open.book()).size();
    ASSERT_GT(newSize, old.size() + 100);

    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Beyond the limit a write fails with EFBIG instead of ending the process.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // A copy of the old file would fit under the limit; the new book does not.
    small.rlim_cur = rlim_t(old.size() + 100);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const SaveReport saved = saveBookFile(open);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, handler);

    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.error().isEmpty());
    EXPECT_TRUE(open.changed());
    EXPECT_EQ(fileContents(file), old);
    EXPECT_EQ(fileContents(file + QStringLiteral(".bak")), oldBackup);
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("BOOK.VNT"), QStringLiteral("BOOK.VNT.bak")}));
}

// A device that takes `capacity` bytes and then fails.
class FullDevice : public QIODevice {
public:
    explicit FullDevice(qint64 capacity)
        : m_capacity(capacity)
    {}

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 size) override
    {
        if (m_capacity == 0) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        const qint64 taken = std::min(size, m_capacity);
        m_capacity -= taken;
        return taken;
    }

private:
    qint64 m_capacity;
};

TEST(BookFile, WriterReportsADeviceThatFails)
{
    const CardBook book = sampleBook();
    for (qint64 capacity : {qint64(0), qint64(100)}) {
        FullDevice device(capacity);
        ASSERT_TRUE(device.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const Status written = writeCardBook(book, device);
        EXPECT_FALSE(written.ok()) << capacity;
        EXPECT_TRUE(written.error().contains(QStringLiteral("No space left"))) << capacity;
    }

    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    EXPECT_TRUE(writeCardBook(book, buffer).ok());
    EXPECT_EQ(buffer.data(), bytesOf(book));
}

// --- Writing in pieces -------------------------------------------------------

// Takes a write in pieces as a file on another thread would: it keeps each
// piece's pointer and checks, when the next call comes, that the writer left
// the piece's bytes alone meanwhile. Fails the write that `failAt` counts
// (from 1; 0 never).
class CheckingSink final : public BookSink {
public:
    CheckingSink(qint64 pieceSize, int failAt)
        : m_pieceSize(std::max(pieceSize, MinBookPiece))
        , m_failAt(failAt)
    {}

    bool write(const char* data, qint64 size) override
    {
        checkPending();
        EXPECT_FALSE(m_finished) << "a write after finish()";
        EXPECT_GT(size, 0);
        EXPECT_LE(size, m_pieceSize);
        if (++m_writes == m_failAt)
            return false;
        m_pending = data;
        m_pendingBytes = QByteArray(data, size);
        m_bytes += m_pendingBytes;
        return true;
    }
    bool finish() override
    {
        checkPending();
        m_finished = true;
        return m_failAt == 0 || m_writes < m_failAt;
    }
    QString error() const override { return QStringLiteral("the sink failed"); }
    qint64 pieceSize() const override { return m_pieceSize; }

    const QByteArray& bytes() const { return m_bytes; }
    int writes() const { return m_writes; }
    bool finished() const { return m_finished; }

private:
    void checkPending()
    {
        if (m_pending) {
            EXPECT_EQ(QByteArray(m_pending, m_pendingBytes.size()), m_pendingBytes)
                << "a piece changed before the sink was done with it";
        }
        m_pending = nullptr;
    }

    qint64 m_pieceSize;
    int m_failAt;
    int m_writes = 0;
    bool m_finished = false;
    const char* m_pending = nullptr;
    QByteArray m_pendingBytes;
    QByteArray m_bytes;
};

// A book with texts around the lengths where the writer changes its way:
// short ones copied with their entry, long ones cut over pieces, and a
// length on each side of tag 3.
CardBook bookWithLongTexts()
{
    CardBook book = sampleBook(3000);
    book.Cards.edit(2).Address = std::string(1024, 'a');
    book.Cards.edit(3).Address = std::string(1025, 'b');
    book.Payments.edit(11).Place = std::string(32767, 'c');
    book.Payments.edit(12).Place = std::string(32768, 'd');
    book.Purchases.edit(6).Item = std::string(300000, 'e');
    book.Advances.edit(3).Place = std::string(17, 'f');
    book.Balances.edit(1).Key = std::string(8, 'g');
    return book;
}

struct PieceCase {
    const char* name;
    qint64 pieceSize; // what the sink asks for; at least MinBookPiece is taken
    int failAt;
};

class BookFilePieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(BookFilePieces, GiveTheBytesOfTheWholeFileOrTheSinksFailure)
{
    const CardBook book = bookWithLongTexts();
    const QByteArray whole = bytesOf(book);
    CheckingSink sink(GetParam().pieceSize, GetParam().failAt);
    const Status written = writeCardBook(book, sink);
    EXPECT_TRUE(sink.finished()) << "the sink was left with pieces it was still writing";
    if (GetParam().failAt == 0) {
        ASSERT_TRUE(written.ok()) << written.error().toStdString();
        EXPECT_EQ(sink.bytes(), whole);
        if (GetParam().pieceSize < whole.size()) {
            EXPECT_GT(sink.writes(), 1);
        }
        return;
    }
    EXPECT_FALSE(written.ok());
    EXPECT_EQ(written.error(), QStringLiteral("the sink failed"));
    EXPECT_EQ(sink.writes(), GetParam().failAt) << "writes went on after a failure";
    EXPECT_TRUE(whole.startsWith(sink.bytes()));
}

INSTANTIATE_TEST_SUITE_P(
    BookFile, BookFilePieces,
    ::testing::Values(PieceCase{"smallestPieces", 1, 0}, PieceCase{"pieces100KiB", 100 * 1024, 0},
                      PieceCase{"onePiece", 16 * 1024 * 1024, 0},
                      PieceCase{"firstWriteFails", 1, 1}, PieceCase{"laterWriteFails", 1, 6},
                      PieceCase{"writeInALongTextFails", 1, 3}),
    [](const testing::TestParamInfo<PieceCase>& row) { return std::string(row.param.name); });

TEST(BookFile, ABookWithTooManyBalancesIsRefusedBeforeAPieceIsWritten)
{
    CardBook book;
    book.Balances.reserve(MaxBalanceRecords + 1);
    for (int i = 0; i <= MaxBalanceRecords; ++i)
        book.Balances.append();
    EXPECT_FALSE(checkStorable(book).ok());
    CheckingSink sink(1, 0);
    const Status written = writeCardBook(book, sink);
    EXPECT_FALSE(written.ok());
    EXPECT_TRUE(written.error().contains(QStringLiteral("at most 32767 balance records")))
        << written.error().toStdString();
    EXPECT_EQ(sink.writes(), 0);
}
