// The journal of an open book (journal.h, recovery.h) on real files: a
// program killed at any point of a run of changes leaves a journal that makes
// the book again as it stood after the last change it wrote whole.

#include "book/editing/journal.h"
#include "book/editing/openbook.h"
#include "book/editing/recovery.h"
#include "book/file/bookio.h"
#include "tests/support/filebytes.h"
#include "tools/samplebook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace varnet;

namespace {

std::string text(const QString& string) { return string.toStdString(); }

QByteArray bytesOf(const CardBook& book) { return writeCardBook(book).value(); }

using varnet::testfiles::contents;

void putContents(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class Journal : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("data/recovery"));
        m_path = m_dir.filePath(QStringLiteral("House.vnt"));
        // Two cards and no payment, purchase or advance: the placeholders of
        // a statement window's close have tables to fill.
        ASSERT_TRUE(saveCardBook(generateSampleBook(2, 1, 0, 7, 1995), m_path).ok());
    }

    // The book at m_path as the program opens it, journaled by `recovery`.
    OpenBook open(Recovery& recovery)
    {
        Result<OpenBook> loaded = loadBookFile(m_path);
        EXPECT_TRUE(loaded.ok()) << text(loaded.error());
        OpenBook book = std::move(loaded).value();
        book.setChangeLog(&recovery);
        recovery.startFrom(book);
        return book;
    }

    // The one recovery pending in the folder, restored by a new program.
    std::optional<QByteArray> restoredBytes()
    {
        const std::vector<RecoveryFile> pending = pendingRecoveries(m_folder);
        if (pending.size() != 1)
            return std::nullopt;
        Recovery recovery(m_folder);
        Result<OpenBook> restored = recovery.restore(pending.front());
        EXPECT_TRUE(restored.ok()) << text(restored.error());
        if (!restored)
            return std::nullopt;
        EXPECT_TRUE(restored.value().changed());
        return bytesOf(restored.value().book());
    }

    QString journalOf(const Recovery& recovery) const { return recovery.journalFile(); }

    QTemporaryDir m_dir;
    QString m_folder;
    QString m_path;
};

InstitutionData institution(const char* name)
{
    InstitutionData data;
    data.Institution = name;
    return data;
}

PaymentRecord payment(int units, const char* method)
{
    return PaymentRecord{Currency::fromUnits(units), method, "", monthKey(1995, 1, 2), "02/02/95"};
}

// Every kind of change a run of the program makes, in an order where each
// depends on the ones before (positions, cards renumbered, an undo).
const std::vector<std::function<void(OpenBook&)>>& changes()
{
    static const std::vector<std::function<void(OpenBook&)>> all = {
        [](OpenBook& book) { book.addPayment(payment(12, "cash")); },
        [](OpenBook& book) { book.addPlaceholders(monthKey(1995, 2, 3), "03/31/95"); },
        [](OpenBook& book) { book.findOrCreateBalance(monthKey(1996, 2, 1)); },
        [](OpenBook& book) {
            book.setMonthFigures(book.findBalance(monthKey(1996, 2, 1)), monthKey(1996, 2, 1),
                                 Currency::fromUnits(3), Currency::fromUnits(140));
        },
        [](OpenBook& book) { book.addCard(AccountData{}, institution("Third Bank")); },
        [](OpenBook& book) { book.replacePayment(1, payment(15, "check")); },
        [](OpenBook& book) {
            const BookEdit undo = book.apply(DeleteCard{1});
            book.apply(undo);
        },
        [](OpenBook& book) { book.apply(DeleteCard{2}); },
        [](OpenBook& book) { book.removePayment(1); },
        [](OpenBook& book) { book.setInstitutionData(1, institution("Renamed Bank")); },
    };
    return all;
}

