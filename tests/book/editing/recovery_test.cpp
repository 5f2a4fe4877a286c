// Recovery files (recovery.h) in a temporary folder: written, found after a
// program ended without removing them, restored, and left alone when the
// book's own file is newer.

#include "book/editing/openbook.h"
#include "book/editing/recovery.h"
#include "book/file/bookio.h"
#include "tests/support/otherprogram.h"
#include "tools/samplebook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace varnet;
using varnet::testing::OtherProgram;

namespace {

std::string text(const QString& string) { return string.toStdString(); }

class RecoveryFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("data/recovery"));
    }

    QString file(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    // A book saved at `path` an hour ago, opened and changed since.
    OpenBook changedBook(const QString& path)
    {
        EXPECT_TRUE(saveCardBook(generateSampleBook(2, 1, 30, 3, 1995), path).ok());
        setTime(path, QDateTime::currentDateTime().addSecs(-3600));
        Result<OpenBook> loaded = loadBookFile(path);
        EXPECT_TRUE(loaded.ok()) << text(loaded.error());
        OpenBook open = std::move(loaded).value();
        open.addPayment(
            PaymentRecord{Currency::fromUnits(12), "cash", "", monthKey(1995, 1, 2), "02/02/95"});
        return open;
    }

    static void setTime(const QString& path, const QDateTime& time)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }

    QStringList filesInFolder() const
    {
        return QDir(m_folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir m_dir;
    QString m_folder;
};

TEST_F(RecoveryFiles, ChangesLeftByAProgramThatDidNotEndAreRestoredUnderTheirPath)
{
    const QString path = file("HOUSE.VNT");
    const OpenBook open = changedBook(path);
    auto crashed = std::make_unique<Recovery>(m_folder);
    ASSERT_TRUE(crashed->write(open).ok());
    const QString written = recoveryFileFor(m_folder, open.path());
    EXPECT_EQ(crashed->file(), written);
    EXPECT_TRUE(QFileInfo::exists(written));
    EXPECT_TRUE(QFileInfo(written).fileName().startsWith(QStringLiteral("HOUSE.VNT.")));

    // While its program runs, the file is its own.
    EXPECT_TRUE(pendingRecoveries(m_folder).empty());

    // The program ends without removing it, as a crash would.
    crashed.reset();
    const std::vector<RecoveryFile> pending = pendingRecoveries(m_folder);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].file, written);
    EXPECT_EQ(decodeBookPath(pending[0].bookPath), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(pending[0].title, Text("HOUSE.VNT"));
    EXPECT_EQ(pending[0].written, QFileInfo(written).lastModified());

    Recovery next(m_folder);
    Result<OpenBook> restored = next.restore(pending[0]);
    ASSERT_TRUE(restored.ok()) << text(restored.error());
    EXPECT_TRUE(restored.value().changed());
    EXPECT_TRUE(restored.value().book() == open.book());
    EXPECT_EQ(decodeBookPath(restored.value().path()), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(restored.value().title(), open.title());
    // The book's file is as the changes started from: a save need not ask.
    ASSERT_TRUE(restored.value().fileStamp().has_value());
    EXPECT_FALSE(changedSince(path, restored.value().fileStamp()));
    // The book's own file is untouched.
    EXPECT_EQ(readCardBook(path).value(), generateSampleBook(2, 1, 30, 3, 1995));

    // The file is now this program's: not pending, and dropped with the
    // changes.
    EXPECT_EQ(next.file(), written);
    EXPECT_TRUE(pendingRecoveries(m_folder).empty());
    next.discard();
    EXPECT_TRUE(filesInFolder().isEmpty()) << text(filesInFolder().join(u' '));
}

TEST_F(RecoveryFiles, OnlyChangesNewerThanTheirBookOrWithoutOneArePending)
{
    const QString saved = file("SAVED.VNT");
    const QString gone = file("GONE.VNT");
    {
        Recovery recovery(m_folder);
        ASSERT_TRUE(recovery.write(changedBook(saved)).ok());
        Recovery second(m_folder);
        ASSERT_TRUE(second.write(changedBook(gone)).ok());
        Recovery third(m_folder);
        OpenBook untitled;
        untitled.addCard(AccountData{}, InstitutionData{});
        ASSERT_TRUE(third.write(untitled).ok());
        EXPECT_EQ(third.file(), QDir(m_folder).filePath(QStringLiteral("untitled.recovery")));
    }
    // SAVED.VNT was saved after its changes were kept; GONE.VNT was removed.
    setTime(saved, QDateTime::currentDateTime().addSecs(60));
    ASSERT_TRUE(QFile::remove(gone));

    const std::vector<RecoveryFile> pending = pendingRecoveries(m_folder);
    ASSERT_EQ(pending.size(), 2u);
    QStringList titles;
    for (const RecoveryFile& recovery : pending)
        titles.append(QString::fromLatin1(recovery.title.c_str()));
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QString(), QStringLiteral("GONE.VNT")}));

    Recovery next(m_folder);
    for (const RecoveryFile& recovery : pending) {
        if (!recovery.bookPath.empty())
            continue;
        Result<OpenBook> restored = next.restore(recovery);
        ASSERT_TRUE(restored.ok()) << text(restored.error());
        EXPECT_TRUE(restored.value().path().empty());
        EXPECT_TRUE(restored.value().changed());
        EXPECT_EQ(restored.value().cardCount(), 1);
    }
    // The older file stays where it is, for nobody to offer.
    EXPECT_EQ(filesInFolder().filter(QStringLiteral("SAVED.VNT")).size(), 1);
}

