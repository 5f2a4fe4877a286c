// The lock of an open book (booklock.h) against another running copy of the
// program, a real process (varnet-test-bookholder): found held and by whom,
// taken over once that process is gone, kept in the runtime folder where the
// book's folder takes no new file, and never through a link.

#include "book/file/booklock.h"
#include "tests/support/filebytes.h"
#include "tests/support/otherprogram.h"
#include "tests/support/unprivileged.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>

using namespace varnet;
using varnet::testing::ChildRun;
using varnet::testing::OtherProgram;
using varnet::testing::permissionsApply;
using varnet::testing::runUnprivileged;

namespace {

std::string text(const QString& string) { return string.toStdString(); }

QString userName()
{
    const passwd* user = ::getpwuid(::geteuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

using varnet::testfiles::contents;

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The process id a QLockFile lock names.
qint64 pidIn(const QString& lockFile)
{
    QLockFile lock(lockFile);
    qint64 pid = 0;
    return lock.getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

class BookLocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("books"))));
        m_book = m_dir.filePath(QStringLiteral("books/HOUSE.VNT"));
        ASSERT_TRUE(writeFile(m_book, "a book"));
        m_runtime = m_dir.filePath(QStringLiteral("runtime"));
    }

    QTemporaryDir m_dir;
    QString m_book;
    QString m_runtime;
};

TEST_F(BookLocks, AnotherRunningCopyHoldsItUntilItEnds)
{
    const QString beside = m_book + QStringLiteral(".lock");
    OtherProgram other(QStringLiteral(VARNET_BOOKHOLDER_EXE), m_book, {}, m_runtime);
    ASSERT_EQ(text(other.lockLine()), "lock taken");
    ASSERT_TRUE(QFileInfo(beside).isFile());
    EXPECT_EQ(pidIn(beside), other.pid());

    // Found by the book's path, and by a link to it in another folder.
    const QString link = m_dir.filePath(QStringLiteral("LINKED.VNT"));
    ASSERT_TRUE(QFile::link(m_book, link));
    for (const QString& path : {m_book, link}) {
        BookLock lock(path, m_runtime);
        ASSERT_EQ(lock.take(), BookLock::Outcome::HeldElsewhere) << text(path);
        EXPECT_TRUE(lock.isFor(m_book));
        EXPECT_EQ(lock.file(), beside);
        ASSERT_TRUE(lock.owner().has_value());
        EXPECT_EQ(lock.owner()->pid, other.pid());
        EXPECT_EQ(text(lock.owner()->host), text(QSysInfo::machineHostName()));
        EXPECT_EQ(text(lock.owner()->user), text(userName()));
        EXPECT_EQ(lock.owner()->since, QFileInfo(beside).lastModified());
    }
    // A copy that did not take the lock leaves it as it was.
    EXPECT_EQ(pidIn(beside), other.pid());

    other.end();
    EXPECT_FALSE(QFileInfo::exists(beside));
    BookLock lock(m_book, m_runtime);
    EXPECT_EQ(lock.take(), BookLock::Outcome::Taken);
    EXPECT_EQ(pidIn(beside), QCoreApplication::applicationPid());
}

TEST_F(BookLocks, ALockWhoseProgramIsGoneIsTakenOver)
{
    const QString beside = m_book + QStringLiteral(".lock");
    {
        OtherProgram other(QStringLiteral(VARNET_BOOKHOLDER_EXE), m_book, {}, m_runtime);
        ASSERT_EQ(text(other.lockLine()), "lock taken");
        other.crash();
    }
    ASSERT_TRUE(QFileInfo(beside).isFile()) << "a crash leaves its lock";

    {
        BookLock lock(m_book, m_runtime);
        EXPECT_EQ(lock.take(), BookLock::Outcome::Taken);
        EXPECT_EQ(lock.file(), beside);
        EXPECT_EQ(pidIn(beside), QCoreApplication::applicationPid());
    }
    EXPECT_FALSE(QFileInfo::exists(beside)) << "released when it goes";
}

