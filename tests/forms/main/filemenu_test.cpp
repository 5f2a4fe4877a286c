// File > Open Recent and File > Save As, driven through the real main window,
// its menus and the real modal loops of the Open, Save and message dialogs on
// the offscreen platform. Each test has its own folder, which is the current
// one, and its own settings folder, so the recent books are the test's.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#endif
#include "forms/main/mainform.h"
#include "platform/menus.h"
#include "tests/forms/messagestep.h"
#include "tests/support/filebytes.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"
#include "tests/support/savefaults.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include <functional>
#include <memory>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using varnet::testfiles::contents;
using namespace Qt::Literals::StringLiterals;

namespace {

const QDate June15(2026, 6, 15);

// A book of one card, named after its institution.
CardBook bookOf(const char* institution)
{
    CardBook book;
    CardRecord card;
    card.CardKind = KindVisa;
    card.Institution = institution;
    card.CreditLimit = Currency::fromUnits(5000);
    book.Cards.append(card);
    book.Payments.append(
        PaymentRecord{Currency::fromUnits(120), "Check", "Mail", monthKey(2026, 1, 5), "05/03/26"});
    return book;
}

bool renameInstitution(OpenBook& book, int card, const char* name)
{
    InstitutionData institution = institutionOf(book.book().Cards.at(card));
    institution.Institution = name;
    return book.setInstitutionData(card, institution);
}

const QString Replace = u" already exists."_s + LineBreak + LineBreak + u"    Replace it?"_s;

} // namespace

class FileMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        book = OpenBook();
        QVERIFY(fixture.setUp());
        dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(fixture.filePath(u"data"_s)));
    }

    void cleanup()
    {
        fixture.tearDown({form.get()});
        form.reset();
        if (dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
    }

    // --- Open Recent -----------------------------------------------------

    void theMenuSitsAfterOpenAndStartsEmpty()
    {
        start();
        VARNET_FIND(QMenu, file, form.get(), u"MenuFile"_s);
        const QList<QAction*> items = file->actions();
        QCOMPARE(items.at(1)->objectName(), u"OpenItem"_s);
        QCOMPARE(items.at(2)->objectName(), u"RecentMenu"_s);
        QCOMPARE(items.at(2)->text(), u"Open &Recent"_s);
        QVERIFY(items.at(2)->menu());
        QCOMPARE(items.at(2)->menu()->objectName(), u"RecentMenu"_s);
        QVERIFY(items.at(2)->menu()->toolTipsVisible());

        // An empty list: the submenu works and shows its Clear item alone,
        // disabled.
        QVERIFY(items.at(2)->isEnabled());
        QCOMPARE(shownRecentMenu(), QStringList{u"&Clear the List (disabled)"_s});
    }

    // Books opened from the Open dialog or the command line, and books saved,
    // go first; the same file twice is there once; six at most.
    void listsTheBooksOpenedAndSaved()
    {
        const QString house = writeBook(u"House.vnt"_s, bookOf("First Bank"));
        const QString folder = QDir::toNativeSeparators(fixture.path());
        start(house);
        QCOMPARE(shownRecentMenu(),
                 (QStringList{u"&1 House.vnt | "_s + folder, u"-"_s, u"&Clear the List"_s}));

        QVERIFY(QDir().mkdir(u"archive"_s));
        const QString old = writeBook(u"archive/OLD 1995.VNT"_s, bookOf("Old Bank"));
        openThroughDialog(old);
        const auto named = whenModal(u"NewForm"_s, [](QWidget* dialog) {
            VARNET_FIND(QLineEdit, name, dialog, u"NameBox"_s);
            QTest::keyClicks(name, u"FRESH"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        action(u"NewItem"_s)->trigger();
        QVERIFY(named.ran());
        // New alone writes nothing: FRESH.VNT comes with its first save.
        QCOMPARE(shownRecentMenu().size(), 4);
        book.addCard(AccountData{}, InstitutionData{});
        action(u"SaveItem"_s)->trigger();
        QVERIFY(!book.changed());
        QCOMPARE(shownRecentMenu(),
                 (QStringList{u"&1 FRESH.VNT | "_s + folder,
                              u"&2 OLD 1995.VNT | "_s +
                                  QDir::toNativeSeparators(fixture.filePath(u"archive"_s)),
                              u"&3 House.vnt | "_s + folder, u"-"_s, u"&Clear the List"_s}));

        // The same file by another way is the same entry, moved first.
        openThroughDialog(fixture.filePath(u"archive/../House.vnt"_s));
        QCOMPARE(recentNames(), (QStringList{u"House.vnt"_s, u"FRESH.VNT"_s, u"OLD 1995.VNT"_s}));

        // Six at most: the oldest leaves.
        for (const QString& name : {u"B1.VNT"_s, u"B2.VNT"_s, u"B3.VNT"_s, u"B4.VNT"_s})
            openThroughDialog(writeBook(name, bookOf("Another Bank")));
        QCOMPARE(recentNames(), (QStringList{u"B4.VNT"_s, u"B3.VNT"_s, u"B2.VNT"_s, u"B1.VNT"_s,
                                             u"House.vnt"_s, u"FRESH.VNT"_s}));
        QCOMPARE(shownRecentMenu().first(), u"&1 B4.VNT | "_s + folder);
        QCOMPARE(shownRecentMenu().at(5), u"&6 FRESH.VNT | "_s + folder);
    }

    // An entry opens as Open opens a chosen file: the question first when the
    // book has changes, then the book, its caption and its overview.
    void opensTheBookChosen_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("yes");
        QTest::newRow("no changes") << false << false;
        QTest::newRow("changes, saved") << true << true;
        QTest::newRow("changes, dropped") << true << false;
    }

    void opensTheBookChosen()
    {
        QFETCH(bool, changed);
        QFETCH(bool, yes);

        const QString other = writeBook(u"Other.VNT"_s, bookOf("Other Bank"));
        const QString house = writeBook(u"House.vnt"_s, bookOf("First Bank"));
        start(other);
        openThroughDialog(house);
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
        if (changed)
            QVERIFY(renameInstitution(book, 1, "Changed Bank"));

        const auto asked =
            changed ? answerQuestion(u"Save house.vnt before closing it?"_s, yes) : ModalStep();
        chooseRecent(u"2"_s);
        QCOMPARE(asked.ran(), changed);

        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (other.vnt)"_s);
        QCOMPARE(book.book(), bookOf("Other Bank"));
        QCOMPARE(decodeBookPath(book.path()), other);
        QVERIFY(!book.changed());
        QVERIFY(findNamed<QWidget>(form.get(), u"lstDisp"_s)->isEnabled());
        QCOMPARE(recentNames(), (QStringList{u"Other.VNT"_s, u"House.vnt"_s}));
        Result<CardBook> onDisk = readCardBook(house);
        QVERIFY(onDisk.ok());
        QCOMPARE(onDisk.value().Cards.at(1).Institution,
                 Text(changed && yes ? "Changed Bank" : "First Bank"));
    }

    // An entry that cannot be read is told as Open tells it, and stays.
    void anUnreadableBookIsToldAsOpenTellsIt()
    {
        const QString broken = writeBook(u"BROKEN.VNT"_s, bookOf("Broken Bank"));
        const QString house = writeBook(u"House.vnt"_s, bookOf("First Bank"));
        start(broken);
        openThroughDialog(house);
        QVERIFY(QFile::resize(broken, 7));
        const auto told =
            answerMessage(u"Incompatible or corrupted File."_s, u"InfoImage"_s, u"OKBtn"_s);
        chooseRecent(u"2"_s);
        QVERIFY(told.ran());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - "_s);
        QCOMPARE(book.book(), CardBook{});
        QCOMPARE(recentNames(), (QStringList{u"House.vnt"_s, u"BROKEN.VNT"_s}));
    }

    // A book that is gone is told, leaves the list, and the book on the
    // screen stays as it was; with changes no question comes first, as the
    // book cannot be opened anyway, unless the file went while it was asked.
    void aBookThatIsGoneIsToldAndLeavesTheList_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("goneWhileAsked");
        QTest::newRow("no changes") << false << false;
        QTest::newRow("changes") << true << false;
        QTest::newRow("gone while the question was up") << true << true;
    }

    void aBookThatIsGoneIsToldAndLeavesTheList()
    {
        QFETCH(bool, changed);
        QFETCH(bool, goneWhileAsked);

        const QString gone = writeBook(u"GONE.VNT"_s, bookOf("Gone Bank"));
        const QString house = writeBook(u"House.vnt"_s, bookOf("First Bank"));
        start(gone);
        openThroughDialog(house);
        if (changed)
            QVERIFY(renameInstitution(book, 1, "Changed Bank"));
        const CardBook onScreen = book.book();

        const auto toldGone = [] {
            return answerMessage(u"GONE.VNT no longer exists."_s, u"InfoImage"_s, u"OKBtn"_s);
        };
        ModalStep told;
        ModalStep asked;
        if (goneWhileAsked) {
            asked = answerQuestion(u"Save house.vnt before closing it?"_s, false, [&] {
                QVERIFY(QFile::remove(gone));
                told = toldGone();
            });
        } else {
            QVERIFY(QFile::remove(gone));
            told = toldGone();
        }
        chooseRecent(u"2"_s);
        QVERIFY(told.ran());
        QCOMPARE(asked.ran(), goneWhileAsked);

        QCOMPARE(book.book(), onScreen);
        QCOMPARE(book.changed(), changed);
        QCOMPARE(decodeBookPath(book.path()), house);
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
        QCOMPARE(recentNames(), QStringList{u"House.vnt"_s});
        QCOMPARE(QSettings().value(u"RecentBooks/files"_s).toStringList(), QStringList{house});
    }

    void clearTheListEmptiesIt()
    {
        start(writeBook(u"Other.VNT"_s, bookOf("Other Bank")));
        openThroughDialog(writeBook(u"House.vnt"_s, bookOf("First Bank")));
        QCOMPARE(recentNames().size(), 2);

        VARNET_FIND(QMenu, menu, form.get(), u"RecentMenu"_s);
        popUp(menu);
        QTest::keyClick(menu, Qt::Key_C);
        QVERIFY(!menu->isVisible());

        QCOMPARE(shownRecentMenu(), QStringList{u"&Clear the List (disabled)"_s});
        QVERIFY(!QSettings().contains(u"RecentBooks/files"_s));
        // The book on the screen is not touched.
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
        QCOMPARE(book.book(), bookOf("First Bank"));
    }

    // The menu shows the list as the settings hold it when it opens, also
    // when another copy of the program changed them.
    void showsWhatAnotherCopyOfTheProgramAdded()
    {
        start(writeBook(u"House.vnt"_s, bookOf("First Bank")));
        QSettings().setValue(u"RecentBooks/files"_s, QStringList{fixture.filePath(u"Other.VNT"_s),
                                                                 fixture.filePath(u"House.vnt"_s)});
        QCOMPARE(recentNames(), (QStringList{u"Other.VNT"_s, u"House.vnt"_s}));

        // An ampersand in a name is shown as it is, not taken for a key.
        QSettings().setValue(u"RecentBooks/files"_s,
                             QStringList{fixture.filePath(u"Tom & Ann.VNT"_s)});
        QCOMPARE(shownRecentMenu().first(),
                 u"&1 Tom && Ann.VNT | "_s + QDir::toNativeSeparators(fixture.path()));
    }

    // --- Save As ---------------------------------------------------------

    void saveAsSitsAfterSaveWithItsKey()
    {
        start();
        VARNET_FIND(QMenu, file, form.get(), u"MenuFile"_s);
        const QList<QAction*> items = file->actions();
        const qsizetype save = items.indexOf(action(u"SaveItem"_s));
        QCOMPARE(items.at(save + 1)->objectName(), u"SaveAsItem"_s);
        QCOMPARE(items.at(save + 1)->text(), u"Save &As..."_s);
        const QKeySequence key(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
        QCOMPARE(items.at(save + 1)->shortcut(), key);
        // No other item of the window answers that key.
        for (const QAction* item : form->findChildren<QAction*>())
            if (item != items.at(save + 1))
                QVERIFY2(item->shortcut() != key, qPrintable(item->objectName()));
        // It works without a book, as Save does.
        QVERIFY(items.at(save + 1)->isEnabled());
    }

    // The name typed, in any folder: .VNT is added unless the name ends in
    // .vnt in some letter case. The book is then that file's: its caption,
    // its later saves, the recent list; its old file is not touched.
    void savesTheBookAsTheFileChosen_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("a name ending in .vnt")
            << u"archive/Summer.vnt"_s << u"archive/Summer.vnt"_s;
        QTest::newRow("a name ending in .VNT") << u"Summer 96.VNT"_s << u"Summer 96.VNT"_s;
        QTest::newRow("no extension") << u"archive/Summer"_s << u"archive/Summer.VNT"_s;
        QTest::newRow("another extension") << u"summer.txt"_s << u"summer.txt.VNT"_s;
    }

    void savesTheBookAsTheFileChosen()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);

        QVERIFY(QDir().mkdir(u"archive"_s));
        const QString house = writeBook(u"House.vnt"_s, bookOf("First Bank"));
        const QByteArray houseBytes = contents(house);
        start(house);
        QVERIFY(renameInstitution(book, 1, "Changed Bank"));
        const CardBook onScreen = book.book();

        const auto chosen = chooseInSaveDialog(typed, [&](QFileDialog* dialog) {
            // The dialog opens at the book's file.
            QCOMPARE(QDir(dialog->directory()).absolutePath(), fixture.path());
            VARNET_FIND(QLineEdit, name, dialog, u"fileNameEdit"_s);
            QCOMPARE(name->text(), u"House.vnt"_s);
        });
        action(u"SaveAsItem"_s)->trigger();
        QVERIFY(chosen.ran());

        const QString path = fixture.filePath(written);
        const QString title = QFileInfo(path).fileName();
        Result<CardBook> onDisk = readCardBook(path);
        QVERIFY2(onDisk.ok(), qPrintable(onDisk.error()));
        QCOMPARE(onDisk.value(), onScreen);
        QCOMPARE(book.book(), onScreen);
        QVERIFY(!book.changed());
        QCOMPARE(decodeBookPath(book.path()), path);
        QCOMPARE(fromAnsi(book.title()), title);
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - ("_s + title.toLower() + u")"_s);
        // A new file has no backup; the old file keeps its bytes.
        QVERIFY(!QFile::exists(backupPath(path)));
        QCOMPARE(contents(house), houseBytes);
        QVERIFY(!QFile::exists(backupPath(house)));
        QCOMPARE(recentNames(), (QStringList{title, u"House.vnt"_s}));

        // From now on Save writes the new file, without asking.
        QVERIFY(renameInstitution(book, 1, "Later Bank"));
        action(u"SaveItem"_s)->trigger();
        QVERIFY(!book.changed());
        onDisk = readCardBook(path);
        QVERIFY(onDisk.ok());
        QCOMPARE(onDisk.value().Cards.at(1).Institution, Text("Later Bank"));
        QCOMPARE(contents(house), houseBytes);
    }

    // A file that is there is replaced only after the user agreed; No shows
    // the dialog again. The replaced file becomes the backup.
    void asksBeforeReplacingAFile()
    {
        const QByteArray older = writeCardBook(bookOf("Older Bank")).value();
        {
            QFile file(fixture.filePath(u"OLD.VNT"_s));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(older);
        }
        start(writeBook(u"House.vnt"_s, bookOf("First Bank")));
        QVERIFY(renameInstitution(book, 1, "Changed Bank"));

        // No, then the dialog again on that name, cancelled: nothing changes.
        ModalStep again;
        const auto refused = chooseInSaveDialog(u"OLD.VNT"_s, {}, [&] {
            return answerQuestion(u"    OLD.VNT"_s + Replace, false, [&] {
                again = whenModal(u"SaveDialog"_s, [](QWidget* dialog) {
                    VARNET_FIND(QLineEdit, name, dialog, u"fileNameEdit"_s);
                    QCOMPARE(name->text(), u"OLD.VNT"_s);
                    qobject_cast<QDialog*>(dialog)->reject();
                });
            });
        });
        action(u"SaveAsItem"_s)->trigger();
        QVERIFY(refused.ran());
        QVERIFY(again.ran());
        QCOMPARE(contents(fixture.filePath(u"OLD.VNT"_s)), older);
        QVERIFY(book.changed());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);

        // Yes: written, the replaced file kept as OLD.VNT.bak.
        const auto agreed = chooseInSaveDialog(
            u"OLD.VNT"_s, {}, [&] { return answerQuestion(u"    OLD.VNT"_s + Replace, true); });
        action(u"SaveAsItem"_s)->trigger();
        QVERIFY(agreed.ran());
        QVERIFY(!book.changed());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (old.vnt)"_s);
        Result<CardBook> onDisk = readCardBook(fixture.filePath(u"OLD.VNT"_s));
        QVERIFY(onDisk.ok());
        QCOMPARE(onDisk.value(), book.book());
        QCOMPARE(contents(fixture.filePath(u"OLD.VNT.bak"_s)), older);
    }

    // The book's own file, by any path, is saved as Save saves it: the
    // version it replaces is its backup.
    void saveAsOnItsOwnFileSavesIt()
    {
        const QString house = writeBook(u"House.vnt"_s, bookOf("First Bank"));
        const QByteArray before = contents(house);
        QVERIFY(QDir().mkdir(u"archive"_s));
        start(house);
        QVERIFY(renameInstitution(book, 1, "Changed Bank"));
        const auto chosen = chooseInSaveDialog(u"archive/../House.vnt"_s, {}, [] {
            return answerQuestion(u"    House.vnt"_s + Replace, true);
        });
        action(u"SaveAsItem"_s)->trigger();
        QVERIFY(chosen.ran());
        QVERIFY(!book.changed());
        QCOMPARE(decodeBookPath(book.path()), house);
        Result<CardBook> onDisk = readCardBook(house);
        QVERIFY(onDisk.ok());
        QCOMPARE(onDisk.value().Cards.at(1).Institution, Text("Changed Bank"));
        QCOMPARE(contents(backupPath(house)), before);
        QCOMPARE(recentNames(), QStringList{u"House.vnt"_s});
    }

    // A write that fails is told, naming the file chosen, and the book stays
    // under its own name as it was.
    void aFailedSaveAsKeepsTheBookUnderItsName_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::newRow("a book with changes") << true;
        QTest::newRow("a book without changes") << false;
    }

    void aFailedSaveAsKeepsTheBookUnderItsName()
    {
        QFETCH(bool, changed);

        const QString house = writeBook(u"House.vnt"_s, bookOf("First Bank"));
        start(house);
        if (changed)
            QVERIFY(renameInstitution(book, 1, "Changed Bank"));
        const CardBook onScreen = book.book();
        const Text pathBefore = book.path();
        const std::optional<FileStamp> stampBefore = book.fileStamp();

        const QString target = fixture.filePath(u"FULL.VNT"_s);
        ModalStep told;
        std::optional<SaveFaultScope> disk;
        const auto chosen = chooseInSaveDialog(u"FULL.VNT"_s, {}, [&] {
            disk.emplace(fullDisk(10));
            return whenModal(u"FormDialog"_s, [&](QWidget* dialog) {
                VARNET_FIND(platform::Label, label, dialog, u"MsgLabel"_s);
                QVERIFY2(label->text().startsWith(u"The book could not be saved to "_s + target),
                         qPrintable(label->text()));
                QCOMPARE(visibleOf(dialog, {u"QImage"_s, u"ExImage"_s, u"InfoImage"_s}),
                         QStringList{u"ExImage"_s});
                clickButton(dialog, u"OKBtn"_s);
            });
        });
        action(u"SaveAsItem"_s)->trigger();
        QVERIFY(chosen.ran());
        disk.reset();

        QCOMPARE(book.path(), pathBefore);
        QCOMPARE(book.title(), Text("House.vnt"));
        QCOMPARE(book.fileStamp(), stampBefore);
        QCOMPARE(book.changed(), changed);
        QCOMPARE(book.book(), onScreen);
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
        QVERIFY(!QFile::exists(target));
        QCOMPARE(recentNames(), QStringList{u"House.vnt"_s});

        // Save still writes the book's own file.
        if (changed) {
            action(u"SaveItem"_s)->trigger();
            QVERIFY(!book.changed());
            Result<CardBook> onDisk = readCardBook(house);
            QVERIFY(onDisk.ok());
            QCOMPARE(onDisk.value(), onScreen);
        }
    }

    // A book that never had a file: the dialog opens in the current folder
    // with no name, and the book takes the name given there.
    void savesANewBookThatHasNoFile()
    {
        book = OpenBook(bookOf("First Bank"), {}, {});
        start();
        QVERIFY(renameInstitution(book, 1, "Changed Bank"));

        const auto chosen = chooseInSaveDialog(u"first"_s, [&](QFileDialog* dialog) {
            QCOMPARE(QDir(dialog->directory()).absolutePath(), fixture.path());
            VARNET_FIND(QLineEdit, name, dialog, u"fileNameEdit"_s);
            QCOMPARE(name->text(), QString());
        });
        action(u"SaveAsItem"_s)->trigger();
        QVERIFY(chosen.ran());

        const QString path = fixture.filePath(u"first.VNT"_s);
        QCOMPARE(decodeBookPath(book.path()), path);
        QCOMPARE(book.title(), Text("first.VNT"));
        QVERIFY(!book.changed());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (first.vnt)"_s);
        Result<CardBook> onDisk = readCardBook(path);
        QVERIFY(onDisk.ok());
        QCOMPARE(onDisk.value(), book.book());
        QCOMPARE(recentNames(), QStringList{u"first.VNT"_s});
    }

    // Cancelled, Save As writes nothing and changes nothing.
    void aCancelledSaveAsChangesNothing()
    {
        start(writeBook(u"House.vnt"_s, bookOf("First Bank")));
        QVERIFY(renameInstitution(book, 1, "Changed Bank"));
        const auto cancelled = whenModal(
            u"SaveDialog"_s, [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); });
        action(u"SaveAsItem"_s)->trigger();
        QVERIFY(cancelled.ran());
        QVERIFY(book.changed());
        // The book and the lock of this copy's open book.
        QCOMPARE(QDir().entryList(QDir::Files), (QStringList{u"House.vnt"_s, u"House.vnt.lock"_s}));
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
    }

