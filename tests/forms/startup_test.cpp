// The start of the program through the About box, the About box from the
// Help menu, and the Help menu and F1 of the main window, driven through the
// real windows on the offscreen platform.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/file/bookfile.h"
#include "book/records/cardbook.h"
#endif
#include "forms/help/aboutform.h"
#include "forms/help/helpform.h"
#include "forms/main/mainform.h"
#include "forms/startup.h"
#include "platform/controls.h"
#include "platform/help.h"
#include "platform/pictures.h"
#include "tests/forms/messagestep.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <memory>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a Program, lets its About box run out, and checks the windows, the caption and the book
// around the started signal. The tests that need a Program make their own, because the path of the
// book to open is given to its constructor; startAndWait() does this for those that begin with the
// main window already up. After that, helpItem() picks an entry of the Help menu by its index, and
// whenModal or answerMessage deals with the modal window that the entry opens. The book, the
// fixture and the Program are members, so cleanup() can take them down in order even when a test
// stops halfway.
const QString BuiltHelp = QStringLiteral(VARNET_BUILT_HELP);

// The About box stands in the middle of its screen: within a pixel of
// rounding, and of half its frame, which the desktop adds once it is shown.
void verifyCentred(const QWidget* window)
{
    const QPoint middle = window->screen()->geometry().center();
    const QPoint centre = window->frameGeometry().center();
    // The frame is what the outer size has beyond the inner one. With a frame adding 8 across and
    // 30 down, the centres may differ by 5 and 16 pixels; with no frame, by 1.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    QVERIFY2(std::abs(middle.x() - centre.x()) <= frame.width() / 2 + 1 &&
                 std::abs(middle.y() - centre.y()) <= frame.height() / 2 + 1,
             qPrintable(u"centre %1,%2; screen %3,%4"_s.arg(centre.x())
                            .arg(centre.y())
                            .arg(middle.x())
                            .arg(middle.y())));
}

// Timer2's half second over at once: the timer fires on the next pass of the
// event loop, and the start goes on through the program's own connection.
void halfSecondAtOnce(QTimer& timer2) { timer2.start(0); }

