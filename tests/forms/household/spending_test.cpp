// Household > Spending, driven through the main window's real widgets and
// real modal loops on the offscreen platform, on 15 June 2026; its figures
// against those varnet-report prints from the same book file.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/file/bookfile.h"
#include "book/records/cardbook.h"
#endif
#include "forms/household/spendingform.h"
#include "forms/main/mainform.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "tests/support/cents.h"
#include "tests/support/controltexts.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/keyboard.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QCheckBox>
#include <QProcess>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::ComboList;
using platform::Grid;

using Cells = QList<QStringList>;

namespace {

const QDate June15(2026, 6, 15);

// A Visa and a Discover with purchases in April and May 2026, a cash advance
// in May and the placeholders a statement window left in May.
CardBook spendingBook()
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "First Bank";
    book.Cards.append(visa);
    CardRecord discover;
    discover.CardKind = KindDiscover;
    book.Cards.append(discover);

    const auto buy = [&book](int card, int month, std::int64_t amount, const char* item,
                             const char* place) {
        book.Purchases.append(
            PurchaseRecord{cents(amount), item, place, monthKey(2026, card, month), "05/02/26"});
    };
    buy(1, 5, 6000, "Groceries", "Safeway");
    buy(2, 5, 4000, "Fuel", "Shell");
    buy(1, 5, 2000, "groceries ", "SAFEWAY");
    buy(1, 5, 0, "", ""); // the statement window's placeholder
    buy(2, 4, 9000, "Shoes", "Macy's");
    buy(1, 4, 1000, "Groceries", "safeway");
    book.Advances.append(AdvanceRecord{cents(5000), "ATM", monthKey(2026, 2, 5), "05/09/26"});
    book.Advances.append(AdvanceRecord{{}, {}, monthKey(2026, 1, 5), "05/  /26"});
    book.Balances.append(BalanceRecord{{}, cents(12000), monthKey(2026, 1, 5)});
    return book;
}

// What varnet-report prints for the book at `path` with `arguments` after
// it, as cells.
Cells reported(const QString& path, const QStringList& arguments)
{
    QProcess report;
    report.start(QStringLiteral(VARNET_REPORT_EXE), QStringList{path, u"spending"_s} + arguments);
    if (!report.waitForFinished(30000) || report.exitCode() != 0)
        return {{u"varnet-report failed: "_s + QString::fromUtf8(report.readAllStandardError())}};
    Cells cells;
    const QString out = QString::fromUtf8(report.readAllStandardOutput());
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts))
        cells.append(line.split(u'\t'));
    return cells;
}

QString labelText(const QWidget* window, const QString& name)
{
    const auto* label = window->findChild<platform::Label*>(name);
    return label ? label->text() : u"(no label %1)"_s.arg(name);
}

} // namespace

class SpendingTest : public QObject {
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

