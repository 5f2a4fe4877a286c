// Edit > Find, driven through the main window's real widgets and real modal
// loops on the offscreen platform, on 15 June 2026 (the statement window then
// offers the years 2022 to 2026).

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/file/bookfile.h"
#include "book/records/cardbook.h"
#endif
#include "forms/main/findform.h"
#include "forms/main/mainform.h"
#include "forms/statement/addform.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "tests/forms/messagestep.h"
#include "tests/support/cents.h"
#include "tests/support/controltexts.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/keyboard.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::ComboList;
using platform::Grid;
using platform::TextBox;

namespace {

const QDate June15(2026, 6, 15);

// Two cards. May 2026 of the Visa holds a payment and two grocery purchases
// with the placeholder the statement window leaves between them, so that the
// second grocery purchase is the third line of May's purchases; the Discover
// has a lamp in May; a grocery purchase of 2021 lies before the years the
// statement window offers.
CardBook findBook()
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "First Bank";
    book.Cards.append(visa);
    CardRecord discover;
    discover.CardKind = KindDiscover;
    book.Cards.append(discover);

    book.Payments.append({cents(4000), "Check", "Mail", monthKey(2026, 1, 5), "05/20/26"});
    book.Purchases.append({cents(2500), "Groceries", "Safeway", monthKey(2026, 1, 5), "05/02/26"});
    book.Purchases.append({cents(1200), "Lamp", "Home Store", monthKey(2026, 2, 5), "05/10/26"});
    book.Purchases.append({Currency(), "", "", monthKey(2026, 1, 5), "05/  /26"});
    book.Purchases.append(
        {cents(3000), "Groceries", "Corner Market", monthKey(2026, 1, 5), "05/15/26"});
    book.Purchases.append({cents(900), "Groceries", "Old Shop", monthKey(2021, 1, 3), "03/03/21"});
    return book;
}