TEST_F(RecoveryFiles, ABookThatGetsANameMovesItsRecoveryFile)
{
    Recovery recovery(m_folder);
    OpenBook open;
    open.addCard(AccountData{}, InstitutionData{});
    ASSERT_TRUE(recovery.write(open).ok());
    const QString untitled = recovery.file();

    open.setFile(encodeBookPath(file("NAMED.VNT")), "NAMED.VNT");
    open.addCard(AccountData{}, InstitutionData{});
    ASSERT_TRUE(recovery.write(open).ok());
    EXPECT_NE(recovery.file(), untitled);
    EXPECT_FALSE(QFileInfo::exists(untitled));
    EXPECT_EQ(filesInFolder().size(), 2); // the file and its lock
}

// Two running copies of the program, each with changes of the same book:
// the other one a real process.
TEST_F(RecoveryFiles, EveryRunningCopyKeepsItsOwnChanges)
{
    const QString path = file("HOUSE.VNT");
    const OpenBook open = changedBook(path);
    const QString shared = recoveryFileFor(m_folder, open.path());
    OpenBook untitled;
    untitled.addCard(AccountData{}, InstitutionData{});

    OtherProgram other(QStringLiteral(VARNET_BOOKHOLDER_EXE), path, m_folder);
    ASSERT_EQ(other.recoveryFile(), shared) << text(other.lockLine());
    const QByteArray othersChanges = [&] {
        QFile theirs(shared);
        return theirs.open(QIODevice::ReadOnly) ? theirs.readAll() : QByteArray();
    }();

    auto mine = std::make_unique<Recovery>(m_folder);
    // Untitled first: a book that gets the other copy's name keeps its own
    // file all the same.
    ASSERT_TRUE(mine->write(untitled).ok());
    ASSERT_TRUE(mine->write(open).ok());
    const QString own = mine->file();
    EXPECT_NE(own, shared);
    EXPECT_TRUE(QFileInfo(own).fileName().startsWith(QFileInfo(shared).completeBaseName()));
    ASSERT_TRUE(mine->write(open).ok());
    EXPECT_EQ(mine->file(), own);
    {
        QFile theirs(shared);
        ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
        EXPECT_EQ(theirs.readAll(), othersChanges);
    }
    // Both copies run: neither file is left over.
    EXPECT_TRUE(pendingRecoveries(m_folder).empty());

    // The other copy crashes: its changes are offered, and mine are not while
    // this copy runs.
    other.crash();
    std::vector<RecoveryFile> pending = pendingRecoveries(m_folder);
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].file, shared);

    // This copy crashes too: both are offered, each with its own changes.
    mine.reset();
    pending = pendingRecoveries(m_folder);
    ASSERT_EQ(pending.size(), 2u);
    for (const RecoveryFile& recovery : pending) {
        Recovery next(m_folder);
        Result<OpenBook> restored = next.restore(recovery);
        ASSERT_TRUE(restored.ok()) << text(restored.error());
        EXPECT_EQ(restored.value().cardCount(),
                  recovery.file == own ? open.cardCount() : open.cardCount() + 1);
        next.discard();
    }
    EXPECT_TRUE(filesInFolder().isEmpty()) << text(filesInFolder().join(u' '));
}

