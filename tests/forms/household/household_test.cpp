// The Household menu and its windows, driven through the main window's real
// widgets and real modal loops on the offscreen platform, on 15 June 2026.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/figures/household.h"
#include "book/file/bookfile.h"
#include "book/records/cardbook.h"
#endif
#include "forms/household/dueform.h"
#include "forms/household/lostsheet.h"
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
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::ComboList;
using platform::Grid;

using Cells = QList<QStringList>;

namespace {

const QDate June15(2026, 6, 15);

// Three cards on 15 June 2026: a Visa overdue since the 10th, expiring this
// month, with a statement check of 2026 that is off in March; a Discover due
// in five days, at 95 % of its limit and long expired; a store card without a
// due day or a limit, paid this month.
CardBook householdBook()
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "First Bank  ";
    visa.CreditLimit = cents(500000);
    visa.PaymentDueDay = 10;
    visa.AccountNumber = "4000 1234 5678 9010";
    visa.LostPhone = "(800) 555-0199";
    visa.InfoPhone = "(800) 555-0100";
    visa.ExpirationDate = "06/26";
    book.Cards.append(visa);
    CardRecord discover;
    discover.CardKind = KindDiscover;
    discover.Institution = "Greenwood Trust";
    discover.CreditLimit = cents(200000);
    discover.PaymentDueDay = 20;
    discover.AccountNumber = "6011 0009 9013 9424";
    discover.ExpirationDate = "03/98";
    book.Cards.append(discover);
    CardRecord store;
    store.CardKind = KindStore;
    store.Institution = "Macy's";
    store.ExpirationDate = "12/2030";
    book.Cards.append(store);

    const auto buy = [&book](int card, int month, std::int64_t amount) {
        book.Purchases.append(
            PurchaseRecord{cents(amount), "Groceries", "Safeway", monthKey(2026, card, month), ""});
    };
    const auto balance = [&book](int card, int month, std::int64_t interest, std::int64_t amount) {
        book.Balances.append(
            BalanceRecord{cents(interest), cents(amount), monthKey(2026, card, month)});
    };
    balance(1, 1, 0, 100000);
    buy(1, 2, 20000);
    balance(1, 2, 0, 120000);
    buy(1, 3, 10000);
    balance(1, 3, 0, 131000); // 1,300.00 typed as 1,310.00
    buy(1, 4, 10000);         // April has no balance entered
    buy(1, 5, 8000);
    balance(1, 5, 1000, 150000);
    balance(2, 5, 0, 190000);
    balance(3, 5, 0, 25000);
    book.Payments.append(PaymentRecord{cents(4000), "Check", "Mail", monthKey(2026, 1, 5), ""});
    book.Payments.append(PaymentRecord{cents(2500), "Cash", "Store", monthKey(2026, 3, 6), ""});
    return book;
}

const QStringList DueHeadings = {u"Credit Card"_s,   u"Due Day"_s,   u"Due This Month"_s,
                                 u"Next Due Date"_s, u"Days Left"_s, u"Paid This Month"_s,
                                 u"State"_s};

Cells dueCells()
{
    return {
        DueHeadings,
        {u"First Bank  Visa"_s, u"10"_s, u"06/10/2026"_s, u"07/10/2026"_s, u"25"_s, u"no"_s,
         u"overdue"_s},
        {u"Discover"_s, u"20"_s, u"06/20/2026"_s, u"06/20/2026"_s, u"5"_s, u"no"_s, u"due soon"_s},
        {u"Macy's"_s, u"not set"_s, u"not set"_s, u"not set"_s, {}, u"yes"_s, u"paid"_s}};
}

// What a row's colour says: "red", "amber", or "" for the grid's own white.
QString colourOf(const Grid* grid, int row)
{
    const QColor back = grid->rowBackColor(row);
    if (!back.isValid())
        return {};
    const int hue = back.hslHue();
    if (hue >= 0 && hue < 15)
        return u"red"_s;
    if (hue >= 30 && hue < 55)
        return u"amber"_s;
    return back.name();
}

QStringList coloursOf(const Grid* grid)
{
    QStringList colours;
    for (int row = 1; row < grid->rows(); ++row)
        colours.append(colourOf(grid, row));
    return colours;
}