// The smallest book that can be told from an empty one: once it has been read, the card count is 1
// and not 0.
CardBook oneCardBook()
{
    CardBook book;
    CardRecord card;
    card.CardKind = KindDiscover;
    card.Institution = "Greenwood Trust";
    book.Cards.append(card);
    return book;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The book is emptied here because a card read by an earlier row would otherwise upset the
    // next row's count.
    void init()
    {
        book = OpenBook();
        QVERIFY(fixture.setUp());
    }

    // The Program goes last, since the fixture is handed its main window and the help window is
    // reached through it. A test that made no Program passes a null pointer instead.
    void cleanup()
    {
        if (program && program->help().window())
            program->help().window()->hide();
        fixture.tearDown({program ? &program->mainForm() : nullptr});
        program.reset();
    }

    void timer2RunsHalfASecondAtStartUp()
    {
        // The program's own clock, as app/main.cpp starts it.
        program = std::make_unique<Program>(book, fixture.messenger(), QString());
        QSignalSpy started(program.get(), &Program::started);
        program->start();
        VARNET_FIND(QTimer, timer2, program->aboutBox(), u"Timer2"_s);
        QVERIFY(timer2->isActive());
        QCOMPARE(timer2->interval(), 500);
        QVERIFY(timer2->isSingleShot());
        QCOMPARE(started.count(), 0);
        QVERIFY(!program->mainForm().isVisible());
        // Ended before its half second, the program takes the box with it.
        program.reset();
    }

    void startsThroughTheAboutBox()
    {
        // The test's clock holds Timer2, and fires it once the box is checked.
        QTimer* heldTimer = nullptr;
        program = std::make_unique<Program>(book, fixture.messenger(), QString(), MainForm::Clock(),
                                            [&](QTimer& timer2) { heldTimer = &timer2; });
        MainForm& mainForm = program->mainForm();
        bool aboutHiddenThen = false;
        bool mainShownThen = false;
        QSignalSpy started(program.get(), &Program::started);
        connect(program.get(), &Program::started, this, [&] {
            aboutHiddenThen = !program->aboutBox() && !aboutBox->isVisible();
            mainShownThen = mainForm.isVisible();
        });

        program->start();
        aboutBox = program->aboutBox();
        QVERIFY(aboutBox);

        // The About box alone, centred, without its button, waiting for its
        // timer.
        QVERIFY(aboutBox->isVisible());
        QCOMPARE(aboutBox->objectName(), u"frmAbout"_s);
        QCOMPARE(aboutBox->windowTitle(), u"Varnet 1.0"_s);
        QVERIFY(!aboutBox->hasControlBox());
        QVERIFY(!mainForm.isVisible());
        VARNET_FIND(QPushButton, okButton, aboutBox.data(), u"btnOK"_s);
        QVERIFY(okButton->isHidden());
        VARNET_FIND(QTimer, timer2, aboutBox.data(), u"Timer2"_s);
        QCOMPARE(heldTimer, timer2);
        verifyCentred(aboutBox);
        // Escape and the window manager's close do not end it early.
        QTest::keyClick(aboutBox, Qt::Key_Escape);
        aboutBox->close();
        QVERIFY(aboutBox->isVisible());

        // Nothing but Timer2 goes on with the start.
        QCoreApplication::processEvents();
        QCOMPARE(started.count(), 0);
        QVERIFY(!mainForm.isVisible());
        QVERIFY(aboutBox->isVisible());

        // When Timer2 fires: the main window, and the box gone.
        heldTimer->start(0);
        QTRY_COMPARE(started.count(), 1);
        QVERIFY(mainShownThen);
        QVERIFY(aboutHiddenThen);
        QVERIFY(mainForm.isVisible());
        QTRY_VERIFY(mainForm.isActiveWindow());
        QCOMPARE(mainForm.windowTitle(), u"Varnet 1.0"_s);
        // The main window keeps the box, hidden, with its button, for the Help
        // menu; its timer is done.
        QVERIFY(aboutBox);
        QVERIFY(!aboutBox->isVisible());
        QVERIFY(!okButton->isHidden());
        QVERIFY(!timer2->isActive());

        // It fires once only.
        QCoreApplication::processEvents();
        QCOMPARE(started.count(), 1);
        QVERIFY(!aboutBox->isVisible());
    }

    // The caption tells the three cases apart: a book that was read shows its name in small
    // letters and brackets, a missing file shows the name as given, and an unreadable file leaves
    // nothing after the dash.
    void commandLineBookOpensAfterTheAboutBox_data()
    {
        QTest::addColumn<QByteArray>("file"); // null: no file of the name
        QTest::addColumn<QString>("caption");

        Result<QByteArray> readable = writeCardBook(oneCardBook());
        QVERIFY(readable.ok());
        QTest::newRow("a book") << readable.value() << u"Varnet 1.0 - (house.vnt)"_s;
        QTest::newRow("no file of the name") << QByteArray() << u"Varnet 1.0 - HOUSE.VNT"_s;
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end.
        QTest::newRow("unreadable") << QByteArray("\x02\x00\x05", 3) << u"Varnet 1.0 - "_s;
    }

    void commandLineBookOpensAfterTheAboutBox()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, caption);
        const QString path = fixture.filePath(file.isNull() ? u"HOUSE.VNT"_s : u"House.vnt"_s);
        if (!file.isNull()) {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file);
        }

        program = std::make_unique<Program>(book, fixture.messenger(), path, MainForm::Clock(),
                                            halfSecondAtOnce);
        MainForm& mainForm = program->mainForm();
        QSignalSpy started(program.get(), &Program::started);
        // The unreadable file is told over the main window, once the About
        // box has gone.
        ModalStep told;
        bool toldOverTheMainWindow = false;
        if (caption == u"Varnet 1.0 - "_s) {
            told = answerMessage(u"Incompatible or corrupted File."_s, u"InfoImage"_s, u"OKBtn"_s);
            connect(&fixture.messenger().dialog(), &platform::Form::activated, this,
                    [&] { toldOverTheMainWindow = mainForm.isVisible() && !program->aboutBox(); });
        }
        program->start();
        QPointer<AboutForm> startUpBox = program->aboutBox();
        QCOMPARE(mainForm.windowTitle(), u"Varnet 1.0"_s);
        QCOMPARE(book.cardCount(), 0);

        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(mainForm.windowTitle(), caption);
        QVERIFY(startUpBox && !startUpBox->isVisible());
        QCOMPARE(book.cardCount(), file.size() > 3 ? 1 : 0);
        if (caption == u"Varnet 1.0 - "_s) {
            QVERIFY(told.ran());
            QVERIFY(toldOverTheMainWindow);
        }
    }

    // The book is read while the About box is up; one that changes in that
    // time opens as it is when the box goes.
    void commandLineBookChangedDuringTheAboutBoxOpensAsItIsThen()
    {
        const QString path = fixture.filePath(u"House.vnt"_s);
        const auto writeBook = [](const QString& to, const CardBook& written) {
            Result<QByteArray> bytes = writeCardBook(written);
            QFile out(to);
            return bytes.ok() && out.open(QIODevice::WriteOnly) &&
                   out.write(bytes.value()) == bytes.value().size();
        };
        QVERIFY(writeBook(path, oneCardBook()));

        QTimer* heldTimer = nullptr;
        program = std::make_unique<Program>(book, fixture.messenger(), path, MainForm::Clock(),
                                            [&](QTimer& timer2) { heldTimer = &timer2; });
        QSignalSpy started(program.get(), &Program::started);
        program->start();
        QTest::qWait(50); // the read of the one-card book is over by now

        CardBook twoCards = oneCardBook();
        twoCards.Cards.append(twoCards.Cards.at(1));
        QVERIFY(writeBook(path + u".new"_s, twoCards));
        QVERIFY(QFile::remove(path) && QFile::rename(path + u".new"_s, path));
        heldTimer->start(0);

        QTRY_COMPARE(started.count(), 1);
        QCOMPARE(book.cardCount(), 2);
        QCOMPARE(program->mainForm().windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
    }

    void aboutBoxFromTheHelpMenu()
    {
        startAndWait();
        QAction* about = helpItem(2);
        QVERIFY(about);

        // The first time it is the start-up's box, now with its button; it
        // stays until OK.
        QPointer<AboutForm> shown;
        const auto first = whenModal(u"frmAbout"_s, [&](QWidget* window) {
            shown = qobject_cast<AboutForm*>(window);
            QCOMPARE(shown, aboutBox);
            verifyAboutBoxFromTheMenu(window);
            clickButton(window, u"btnOK"_s);
        });
        about->trigger();
        QVERIFY(first.ran());
        QVERIFY(!shown); // OK destroyed it
        QVERIFY(!aboutBox);

        // The next time a new one, which Enter and Escape close as OK does.
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
            const auto again = whenModal(u"frmAbout"_s, [&](QWidget* window) {
                shown = qobject_cast<AboutForm*>(window);
                verifyAboutBoxFromTheMenu(window);
                QTest::keyClick(window, key);
            });
            about->trigger();
            QVERIFY(again.ran());
            QVERIFY(!shown);
        }

        // The menu never starts the program again.
        QCOMPARE(startedCount, 1);
        QVERIFY(program->mainForm().isVisible());
    }

    void aboutBoxPictureAndCreditLines()
    {
        // Made without a Program and never shown, so the sizes checked here are those the box has
        // from its construction.
        AboutForm box;
        VARNET_FIND(platform::Image, picture, &box, u"Image1"_s);
        QCOMPARE(picture->picture(), platform::pictures::CreditCards);
        QSvgRenderer renderer(picture->picture());
        QVERIFY(renderer.isValid());
        // Drawn for the box's proportions, 222 by 120.
        QCOMPARE(renderer.defaultSize(), QSize(222, 120));
        QCOMPARE(picture->size(), QSize(222, 120));

        // Each credit line fits on its one line.
        for (const QString& name : {u"Label1"_s, u"Label2"_s}) {
            VARNET_FIND(platform::Label, line, &box, name);
            QVERIFY(!line->text().isEmpty());
            // Measured in the label's own font. A wider text would be cut off or would run on to a
            // second line.
            QVERIFY2(line->fontMetrics().horizontalAdvance(line->text()) <= line->width(),
                     qPrintable(line->text()));
            QVERIFY(line->textHeight() <= line->height());
        }
    }

    void helpMenuAndF1OpenTheHelp()
    {
        startAndWait();
        // BuiltHelp is the path the build passes in through a macro, so the test reads the real
        // help and not a sample.
        platform::setApplicationHelpFile(BuiltHelp);
        MainForm& mainForm = program->mainForm();

        helpItem(0)->trigger();
        HelpForm* window = program->help().window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->findChild<QTabWidget*>(u"HelpTabs"_s)->currentIndex(), 0);
        QCOMPARE(browser()->documentTitle(), u"Varnet Help"_s);

        // The window pointer from the first entry is used again on purpose: the second entry must
        // switch the tab of the same window, not open another.
        helpItem(1)->trigger();
        QCOMPARE(window->findChild<QTabWidget*>(u"HelpTabs"_s)->currentIndex(), 1);
        auto* search = window->findChild<QLineEdit*>(u"HelpSearch"_s);
        QTRY_VERIFY(search->hasFocus());
        QVERIFY(search->text().isEmpty());

        // Hidden first, so that its being visible again can only come from F1. The main window
        // must also be active to receive the key.
        window->hide();
        activate(&mainForm);
        QTest::keyClick(&mainForm, Qt::Key_F1);
        QVERIFY(window->isVisible());
        QCOMPARE(browser()->documentTitle(), u"The main window"_s);
        QCOMPARE(mainForm.helpContext(), 17);
    }

    // F1 in the statement window, which is modal over the main window: its
    // topic comes in front of it and takes the clicks; closing the help gives
    // the statement window its focus back, and the main window is still
    // blocked until the statement window closes.
    void f1InTheStatementWindowOpensTheHelpInFrontOfIt()
    {
        const QString path = fixture.filePath(u"House.vnt"_s);
        {
            Result<QByteArray> bytes = writeCardBook(oneCardBook());
            QVERIFY(bytes.ok());
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes.value());
        }
        startAndWait(path);
        platform::setApplicationHelpFile(BuiltHelp);
        MainForm& mainForm = program->mainForm();
        QCOMPARE(book.cardCount(), 1);

        const auto shown = whenModal(u"AddForm"_s, [&](QWidget* statement) {
            QTRY_VERIFY(statement->isActiveWindow());
            VARNET_FIND(QWidget, month, statement, u"lstMonth"_s);
            month->setFocus();
            QTRY_VERIFY(month->hasFocus());
            keyThroughWindow(statement, Qt::Key_F1);

            HelpForm* window = program->help().window();
            QVERIFY(window && window->isVisible());
            QCOMPARE(browser()->documentTitle(), u"The Monthly Statement window"_s);
            QCOMPARE(QApplication::activeModalWidget(), window);
            QTRY_VERIFY(window->isActiveWindow());
            auto* contents = window->findChild<QAbstractItemView*>(u"HelpContents"_s);
            QTRY_COMPARE(contents->model()->rowCount(), 1);
            const QModelIndex top = contents->model()->index(0, 0);
            const QModelIndex firstMonth = contents->model()->index(0, 0, top);
            clickThroughWindow(contents->viewport(), contents->visualRect(firstMonth).center());
            QCOMPARE(browser()->documentTitle(), firstMonth.data().toString());

            keyThroughWindow(window, Qt::Key_Escape);
            QVERIFY(!window->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), statement);
            QTRY_VERIFY(statement->isActiveWindow());
            QTRY_VERIFY(month->hasFocus());
            VARNET_FIND(QPushButton, cancel, statement, u"CancelBtn"_s);
            clickThroughWindow(cancel);
        });
        clickButton(&mainForm, u"Picture5"_s);
        QVERIFY(shown.ran());
        QVERIFY(!program->help().window()->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void missingHelpFileChangesNothing()
    {
        startAndWait();
        MainForm& mainForm = program->mainForm();
        // Lies in the fixture's folder, where no file of this name exists; the end of the test
        // checks that none was made.
        const QString missing = fixture.filePath(u"varnet10.qhc"_s);
        platform::setApplicationHelpFile(missing);
        const QString message = u"The help file cannot be found:"_s + LineBreak + LineBreak +
                                QDir::toNativeSeparators(missing);

        // Each ModalStep answers one message, so the two entries and F1 each need their own,
        // arranged just before the action.
        const auto contents = answerMessage(message, u"InfoImage"_s, u"OKBtn"_s);
        helpItem(0)->trigger();
        QVERIFY(contents.ran());
        const auto search = answerMessage(message, u"InfoImage"_s, u"OKBtn"_s);
        helpItem(1)->trigger();
        QVERIFY(search.ran());
        activate(&mainForm);
        const auto f1 = answerMessage(message, u"InfoImage"_s, u"OKBtn"_s);
        QTest::keyClick(&mainForm, Qt::Key_F1);
        QVERIFY(f1.ran());

        QVERIFY(!program->help().window());
        QVERIFY(!QFile::exists(missing));
        QVERIFY(mainForm.isVisible());
        QCOMPARE(mainForm.windowTitle(), u"Varnet 1.0"_s);
        for (int index = 0; index < 3; ++index)
            QVERIFY(helpItem(index)->isEnabled());
    }

private:
    void startAndWait(const QString& commandLineBook = {})
    {
        program = std::make_unique<Program>(book, fixture.messenger(), commandLineBook,
                                            MainForm::Clock(), halfSecondAtOnce);
        startedCount = 0;
        connect(program.get(), &Program::started, this, [this] { ++startedCount; });
        program->start();
        aboutBox = program->aboutBox();
        QTRY_COMPARE(startedCount, 1);
        QTRY_VERIFY(program->mainForm().isActiveWindow());
    }

    // The desktop gives the activation back to the main window when a window
    // over it goes; the offscreen platform does not always.
    static void activate(QWidget* window)
    {
        // The first call asks the window system; the second tells Qt directly, for a platform that
        // does not answer the request.
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QTRY_VERIFY(window->isActiveWindow());
    }

    static void verifyAboutBoxFromTheMenu(QWidget* window)
    {
        QVERIFY(window->isModal());
        QCOMPARE(window->windowTitle(), u"Varnet 1.0"_s);
        VARNET_FIND(QPushButton, okButton, window, u"btnOK"_s);
        QVERIFY(okButton->isVisible());
        QCOMPARE(okButton->text(), u"&OK"_s);
        // Its timer does not run: nothing but the user ends it.
        VARNET_FIND(QTimer, timer2, window, u"Timer2"_s);
        QVERIFY(!timer2->isActive());
        verifyCentred(window);
    }

    // The entries share one object name and differ only in their array index: 0 opens the
    // contents, 1 the search, 2 the About box. An index that no entry has gives null.
    QAction* helpItem(int index) const
    {
        for (QAction* item : program->mainForm().findChildren<QAction*>(u"ItemHelp"_s))
            if (platform::arrayIndex(item) == index)
                return item;
        return nullptr;
    }

    // Needs the help window to exist, so it may be called only after an entry or F1 has opened the
    // help.
    QTextBrowser* browser() const
    {
        return program->help().window()->findChild<QTextBrowser*>(u"HelpBrowser"_s);
    }

    // Declared before the Program, as is the fixture, so both outlive it: members are destroyed in
    // reverse order.
    OpenBook book;
    FormWindowTest fixture;
    std::unique_ptr<Program> program;
    // Becomes null by itself when the box is destroyed, which is how the tests tell a hidden box
    // from one that is gone.
    QPointer<AboutForm> aboutBox;
    int startedCount = 0;
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
