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
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>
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

mode_t modeOf(const QString& path)
{
    struct stat info = {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << text(path);
    return info.st_mode & 07777;
}

// A recovery file holds the whole book, account numbers and all: only its
// user may read it, in a folder only they may enter, whatever the umask
// lets new files be and whatever an older file or folder allowed.
TEST_F(RecoveryFiles, ARecoveryFileIsForItsUserAlone)
{
    const mode_t umask = ::umask(022);
    const auto restore = qScopeGuard([umask] { ::umask(umask); });
    const QString path = file("HOUSE.VNT");
    const OpenBook open = changedBook(path);
    {
        Recovery recovery(m_folder);
        ASSERT_TRUE(recovery.write(open).ok());
        EXPECT_EQ(modeOf(m_folder), 0700u);
        EXPECT_EQ(modeOf(recovery.file()), 0600u);
    }

    // A folder and a file of older, open modes.
    ASSERT_EQ(::chmod(QFile::encodeName(m_folder).constData(), 0755), 0);
    const QString written = recoveryFileFor(m_folder, open.path());
    ASSERT_EQ(::chmod(QFile::encodeName(written).constData(), 0644), 0);
    Recovery recovery(m_folder);
    ASSERT_TRUE(recovery.write(open).ok());
    EXPECT_EQ(modeOf(m_folder), 0700u);
    EXPECT_EQ(modeOf(written), 0600u);

    // The copy a save in place keeps is the same file, as private.
    ASSERT_EQ(::chmod(QFile::encodeName(written).constData(), 0644), 0);
    ASSERT_TRUE(recovery.keep(open, writeCardBook(open.book()).value()).ok());
    EXPECT_EQ(modeOf(written), 0600u);
}

// A link where the recovery file goes is replaced by the file, never written
// through: the file it leads to keeps its bytes.
TEST_F(RecoveryFiles, ALinkAtTheRecoveryFileIsReplacedNotFollowed)
{
    const QString path = file("HOUSE.VNT");
    const OpenBook open = changedBook(path);
    const QString target = file("important.txt");
    {
        QFile important(target);
        ASSERT_TRUE(important.open(QIODevice::WriteOnly));
        important.write("another user's own file\n");
    }
    ASSERT_TRUE(QDir().mkpath(m_folder));
    const QString written = recoveryFileFor(m_folder, open.path());
    ASSERT_TRUE(QFile::link(target, written));

    Recovery recovery(m_folder);
    ASSERT_TRUE(recovery.write(open).ok());
    EXPECT_FALSE(QFileInfo(written).isSymLink());
    EXPECT_EQ(modeOf(written), 0600u);
    QFile important(target);
    ASSERT_TRUE(important.open(QIODevice::ReadOnly));
    EXPECT_EQ(important.readAll(), QByteArray("another user's own file\n"));
}

// What the next start makes of a recovery file, by what it is and what the
// book's file holds by then (newer than the recovery file in every case).
struct LeftRecovery {
    const char* name;
    bool savingInPlace; // the copy a save in place keeps before it writes
    enum Book { Damaged, Old, Saved } book;
    bool offered;
};

const LeftRecovery LeftRecoveryCases[] = {
    // A save in place killed while it wrote, or before its first byte.
    {"saveInPlaceKilledWhileWriting", true, LeftRecovery::Damaged, true},
    {"saveInPlaceKilledBeforeWriting", true, LeftRecovery::Old, true},
    // Killed after the book was synced: the save is done.
    {"saveInPlaceKilledWhenDone", true, LeftRecovery::Saved, false},
    // Changes of a book that something else damaged since.
    {"changesOfABookDamagedSince", false, LeftRecovery::Damaged, true},
    {"changesOfABookSavedSince", false, LeftRecovery::Saved, false},
};

class LeftRecoveries : public RecoveryFiles, public ::testing::WithParamInterface<LeftRecovery> {};

TEST_P(LeftRecoveries, AreOfferedWhileTheBookLacksTheirChanges)
{
    const LeftRecovery& c = GetParam();
    const QString path = file("HOUSE.VNT");
    const OpenBook open = changedBook(path);
    const QByteArray newFile = writeCardBook(open.book()).value();
    {
        Recovery crashed(m_folder);
        ASSERT_TRUE(c.savingInPlace ? crashed.keep(open, newFile).ok() : crashed.write(open).ok());
    }
    QFile book(path);
    ASSERT_TRUE(book.open(QIODevice::ReadWrite));
    switch (c.book) {
    case LeftRecovery::Damaged: // the new book's first half over the old one's
        ASSERT_EQ(book.write(newFile.left(newFile.size() / 2)), newFile.size() / 2);
        break;
    case LeftRecovery::Old:
        break;
    case LeftRecovery::Saved:
        ASSERT_TRUE(book.resize(0));
        ASSERT_EQ(book.write(newFile), newFile.size());
        break;
    }
    book.close();
    setTime(path, QDateTime::currentDateTime().addSecs(60));
    ASSERT_EQ(readCardBook(path).ok(), c.book != LeftRecovery::Damaged);

    const QString written = recoveryFileFor(m_folder, open.path());
    const std::vector<RecoveryFile> pending = pendingRecoveries(m_folder);
    const std::optional<RecoveryFile> ofTheBook = pendingRecoveryOf(m_folder, open.path());
    if (!c.offered) {
        EXPECT_TRUE(pending.empty());
        EXPECT_FALSE(ofTheBook.has_value());
        // A save in place that finished needs its copy no more.
        EXPECT_EQ(QFileInfo::exists(written), !c.savingInPlace);
        return;
    }
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_TRUE(ofTheBook.has_value());
    EXPECT_EQ(ofTheBook->file, pending[0].file);
    EXPECT_EQ(pending[0].file, written);
    EXPECT_EQ(pending[0].savingInPlace, c.savingInPlace);

    Recovery next(m_folder);
    Result<OpenBook> restored = next.restore(pending[0]);
    ASSERT_TRUE(restored.ok()) << text(restored.error());
    EXPECT_TRUE(restored.value().changed());
    EXPECT_EQ(restored.value().book(), open.book());
    // The file a killed save in place wrote is the one its changes go to: a
    // save of them does not ask about it.
    EXPECT_EQ(changedSince(path, restored.value().fileStamp()), !c.savingInPlace);
}

INSTANTIATE_TEST_SUITE_P(RecoveryFiles, LeftRecoveries, ::testing::ValuesIn(LeftRecoveryCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