private:
    void start(const QString& commandLine = {})
    {
        form = std::make_unique<MainForm>(book, fixture.messenger(), commandLine,
                                          [] { return June15; });
        form->showModeless();
        form->openCommandLineBook();
    }

    QString writeBook(const QString& name, const CardBook& content)
    {
        const QString path = fixture.filePath(name);
        if (const Status saved = saveCardBook(content, path); !saved)
            qFatal("cannot write the fixture book %s", qPrintable(saved.error()));
        return path;
    }

    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }

    void openThroughDialog(const QString& path, CallSite where = {})
    {
        const auto chosen = whenModal(
            u"OpenDialog"_s,
            [path](QWidget* dialog) {
                VARNET_FIND(QLineEdit, name, dialog, u"fileNameEdit"_s);
                name->setText(path);
                qobject_cast<QDialog*>(dialog)->accept();
            },
            DefaultModalTimeoutMs, where);
        action(u"OpenItem"_s)->trigger();
        QVERIFY(chosen.ran());
    }

    // Arranges typing `name` in the Save As dialog and accepting it; `check`
    // looks at the dialog first, `afterAccept` arranges what comes next.
    ModalStep chooseInSaveDialog(const QString& name, std::function<void(QFileDialog*)> check,
                                 std::function<ModalStep()> afterAccept = {}, CallSite where = {})
    {
        return whenModal(
            u"SaveDialog"_s,
            [=, this](QWidget* window) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                QVERIFY(dialog);
                QCOMPARE(dialog->windowTitle(), u"Save As"_s);
                QCOMPARE(dialog->nameFilters(), QStringList{u"Varnet (*.VNT)"_s});
                QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
                if (check)
                    check(dialog);
                // Typed into the name box, which has the focus as it has for
                // the user: the file proposed, selected in the dialog's list
                // once that has been read, is then no longer chosen.
                VARNET_FIND(QLineEdit, edit, dialog, u"fileNameEdit"_s);
                dialog->activateWindow();
                edit->setFocus();
                QTRY_VERIFY(edit->hasFocus());
                edit->setText(name);
                static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its accept()
                if (afterAccept)
                    next = afterAccept();
            },
            DefaultModalTimeoutMs, where);
    }

    // Shows `menu` as the File menu shows it, so that it is drawn from the
    // settings as they are.
    void popUp(QMenu* menu)
    {
        menu->popup(form->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
    }

    // What File > Open Recent shows: each entry as "CAPTION | TOOLTIP", "-"
    // for the separator, and the Clear item, "(disabled)" when it is.
    QStringList shownRecentMenu()
    {
        QStringList shown;
        auto* menu = form->findChild<QMenu*>(u"RecentMenu"_s);
        if (!menu)
            return {u"no RecentMenu"_s};
        popUp(menu);
        for (const QAction* item : menu->actions()) {
            if (!item->isVisible())
                continue;
            if (item->isSeparator())
                shown.append(u"-"_s);
            else if (item->objectName() == u"ClearRecentItem"_s)
                shown.append(item->text() + (item->isEnabled() ? u""_s : u" (disabled)"_s));
            else
                shown.append(item->text() + u" | "_s + item->toolTip());
        }
        menu->hide();
        return shown;
    }

    // The file names of the entries, in the menu's order.
    QStringList recentNames()
    {
        QStringList names;
        for (const QString& entry : shownRecentMenu())
            if (entry.startsWith(u'&') && entry.contains(u" | "_s))
                names.append(entry.section(u' ', 1).section(u" | "_s, 0, 0));
        return names;
    }

    // Chooses the entry with access key `key` in File > Open Recent, as the
    // user does from the keyboard.
    void chooseRecent(const QString& key)
    {
        VARNET_FIND(QMenu, menu, form.get(), u"RecentMenu"_s);
        popUp(menu);
        QTest::keyClicks(menu, key);
        QVERIFY(!menu->isVisible());
    }

    OpenBook book;
    FormWindowTest fixture;
    QByteArray dataHome;
    std::unique_ptr<MainForm> form;
    ModalStep next;
};

QTEST_MAIN(FileMenuTest)
#include "filemenu_test.moc"