    void menuItemAndShortcutOpenTheWindow()
    {
        startWithBook();
        const QAction* item = action(u"SpendingItem"_s);
        QVERIFY(item);
        QCOMPARE(item->text(), u"&Spending..."_s);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_7));

        auto byMenu = whenModal(u"SpendingForm"_s, [](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), u"Spending"_s);
            QVERIFY(dialog->isModal());
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QVERIFY(grid->view()->hasFocus());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        action(u"SpendingItem"_s)->trigger();
        QVERIFY(byMenu.ran());
        QVERIFY(!QApplication::activeModalWidget());

        QVERIFY(waitForKeyboard(form.get()));
        auto byKey = whenModal(u"SpendingForm"_s,
                               [](QWidget* dialog) { clickButton(dialog, u"CloseBtn"_s); });
        QTest::keyClick(form.get(), Qt::Key_7, Qt::ControlModifier);
        QVERIFY(byKey.ran());
        QVERIFY(!book.changed());
    }

    // Every choice redraws the grid at once, and each drawing holds the
    // figures varnet-report prints for the same choice.
    void choicesRedrawAndEqualTheReport()
    {
        const QString path = startWithBook();
        auto step = whenModal(u"SpendingForm"_s, [&path](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            VARNET_FIND(ComboList, year, dialog, u"lstYear"_s);
            VARNET_FIND(ComboList, month, dialog, u"lstMonth"_s);
            VARNET_FIND(ComboList, card, dialog, u"lstCard"_s);
            VARNET_FIND(QRadioButton, byPlace, dialog, u"optPlace"_s);
            VARNET_FIND(QRadioButton, byItem, dialog, u"optItem"_s);
            VARNET_FIND(QCheckBox, advances, dialog, u"chkAdvances"_s);

            // The main window's month, every card, by place, no advances.
            QCOMPARE(year->text(), u"2026"_s);
            QCOMPARE(month->text(), u"May"_s);
            QCOMPARE(month->itemText(0), u"All months"_s);
            QCOMPARE(card->count(), 3);
            QCOMPARE(card->text(), u"All cards"_s);
            QCOMPARE(card->itemText(1), u"First Bank - Visa"_s);
            QVERIFY(byPlace->isChecked());
            QCOMPARE(advances->text(), u"Include cash &advances"_s);
            QVERIFY(!advances->isChecked());

            const Cells may = {{u"Place"_s, u"Count"_s, u"Total"_s, u"Share"_s},
                               {u"Safeway"_s, u"2"_s, u"80.00"_s, u"66.7 %"_s},
                               {u"Shell"_s, u"1"_s, u"40.00"_s, u"33.3 %"_s},
                               {u"Totals"_s, u"3"_s, u"120.00"_s, u"100.0 %"_s}};
            QCOMPARE(cellsOf(grid), may);
            QCOMPARE(cellsOf(grid), reported(path, {u"2026-05"_s}));
            QCOMPARE(grid->cellBar(1, 3)->fraction, 0.667);
            QVERIFY(grid->rowBold(3));
            QCOMPARE(labelText(dialog, u"SummaryLabel"_s),
                     u"3 purchases at 2 places in May 2026 on all cards."_s);

            QTest::mouseClick(advances, Qt::LeftButton);
            QCOMPARE(rowOf(grid, 2),
                     (QStringList{u"Cash advances"_s, u"1"_s, u"50.00"_s, u"29.4 %"_s}));
            QCOMPARE(cellsOf(grid), reported(path, {u"2026-05"_s, u"--advances"_s}));

            QTest::mouseClick(byItem, Qt::LeftButton);
            QCOMPARE(grid->cellText(0, 0), u"Item"_s);
            QCOMPARE(rowOf(grid, 1),
                     (QStringList{u"Groceries"_s, u"2"_s, u"80.00"_s, u"47.1 %"_s}));
            QCOMPARE(cellsOf(grid),
                     reported(path, {u"2026-05"_s, u"--by"_s, u"item"_s, u"--advances"_s}));

            month->setListIndex(0);
            QCOMPARE(rowOf(grid, 1),
                     (QStringList{u"Groceries"_s, u"3"_s, u"90.00"_s, u"33.4 %"_s}));
            QCOMPARE(cellsOf(grid),
                     reported(path, {u"2026"_s, u"--by"_s, u"item"_s, u"--advances"_s}));

            card->setListIndex(2);
            QCOMPARE(cellsOf(grid), (Cells{{u"Item"_s, u"Count"_s, u"Total"_s, u"Share"_s},
                                           {u"Shoes"_s, u"1"_s, u"90.00"_s, u"50.0 %"_s},
                                           {u"Cash advances"_s, u"1"_s, u"50.00"_s, u"27.8 %"_s},
                                           {u"Fuel"_s, u"1"_s, u"40.00"_s, u"22.2 %"_s},
                                           {u"Totals"_s, u"3"_s, u"180.00"_s, u"100.0 %"_s}}));
            QCOMPARE(cellsOf(grid), reported(path, {u"2026"_s, u"--by"_s, u"item"_s, u"--card"_s,
                                                    u"2"_s, u"--advances"_s}));

            year->setListIndex(3);
            QCOMPARE(cellsOf(grid), (Cells{{u"Item"_s, u"Count"_s, u"Total"_s, u"Share"_s},
                                           {u"Totals"_s, u"0"_s, u"0.00"_s, {}}}));
            QCOMPARE(labelText(dialog, u"SummaryLabel"_s),
                     u"No purchases or cash advances in 2025 on Discover."_s);
            clickButton(dialog, u"CloseBtn"_s);
        });
        action(u"SpendingItem"_s)->trigger();
        QVERIFY(step.ran());

        // The card, the grouping and the advances stay for the next showing;
        // the month and year are the main window's again.
        auto again = whenModal(u"SpendingForm"_s, [](QWidget* dialog) {
            VARNET_FIND(ComboList, month, dialog, u"lstMonth"_s);
            VARNET_FIND(ComboList, year, dialog, u"lstYear"_s);
            VARNET_FIND(ComboList, card, dialog, u"lstCard"_s);
            QCOMPARE(month->text(), u"May"_s);
            QCOMPARE(year->text(), u"2026"_s);
            QCOMPARE(card->text(), u"Discover"_s);
            QVERIFY(dialog->findChild<QRadioButton*>(u"optItem"_s)->isChecked());
            QVERIFY(dialog->findChild<QCheckBox*>(u"chkAdvances"_s)->isChecked());
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        action(u"SpendingItem"_s)->trigger();
        QVERIFY(again.ran());
        QVERIFY(!book.changed());
    }

    void tabOrder()
    {
        startWithBook();
        auto step = whenModal(u"SpendingForm"_s, [](QWidget* dialog) {
            const QStringList order = {u"Grid"_s,    u"CloseBtn"_s, u"lstMonth"_s,    u"lstYear"_s,
                                       u"lstCard"_s, u"optPlace"_s, u"chkAdvances"_s, u"Grid"_s};
            QStringList visited;
            for (int i = 0; i < order.size(); ++i) {
                QWidget* focus = QApplication::focusWidget();
                QVERIFY(focus);
                visited.append(focus->objectName() == u"view"_s
                                   ? focus->parentWidget()->objectName()
                                   : focus->objectName());
                QTest::keyClick(focus, Qt::Key_Tab);
            }
            QCOMPARE(visited, order);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        action(u"SpendingItem"_s)->trigger();
        QVERIFY(step.ran());
    }

private:
    QString startWithBook()
    {
        const QString path = fixture.filePath(u"Spend.vnt"_s);
        if (const Status saved = saveCardBook(spendingBook(), path); !saved)
            qFatal("cannot write the fixture book %s", qPrintable(saved.error()));
        form = std::make_unique<MainForm>(book, fixture.messenger(), path, [] { return June15; });
        form->showModeless();
        form->openCommandLineBook();
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("the main window did not become active");
        return path;
    }

    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }

    OpenBook book;
    FormWindowTest fixture;
    std::unique_ptr<MainForm> form;
};

QTEST_MAIN(SpendingTest)
#include "spending_test.moc"