// Killed after any record, or while it wrote one, the program leaves a
// journal that gives the book as it was after the last whole record.
TEST_F(Journal, ReplayedAfterACrashAtEveryChangeGivesTheBookUpToIt)
{
    std::vector<QByteArray> states; // the book's bytes after each record
    QByteArray journal;
    {
        Recovery recovery(m_folder);
        OpenBook book = open(recovery);
        for (const auto& change : changes()) {
            const qint64 before = QFileInfo(journalOf(recovery)).size();
            change(book);
            // One record per change, on the disk before the change returns;
            // the undo of the same change counts as its own.
            states.push_back(bytesOf(book.book()));
            EXPECT_GT(QFileInfo(journalOf(recovery)).size(), before);
        }
        journal = contents(journalOf(recovery));
        book.setChangeLog(nullptr);
    }
    const QString file =
        QFileInfo(recoveryFileFor(m_folder, encodeBookPath(m_path))).absoluteFilePath();
    const QString path =
        file.chopped(QStringLiteral(".recovery").size()) + QStringLiteral(".journal");
    const std::optional<JournalRead> read = readJournal(path);
    ASSERT_TRUE(read);
    // The undo in the middle is a record of its own.
    ASSERT_EQ(read->changes.size(), states.size() + 1);

    // The journal's records end at these offsets, after the header.
    std::vector<qint64> ends{qint64(encodeJournalHeader(read->header).size())};
    for (const JournalChange& change : read->changes)
        ends.push_back(ends.back() + journalRecord(change).size());
    ASSERT_EQ(ends.back(), journal.size());
    // The book after each record: the change with the undo wrote two.
    std::vector<QByteArray> after;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (i == 6)
            after.push_back(QByteArray()); // after the delete, before its undo: checked apart
        after.push_back(states[i]);
    }

    for (std::size_t records = 0; records < ends.size(); ++records) {
        for (const qint64 torn : {qint64(0), qint64(1), qint64(5)}) {
            const qint64 size = ends[records] + torn;
            if (size > journal.size() || (torn > 0 && records + 1 == ends.size()))
                continue;
            SCOPED_TRACE("records " + std::to_string(records) + ", torn bytes " +
                         std::to_string(torn));
            putContents(path, journal.left(size));
            const std::optional<QByteArray> restored = restoredBytes();
            if (records == 0) {
                // No change was written whole: nothing to offer.
                EXPECT_FALSE(restored);
                EXPECT_FALSE(QFileInfo::exists(path));
                continue;
            }
            ASSERT_TRUE(restored);
            if (!after[records - 1].isEmpty()) {
                EXPECT_EQ(*restored, after[records - 1]);
            }
            // The restored program goes on from the last whole record.
            EXPECT_EQ(QFileInfo(path).size(), ends[records]);
        }
    }
}

// A checksum that does not match ends the journal there, as a record cut
// short does.
TEST_F(Journal, DropsARecordWhoseChecksumDoesNotMatch)
{
    QByteArray afterFirst;
    QString path;
    {
        Recovery recovery(m_folder);
        OpenBook book = open(recovery);
        book.addPayment(payment(12, "cash"));
        afterFirst = bytesOf(book.book());
        book.addPayment(payment(30, "check"));
        path = journalOf(recovery);
        book.setChangeLog(nullptr);
    }
    QByteArray journal = contents(path);
    journal[journal.size() - 6] = char(journal[journal.size() - 6] ^ 0x20);
    putContents(path, journal);
    EXPECT_EQ(restoredBytes(), afterFirst);
}

// While the journal holds every change, the statement window's close and
// the timer write nothing; a book with no file yet journals from empty.
TEST_F(Journal, WritesNothingWhileTheJournalHoldsTheChanges)
{
    Recovery recovery(m_folder);
    OpenBook book = open(recovery);
    ASSERT_TRUE(recovery.write(book).ok()); // unchanged: nothing
    EXPECT_TRUE(QDir(m_folder).isEmpty());
    book.addPayment(payment(12, "cash"));
    const QString path = journalOf(recovery);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray journal = contents(path);
    ASSERT_TRUE(recovery.write(book).ok());
    ASSERT_TRUE(recovery.write(book).ok());
    EXPECT_EQ(contents(path), journal);
    EXPECT_EQ(QDir(m_folder).entryList({QStringLiteral("*.recovery")}), QStringList());
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    book.setChangeLog(nullptr);
}

