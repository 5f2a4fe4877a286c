// The help window on the help file the build made (VARNET_BUILT_HELP), opened
// through the program's viewer the way the windows open it (showHelp), on the
// offscreen platform.

#include "forms/help/helpform.h"
#include "forms/help/programhelp.h"
#include "platform/form.h"
#include "platform/help.h"
#include "tests/forms/messagestep.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QFile>
#include <QHelpContentWidget>
#include <QHelpIndexWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QWindow>

#include <memory>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::HelpCommand;

namespace {

const QString BuiltHelp = QStringLiteral(VARNET_BUILT_HELP);

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class HelpFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        help = std::make_unique<ProgramHelp>(fixture.messenger());
        scope = std::make_unique<platform::HelpViewerScope>(*help);
    }

    void cleanup()
    {
        if (help->window())
            help->window()->hide();
        fixture.tearDown();
        scope.reset();
        help.reset();
    }

    void contentsShowTheTreeAndTheContentsPage()
    {
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::Contents));
        HelpForm* window = help->window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QCOMPARE(window->objectName(), u"HelpForm"_s);
        QCOMPARE(tabs()->currentWidget(), contents());
        QCOMPARE(browser()->documentTitle(), u"Varnet Help"_s);
        QCOMPARE(window->windowTitle(), u"Varnet Help"_s);

        // The tree comes in the background: one top entry, its topics below.
        QTRY_COMPARE(contents()->model()->rowCount(), 1);
        const QModelIndex top = contents()->model()->index(0, 0);
        QCOMPARE(top.data().toString(), u"Varnet Help"_s);
        QStringList chapters;
        for (int row = 0; row < contents()->model()->rowCount(top); ++row)
            chapters.append(contents()->model()->index(row, 0, top).data().toString());
        QCOMPARE(
            chapters,
            (QStringList{u"Your first month with Varnet"_s, u"The main window"_s, u"Card books"_s,
                         u"Finding a payment, purchase or advance"_s, u"Credit cards"_s,
                         u"The Household menu"_s, u"The Monthly Statement window"_s, u"Messages"_s,
                         u"Using the keyboard"_s, u"Using Help"_s}));
        QVERIFY(contents()->isExpanded(top));
        QTRY_COMPARE(contents()->currentIndex(), top);
    }

    // The contents entries and the pages they open must not drift apart: each
    // entry opens a topic of its own title.
    void everyContentsEntryOpensItsTopic()
    {
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::Contents));
        QTRY_COMPARE(contents()->model()->rowCount(), 1);
        QAbstractItemModel* model = contents()->model();
        QList<QModelIndex> entries = {model->index(0, 0)};
        int count = 0;
        while (!entries.isEmpty()) {
            const QModelIndex entry = entries.takeFirst();
            for (int row = 0; row < model->rowCount(entry); ++row)
                entries.append(model->index(row, 0, entry));
            contents()->scrollTo(entry);
            QTest::mouseClick(contents()->viewport(), Qt::LeftButton, {},
                              contents()->visualRect(entry).center());
            QCOMPARE(browser()->documentTitle(), entry.data().toString());
            QVERIFY(!browser()->toPlainText().trimmed().isEmpty());
            ++count;
        }
        QVERIFY2(count >= 27, qPrintable(QString::number(count)));
    }

    void searchForKeywordOpensItsTopic_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");   // the index entry Enter opens
        QTest::addColumn<QString>("topic");    // its topic's title
        QTest::addColumn<QString>("fragment"); // the place in the topic

        QTest::newRow("first letters")
            << u"bal"_s << u"balance"_s << u"Entering the interest and balance"_s << QString();
        QTest::newRow("best of several")
            << u"account"_s << u"account"_s << u"The Account dialog"_s << QString();
        QTest::newRow("any letter case")
            << u"LOST CARD"_s << u"lost card"_s << u"The Institution dialog"_s << QString();
        QTest::newRow("a place in a topic")
            << u"save failed"_s << u"save failed"_s << u"Saving the book"_s << u"failed"_s;
        QTest::newRow("the main window's")
            << u"main window"_s << u"main window"_s << u"The main window"_s << QString();
        QTest::newRow("a dialog") << u"Date?"_s << u"Date? dialog"_s << u"The Date? dialog"_s
                                  << QString();
    }

    void searchForKeywordOpensItsTopic()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QFETCH(QString, topic);
        QFETCH(QString, fragment);

        // Search For Help On...: the index, with its box empty and focused.
        QWidget caller;
        QVERIFY(platform::showHelp(&caller, BuiltHelp, HelpCommand::PartialKey, QString()));
        QCOMPARE(tabs()->currentWidget()->isAncestorOf(search()), true);
        QTRY_VERIFY(search()->hasFocus());
        QVERIFY(search()->text().isEmpty());
        QTRY_VERIFY(index()->model()->rowCount() > 90);

        QTest::keyClicks(search(), typed);
        QTRY_COMPARE(index()->currentIndex().data().toString(), chosen);
        QTest::keyClick(search(), Qt::Key_Return);
        QCOMPARE(browser()->documentTitle(), topic);
        QCOMPARE(help->window()->topic().fragment(), fragment);
    }

    void keywordOfTheCallIsSearched()
    {
        // Found in one entry only: its topic opens at once.
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::PartialKey, u"zip"_s));
        QCOMPARE(search()->text(), u"zip"_s);
        QTRY_COMPARE(browser()->documentTitle(), u"The Institution dialog"_s);
        QCOMPARE(index()->model()->rowCount(), 1);

        // In several: the index shows them, and the topic stays.
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::PartialKey, u"card"_s));
        QTRY_VERIFY(index()->model()->rowCount() > 1);
        QCOMPARE(browser()->documentTitle(), u"The Institution dialog"_s);
        QVERIFY(search()->hasFocus());
        QCOMPARE(search()->selectedText(), u"card"_s);
    }

    void arrowKeysInTheSearchBoxMoveThroughTheIndex()
    {
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::PartialKey, u"view"_s));
        QTRY_VERIFY(index()->model()->rowCount() > 3);
        QTRY_VERIFY(index()->currentIndex().isValid());
        const int first = index()->currentIndex().row();
        QTest::keyClick(search(), Qt::Key_Down);
        QCOMPARE(index()->currentIndex().row(), first + 1);
        QTest::keyClick(search(), Qt::Key_Up);
        QCOMPARE(index()->currentIndex().row(), first);
        QVERIFY(search()->hasFocus());
        QCOMPARE(search()->text(), u"view"_s);
    }

    void contextOpensTheWindowsTopic_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("topic");
        QTest::newRow("main window") << 17 << u"The main window"_s;
        QTest::newRow("statement window") << 18 << u"The Monthly Statement window"_s;
        QTest::newRow("unknown: the contents") << 99 << u"Varnet Help"_s;
    }

    void contextOpensTheWindowsTopic()
    {
        QFETCH(int, context);
        QFETCH(QString, topic);
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::Context, {}, context));
        QCOMPARE(browser()->documentTitle(), topic);
        QVERIFY(help->window()->isVisible());
        QCOMPARE(tabs()->currentWidget(), contents());
    }

    void backAndForward()
    {
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::Contents));
        auto* back = help->window()->findChild<QPushButton*>(u"HelpBack"_s);
        auto* forward = help->window()->findChild<QPushButton*>(u"HelpForward"_s);
        QVERIFY(back && forward);
        QVERIFY(!back->isEnabled());
        QVERIFY(!forward->isEnabled());

        // A link of the page, clicked.
        QVERIFY(browser()->find(u"Using the keyboard"_s));
        const QRect link = browser()->cursorRect(browser()->textCursor());
        browser()->setTextCursor(QTextCursor(browser()->document()));
        QTest::mouseClick(browser()->viewport(), Qt::LeftButton, {},
                          link.center() - QPoint(link.height(), 0));
        QCOMPARE(browser()->documentTitle(), u"Using the keyboard"_s);
        QVERIFY(back->isEnabled());
        QTRY_COMPARE(contents()->currentIndex().data().toString(), u"Using the keyboard"_s);

        clickButton(help->window(), u"HelpBack"_s);
        QCOMPARE(browser()->documentTitle(), u"Varnet Help"_s);
        QVERIFY(forward->isEnabled());
        QTest::keyClick(browser(), Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(browser()->documentTitle(), u"Using the keyboard"_s);
        QTest::keyClick(help->window(), Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(browser()->documentTitle(), u"Varnet Help"_s);
    }

    void pagesShowTheirPictures()
    {
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::Context, {}, 17));
        const QVariant picture = browser()->document()->resource(QTextDocument::ImageResource,
                                                                 QUrl(u"images/open.svg"_s));
        QVERIFY(picture.canConvert<QImage>());
        QVERIFY(!picture.value<QImage>().isNull());
    }

    void escapeClosesTheWindowAndTheNextCallKeepsIt()
    {
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::Context, {}, 18));
        HelpForm* window = help->window();
        QTRY_VERIFY(window->isActiveWindow());
        QTest::keyClick(window, Qt::Key_Escape);
        QVERIFY(!window->isVisible());

        // The same window comes back, with the topic it had.
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::PartialKey, {}));
        QCOMPARE(help->window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(browser()->documentTitle(), u"The Monthly Statement window"_s);
    }

    // A modal window blocks every other window; F1 there brings the help in
    // front of it, where it takes the clicks and keys until it is closed, and
    // closing it gives the modal window its focus back. From the main window
    // the help is a window of its own, as before.
    void helpFromAModalWindowComesInFrontOfIt_data()
    {
        QTest::addColumn<bool>("openBefore"); // the help already up beside the main window
        QTest::newRow("first opened there") << false;
        QTest::newRow("open beside the main window") << true;
    }

    void helpFromAModalWindowComesInFrontOfIt()
    {
        QFETCH(bool, openBefore);
        platform::setApplicationHelpFile(BuiltHelp);
        platform::Form mainWindow(u"MainForm"_s, platform::Form::Kind::MainWindow);
        mainWindow.showModeless();
        QTRY_VERIFY(mainWindow.isActiveWindow());
        if (openBefore) {
            QVERIFY(platform::showHelp(&mainWindow, BuiltHelp, HelpCommand::Contents));
            QTRY_VERIFY(help->window()->isActiveWindow());
        }

        platform::Form statement(u"AddForm"_s, platform::Form::Kind::Dialog, &mainWindow);
        statement.setHelpContext(18);
        auto* first = new QLineEdit(statement.client());
        auto* second = new QLineEdit(statement.client());
        second->move(0, first->sizeHint().height() * 2);
        auto* cancel = new QPushButton(u"&Cancel"_s, statement.client());
        cancel->move(0, first->sizeHint().height() * 4);
        connect(cancel, &QPushButton::clicked, &statement, &QDialog::reject);

        const auto step = whenModal(u"AddForm"_s, [&](QWidget* window) {
            QTRY_VERIFY(window->isActiveWindow());
            second->setFocus();
            QTRY_VERIFY(second->hasFocus());
            keyThroughWindow(window, Qt::Key_F1);
            HelpForm* helpWindow = help->window();
            QVERIFY(helpWindow && helpWindow->isVisible());
            QCOMPARE(browser()->documentTitle(), u"The Monthly Statement window"_s);
            QCOMPARE(QApplication::activeModalWidget(), helpWindow);
            QCOMPARE(helpWindow->windowBehind(), window);
            QCOMPARE(helpWindow->windowHandle()->transientParent(), window->windowHandle());
            QTRY_VERIFY(helpWindow->isActiveWindow());

            // Its contents take clicks, its index keys.
            QTRY_COMPARE(contents()->model()->rowCount(), 1);
            clickThroughWindow(contents()->viewport(),
                               contents()->visualRect(lastChapter()).center());
            QCOMPARE(browser()->documentTitle(), u"Using Help"_s);
            keyThroughWindow(helpWindow, Qt::Key_I, Qt::AltModifier);
            QCOMPARE(tabs()->currentIndex(), 1);
            QTRY_VERIFY(index()->model()->rowCount() > 90);
            clickThroughWindow(search());
            QVERIFY(search()->hasFocus());
            typeThroughWindow(helpWindow, u"zip"_s);
            QCOMPARE(search()->text(), u"zip"_s);
            QTRY_COMPARE(index()->currentIndex().data().toString(), u"zip code"_s);
            keyThroughWindow(helpWindow, Qt::Key_Return);
            QCOMPARE(browser()->documentTitle(), u"The Institution dialog"_s);
            // The window behind takes none meanwhile.
            clickThroughWindow(cancel);
            QVERIFY(window->isVisible());

            // Closed: the window behind is active again, its control focused,
            // and it takes clicks again.
            keyThroughWindow(helpWindow, Qt::Key_Escape);
            QVERIFY(!helpWindow->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), window);
            QCOMPARE(helpWindow->windowBehind(), nullptr);
            QTRY_VERIFY(window->isActiveWindow());
            QTRY_VERIFY(second->hasFocus());
            clickThroughWindow(cancel);
        });
        statement.showModal();
        QVERIFY(step.ran());
        QVERIFY(!statement.isVisible());

        // From the main window: a window of its own, which blocks nothing.
        QVERIFY(platform::showHelp(&mainWindow, BuiltHelp, HelpCommand::Contents));
        QVERIFY(help->window()->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(help->window()->windowModality(), Qt::NonModal);
        QCOMPARE(help->window()->windowHandle()->transientParent(), nullptr);
        mainWindow.hide();
    }

    // Should the modal window go while the help is in front of it, the help
    // stays as a window of its own and blocks nothing.
    void modalWindowGoingLeavesTheHelpUp_data()
    {
        QTest::addColumn<bool>("destroyed"); // else hidden, which ends its modal loop
        QTest::newRow("hidden") << false;
        QTest::newRow("destroyed") << true;
    }

    void modalWindowGoingLeavesTheHelpUp()
    {
        QFETCH(bool, destroyed);
        platform::setApplicationHelpFile(BuiltHelp);
        auto statement = std::make_unique<platform::Form>(u"AddForm"_s);
        statement->setHelpContext(18);
        const auto openHelp = [&] {
            QTRY_VERIFY(statement->isActiveWindow());
            keyThroughWindow(statement.get(), Qt::Key_F1);
            QVERIFY(help->window()->isVisible());
            QCOMPARE(QApplication::activeModalWidget(), help->window());
        };
        if (destroyed) {
            // Modal, without a loop of its own, so that it can go at once.
            statement->setWindowModality(Qt::ApplicationModal);
            statement->showModeless();
            openHelp();
            statement.reset();
        } else {
            const auto step = whenModal(u"AddForm"_s, [&](QWidget* window) {
                openHelp();
                window->hide();
            });
            statement->showModal();
            QVERIFY(step.ran());
            statement.reset();
        }

        HelpForm* window = help->window();
        QVERIFY(window->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(window->windowBehind(), nullptr);
        QCOMPARE(window->windowHandle()->transientParent(), nullptr);
        QCOMPARE(browser()->documentTitle(), u"The Monthly Statement window"_s);
        QTRY_COMPARE(contents()->model()->rowCount(), 1);
        clickThroughWindow(contents()->viewport(), contents()->visualRect(lastChapter()).center());
        QCOMPARE(browser()->documentTitle(), u"Using Help"_s);
        window->hide();
    }

    void unusableFileChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
        QTest::addColumn<QString>("message");

        QTest::newRow("missing") << QByteArray() << u"The help file cannot be found:"_s;
        QTest::newRow("not a help file")
            << QByteArray("This is no help file.\n", 22) << u"The help file cannot be read:"_s;
        QTest::newRow("empty") << QByteArray("", 0) << u"The help file cannot be read:"_s;
        QTest::newRow("cut short")
            << contentsOf(BuiltHelp).left(3000) << u"The help file cannot be read:"_s;
    }

    void unusableFileChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const QString path = fixture.filePath(u"varnet10.qhc"_s);
        if (!bytes.isNull()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }

        // A window that works stays as it was.
        QVERIFY(platform::showHelp(nullptr, BuiltHelp, HelpCommand::Context, {}, 17));
        HelpForm* before = help->window();
        before->hide();

        for (const HelpCommand command :
             {HelpCommand::Contents, HelpCommand::PartialKey, HelpCommand::Context}) {
            const auto told =
                answerMessage(message + LineBreak + LineBreak + QDir::toNativeSeparators(path) +
                                  (bytes.isNull() ? QString()
                                                  : LineBreak + LineBreak +
                                                        u"It may be damaged. Installing "
                                                        u"Varnet again restores it."_s),
                              u"InfoImage"_s, u"OKBtn"_s);
            QVERIFY(!platform::showHelp(nullptr, path, command, {}, 17));
            QVERIFY(told.ran());
        }
        QCOMPARE(help->window(), before);
        QVERIFY(!before->isVisible());
        QCOMPARE(browser()->documentTitle(), u"The main window"_s);
        // Nothing was written: no file was made, none was changed.
        QCOMPARE(QFile::exists(path), !bytes.isNull());
        if (!bytes.isNull())
            QCOMPARE(contentsOf(path), bytes);
    }

    // The collection names its compressed help file beside it; without that
    // file there is no help to show.
    void collectionWithoutItsHelpFileIsDamaged()
    {
        const QString path = fixture.filePath(u"varnet10.qhc"_s);
        QVERIFY(QFile::copy(BuiltHelp, path));
        const auto told = answerMessage(u"The help file cannot be read:"_s + LineBreak + LineBreak +
                                            QDir::toNativeSeparators(path) + LineBreak + LineBreak +
                                            u"It may be damaged. Installing Varnet again "
                                            u"restores it."_s,
                                        u"InfoImage"_s, u"OKBtn"_s);
        QVERIFY(!platform::showHelp(nullptr, path, HelpCommand::Contents));
        QVERIFY(told.ran());
        QVERIFY(!help->window());

        // With it, the copy opens.
        QVERIFY(QFile::copy(QFileInfo(BuiltHelp).dir().filePath(u"varnet10.qch"_s),
                            fixture.filePath(u"varnet10.qch"_s)));
        QVERIFY(platform::showHelp(nullptr, path, HelpCommand::Contents));
        QCOMPARE(help->window()->collectionFile(), path);
        QCOMPARE(browser()->documentTitle(), u"Varnet Help"_s);
    }

    // A help file that goes while its window is open: the window stays as it
    // was, and the user is told as for any missing file. (Until the window has
    // read its contents and index, Qt Help's background readers would make an
    // empty file of the name again.)
    void helpFileGoneWhileOpen()
    {
        const QString path = fixture.filePath(u"varnet10.qhc"_s);
        QVERIFY(QFile::copy(BuiltHelp, path));
        QVERIFY(QFile::copy(QFileInfo(BuiltHelp).dir().filePath(u"varnet10.qch"_s),
                            fixture.filePath(u"varnet10.qch"_s)));
        QVERIFY(platform::showHelp(nullptr, path, HelpCommand::Context, {}, 18));
        HelpForm* window = help->window();
        // Qt Help reads the contents and the index from the file in the
        // background, once, just after the window opened.
        QTRY_COMPARE(contents()->model()->rowCount(), 1);
        QTRY_VERIFY(index()->model()->rowCount() > 90);
        // Reading it wrote nothing to it.
        QCOMPARE(contentsOf(path), contentsOf(BuiltHelp));
        QVERIFY(QFile::remove(path));

        const auto told = answerMessage(u"The help file cannot be found:"_s + LineBreak +
                                            LineBreak + QDir::toNativeSeparators(path),
                                        u"InfoImage"_s, u"OKBtn"_s);
        QVERIFY(!platform::showHelp(nullptr, path, HelpCommand::Contents));
        QVERIFY(told.ran());
        QCOMPARE(help->window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(browser()->documentTitle(), u"The Monthly Statement window"_s);
        QVERIFY(!QFile::exists(path));
    }

private:
    QTabWidget* tabs() const { return help->window()->findChild<QTabWidget*>(u"HelpTabs"_s); }
    QHelpContentWidget* contents() const
    {
        return help->window()->findChild<QHelpContentWidget*>(u"HelpContents"_s);
    }
    QHelpIndexWidget* index() const
    {
        return help->window()->findChild<QHelpIndexWidget*>(u"HelpIndex"_s);
    }
    // The last entry below the top of the contents, once the tree is there.
    QModelIndex lastChapter() const
    {
        const QAbstractItemModel* model = contents()->model();
        const QModelIndex top = model->index(0, 0);
        return model->index(model->rowCount(top) - 1, 0, top);
    }
    QLineEdit* search() const { return help->window()->findChild<QLineEdit*>(u"HelpSearch"_s); }
    QTextBrowser* browser() const
    {
        return help->window()->findChild<QTextBrowser*>(u"HelpBrowser"_s);
    }

    FormWindowTest fixture;
    std::unique_ptr<ProgramHelp> help;
    std::unique_ptr<platform::HelpViewerScope> scope;
};

QTEST_MAIN(HelpFormTest)
#include "helpform_test.moc"