void doubleClickRow(const Grid* grid, int row)
{
    QTableView* view = grid->view();
    const QRect cell = view->visualRect(view->model()->index(row - 1, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

QStringList column(const Grid* grid, int col)
{
    QStringList texts;
    for (int row = 1; row < grid->rows(); ++row)
        texts.append(grid->cellText(row, col));
    return texts;
}

} // namespace

class FindFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        book = OpenBook();
        QVERIFY(fixture.setUp());
    }

    void cleanup()
    {
        fixture.tearDown({form.get()});
        form.reset();
    }

    // Edit sits between File and Credit Card; its Find, below Undo and Redo,
    // waits for a book.
    void editMenuHoldsFindWithCtrlF()
    {
        form =
            std::make_unique<MainForm>(book, fixture.messenger(), QString(), [] { return June15; });
        form->showModeless();
        QStringList menus;
        for (const QAction* menu : form->findChild<QMenuBar*>()->actions())
            menus.append(menu->objectName());
        QCOMPARE(menus, (QStringList{u"MenuFile"_s, u"MenuEdit"_s, u"MenuCC"_s, u"HouseholdMenu"_s,
                                     u"MenuHelp"_s}));
        VARNET_FIND(QMenu, menu, form.get(), u"MenuEdit"_s);
        QCOMPARE(menu->title(), u"&Edit"_s);
        QAction* find = action(u"FindItem"_s);
        QVERIFY(find);
        // Below Undo and Redo.
        QCOMPARE(menu->actions(),
                 (QList<QAction*>{action(u"UndoItem"_s), action(u"RedoItem"_s), find}));
        QCOMPARE(find->text(), u"&Find..."_s);
        QCOMPARE(find->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
        QVERIFY(!find->isEnabled());
        form.reset();

        startWithBook();
        QVERIFY(action(u"FindItem"_s)->isEnabled());
    }

    // Ctrl+F opens the window with every kind ticked and every card offered;
    // Enter in the text box searches.
    void ctrlFOpensTheWindowAndEnterSearches()
    {
        startWithBook();
        auto step = whenModal(u"FindForm"_s, [](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), u"Find"_s);
            QVERIFY(dialog->isModal());
            for (const char* name :
                 {"txtText", "txtAmountFrom", "txtAmountTo", "txtDateFrom", "txtDateTo"})
                QVERIFY2(findNamed<TextBox>(dialog, QString::fromLatin1(name)), name);
            for (const char* name : {"chkPayments", "chkPurchases", "chkAdvances"}) {
                auto* box = findNamed<QCheckBox>(dialog, QString::fromLatin1(name));
                QVERIFY2(box && box->isChecked(), name);
            }
            VARNET_FIND(ComboList, cards, dialog, u"lstCard"_s);
            QCOMPARE(itemsOf(cards),
                     (QStringList{u"All cards"_s, u"First Bank  Visa"_s, u"Discover"_s}));
            QCOMPARE(cards->listIndex(), 0);
            VARNET_FIND(QPushButton, findBtn, dialog, u"FindBtn"_s);
            QCOMPARE(findBtn->text(), u"&Find"_s);
            QVERIFY(findBtn->isDefault());

            auto* text = dialog->findChild<TextBox*>(u"txtText"_s);
            QVERIFY(text->hasFocus());
            QTest::keyClicks(text, u"GROC"_s);
            QTest::keyClick(text, Qt::Key_Return);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(cellsOf(grid),
                     (QList<QStringList>{{u"Credit Card"_s, u"Date"_s, u"Kind"_s, u"Amount"_s,
                                          u"Item / Method"_s, u"Location"_s},
                                         {u"First Bank  Visa"_s, u"05/15/26"_s, u"Purchase"_s,
                                          u"30.00"_s, u"Groceries"_s, u"Corner Market"_s},
                                         {u"First Bank  Visa"_s, u"05/02/26"_s, u"Purchase"_s,
                                          u"25.00"_s, u"Groceries"_s, u"Safeway"_s},
                                         {u"First Bank  Visa"_s, u"03/03/21"_s, u"Purchase"_s,
                                          u"9.00"_s, u"Groceries"_s, u"Old Shop"_s}}));
            VARNET_FIND(platform::Label, summary, dialog, u"lblSummary"_s);
            QCOMPARE(summary->text(), u"3 records, total 64.00"_s);
            QVERIFY(dialog->isVisible());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY(waitForKeyboard(form.get()));
        QTest::keyClick(form.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(step.ran());
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!book.changed());
    }

    // What the boxes ask for, by the dates of the rows found (the latest
    // month and date first).
    void theBoxesNarrowTheSearch_data()
    {
        QTest::addColumn<QString>("amountFrom");
        QTest::addColumn<QString>("amountTo");
        QTest::addColumn<QString>("dateFrom");
        QTest::addColumn<QString>("dateTo");
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("untick");
        QTest::addColumn<QStringList>("dates");
        QTest::newRow("everything") << u""_s << u""_s << u""_s << u""_s << 0 << u""_s
                                    << QStringList{u"05/20/26"_s, u"05/15/26"_s, u"05/10/26"_s,
                                                   u"05/02/26"_s, u"03/03/21"_s};
        QTest::newRow("one amount")
            << u"25"_s << u""_s << u""_s << u""_s << 0 << u""_s << QStringList{u"05/02/26"_s};
        QTest::newRow("a range of amounts")
            << u"10.00"_s << u"30"_s << u""_s << u""_s << 0 << u""_s
            << QStringList{u"05/15/26"_s, u"05/10/26"_s, u"05/02/26"_s};
        QTest::newRow("days") << u""_s << u""_s << u"05/10/26"_s << u"5/31/2026"_s << 0 << u""_s
                              << QStringList{u"05/20/26"_s, u"05/15/26"_s, u"05/10/26"_s};
        QTest::newRow("one card") << u""_s << u""_s << u""_s << u""_s << 2 << u""_s
                                  << QStringList{u"05/10/26"_s};
        QTest::newRow("no purchases") << u""_s << u""_s << u""_s << u""_s << 0 << u"chkPurchases"_s
                                      << QStringList{u"05/20/26"_s};
    }

    void theBoxesNarrowTheSearch()
    {
        QFETCH(QString, amountFrom);
        QFETCH(QString, amountTo);
        QFETCH(QString, dateFrom);
        QFETCH(QString, dateTo);
        QFETCH(int, card);
        QFETCH(QString, untick);
        QFETCH(QStringList, dates);
        startWithBook();
        auto step = whenModal(u"FindForm"_s, [&](QWidget* dialog) {
            typeInto(dialog, u"txtAmountFrom"_s, amountFrom);
            typeInto(dialog, u"txtAmountTo"_s, amountTo);
            typeInto(dialog, u"txtDateFrom"_s, dateFrom);
            typeInto(dialog, u"txtDateTo"_s, dateTo);
            dialog->findChild<ComboList*>(u"lstCard"_s)->setListIndex(card);
            if (!untick.isEmpty()) {
                VARNET_FIND(QCheckBox, box, dialog, untick);
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
                QVERIFY(!box->isChecked());
            }
            clickButton(dialog, u"FindBtn"_s);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(column(grid, 1), dates);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        action(u"FindItem"_s)->trigger();
        QVERIFY(step.ran());
    }

    // A box that does not read is told, gets the focus back, and nothing is
    // searched.
    void aBoxThatDoesNotReadIsTold_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("amount") << u"txtAmountTo"_s << u"12,34"_s
                                << u"Type the amount as a number, such as 12.50."_s;
        QTest::newRow("date") << u"txtDateFrom"_s << u"02/30/26"_s
                              << u"Type the date as mm/dd/yy, such as 03/15/26."_s;
    }

    void aBoxThatDoesNotReadIsTold()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        startWithBook();
        auto step = whenModal(u"FindForm"_s, [&](QWidget* dialog) {
            typeInto(dialog, box, typed);
            auto told = answerMessage(message, u"ExImage"_s, u"OKBtn"_s);
            clickButton(dialog, u"FindBtn"_s);
            QVERIFY(told.ran());
            QTRY_VERIFY(dialog->findChild<TextBox*>(box)->hasFocus());
            QCOMPARE(dialog->findChild<Grid*>(u"Grid"_s)->rows(), 1);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        action(u"FindItem"_s)->trigger();
        QVERIFY(step.ran());
    }

    // A double click on a row closes the window and opens the statement
    // window on the record's card and month with its line selected; the
    // window keeps its boxes for the next time and searches with them again.
    void aDoubleClickedRowOpensItsStatementLine()
    {
        startWithBook();
        ModalStep statement;
        auto step = whenModal(u"FindForm"_s, [&statement](QWidget* dialog) {
            typeInto(dialog, u"txtText"_s, u"market"_s);
            clickButton(dialog, u"FindBtn"_s);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(grid->rows(), 2);
            // The statement window comes once the find window has closed.
            statement = whenModal(u"AddForm"_s, [](QWidget* window) {
                const auto* addForm = qobject_cast<AddForm*>(window);
                QVERIFY(addForm);
                QCOMPARE(addForm->shown(), (AddForm::Shown{1, 5, 2026}));
                VARNET_FIND(platform::ListBox, purchases, window, u"PurList"_s);
                // Corner Market, after Safeway and the placeholder.
                QCOMPARE(purchases->count(), 3);
                QCOMPARE(purchases->listIndex(), 2);
                QVERIFY(purchases->hasFocus());
                QVERIFY(purchases->text().contains(u"Corner Market"_s));
                clickButton(window, u"CancelBtn"_s);
            });
            doubleClickRow(grid, 1);
            QVERIFY(!dialog->isVisible());
        });
        action(u"FindItem"_s)->trigger();
        QVERIFY(step.ran());
        QVERIFY(statement.ran());
        QVERIFY(!QApplication::activeModalWidget());

        auto again = whenModal(u"FindForm"_s, [](QWidget* dialog) {
            QCOMPARE(dialog->findChild<TextBox*>(u"txtText"_s)->text(), u"market"_s);
            QCOMPARE(column(dialog->findChild<Grid*>(u"Grid"_s), 5),
                     QStringList{u"Corner Market"_s});
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        action(u"FindItem"_s)->trigger();
        QVERIFY(again.ran());
    }

    // Enter on a row of a year the statement window does not offer tells the
    // years it shows, and the window stays open; Enter on another row then
    // opens that row's statement.
    void enterOnARowOfAnotherYearTellsTheYears()
    {
        startWithBook();
        ModalStep statement;
        auto step = whenModal(u"FindForm"_s, [&statement](QWidget* dialog) {
            typeInto(dialog, u"txtText"_s, u"groceries"_s);
            clickButton(dialog, u"FindBtn"_s);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(column(grid, 1), (QStringList{u"05/15/26"_s, u"05/02/26"_s, u"03/03/21"_s}));
            grid->setFocus();
            grid->setCurrentRow(3);
            auto told = answerMessage(u"The statement window shows the years 2022 to 2026."_s,
                                      u"InfoImage"_s, u"OKBtn"_s);
            QTest::keyClick(grid->view(), Qt::Key_Return);
            QVERIFY(told.ran());
            QVERIFY(dialog->isVisible());

            grid->setCurrentRow(2);
            statement = whenModal(u"AddForm"_s, [](QWidget* window) {
                QCOMPARE(qobject_cast<AddForm*>(window)->shown(), (AddForm::Shown{1, 5, 2026}));
                QCOMPARE(window->findChild<platform::ListBox*>(u"PurList"_s)->listIndex(), 0);
                clickButton(window, u"OKBtn"_s);
            });
            QTest::keyClick(grid->view(), Qt::Key_Return);
            QVERIFY(!dialog->isVisible());
        });
        action(u"FindItem"_s)->trigger();
        QVERIFY(step.ran());
        QVERIFY(statement.ran());
        QCOMPARE(form->selection().month(), 5);
        QVERIFY(!QApplication::activeModalWidget());
    }

private:
    void startWithBook()
    {
        const QString path = fixture.filePath(u"Find.vnt"_s);
        if (const Status saved = saveCardBook(findBook(), path); !saved)
            qFatal("cannot write the fixture book %s", qPrintable(saved.error()));
        form = std::make_unique<MainForm>(book, fixture.messenger(), path, [] { return June15; });
        form->showModeless();
        form->openCommandLineBook();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(action(u"FindItem"_s)->isEnabled());
    }

    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }

    static QStringList itemsOf(const ComboList* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items.append(list->itemText(i));
        return items;
    }

    OpenBook book;
    FormWindowTest fixture;
    std::unique_ptr<MainForm> form;
};

QTEST_MAIN(FindFormTest)
#include "findform_test.moc"