// The book's file changed under the open book (another program saved it):
// the next write keeps the whole book, which is offered as a recovery file
// is, with the changes journaled after it.
TEST_F(Journal, KeepsTheWholeBookWhenItsFileChanged)
{
    QByteArray expected;
    {
        Recovery recovery(m_folder);
        OpenBook book = open(recovery);
        book.addPayment(payment(12, "cash"));
        ASSERT_TRUE(saveCardBook(generateSampleBook(1, 1, 5, 9, 1995), m_path).ok());
        ASSERT_FALSE(recovery.holds(book));
        ASSERT_TRUE(recovery.write(book).ok());
        EXPECT_TRUE(QFileInfo::exists(recovery.file()));
        EXPECT_TRUE(recovery.journalFile().isEmpty());
        book.addPayment(payment(30, "check"));
        EXPECT_FALSE(recovery.journalFile().isEmpty());
        expected = bytesOf(book.book());
        book.setChangeLog(nullptr);
    }
    EXPECT_EQ(restoredBytes(), expected);
}

// Killed before the timer saw the book's file change, the journal is
// replayed on the backup the other program's save left of it; a file
// changed with no backup of the base leaves nothing to replay on.
TEST_F(Journal, ReplaysOnTheBackupWhenTheBookWasSavedOver)
{
    QByteArray expected;
    {
        Recovery recovery(m_folder);
        OpenBook book = open(recovery);
        book.addPayment(payment(12, "cash"));
        expected = bytesOf(book.book());
        book.setChangeLog(nullptr);
    }
    Result<OpenBook> other = loadBookFile(m_path);
    ASSERT_TRUE(other.ok());
    other.value().addCard(AccountData{}, institution("Elsewhere Bank"));
    ASSERT_TRUE(saveBookFile(other.value()).ok());
    EXPECT_EQ(restoredBytes(), expected);
}

TEST_F(Journal, NotOfferedWhenItsBaseIsGone)
{
    {
        Recovery recovery(m_folder);
        OpenBook book = open(recovery);
        book.addPayment(payment(12, "cash"));
        book.setChangeLog(nullptr);
    }
    ASSERT_TRUE(saveCardBook(generateSampleBook(1, 1, 5, 9, 1995), m_path).ok());
    EXPECT_TRUE(pendingRecoveries(m_folder).empty());
}

// A new book journals from an empty one; saved, its journal goes.
TEST_F(Journal, ANewBookJournalsFromEmptyAndASaveEndsIt)
{
    QByteArray expected;
    {
        Recovery recovery(m_folder);
        OpenBook book;
        book.setChangeLog(&recovery);
        recovery.startFrom(book);
        book.addCard(AccountData{}, institution("New Bank"));
        expected = bytesOf(book.book());
        EXPECT_EQ(QFileInfo(recovery.journalFile()).fileName(), QStringLiteral("untitled.journal"));
        book.setChangeLog(nullptr);
    }
    EXPECT_EQ(restoredBytes(), expected);

    Recovery recovery(m_folder);
    OpenBook book = open(recovery);
    book.addPayment(payment(12, "cash"));
    const QString path = recovery.journalFile();
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(saveBookFile(book, &recovery).ok());
    recovery.discard();
    recovery.startFrom(book);
    EXPECT_FALSE(QFileInfo::exists(path));
    book.addPayment(payment(30, "check"));
    EXPECT_FALSE(recovery.journalFile().isEmpty());
    book.setChangeLog(nullptr);
}

} // namespace