QString labelText(const QWidget* window, const QString& name)
{
    const auto* label = window->findChild<platform::Label*>(name);
    return label ? label->text() : u"(no label %1)"_s.arg(name);
}

void doubleClickRow(const Grid* grid, int row)
{
    QTableView* view = grid->view();
    const QRect cell = view->visualRect(view->model()->index(row - 1, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// Closes a Household window with its Close button.
void closeWindow(QWidget* window) { clickButton(window, u"CloseBtn"_s); }

} // namespace

class HouseholdTest : public QObject {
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

    void menuSitsBetweenCreditCardAndHelpAndWaitsForABook()
    {
        start();
        QStringList menus;
        for (const QAction* menu : form->findChild<QMenuBar*>()->actions())
            menus.append(menu->objectName());
        QCOMPARE(menus, (QStringList{u"MenuFile"_s, u"MenuEdit"_s, u"MenuCC"_s, u"HouseholdMenu"_s,
                                     u"MenuHelp"_s}));
        VARNET_FIND(QMenu, menu, form.get(), u"HouseholdMenu"_s);
        QCOMPARE(menu->title(), u"H&ousehold"_s);

        const QList<std::tuple<QString, QString, QKeySequence>> items = {
            {u"DueItem"_s, u"&Due Dates..."_s, QKeySequence(Qt::CTRL | Qt::Key_1)},
            {u"CreditUseItem"_s, u"Credit &Use..."_s, QKeySequence(Qt::CTRL | Qt::Key_2)},
            {u"CheckItem"_s, u"Statement C&heck..."_s, QKeySequence(Qt::CTRL | Qt::Key_3)},
            {u"ExpiryItem"_s, u"E&xpiry..."_s, QKeySequence(Qt::CTRL | Qt::Key_4)},
            {u"LostSheetItem"_s, u"&Lost-Card Sheet..."_s, QKeySequence(Qt::CTRL | Qt::Key_5)},
            {u"ChartItem"_s, u"&Chart of the Year..."_s, QKeySequence(Qt::CTRL | Qt::Key_6)}};
        QCOMPARE(menu->actions().size(), items.size());
        for (qsizetype i = 0; i < items.size(); ++i) {
            const auto& [name, caption, shortcut] = items[i];
            const QAction* item = menu->actions()[i];
            QCOMPARE(item->objectName(), name);
            QCOMPARE(item->text(), caption);
            QCOMPARE(item->shortcut(), shortcut);
        }

        // Before a book is open the menu and its shortcut keys do nothing (a
        // window they opened all the same is closed again, so that the test
        // fails rather than waits).
        QVERIFY(!menu->menuAction()->isEnabled());
        for (const QAction* item : menu->actions())
            QVERIFY2(!item->isEnabled(), qPrintable(item->objectName()));
        QSignalSpy triggered(menu, &QMenu::triggered);
        QTimer safety; // ends with this test
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, this, [] { closeModalWindows(); });
        safety.start(500);
        for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6})
            QTest::keyClick(form.get(), key, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 0);

        openBook(householdBook());
        QVERIFY(menu->menuAction()->isEnabled());
        for (const QAction* item : menu->actions())
            QVERIFY2(item->isEnabled(), qPrintable(item->objectName()));
    }

    // Each window is modal, captioned as its item, and closes with Escape or
    // its Close button.
    void eachItemAndShortcutOpensItsWindow_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("caption");
        QTest::newRow("due dates")
            << u"DueItem"_s << int(Qt::Key_1) << u"DueForm"_s << u"Due Dates"_s;
        QTest::newRow("credit use")
            << u"CreditUseItem"_s << int(Qt::Key_2) << u"CreditUseForm"_s << u"Credit Use"_s;
        QTest::newRow("statement check")
            << u"CheckItem"_s << int(Qt::Key_3) << u"CheckForm"_s << u"Statement Check"_s;
        QTest::newRow("expiry") << u"ExpiryItem"_s << int(Qt::Key_4) << u"ExpiryForm"_s
                                << u"Expiry"_s;
    }

    void eachItemAndShortcutOpensItsWindow()
    {
        QFETCH(QString, item);
        QFETCH(int, key);
        QFETCH(QString, window);
        QFETCH(QString, caption);
        startWithBook();

        auto byMenu = whenModal(window, [&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), caption);
            QVERIFY(dialog->isModal());
            QVERIFY(findNamed<Grid>(dialog, u"Grid"_s));
            QVERIFY(dialog->findChild<Grid*>(u"Grid"_s)->view()->hasFocus());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        action(item)->trigger();
        QVERIFY(byMenu.ran());
        QVERIFY(!QApplication::activeModalWidget());

        // The shortcut keys work in the main window once it is active again.
        QVERIFY(waitForKeyboard(form.get()));
        auto byKey = whenModal(window, [](QWidget* dialog) { closeWindow(dialog); });
        QTest::keyClick(form.get(), Qt::Key(key), Qt::ControlModifier);
        QVERIFY(byKey.ran());
        QVERIFY(!book.changed());
    }

    // Tab goes from the window's choosers to the grid and the Close button and
    // round again.
    void tabOrder_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("due dates")
            << u"DueItem"_s << u"DueForm"_s << QStringList{u"Grid"_s, u"CloseBtn"_s, u"Grid"_s};
        QTest::newRow("credit use")
            << u"CreditUseItem"_s << u"CreditUseForm"_s
            << QStringList{u"Grid"_s, u"CloseBtn"_s, u"lstMonth"_s, u"lstYear"_s, u"Grid"_s};
        QTest::newRow("statement check")
            << u"CheckItem"_s << u"CheckForm"_s
            << QStringList{u"Grid"_s, u"CloseBtn"_s, u"lstCard"_s, u"lstYear"_s, u"Grid"_s};
    }

    void tabOrder()
    {
        QFETCH(QString, item);
        QFETCH(QString, window);
        QFETCH(QStringList, order);
        startWithBook();
        auto step = whenModal(window, [&order](QWidget* dialog) {
            QStringList visited;
            for (int i = 0; i < order.size(); ++i) {
                QWidget* focus = QApplication::focusWidget();
                QVERIFY(focus);
                // The grid takes the focus in its inner view.
                visited.append(focus->objectName() == u"view"_s
                                   ? focus->parentWidget()->objectName()
                                   : focus->objectName());
                QTest::keyClick(focus, Qt::Key_Tab);
            }
            QCOMPARE(visited, order);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        action(item)->trigger();
        QVERIFY(step.ran());
    }

    void dueDatesMarkOverdueAndSoonInColourAndWords()
    {
        startWithBook();
        auto step = whenModal(u"DueForm"_s, [](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(cellsOf(grid), dueCells());
            QCOMPARE(coloursOf(grid), (QStringList{u"red"_s, u"amber"_s, {}}));
            QCOMPARE(labelText(dialog, u"TodayLabel"_s), u"Today is Monday, June 15, 2026."_s);
            QCOMPARE(labelText(dialog, u"SummaryLabel"_s),
                     u"Overdue: 1 card. Due within 7 days: 1 card."_s);
            // The focus is on the first row, which shows its colour unselected.
            QCOMPARE(grid->currentRow(), 1);
            QVERIFY(!grid->view()->selectionModel()->hasSelection());
            closeWindow(dialog);
        });
        action(u"DueItem"_s)->trigger();
        QVERIFY(step.ran());
    }

    // Until the statement window opens on a card and month, a row makes them
    // the main window's and redraws its view; the due dates stay open.
    void aDoubleClickedRowGoesToItsCardAndMonth()
    {
        startWithBook();
        QCOMPARE(form->selection().drawn(), (Selection::Choice{1, 5, 2026, ViewKind::Overview}));
        QCOMPARE(mainGrid()->cellText(1, 6), u"3,500.00"_s);
        auto step = whenModal(u"DueForm"_s, [this](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            // The row's statement window, on its card and month; its OK hands
            // the month back to the main window.
            auto statement = whenModal(u"AddForm"_s, [](QWidget* window) {
                const auto* addForm = qobject_cast<AddForm*>(window);
                QVERIFY(addForm);
                QCOMPARE(addForm->shown(), (AddForm::Shown{2, 6, 2026}));
                clickButton(window, u"OKBtn"_s);
            });
            doubleClickRow(grid, 2);
            QVERIFY(statement.ran());
            QVERIFY(dialog->isVisible());
            QCOMPARE(form->selection().drawn(),
                     (Selection::Choice{2, 6, 2026, ViewKind::Overview}));
            QCOMPARE(list(u"lstMonth"_s)->text(), u"June"_s);
            QCOMPARE(list(u"lstYear"_s)->text(), u"2026"_s);
            // June's overview, where the Visa has no balance.
            QCOMPARE(mainGrid()->cellText(1, 6), u"5,000.00"_s);
            closeWindow(dialog);
        });
        action(u"DueItem"_s)->trigger();
        QVERIFY(step.ran());
    }

    // What the statement window changes shows as soon as it closes: Enter on
    // the overdue row, a payment entered there, and the row says "paid".
    void aRowRedrawsOnceItsStatementWindowHasClosed()
    {
        book = OpenBook(householdBook(), {}, {});
        DueForm due(book, [] { return June15; });
        std::vector<StatementMonth> opened;
        due.setStatementOpener([&](const StatementMonth& statement) {
            opened.push_back(statement);
            book.addPayment(PaymentRecord{cents(100), "Check", "Mail",
                                          monthKey(statement.Year, statement.Card, statement.Month),
                                          "06/15/26"});
        });
        auto step = whenModal(u"DueForm"_s, [](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(grid->currentRow(), 1);
            QTest::keyClick(grid->view(), Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            QCOMPARE(rowOf(grid, 1), (QStringList{u"First Bank  Visa"_s, u"10"_s, u"06/10/2026"_s,
                                                  u"07/10/2026"_s, u"25"_s, u"yes"_s, u"paid"_s}));
            QCOMPARE(colourOf(grid, 1), QString());
            QCOMPARE(grid->currentRow(), 1);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        due.showDueDates();
        QVERIFY(step.ran());
        QCOMPARE(opened, (std::vector<StatementMonth>{{1, 2026, 6}}));
    }

    void creditUseDrawsBarsAndFollowsTheChosenMonth()
    {
        startWithBook();
        auto step = whenModal(u"CreditUseForm"_s, [](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            VARNET_FIND(ComboList, month, dialog, u"lstMonth"_s);
            VARNET_FIND(ComboList, year, dialog, u"lstYear"_s);
            // The month the main window shows.
            QCOMPARE(month->text(), u"May"_s);
            QCOMPARE(year->text(), u"2026"_s);
            QCOMPARE(year->count(), 5);
            const Cells may = {{u"Credit Card"_s, u"Credit Limit"_s, u"Balance"_s,
                                u"Credit Available"_s, u"Used"_s, u"State"_s},
                               {u"First Bank  Visa"_s,
                                u"5,000.00"_s,
                                u"1,500.00"_s,
                                u"3,500.00"_s,
                                u"30.0 %"_s,
                                {}},
                               {u"Discover"_s, u"2,000.00"_s, u"1,900.00"_s, u"100.00"_s,
                                u"95.0 %"_s, u"above 90 %"_s},
                               {u"Macy's"_s, u"no limit"_s, u"250.00"_s, {}, u"no limit"_s, {}},
                               {u"Household"_s, u"7,000.00"_s, u"3,650.00"_s, u"3,600.00"_s,
                                u"48.6 %"_s, u"above 30 %"_s}};
            QCOMPARE(cellsOf(grid), may);
            QCOMPARE(coloursOf(grid), (QStringList{{}, u"red"_s, {}, u"amber"_s}));
            QCOMPARE(grid->cellBar(1, 4)->fraction, 0.3);
            QCOMPARE(grid->cellBar(2, 4)->fraction, 0.95);
            QCOMPARE(grid->cellBar(3, 4), std::nullopt);
            QCOMPARE(grid->cellBar(4, 4)->fraction, 0.486);
            QVERIFY(grid->rowBold(4));
            QVERIFY(!grid->rowBold(1));
            QCOMPARE(labelText(dialog, u"SummaryLabel"_s),
                     u"The household uses 48.6 % of its credit limits. Cards without a limit are "
                     "left out of that percentage."_s);

            // April has no balances: every card's credit is free.
            month->setListIndex(3);
            QCOMPARE(rowOf(grid, 2),
                     (QStringList{
                         u"Discover"_s, u"2,000.00"_s, u"0.00"_s, u"2,000.00"_s, u"0.0 %"_s, {}}));
            QCOMPARE(grid->cellBar(2, 4)->fraction, 0.0);
            QCOMPARE(coloursOf(grid), (QStringList{{}, {}, {}, {}}));
            // That is no statement: the balance and credit available of every
            // card are grey with the note, and the line under the grid says so.
            const QString april = u"No statement entered for April 2026"_s;
            for (int row = 1; row <= 3; ++row) {
                QCOMPARE(grid->cellNote(row, 2), april);
                QCOMPARE(grid->cellNote(row, 3), april);
                QCOMPARE(grid->cellNote(row, 4), QString());
                QCOMPARE(grid->view()->model()->index(row - 1, 3).data(Qt::ToolTipRole), april);
            }
            QCOMPARE(grid->cellNote(4, 2), QString());
            QVERIFY(labelText(dialog, u"SummaryLabel"_s)
                        .endsWith(u" No statement entered for 3 of 3 cards this month."_s));
            // May again: each card has its statement.
            month->setListIndex(4);
            QCOMPARE(grid->cellNote(3, 2), QString());
            QVERIFY(!labelText(dialog, u"SummaryLabel"_s).contains(u"No statement"_s));
            month->setListIndex(3);
            year->setListIndex(3);
            QCOMPARE(rowOf(grid, 4)[2], u"0.00"_s);
            closeWindow(dialog);
        });
        action(u"CreditUseItem"_s)->trigger();
        QVERIFY(step.ran());
    }

    void statementCheckFindsTheTypingError()
    {
        startWithBook();
        auto step = whenModal(u"CheckForm"_s, [this](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            VARNET_FIND(ComboList, cards, dialog, u"lstCard"_s);
            VARNET_FIND(ComboList, year, dialog, u"lstYear"_s);
            QCOMPARE(cards->count(), 3);
            QCOMPARE(cards->itemText(0), u"First Bank - Visa"_s);
            QCOMPARE(cards->text(), u"First Bank - Visa"_s);
            QCOMPARE(year->text(), u"2026"_s);
            QCOMPARE(grid->rows(), 13);
            QCOMPARE(rowOf(grid, 1).last(), u"opening balance"_s);
            QCOMPARE(rowOf(grid, 2).last(), u"ok"_s);
            QCOMPARE(rowOf(grid, 3), (QStringList{u"March"_s, u"1,200.00"_s, u"100.00"_s, u"0.00"_s,
                                                  u"0.00"_s, u"0.00"_s, u"1,300.00"_s,
                                                  u"1,310.00"_s, u"10.00"_s, u"mismatch"_s}));
            QCOMPARE(rowOf(grid, 4).last(), u"not entered"_s);
            QCOMPARE(rowOf(grid, 5), (QStringList{u"May"_s, u"1,410.00"_s, u"80.00"_s, u"0.00"_s,
                                                  u"10.00"_s, u"40.00"_s, u"1,460.00"_s,
                                                  u"1,500.00"_s, u"40.00"_s, u"mismatch"_s}));
            QCOMPARE(colourOf(grid, 3), u"red"_s);
            QCOMPARE(colourOf(grid, 2), QString());
            QCOMPARE(labelText(dialog, u"SummaryLabel"_s),
                     u"2 months do not add up to the balance entered."_s);

            // A row leads to its month's statement.
            auto statement = whenModal(u"AddForm"_s, [](QWidget* window) {
                const auto* addForm = qobject_cast<AddForm*>(window);
                QVERIFY(addForm);
                QCOMPARE(addForm->shown(), (AddForm::Shown{1, 3, 2026}));
                clickButton(window, u"OKBtn"_s);
            });
            doubleClickRow(grid, 3);
            QVERIFY(statement.ran());
            QCOMPARE(form->selection().drawn(),
                     (Selection::Choice{1, 3, 2026, ViewKind::Overview}));

            cards->setListIndex(2);
            QCOMPARE(labelText(dialog, u"SummaryLabel"_s), u"Every entered month adds up."_s);
            QCOMPARE(rowOf(grid, 5).last(), u"opening balance"_s);
            year->setListIndex(0);
            QCOMPARE(labelText(dialog, u"SummaryLabel"_s),
                     u"No balance of 2022 is entered for this card."_s);
            closeWindow(dialog);
        });
        action(u"CheckItem"_s)->trigger();
        QVERIFY(step.ran());
    }

    void expiryListsWhatRunsOutAndWhatDoesNotRead()
    {
        CardBook content = householdBook();
        content.Cards.edit(3).ExpirationDate = "Sept 2030";
        startWithBook(content);
        auto step = whenModal(u"ExpiryForm"_s, [](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(cellsOf(grid),
                     (Cells{{u"Credit Card"_s, u"Expiration Date"_s, u"Expires On"_s,
                             u"Days Left"_s, u"State"_s},
                            {u"First Bank  Visa"_s, u"06/26"_s, u"06/30/2026"_s, u"15"_s,
                             u"expires soon"_s},
                            {u"Discover"_s, u"03/98"_s, u"03/31/1998"_s, u"-10303"_s, u"expired"_s},
                            {u"Macy's"_s, u"Sept 2030"_s, {}, {}, u"not readable"_s}}));
            QCOMPARE(coloursOf(grid), (QStringList{u"amber"_s, u"red"_s, {}}));
            QCOMPARE(labelText(dialog, u"SummaryLabel"_s), u"Every card is listed."_s);
            // Expiry rows lead to no statement.
            doubleClickRow(grid, 1);
            QVERIFY(dialog->isVisible());
            closeWindow(dialog);
        });
        action(u"ExpiryItem"_s)->trigger();
        QVERIFY(step.ran());
    }

    void aBookWithoutCards()
    {
        startWithBook(CardBook());
        for (const QString& item :
             {u"DueItem"_s, u"CreditUseItem"_s, u"CheckItem"_s, u"ExpiryItem"_s}) {
            auto step = whenModal({}, [](QWidget* dialog) {
                VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
                QCOMPARE(grid->rows(), dialog->objectName() == u"CreditUseForm"_s ? 2 : 1);
                QCOMPARE(labelText(dialog, u"SummaryLabel"_s), u"The book has no cards."_s);
                closeWindow(dialog);
            });
            action(item)->trigger();
            QVERIFY2(step.ran(), qPrintable(item));
        }
    }

    // The sheet from the preview's Save as PDF button: a PDF whose text reads,
    // with the account numbers masked and today's date; of a book others may
    // not read, for its owner alone.
    void lostCardSheetIsSavedAsAReadablePdf()
    {
        startWithBook();
        QCOMPARE(::chmod(QFile::encodeName(fixture.filePath(u"House.vnt"_s)).constData(), 0640), 0);
        const QString pdf = fixture.filePath(u"cards.pdf"_s);
        auto step = whenModal(u"LostSheetPreview"_s, [pdf](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), u"Lost-Card Sheet"_s);
            auto* preview = qobject_cast<LostSheetPreview*>(dialog);
            QVERIFY(preview);
            QCOMPARE(preview->sheet().Printed, June15);
            QCOMPARE(preview->sheet().BookTitle, u"House.vnt"_s);
            VARNET_FIND(QAction, save, dialog, u"SavePdfItem"_s);
            auto named = whenModal(u"SaveDialog"_s, [pdf](QWidget* window) {
                auto* files = qobject_cast<QFileDialog*>(window);
                QVERIFY(files);
                QCOMPARE(files->nameFilters(), QStringList{u"PDF (*.pdf)"_s});
                VARNET_FIND(QLineEdit, name, files, u"fileNameEdit"_s);
                name->setText(pdf);
                static_cast<QDialog*>(files)->accept();
            });
            save->trigger();
            QVERIFY(named.ran());
            QVERIFY(dialog->isVisible());
            qobject_cast<QDialog*>(dialog)->reject();
        });
        action(u"LostSheetItem"_s)->trigger();
        QVERIFY(step.ran());

        QVERIFY(QFile::exists(pdf));
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.read(5) == "%PDF-");
        QCOMPARE(file.permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadUser | QFileDevice::WriteUser);

        const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed: the PDF's text is not read");
        QProcess process;
        process.start(pdftotext, {u"-layout"_s, pdf, u"-"_s});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        for (const QString& expected :
             {u"Lost-Card Sheet"_s, u"Printed on Monday, June 15, 2026, from the book House.vnt."_s,
              u"**** **** **** 9010"_s, u"**** **** **** 9424"_s, u"(800) 555-0199"_s,
              u"(800) 555-0100"_s, u"Greenwood Trust"_s, u"06/26"_s, u"12/2030"_s, u"Macy's"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" is not in:\n"_s + text));
        QVERIFY2(!text.contains(u"1234"_s) && !text.contains(u"5678"_s), qPrintable(text));
    }

    void aPdfThatCannotBeWrittenIsTold()
    {
        startWithBook();
        const QString pdf = fixture.filePath(u"missing/cards.pdf"_s);
        ModalStep told;
        auto step = whenModal(u"LostSheetPreview"_s, [&](QWidget* dialog) {
            VARNET_FIND(QAction, save, dialog, u"SavePdfItem"_s);
            auto named = whenModal(u"SaveDialog"_s, [&](QWidget* window) {
                VARNET_FIND(QLineEdit, name, window, u"fileNameEdit"_s);
                name->setText(pdf);
                static_cast<QDialog*>(window)->accept();
                // Writing into a folder that is not there fails, and says so.
                told = whenModal(u"FormDialog"_s, [&](QWidget* message) {
                    VARNET_FIND(platform::Label, label, message, u"MsgLabel"_s);
                    QVERIFY2(
                        label->text().startsWith(u"The sheet could not be written to "_s + pdf),
                        qPrintable(label->text()));
                    QVERIFY(!message->findChild<QWidget*>(u"ExImage"_s)->isHidden());
                    clickButton(message, u"OKBtn"_s);
                });
            });
            save->trigger();
            QVERIFY(named.ran());
            QVERIFY(told.ran());
            QVERIFY(dialog->isVisible());
            qobject_cast<QDialog*>(dialog)->reject();
        });
        action(u"LostSheetItem"_s)->trigger();
        QVERIFY(step.ran());
        QVERIFY(!QFile::exists(pdf));
    }

    void writeLostSheetPdfReportsAFileItCannotWrite()
    {
        const LostSheet sheet{lostCardSheet(householdBook()), u"HOUSE.VNT"_s, {}, June15};
        const Status written = writeLostSheetPdf(sheet, fixture.filePath(u"no/such/dir/a.pdf"_s));
        QVERIFY(!written);
        QVERIFY(!written.error().isEmpty());
        QVERIFY(writeLostSheetPdf(sheet, fixture.filePath(u"a.pdf"_s)));
        const QString html = lostSheetHtml(LostSheet{lostCardSheet(CardBook()), {}, {}, June15});
        QVERIFY(html.contains(u"The book has no cards."_s));
        QVERIFY(!html.contains(u"from the book"_s));
    }

private:
    void start()
    {
        form =
            std::make_unique<MainForm>(book, fixture.messenger(), QString(), [] { return June15; });
        form->showModeless();
        QCoreApplication::processEvents();
    }

    void startWithBook(const CardBook& content = householdBook())
    {
        const QString path = fixture.filePath(u"House.vnt"_s);
        if (const Status saved = saveCardBook(content, path); !saved)
            qFatal("cannot write the fixture book %s", qPrintable(saved.error()));
        form = std::make_unique<MainForm>(book, fixture.messenger(), path, [] { return June15; });
        form->showModeless();
        // The book named on the command line is opened once the window is up,
        // as the start-up does (forms/startup.h).
        form->openCommandLineBook();
        // The window takes the keyboard (its shortcuts) once it is active.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(action(u"DueItem"_s)->isEnabled());
    }

    void openBook(const CardBook& content)
    {
        const QString path = fixture.filePath(u"House.vnt"_s);
        QVERIFY(saveCardBook(content, path));
        auto chosen = whenModal(u"OpenDialog"_s, [path](QWidget* window) {
            VARNET_FIND(QLineEdit, name, window, u"fileNameEdit"_s);
            name->setText(path);
            static_cast<QDialog*>(window)->accept();
        });
        action(u"OpenItem"_s)->trigger();
        QVERIFY(chosen.ran());
    }

    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }
    // The main window's own lists and grid, not those of its Household windows.
    ComboList* list(const QString& name) const
    {
        return form->findChild<QWidget*>(u"Picture1"_s)->findChild<ComboList*>(name);
    }
    Grid* mainGrid() const
    {
        return form->client()->findChild<Grid*>(u"Grid"_s, Qt::FindDirectChildrenOnly);
    }

    OpenBook book;
    FormWindowTest fixture;
    std::unique_ptr<MainForm> form;
};

QTEST_MAIN(HouseholdTest)
#include "household_test.moc"
