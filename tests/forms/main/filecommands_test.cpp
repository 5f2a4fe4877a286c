// What the main window's file commands keep of a book: special files refused
// at once, the question before a file changed by another program is
// replaced, the backup, saving in place, and the recovery of unsaved changes
// after a crash. Driven through the real window and its real modal loops on
// the offscreen platform.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/editing/recovery.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "book/records/cardbook.h"
#endif
#include "forms/main/mainform.h"
#include "tests/forms/messagestep.h"
#include "tests/support/filebytes.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"
#include "tests/support/otherprogram.h"
#include "tests/support/savefaults.h"
#include "tests/support/unprivileged.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QLockFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using varnet::testfiles::contents;
using namespace Qt::Literals::StringLiterals;

// Permissions do not stop root: as root, the test function runs again as an
// unprivileged user, and its result there is the result. EXPECTED is a part
// of the child's totals line that says all of it ran.
#define RUN_UNPRIVILEGED_AS_ROOT(expected)                                                         \
    do {                                                                                           \
        if (!permissionsApply()) {                                                                 \
            const ChildRun child =                                                                 \
                runUnprivileged({QString::fromLatin1(QTest::currentTestFunction())});              \
            if (!child.started)                                                                    \
                QSKIP(qPrintable(u"permissions do not apply to root: "_s + child.output));         \
            QVERIFY2(child.passed, qPrintable(child.output));                                      \
            QVERIFY2(child.output.contains(expected), qPrintable(child.output));                   \
            return;                                                                                \
        }                                                                                          \
    } while (false)

namespace {

const QDate June15(2026, 6, 15);

CardBook twoCards()
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "First Bank";
    visa.CreditLimit = Currency::fromUnits(5000);
    book.Cards.append(visa);
    CardRecord store;
    store.CardKind = KindStore;
    store.Institution = "Macy's";
    store.CreditLimit = Currency::fromUnits(1000);
    book.Cards.append(store);
    book.Payments.append(
        PaymentRecord{Currency::fromUnits(100), "Check", "Mail", monthKey(2026, 1, 5), "05/03/26"});
    return book;
}

bool renameInstitution(OpenBook& book, int card, const char* name)
{
    InstitutionData institution = institutionOf(book.book().Cards.at(card));
    institution.Institution = name;
    return book.setInstitutionData(card, institution);
}

void setModified(const QString& path, const QDateTime& time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// The process that holds the lock `lockFile`; 0 when there is none.
qint64 lockHolder(const QString& lockFile)
{
    QLockFile lock(lockFile);
    qint64 pid = 0;
    return lock.getLockInfo(&pid, nullptr, nullptr) ? pid : 0;
}

QString userName()
{
    const passwd* user = ::getpwuid(::geteuid());
    return user ? QString::fromLocal8Bit(user->pw_name) : QString();
}

// The question before a book another running copy has open is opened.
QString openElsewhereQuestion(const QString& name, const QString& lockFile)
{
    return name + u" is open in another Varnet ("_s + userName() + u" on "_s +
           QSysInfo::machineHostName() + u" since "_s +
           QFileInfo(lockFile).lastModified().toString(u"MM/dd/yy HH:mm"_s) + u")."_s + LineBreak +
           LineBreak + u"Open it anyway?"_s;
}

} // namespace

class FileCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        book = OpenBook();
        QVERIFY(fixture.setUp());
        // Recovery files go to the test's own folder.
        m_dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(fixture.filePath(u"data"_s)));
        // And the locks that the folder of their book cannot hold.
        m_runtimeDir = qgetenv("XDG_RUNTIME_DIR");
        const QString runtime = fixture.filePath(u"runtime"_s);
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(
            QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }

    void cleanup()
    {
        fixture.tearDown({form.get()});
        form.reset();
        if (m_dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_dataHome);
        if (m_runtimeDir.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", m_runtimeDir);
    }

    // --- What may be opened ---------------------------------------------

    void refusesSpecialFilesAtOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("fromCommandLine");
        // The Open dialog goes into a folder rather than return it.
        QTest::addRow("a named pipe, command line") << u"pipe"_s << true;
        QTest::addRow("a named pipe, Open dialog") << u"pipe"_s << false;
        QTest::addRow("a folder, command line") << u"folder"_s << true;
        QTest::addRow("a device, command line") << u"device"_s << true;
    }

    void refusesSpecialFilesAtOnce()
    {
        QFETCH(QString, kind);
        QFETCH(bool, fromCommandLine);

        QString path = fixture.filePath(u"SPECIAL.VNT"_s);
        if (kind == u"pipe"_s)
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else if (kind == u"folder"_s)
            QVERIFY(QDir().mkdir(path));
        else
            path = u"/dev/zero"_s;

        // A read that blocks on the pipe is let go after two seconds, so that
        // the test fails rather than hangs.
        std::atomic<bool> done{false};
        std::thread release([&] {
            for (int i = 0; i < 200 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (done || kind != u"pipe"_s)
                return;
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        });
        const auto joined = qScopeGuard([&] {
            done = true;
            release.join();
        });

        ModalStep notice;
        const auto noticeOfUnreadable = [] {
            return answerMessage(u"Incompatible or corrupted File."_s, u"InfoImage"_s, u"OKBtn"_s);
        };
        QElapsedTimer timer;
        timer.start();
        if (fromCommandLine) {
            notice = noticeOfUnreadable();
            start(path);
        } else {
            start();
            const auto chosen = chooseInOpenDialog(path, [&] { notice = noticeOfUnreadable(); });
            action(u"OpenItem"_s)->trigger();
            QVERIFY(chosen.ran());
        }
        QVERIFY(notice.ran());
        QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - "_s);
        QVERIFY(book.path().empty());
    }

    // A symbolic link that leads to no file is no new book: a save would
    // create the file it names, somewhere the user did not choose.
    void refusesALinkToNoFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addRow("a missing file") << u"GONE.VNT"_s;
        QTest::addRow("a missing folder") << u"nowhere/HOUSE.VNT"_s;
        QTest::addRow("a loop") << u"LINK.VNT"_s;
    }

    // (The Open dialog itself does not return such a link.)
    void refusesALinkToNoFile()
    {
        QFETCH(QString, target);

        const QString link = fixture.filePath(u"LINK.VNT"_s);
        QCOMPARE(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()),
            0);
        const auto told = answerMessage(u"LINK.VNT points to a file that does not exist."_s,
                                        u"ExImage"_s, u"OKBtn"_s);
        start(link);
        QVERIFY(told.ran());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - "_s);
        QVERIFY(book.path().empty());
        QCOMPARE(book.book(), CardBook{});
        QCOMPARE(QDir(fixture.path()).entryList(QDir::Files), QStringList{});
    }

    // The name's bytes are no valid UTF-8: the message says what to rename.
    void refusesANameThatCannotBeUsed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QString file =
            u"The name of this file cannot be used. Rename the file and open it again."_s;
        const QString folder = u"The name of this file's folder cannot be used. Rename the "
                               "folder and open the file again."_s;
        QTest::addRow("file") << QByteArray("/tmp/H\xE4USER.VNT") << file;
        QTest::addRow("folder") << QByteArray("/tmp/B\xFC"
                                              "cher/HOUSE.VNT")
                                << folder;
        QTest::addRow("both") << QByteArray("/tmp/B\xFC"
                                            "cher/H\xE4USER.VNT")
                              << file;
    }

    void refusesANameThatCannotBeUsed()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const auto told = answerMessage(message, u"ExImage"_s, u"OKBtn"_s);
        form =
            std::make_unique<MainForm>(book, fixture.messenger(), QString(), [] { return June15; });
        form->refuseCommandLineBook(unusableName(bytes));
        form->showModeless();
        form->openCommandLineBook();
        QVERIFY(told.ran());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0"_s);
        QCOMPARE(book.book(), CardBook{});
        QVERIFY(book.path().empty());
        QVERIFY(!book.changed());
        // Save asks for a name: nothing is written under another one.
        QVERIFY(book.addCard(AccountData{}, InstitutionData{}) == 1);
        const auto named =
            whenModal(u"NewForm"_s, [](QWidget* dialog) { clickButton(dialog, u"CancelBtn"_s); });
        action(u"SaveItem"_s)->trigger();
        QVERIFY(named.ran());
        QCOMPARE(QDir(fixture.path()).entryList(QDir::Files), QStringList{});
    }

    // --- Saving ------------------------------------------------------------

    // Another program wrote the book after it was opened: Save asks first.
    void asksBeforeReplacingAFileChangedOutside_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes") << true;
        QTest::newRow("No") << false;
    }

    void asksBeforeReplacingAFileChangedOutside()
    {
        QFETCH(bool, yes);

        const QString path = writeBook(u"House.vnt"_s, twoCards());
        start(path);
        QVERIFY(renameInstitution(book, 1, "Changed Here"));
        CardBook theirs = twoCards();
        theirs.Cards.edit(2).Institution = "Changed There";
        QVERIFY(saveCardBook(theirs, path).ok());
        const QByteArray theirBytes = contents(path);

        const auto asked = answerMessage(u"House.vnt was changed outside Varnet since it was "
                                         "opened."_s +
                                             LineBreak + LineBreak + u"Replace it?"_s,
                                         u"ExImage"_s, yes ? u"YesBtn"_s : u"NoBtn"_s);
        const bool saved = form->saveCommand();
        QVERIFY(asked.ran());
        QCOMPARE(saved, yes);
        QCOMPARE(book.changed(), !yes);
        if (yes) {
            QCOMPARE(readCardBook(path).value(), book.book());
            // Their version is not lost either.
            QCOMPARE(contents(backupPath(path)), theirBytes);
            // Saved again, the file is the book's own: no question.
            QVERIFY(renameInstitution(book, 2, "Changed Again"));
            QVERIFY(form->saveCommand());
        } else {
            QCOMPARE(contents(path), theirBytes);
            QVERIFY(!QFileInfo::exists(backupPath(path)));
            QCOMPARE(book.book().Cards.at(1).Institution, Text("Changed Here"));
            QVERIFY(form->isVisible());
        }
    }

    // The file written again with the same bytes (a copy, a sync tool) is no
    // change; a file put at the name of a new book is.
    void asksOnlyWhenTheBytesChanged()
    {
        const QString path = writeBook(u"House.vnt"_s, twoCards());
        start(path);
        QVERIFY(renameInstitution(book, 1, "Changed Here"));
        const QByteArray same = contents(path);
        QVERIFY(QFile::remove(path));
        QVERIFY(replaceFile(path, same).ok());
        QVERIFY(form->saveCommand());
        QCOMPARE(readCardBook(path).value(), book.book());

        // The book named on the command line had no file; then one came.
        form.reset();
        book = OpenBook();
        const QString later = fixture.filePath(u"LATER.VNT"_s);
        start(later);
        book.addCard(AccountData{}, InstitutionData{});
        QVERIFY(saveCardBook(twoCards(), later).ok());
        const auto asked = answerMessage(u"LATER.VNT was changed outside Varnet since it was "
                                         "opened."_s +
                                             LineBreak + LineBreak + u"Replace it?"_s,
                                         u"ExImage"_s, u"NoBtn"_s);
        QVERIFY(!form->saveCommand());
        QVERIFY(asked.ran());
        QCOMPARE(readCardBook(later).value(), twoCards());
    }

    void keepsThePreviousVersionAsTheBackup()
    {
        const QString path = writeBook(u"House.vnt"_s, twoCards());
        const QByteArray first = contents(path);
        start(path);
        QVERIFY(renameInstitution(book, 1, "Second"));
        clickButton(form.get(), u"Picture4"_s);
        QVERIFY(!book.changed());
        QCOMPARE(contents(backupPath(path)), first);
        const QByteArray second = contents(path);
        QVERIFY(renameInstitution(book, 1, "Third"));
        clickButton(form.get(), u"Picture4"_s);
        QCOMPARE(contents(backupPath(path)), second);
        QCOMPARE(readCardBook(path).value().Cards.at(1).Institution, Text("Third"));
    }

    void aBackupThatCannotBeWrittenStopsTheSave()
    {
        const QString path = writeBook(u"House.vnt"_s, twoCards());
        const QByteArray old = contents(path);
        QVERIFY(QDir().mkdir(backupPath(path)));
        start(path);
        QVERIFY(renameInstitution(book, 1, "Changed"));
        const auto told = answerMessage(u"The backup House.vnt.bak could not be written: it is a "
                                        "folder"_s +
                                            LineBreak + LineBreak + u"The book was not saved."_s,
                                        u"ExImage"_s, u"OKBtn"_s);
        QVERIFY(!form->saveCommand());
        QVERIFY(told.ran());
        QVERIFY(book.changed());
        QCOMPARE(contents(path), old);
    }

    // A file that no one may write is not replaced, also for root; the
    // message says the changes are still open only when there are some.
    void aReadOnlyFileIsNotReplaced_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("with changes") << true;
        QTest::newRow("without changes") << false;
    }

    void aReadOnlyFileIsNotReplaced()
    {
        QFETCH(bool, changed);

        const QString path = writeBook(u"House.vnt"_s, twoCards());
        const QByteArray old = contents(path);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        start(path);
        if (changed)
            QVERIFY(renameInstitution(book, 1, "Changed"));
        QString text = u"The book could not be saved to "_s + path + u":"_s + LineBreak +
                       LineBreak + u"cannot save "_s + path + u": the file is read-only"_s;
        if (changed)
            text += LineBreak + LineBreak + u"Its changes are still open in Varnet."_s;
        const auto told = answerMessage(text, u"ExImage"_s, u"OKBtn"_s);
        QVERIFY(!form->saveCommand());
        QVERIFY(told.ran());
        QCOMPARE(book.changed(), changed);
        QCOMPARE(contents(path), old);
        QVERIFY(!QFileInfo::exists(backupPath(path)));
    }

    // A folder where no file may be made holds a book that may be written:
    // it is saved in place, and the user told so once.
    void savesInPlaceWhereTheFolderTakesNoNewFile()
    {
        RUN_UNPRIVILEGED_AS_ROOT(u"Totals: 3 passed, 0 failed, 0 skipped"_s);
        const QString folder = fixture.filePath(u"books"_s);
        QVERIFY(QDir().mkdir(folder));
        const QString path = writeBook(u"books/House.vnt"_s, twoCards());
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const auto writable = qScopeGuard([&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        start(path);
        QVERIFY(renameInstitution(book, 1, "In Place"));
        const auto told =
            answerMessage(u"House.vnt is saved in place: this folder cannot hold a backup."_s,
                          u"InfoImage"_s, u"OKBtn"_s);
        QVERIFY(form->saveCommand());
        QVERIFY(told.ran());
        QVERIFY(!book.changed());
        QCOMPARE(readCardBook(path).value(), book.book());
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{u"House.vnt"_s});

        // Once per book.
        QVERIFY(renameInstitution(book, 1, "In Place Again"));
        QVERIFY(form->saveCommand());
        QCOMPARE(readCardBook(path).value(), book.book());
    }

    // --- Faults in a save ------------------------------------------------
    //
    // Each call of a save fails in turn (bookio.h's seam), as Save is pressed
    // in the window: the message dialog tells why, the book keeps its
    // changes, and the file and its backup stay byte for byte as they were.

    void everyFailingCallOfASaveIsTold_data() { saveFaultRows(false); }
    void everyFailingCallOfASaveIsTold() { failingCallIsTold(); }

    // The same for a save in place (a folder where no file may be made),
    // which only a user whom permissions stop can see.
    void everyFailingCallOfASaveInPlaceIsTold_data() { saveFaultRows(true); }
    void everyFailingCallOfASaveInPlaceIsTold()
    {
        RUN_UNPRIVILEGED_AS_ROOT(u" 0 failed, 0 skipped"_s);
        failingCallIsTold();
    }

    // A disk with room for the new book in place of the old one, not beside
    // it; a book whose folder went: told, nothing written.
    void aSaveThatCannotBeWrittenIsTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << u"disk"_s << qt_error_string(ENOSPC);
        QTest::newRow("folder gone") << u"gone"_s << qt_error_string(ENOENT);
    }

    void aSaveThatCannotBeWrittenIsTold()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);

        QVERIFY(QDir().mkdir(fixture.filePath(u"books"_s)));
        const QString path = writeBook(u"books/House.vnt"_s, twoCards());
        const QByteArray oldFile = contents(path);
        QVERIFY(saveCardBook(CardBook(), backupPath(path)).ok());
        const QByteArray oldBackup = contents(backupPath(path));
        start(path);
        QVERIFY(renameInstitution(book, 1, "A Longer Name Than Before"));

        std::optional<SaveFaultScope> disk;
        if (kind == u"disk"_s) {
            disk.emplace(fullDisk(writeCardBook(book.book()).value().size() - 1));
        } else {
            QVERIFY(QDir(fixture.filePath(u"books"_s)).removeRecursively());
        }
        const auto told =
            answerMessage(u"The book could not be saved to "_s + path + u":"_s + LineBreak +
                              LineBreak + u"cannot save "_s + path + u": "_s + reason + LineBreak +
                              LineBreak + u"Its changes are still open in Varnet."_s,
                          u"ExImage"_s, u"OKBtn"_s);
        clickButton(form.get(), u"Picture4"_s);
        QVERIFY(told.ran());
        QVERIFY(book.changed());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
        if (kind == u"disk"_s) {
            QCOMPARE(contents(path), oldFile);
            QCOMPARE(contents(backupPath(path)), oldBackup);
            // Beside the book and its backup, only the open book's lock.
            QCOMPARE(QDir(fixture.filePath(u"books"_s)).entryList(QDir::Files | QDir::Hidden),
                     (QStringList{u"House.vnt"_s, u"House.vnt.bak"_s, u"House.vnt.lock"_s}));
        } else {
            QVERIFY(!QFileInfo::exists(fixture.filePath(u"books"_s)));
        }
    }

    // A book the file format cannot hold (more balance records than its
    // 16-bit count takes; only a book made outside the editing functions
    // has them) is refused before anything is written, and the user told why.
    void aBookTheFormatCannotHoldIsRefusedBeforeAnythingIsWritten()
    {
        const QString path = writeBook(u"House.vnt"_s, twoCards());
        QVERIFY(saveCardBook(CardBook(), backupPath(path)).ok());
        const QByteArray oldFile = contents(path);
        const QByteArray oldBackup = contents(backupPath(path));
        start(path);
        CardBook tooMany = book.book();
        while (tooMany.Balances.count() <= MaxBalanceRecords)
            tooMany.Balances.append(BalanceRecord{{}, {}, monthKey(2026, 1, 5)});
        book = OpenBook::withUnsavedChanges(tooMany, book.path(), book.title(), book.fileStamp());

        const auto told = answerMessage(
            u"The book could not be saved to "_s + path + u":"_s + LineBreak + LineBreak +
                u"cannot save "_s + path +
                u": a book file holds at most 32767 balance records (the interest and balance "
                u"of a card's month), this book has 32768; deleting a card that is no longer "
                u"needed removes its records"_s +
                LineBreak + LineBreak + u"Its changes are still open in Varnet."_s,
            u"ExImage"_s, u"OKBtn"_s);
        clickButton(form.get(), u"Picture4"_s);
        QVERIFY(told.ran());
        QVERIFY(book.changed());
        QCOMPARE(book.book().Balances.count(), 32768);
        QCOMPARE(contents(path), oldFile);
        QCOMPARE(contents(backupPath(path)), oldBackup);
        QCOMPARE(QDir(fixture.filePath(QString())).entryList({u"House*"_s}, QDir::Files),
                 (QStringList{u"House.vnt"_s, u"House.vnt.bak"_s, u"House.vnt.lock"_s}));
    }

    // --- Recovery --------------------------------------------------------

    void offersTheChangesOfAProgramThatDidNotEnd_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("namedOnTheCommandLine");
        QTest::newRow("Yes") << true << false;
        QTest::newRow("No") << false << false;
        QTest::newRow("Yes, the book named on the command line") << true << true;
        QTest::newRow("No, the book named on the command line") << false << true;
    }

    void offersTheChangesOfAProgramThatDidNotEnd()
    {
        QFETCH(bool, yes);
        QFETCH(bool, namedOnTheCommandLine);

        const QString path = writeBook(u"House.vnt"_s, twoCards());
        setModified(path, QDateTime::currentDateTime().addSecs(-3600));
        const QByteArray onDisk = contents(path);
        start(path);
        QVERIFY(renameInstitution(book, 1, "Unsaved Bank"));
        const QString recovery = waitForRecoveryFile();
        QVERIFY(!recovery.isEmpty());
        QCOMPARE(contents(path), onDisk);

        // The program ends without a word, as in a crash: its windows go and
        // its recovery file stays.
        form.reset();
        book = OpenBook();

        const QDateTime written = QFileInfo(recovery).lastModified();
        const QLocale locale;
        const QString when = locale.toString(written.date(), QLocale::ShortFormat) + u' ' +
                             locale.toString(written.time(), QLocale::ShortFormat);
        const auto offered = answerQuestion(
            u"Varnet was not closed properly. Restore the unsaved changes of House.vnt from "_s +
                when + u"?"_s,
            yes);
        start(namedOnTheCommandLine ? path : QString());
        QVERIFY(offered.ran());

        QCOMPARE(contents(path), onDisk);
        if (yes) {
            QVERIFY(book.changed());
            QCOMPARE(book.book().Cards.at(1).Institution, Text("Unsaved Bank"));
            QCOMPARE(decodeBookPath(book.path()), QFileInfo(path).absoluteFilePath());
            QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
            QVERIFY(QFileInfo::exists(recovery));
            // Saved, it goes; the file is the one the changes started from, so
            // the save asks nothing.
            QVERIFY(form->saveCommand());
            QCOMPARE(readCardBook(path).value().Cards.at(1).Institution, Text("Unsaved Bank"));
        } else {
            QVERIFY(!book.changed());
            if (namedOnTheCommandLine)
                QCOMPARE(book.book(), twoCards());
            else
                QCOMPARE(book.book(), CardBook{});
        }
        QVERIFY(!QFileInfo::exists(recovery));
    }

    // A save in place that was killed while it wrote left the book's file
    // half written and the whole new book in its recovery file: that copy is
    // offered when the program starts, or when the book is opened, though
    // the damaged file is newer.
    void offersTheCopyOfASaveInPlaceThatDidNotFinish_data()
    {
        QTest::addColumn<bool>("atOpen");
        QTest::newRow("at start") << false;
        QTest::newRow("at Open") << true;
    }

    void offersTheCopyOfASaveInPlaceThatDidNotFinish()
    {
        QFETCH(bool, atOpen);

        const QString path = writeBook(u"House.vnt"_s, twoCards());
        if (atOpen)
            start();
        Result<OpenBook> loaded = loadBookFile(path);
        QVERIFY(loaded.ok());
        OpenBook saving = std::move(loaded).value();
        QVERIFY(renameInstitution(saving, 1, "Saved In Place"));
        const QByteArray newFile = writeCardBook(saving.book()).value();
        QString copy;
        {
            Recovery killed(recoveryFolder());
            QVERIFY(killed.keep(saving, newFile).ok());
            copy = killed.file();
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QCOMPARE(file.write(newFile.left(newFile.size() / 2)), newFile.size() / 2);
        }
        setModified(path, QDateTime::currentDateTime().addSecs(60));
        QVERIFY(!readCardBook(path).ok());

        const QDateTime written = QFileInfo(copy).lastModified();
        const QLocale locale;
        const QString question =
            u"Varnet was not closed properly. Restore the unsaved changes of House.vnt from "_s +
            locale.toString(written.date(), QLocale::ShortFormat) + u' ' +
            locale.toString(written.time(), QLocale::ShortFormat) + u"?"_s;
        if (atOpen) {
            ModalStep offered;
            const auto chosen =
                chooseInOpenDialog(path, [&] { offered = answerQuestion(question, true); });
            action(u"OpenItem"_s)->trigger();
            QVERIFY(chosen.ran());
            QVERIFY(offered.ran());
        } else {
            const auto offered = answerQuestion(question, true);
            start(path);
            QVERIFY(offered.ran());
        }

        QVERIFY(book.changed());
        QCOMPARE(book.book(), saving.book());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
        // Saved without a question about the file the killed save wrote.
        QVERIFY(form->saveCommand());
        QCOMPARE(contents(path), newFile);
        QVERIFY(!QFileInfo::exists(copy));
    }

    void noOfferAfterTheChangesWereSavedOrDropped_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("saved") << u"save"_s;
        QTest::newRow("Exit, not saved") << u"exit"_s;
        QTest::newRow("another book opened, not saved") << u"open"_s;
    }

    void noOfferAfterTheChangesWereSavedOrDropped()
    {
        QFETCH(QString, ending);

        const QString path = writeBook(u"House.vnt"_s, twoCards());
        const QString other = writeBook(u"Other.vnt"_s, twoCards());
        start(path);
        QVERIFY(renameInstitution(book, 1, "Unsaved Bank"));
        const QString recovery = waitForRecoveryFile();
        QVERIFY(!recovery.isEmpty());
        if (ending == u"save"_s) {
            clickButton(form.get(), u"Picture4"_s);
        } else if (ending == u"exit"_s) {
            const auto asked =
                answerQuestion(u"    Save "_s + LineBreak + LineBreak + u"     House.vnt"_s +
                                   LineBreak + LineBreak + u"     before closing it?"_s,
                               false);
            action(u"ExitItem"_s)->trigger();
            QVERIFY(asked.ran());
        } else {
            ModalStep chosen;
            const auto asked = answerQuestion(u"Save house.vnt before closing it?"_s, false,
                                              [&] { chosen = chooseInOpenDialog(other); });
            action(u"OpenItem"_s)->trigger();
            QVERIFY(asked.ran());
            QVERIFY(chosen.ran());
        }
        QVERIFY(!QFileInfo::exists(recovery));

        form.reset();
        book = OpenBook();
        start();
        QCOMPARE(book.book(), CardBook{});
        QVERIFY(recoveryFolderEntries().isEmpty());
    }

    // Each change goes to the journal as it is made: closing the statement
    // window with unsaved changes writes nothing when nothing changed since,
    // and never the whole book.
    void closingTheStatementWindowWritesNothingNewWhenNothingChanged()
    {
        const QString path = writeBook(u"House.vnt"_s, twoCards());
        start(path);
        QVERIFY(renameInstitution(book, 1, "Unsaved Bank"));
        const QStringList journals = QDir(recoveryFolder()).entryList({u"*.journal"_s});
        QCOMPARE(journals.size(), 1);
        const QString journal = QDir(recoveryFolder()).filePath(journals.first());
        const auto closeStatement = [&] {
            const auto closed = whenModal(
                u"AddForm"_s, [](QWidget* statement) { clickButton(statement, u"OKBtn"_s); });
            QVERIFY(form->openStatementWindowOn(1, June15.month(), June15.year()));
            QVERIFY(closed.ran());
        };
        // The first visit adds the month's empty records, which go to the
        // journal too.
        closeStatement();
        const QByteArray written = contents(journal);
        closeStatement();
        QVERIFY(book.changed());
        QCOMPARE(contents(journal), written);
        QCOMPARE(recoveries(), journals);

        // Killed now, the program leaves the change for the next start.
        form.reset();
        book = OpenBook();
        const QLocale locale;
        const QDateTime when = QFileInfo(journal).lastModified();
        const auto offered = answerQuestion(
            u"Varnet was not closed properly. Restore the unsaved changes of House.vnt from "_s +
                locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
                locale.toString(when.time(), QLocale::ShortFormat) + u"?"_s,
            true);
        start();
        QVERIFY(offered.ran());
        QCOMPARE(book.book().Cards.at(1).Institution, Text("Unsaved Bank"));
        // With the records the statement window added.
        QCOMPARE(book.book().Payments.count(), 1);
    }

    // A book without a file yet is kept as "untitled" (a journal of its
    // changes since it was empty) and restored without a file: Save then
    // asks for a name.
    void restoresABookWithoutAFile()
    {
        start();
        QCOMPARE(book.addCard(AccountData{}, InstitutionData{}), 1);
        const QString recovery = waitForRecoveryFile();
        QCOMPARE(QFileInfo(recovery).fileName(), u"untitled.journal"_s);
        form.reset();
        book = OpenBook();

        const QDateTime written = QFileInfo(recovery).lastModified();
        const QLocale locale;
        const auto offered = answerQuestion(
            u"Varnet was not closed properly. Restore the unsaved changes of untitled from "_s +
                locale.toString(written.date(), QLocale::ShortFormat) + u' ' +
                locale.toString(written.time(), QLocale::ShortFormat) + u"?"_s,
            true);
        start();
        QVERIFY(offered.ran());
        QVERIFY(book.changed());
        QCOMPARE(book.cardCount(), 1);
        QVERIFY(book.path().empty());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - "_s);
    }

    // --- Two copies of the program on one book -----------------------------

    void asksBeforeOpeningABookAnotherCopyHasOpen_data()
    {
        QTest::addColumn<bool>("onTheCommandLine");
        QTest::addColumn<bool>("yes");
        QTest::newRow("command line, No") << true << false;
        QTest::newRow("command line, Yes") << true << true;
        QTest::newRow("Open, No") << false << false;
        QTest::newRow("Open, Yes") << false << true;
    }

    // The other copy is a real process with the book open and changes of its
    // own in its recovery file.
    void asksBeforeOpeningABookAnotherCopyHasOpen()
    {
        QFETCH(bool, onTheCommandLine);
        QFETCH(bool, yes);

        const QString path = writeBook(u"House.vnt"_s, twoCards());
        const QString lockFile = path + u".lock"_s;
        OtherProgram other(QStringLiteral(VARNET_BOOKHOLDER_EXE), path, recoveryFolder());
        QCOMPARE(other.lockLine(), u"lock taken"_s);
        QVERIFY(!other.recoveryFile().isEmpty());
        const QByteArray othersChanges = contents(other.recoveryFile());

        const QString question = openElsewhereQuestion(u"House.vnt"_s, lockFile);
        ModalStep asked;
        if (onTheCommandLine) {
            asked = answerQuestion(question, yes);
            start(path);
        } else {
            start();
            const auto chosen =
                chooseInOpenDialog(path, [&] { asked = answerQuestion(question, yes); });
            action(u"OpenItem"_s)->trigger();
            QVERIFY(chosen.ran());
        }
        QVERIFY(asked.ran());
        QCOMPARE(lockHolder(lockFile), other.pid());
        if (!yes) {
            QCOMPARE(book.book(), CardBook{});
            QVERIFY(book.path().empty());
            QCOMPARE(form->windowTitle(), u"Varnet 1.0"_s);
            return;
        }
        QCOMPARE(book.book(), twoCards());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);

        // This copy's changes go to a recovery file of their own.
        QVERIFY(renameInstitution(book, 1, "Second Copy Bank"));
        form->findChild<QTimer*>(u"recoveryTimer"_s)->start(20);
        QTRY_COMPARE(recoveryFolder().isEmpty() ? 0 : int(recoveries().size()), 2);
        QCOMPARE(contents(other.recoveryFile()), othersChanges);

        // Saved, the book is this copy's on the disk; the other copy still
        // holds its lock and its changes.
        QVERIFY(form->saveCommand());
        QCOMPARE(readCardBook(path).value().Cards.at(1).Institution, Text("Second Copy Bank"));
        QCOMPARE(lockHolder(lockFile), other.pid());
        QCOMPARE(recoveries(), QStringList{QFileInfo(other.recoveryFile()).fileName()});
        form.reset();
        QCOMPARE(lockHolder(lockFile), other.pid());

        // The other copy crashes: its changes are offered at the next start.
        other.crash();
        QVERIFY(QFileInfo::exists(lockFile));
        book = OpenBook();
        const QDateTime written = QFileInfo(other.recoveryFile()).lastModified();
        setModified(path, written.addSecs(-60));
        const QLocale locale;
        const auto offered = answerQuestion(
            u"Varnet was not closed properly. Restore the unsaved changes of House.vnt from "_s +
                locale.toString(written.date(), QLocale::ShortFormat) + u' ' +
                locale.toString(written.time(), QLocale::ShortFormat) + u"?"_s,
            false);
        start(path);
        QVERIFY(offered.ran());
        // Its lock is taken over without a word.
        QCOMPARE(lockHolder(lockFile), QCoreApplication::applicationPid());
        QCOMPARE(book.book().Cards.at(1).Institution, Text("Second Copy Bank"));
    }

    // This copy's lock goes as soon as another book takes the book's place,
    // and a book that gets a file takes that file's.
    void holdsTheLockOfTheBookOnTheScreenOnly()
    {
        const QString house = writeBook(u"House.vnt"_s, twoCards());
        const QString other = writeBook(u"Other.vnt"_s, twoCards());
        const qint64 self = QCoreApplication::applicationPid();
        start(house);
        QCOMPARE(lockHolder(house + u".lock"_s), self);

        const auto chosen = chooseInOpenDialog(other);
        action(u"OpenItem"_s)->trigger();
        QVERIFY(chosen.ran());
        QVERIFY(!QFileInfo::exists(house + u".lock"_s));
        QCOMPARE(lockHolder(other + u".lock"_s), self);

        // Opening the same book again keeps its lock.
        const auto again = chooseInOpenDialog(other);
        action(u"OpenItem"_s)->trigger();
        QVERIFY(again.ran());
        QCOMPARE(lockHolder(other + u".lock"_s), self);

        const auto named = whenModal(u"NewForm"_s, [](QWidget* dialog) {
            VARNET_FIND(QLineEdit, name, dialog, u"NameBox"_s);
            QTest::keyClicks(name, u"FRESH"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        action(u"NewItem"_s)->trigger();
        QVERIFY(named.ran());
        QVERIFY(!QFileInfo::exists(other + u".lock"_s));
        const QString fresh = fixture.filePath(u"FRESH.VNT"_s);
        QVERIFY(!QFileInfo::exists(fresh + u".lock"_s));
        QVERIFY(form->saveCommand());
        QCOMPARE(lockHolder(fresh + u".lock"_s), self);

        const QString moved = fixture.filePath(u"MOVED.VNT"_s);
        const auto savedAs = whenModal(u"SaveDialog"_s, [=](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY(dialog);
            // Typed with the focus in the name box, as the user types it: the
            // file proposed, selected once the folder is read, is then no
            // longer the one chosen.
            VARNET_FIND(QLineEdit, name, dialog, u"fileNameEdit"_s);
            dialog->activateWindow();
            name->setFocus();
            QTRY_VERIFY(name->hasFocus());
            name->setText(moved);
            static_cast<QDialog*>(dialog)->accept();
        });
        action(u"SaveAsItem"_s)->trigger();
        QVERIFY(savedAs.ran());
        QCOMPARE(decodeBookPath(book.path()), moved);
        QVERIFY(!QFileInfo::exists(fresh + u".lock"_s));
        QCOMPARE(lockHolder(moved + u".lock"_s), self);

        form.reset();
        QVERIFY(!QFileInfo::exists(moved + u".lock"_s));
    }

private:
    void start(const QString& commandLine = {})
    {
        form = std::make_unique<MainForm>(book, fixture.messenger(), commandLine,
                                          [] { return June15; });
        form->showModeless();
        // Once the window is up, as the start-up does (forms/startup.h): the
        // recovery offer, then the book named on the command line.
        form->offerRecovery();
        form->openCommandLineBook();
    }

    // One row for each call of a save of a book with a backup, or of one in
    // place: which call fails, and whether the save then failed in its
    // backup, or in the copy a save in place keeps first. A save with a
    // backup writes the new book first, then makes the old one the backup,
    // sets the old backup aside and renames the two into place, the book
    // last (bookio.h): the calls after the new book's close, up to its
    // rename, are the backup's. A save in place first writes the whole book
    // to the recovery folder, up to that file's rename.
    static void saveFaultRows(bool inPlace)
    {
        QTest::addColumn<int>("failing");
        QTest::addColumn<bool>("inBackup");
        QTest::addColumn<bool>("reading");
        QTest::addColumn<bool>("inCopy");
        if (inPlace && !permissionsApply()) {
            // Root runs the test again as nobody, who makes the rows.
            QTest::newRow("as nobody") << -1 << false << false << false;
            return;
        }
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(u"books"_s);
        const QString path = prepareFaultFolder(folder, inPlace);
        OpenBook open = OpenBook::withUnsavedChanges(twoCards(), encodeBookPath(path), "House.vnt",
                                                     std::nullopt);
        QVERIFY(renameInstitution(open, 1, "A Longer Name Than Before"));
        std::vector<SaveCall> calls;
        {
            Recovery recovery(dir.filePath(u"recovery"_s));
            const SaveFaultScope counting([&](SaveCall call, qint64) {
                calls.push_back(call);
                return 0;
            });
            QVERIFY(saveBookFile(open, &recovery).ok());
        }
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto bookClosed = std::find(calls.begin(), calls.end(), SaveCall::Close);
        QVERIFY(bookClosed != calls.end());
        const int copyStarts = int(bookClosed - calls.begin()) + 1;
        const int copyInPlaceEnds =
            int(std::find(calls.begin(), calls.end(), SaveCall::Rename) - calls.begin());
        for (int i = 0; i < int(calls.size()); ++i) {
            const SaveCall call = calls[std::size_t(i)];
            const bool inBackup = !inPlace && i >= copyStarts && i + 1 < int(calls.size());
            // A backup that is a copy opens and reads the old file.
            const bool reading =
                inBackup && ((i == copyStarts && call == SaveCall::Open) || call == SaveCall::Read);
            const bool inCopy = inPlace && i <= copyInPlaceEnds;
            QTest::addRow("%d %s", i + 1, saveCallName(call)) << i << inBackup << reading << inCopy;
        }
    }

    // The folder of a fault's save: the book, its backup, and for a save in
    // place no permission to make files; the book's path.
    static QString prepareFaultFolder(const QString& folder, bool inPlace)
    {
        if (!QDir().mkpath(folder))
            qFatal("cannot make %s", qPrintable(folder));
        const QString path = folder + u"/House.vnt"_s;
        if (!saveCardBook(twoCards(), path).ok() ||
            (!inPlace && !saveCardBook(CardBook(), backupPath(path)).ok()))
            qFatal("cannot write the books of %s", qPrintable(folder));
        if (inPlace)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        return path;
    }

    void failingCallIsTold()
    {
        QFETCH(int, failing);
        QFETCH(bool, inBackup);
        QFETCH(bool, reading);
        QFETCH(bool, inCopy);

        const bool inPlace = QByteArrayView(QTest::currentTestFunction()).contains("InPlace");
        const QString folder = fixture.filePath(u"books"_s);
        const QString path = prepareFaultFolder(folder, inPlace);
        const auto writable = qScopeGuard([&] {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        const QByteArray oldFile = contents(path);
        const QByteArray oldBackup = contents(backupPath(path));
        start(path);
        // With the book's lock, which the save leaves alone.
        const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        QVERIFY(renameInstitution(book, 1, "A Longer Name Than Before"));
        const CardBook changed = book.book();

        const QString reason = reading  ? u"cannot read "_s + path + u": "_s + qt_error_string(EIO)
                               : inCopy ? u"its folder cannot hold a new file, and no copy of the "
                                          u"book could be kept before it is written in place: "_s +
                                              qt_error_string(EIO)
                                        : qt_error_string(EIO);
        const QString text =
            inBackup ? u"The backup House.vnt.bak could not be written: "_s + reason + LineBreak +
                           LineBreak + u"The book was not saved."_s
                     : u"The book could not be saved to "_s + path + u":"_s + LineBreak +
                           LineBreak + u"cannot save "_s + path + u": "_s + reason + LineBreak +
                           LineBreak + u"Its changes are still open in Varnet."_s;
        int seen = 0;
        const SaveFaultScope fault([&](SaveCall, qint64) { return seen++ == failing ? EIO : 0; });
        const auto told = answerMessage(text, u"ExImage"_s, u"OKBtn"_s);
        clickButton(form.get(), u"Picture4"_s);
        QVERIFY(told.ran());
        QVERIFY(book.changed());
        QCOMPARE(book.book(), changed);
        QCOMPARE(contents(path), oldFile);
        QCOMPARE(contents(backupPath(path)), oldBackup);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), entries);
    }

    QString writeBook(const QString& name, const CardBook& content)
    {
        const QString path = fixture.filePath(name);
        if (const Status saved = saveCardBook(content, path); !saved)
            qFatal("cannot write the fixture book %s", qPrintable(saved.error()));
        return path;
    }

    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }

    QString recoveryFolder() const
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
            .filePath(u"recovery"_s);
    }

    QStringList recoveryFolderEntries() const
    {
        return QDir(recoveryFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The recovery files and journals of the recovery folder.
    QStringList recoveries() const
    {
        return QDir(recoveryFolder()).entryList({u"*.recovery"_s, u"*.journal"_s});
    }

    // Lets the window's recovery timer run soon, and waits for its file: the
    // journal of the changes, or the whole book when there is none.
    QString waitForRecoveryFile()
    {
        auto* timer = form->findChild<QTimer*>(u"recoveryTimer"_s);
        if (!timer) {
            qWarning("no recovery timer");
            return {};
        }
        timer->start(20);
        QString found;
        [[maybe_unused]] const bool appeared = QTest::qWaitFor(
            [&] {
                const QStringList files = recoveries();
                if (files.size() == 1)
                    found = QDir(recoveryFolder()).filePath(files.first());
                return !found.isEmpty();
            },
            5000);
        timer->start(std::chrono::minutes(2));
        return found;
    }

    static ModalStep chooseInOpenDialog(const QString& path, std::function<void()> afterAccept = {},
                                        CallSite where = {})
    {
        return whenModal(
            u"OpenDialog"_s,
            [=](QWidget* window) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                QVERIFY(dialog);
                VARNET_FIND(QLineEdit, name, dialog, u"fileNameEdit"_s);
                name->setText(path);
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its accept()
                if (afterAccept)
                    afterAccept();
            },
            DefaultModalTimeoutMs, where);
    }

    OpenBook book;
    FormWindowTest fixture;
    std::unique_ptr<MainForm> form;
    QByteArray m_dataHome;
    QByteArray m_runtimeDir;
};

QTEST_MAIN(FileCommandsTest)
#include "filecommands_test.moc"