TEST_F(RecoveryFiles, TheSameNameInTwoFoldersGetsTwoFiles)
{
    EXPECT_NE(recoveryFileFor(m_folder, encodeBookPath(file("a/HOUSE.VNT"))),
              recoveryFileFor(m_folder, encodeBookPath(file("b/HOUSE.VNT"))));
    // A relative path names the book in the current folder.
    EXPECT_EQ(recoveryFileFor(m_folder, "HOUSE.VNT"),
              recoveryFileFor(
                  m_folder, encodeBookPath(QDir::current().filePath(QStringLiteral("HOUSE.VNT")))));
}

TEST_F(RecoveryFiles, ARestoredBookWhoseFileChangedSinceIsAskedAboutOnSave)
{
    const QString path = file("HOUSE.VNT");
    {
        Recovery crashed(m_folder);
        ASSERT_TRUE(crashed.write(changedBook(path)).ok());
    }
    // Another program saved the book after the crash, but before this start.
    ASSERT_TRUE(saveCardBook(generateSampleBook(1, 1, 5, 9, 1995), path).ok());
    setTime(path, QDateTime::currentDateTime().addSecs(-60));
    const std::vector<RecoveryFile> pending = pendingRecoveries(m_folder);
    ASSERT_EQ(pending.size(), 1u);
    Recovery next(m_folder);
    Result<OpenBook> restored = next.restore(pending[0]);
    ASSERT_TRUE(restored.ok());
    EXPECT_FALSE(restored.value().fileStamp().has_value());
    EXPECT_TRUE(changedSince(path, restored.value().fileStamp()));
}

TEST_F(RecoveryFiles, FilesThatAreNoRecoveryFilesArePassedOverAndKept)
{
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const QString damaged = QDir(m_folder).filePath(QStringLiteral("DAMAGED.VNT.1234.recovery"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Varnet recovery\n\xFF\xFF\xFF\xFF");
    }
    // A book path with a NUL byte in it names no file.
    const QString nulInName = QDir(m_folder).filePath(QStringLiteral("NUL.VNT.5678.recovery"));
    {
        QFile file(nulInName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray path("/a\0b", 4);
        file.write(QByteArray("Varnet recovery\n\x04\0\0\0", 20) + path +
                   QByteArray("\0\0\0\0\0", 5)); // no title, no stamp
        file.write(writeCardBook(CardBook()).value());
    }
    const QString other = QDir(m_folder).filePath(QStringLiteral("notes.txt"));
    {
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(pendingRecoveries(m_folder).empty());
    EXPECT_TRUE(QFileInfo::exists(damaged));
    EXPECT_TRUE(QFileInfo::exists(nulInName));
    EXPECT_TRUE(QFileInfo::exists(other));
    EXPECT_TRUE(pendingRecoveries(m_dir.filePath(QStringLiteral("no such folder"))).empty());
}

} // namespace