// Whether its process lives cannot be told of another machine's lock.
TEST_F(BookLocks, ALockOfAnotherMachineStaysTaken)
{
    const QString beside = m_book + QStringLiteral(".lock");
    ASSERT_TRUE(writeFile(beside, "4242\nvarnet\nelsewhere\nnot-this-machine\nnot-this-boot\n"));
    const QDateTime since(QDate(2026, 6, 14), QTime(9, 5));
    {
        QFile file(beside);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(since, QFileDevice::FileModificationTime));
    }
    BookLock lock(m_book, m_runtime);
    ASSERT_EQ(lock.take(), BookLock::Outcome::HeldElsewhere);
    ASSERT_TRUE(lock.owner().has_value());
    EXPECT_EQ(lock.owner()->pid, 4242);
    EXPECT_EQ(text(lock.owner()->host), "elsewhere");
    EXPECT_EQ(lock.owner()->since, since);
}

// What lies at the lock's path and is no lock: a link is never followed,
// nor anything else taken for a copy that holds the book.
TEST_F(BookLocks, WhatIsNoLockIsReplaced)
{
    const QString beside = m_book + QStringLiteral(".lock");
    const QString target = m_dir.filePath(QStringLiteral("precious"));
    ASSERT_TRUE(writeFile(target, "not to be written"));
    for (const char* planted : {"link", "empty file", "text"}) {
        SCOPED_TRACE(planted);
        QFile::remove(beside);
        if (std::string(planted) == "link")
            ASSERT_TRUE(QFile::link(target, beside));
        else
            ASSERT_TRUE(writeFile(beside, std::string(planted) == "text" ? "hello\n" : ""));
        {
            BookLock lock(m_book, m_runtime);
            EXPECT_EQ(lock.take(), BookLock::Outcome::Taken);
            EXPECT_FALSE(QFileInfo(beside).isSymLink());
            EXPECT_EQ(pidIn(beside), QCoreApplication::applicationPid());
        }
        EXPECT_EQ(contents(target), QByteArray("not to be written"));
        EXPECT_FALSE(QFileInfo::exists(beside));
    }
}

// Where the book's folder takes no new file the lock goes to the runtime
// folder, under the book's real path: a link to the book finds it there.
TEST_F(BookLocks, InTheRuntimeFolderWhereTheBooksFolderTakesNoFile)
{
    if (!permissionsApply()) {
        const ChildRun child = runUnprivileged({QStringLiteral(
            "--gtest_filter=BookLocks.InTheRuntimeFolderWhereTheBooksFolderTakesNoFile")});
        if (!child.started)
            GTEST_SKIP() << "permissions do not apply to root: " << text(child.output);
        EXPECT_TRUE(child.passed) << text(child.output);
        EXPECT_TRUE(child.output.contains(QStringLiteral("[  PASSED  ] 1 test")))
            << text(child.output);
        return;
    }
    const QString folder = QFileInfo(m_book).absolutePath();
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    const QString link = m_dir.filePath(QStringLiteral("LINKED.VNT"));
    ASSERT_TRUE(QFile::link(m_book, link));
    {
        BookLock lock(m_book, m_runtime);
        ASSERT_EQ(lock.take(), BookLock::Outcome::Taken);
        EXPECT_EQ(lock.file(), BookLock::runtimeFileFor(m_runtime, m_book));
        EXPECT_EQ(lock.file(), BookLock::runtimeFileFor(m_runtime, link));
        EXPECT_TRUE(QFileInfo(lock.file()).isFile());
        EXPECT_TRUE(QFileInfo(lock.file()).fileName().startsWith(QStringLiteral("HOUSE.VNT.")));
        EXPECT_EQ(QFileInfo(m_runtime).permissions() & (QFile::ReadOther | QFile::WriteOther),
                  QFileDevice::Permissions());

        BookLock second(link, m_runtime);
        ASSERT_EQ(second.take(), BookLock::Outcome::HeldElsewhere);
        EXPECT_EQ(second.file(), lock.file());

        // Without a runtime folder there is no place for it at all.
        BookLock nowhere(m_book, QString());
        EXPECT_EQ(nowhere.take(), BookLock::Outcome::NoPlace);
    }
    EXPECT_FALSE(QFileInfo::exists(BookLock::runtimeFileFor(m_runtime, m_book)));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("HOUSE.VNT")});
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
