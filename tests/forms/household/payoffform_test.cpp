// Household > Payoff Plan, driven through the main window's real widgets and
// real modal loops on the offscreen platform, on 15 June 2026; its figures
// against varnet-report's, run as a process.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/file/bookfile.h"
#include "book/records/cardbook.h"
#endif
#include "forms/main/mainform.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "tests/forms/messagestep.h"
#include "tests/support/cents.h"
#include "tests/support/controltexts.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/keyboard.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::Grid;

using Cells = QList<QStringList>;

namespace {

const QDate June15(2026, 6, 15);

// May 2026: a First Bank Visa owing 100.00 at 24 %, a Discover owing 50.00 at
// 12 % since February, its May shown but not entered; a store card without
// a statement.
CardBook payoffBook()
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "First Bank";
    visa.InterestRate = Currency::fromUnits(24);
    book.Cards.append(visa);
    CardRecord discover;
    discover.CardKind = KindDiscover;
    discover.InterestRate = Currency::fromUnits(12);
    book.Cards.append(discover);
    CardRecord store;
    store.CardKind = KindStore;
    store.Institution = "Macy's";
    book.Cards.append(store);
    book.Balances.append(BalanceRecord{cents(0), cents(10000), monthKey(2026, 1, 5)});
    book.Balances.append(BalanceRecord{cents(0), cents(5000), monthKey(2026, 2, 2)});
    book.Balances.append(BalanceRecord{cents(0), cents(0), monthKey(2026, 2, 5)});
    return book;
}

const QStringList SummaryHeadings = {u"Credit Card"_s,
                                     u"Balance"_s,
                                     u"Rate"_s,
                                     u"Highest Rate: Paid Off"_s,
                                     u"Highest Rate: Interest"_s,
                                     u"Smallest Balance: Paid Off"_s,
                                     u"Smallest Balance: Interest"_s};

QString labelText(const QWidget* window, const QString& name)
{
    const auto* label = window->findChild<platform::Label*>(name);
    return label ? label->text() : u"(no label %1)"_s.arg(name);
}

// varnet-report's tab-separated lines as cells.
Cells tableCells(const QByteArray& tsv)
{
    Cells cells;
    for (const QString& line : QString::fromUtf8(tsv).split(u'\n', Qt::SkipEmptyParts))
        cells.append(line.split(u'\t'));
    return cells;
}

} // namespace

class PayoffFormTest : public QObject {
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

    void itemAndCtrl8OpenTheWindowOnTheMainWindowsMonth()
    {
        startWithBook();
        const QAction* item = action(u"PayoffItem"_s);
        QVERIFY(item);
        QCOMPARE(item->text(), u"&Payoff Plan..."_s);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_8));

        auto byMenu = whenModal(u"PayoffForm"_s, [](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), u"Payoff Plan"_s);
            QVERIFY(dialog->isModal());
            QCOMPARE(focusName(), u"txtMonthly"_s);
            VARNET_FIND(QPushButton, plan, dialog, u"PlanBtn"_s);
            QCOMPARE(plan->text(), u"&Plan"_s);
            QVERIFY(plan->isDefault());
            // Before a plan: the cards, from their last statements up to May.
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(cellsOf(grid),
                     (Cells{SummaryHeadings,
                            {u"First Bank  Visa"_s, u"100.00"_s, u"24.00"_s, {}, {}, {}, {}},
                            {u"Discover"_s, u"50.00"_s, u"12.00"_s, {}, {}, {}, {}},
                            {u"Macy's"_s,
                             {},
                             u"0.00"_s,
                             u"left out: no statement"_s,
                             {},
                             u"left out: no statement"_s,
                             {}},
                            {u"All cards"_s, u"150.00"_s, {}, {}, {}, {}, {}}}));
            QCOMPARE(labelText(dialog, u"lblStart"_s),
                     u"From each card's last statement up to May 2026. The minimum payments of "
                     "June 2026 are 50.00."_s);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        action(u"PayoffItem"_s)->trigger();
        QVERIFY(byMenu.ran());
        QVERIFY(!QApplication::activeModalWidget());

        QVERIFY(waitForKeyboard(form.get()));
        auto byKey =
            whenModal(u"PayoffForm"_s, [](QWidget* dialog) { clickButton(dialog, u"CloseBtn"_s); });
        QTest::keyClick(form.get(), Qt::Key_8, Qt::ControlModifier);
        QVERIFY(byKey.ran());
        QVERIFY(!book.changed());
    }

    // Enter in the box plans, as Plan does; the window shows what
    // varnet-report prints for the same book and month.
    void thePlansEqualTheReports()
    {
        startWithBook();
        const Cells summary = report({u"payoff"_s, u"60"_s});
        const Cells months = report({u"payoff"_s, u"60"_s, u"--months"_s});
        QCOMPARE(summary.value(1), (QStringList{u"First Bank  Visa"_s, u"100.00"_s, u"24.00"_s,
                                                u"08/2026"_s, u"4.01"_s, u"08/2026"_s, u"4.22"_s}));
        QCOMPARE(months.size(), 7);

        auto step = whenModal(u"PayoffForm"_s, [&](QWidget* dialog) {
            typeInto(dialog, u"txtMonthly"_s, u"60"_s);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            VARNET_FIND(Grid, gridMonths, dialog, u"gridMonths"_s);
            QCOMPARE(cellsOf(grid), summary);
            QCOMPARE(cellsOf(gridMonths), months);
            QCOMPARE(labelText(dialog, u"lblCompare"_s),
                     u"Highest rate first saves 0.10 in interest."_s);
            VARNET_FIND(QLineEdit, monthly, dialog, u"txtMonthly"_s);
            QCOMPARE(monthly->text(), u"60.00"_s);
            QVERIFY(grid->rowBold(grid->rows() - 1));
            clickButton(dialog, u"CloseBtn"_s);
        });
        action(u"PayoffItem"_s)->trigger();
        QVERIFY(step.ran());

        // The window keeps the amount and plans it again when it opens.
        QVERIFY(waitForKeyboard(form.get()));
        auto again = whenModal(u"PayoffForm"_s, [&](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(cellsOf(grid), summary);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QTest::keyClick(form.get(), Qt::Key_8, Qt::ControlModifier);
        QVERIFY(again.ran());
    }

    void anAmountBelowTheMinimumsIsTold_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("below the minimums")
            << u"49.99"_s
            << u"The monthly amount must be at least 50.00, the cards' minimum payments this "
               "month."_s;
        QTest::newRow("not a number")
            << u"fifty"_s << u"Enter the amount paid each month in all as a number."_s;
    }

    void anAmountBelowTheMinimumsIsTold()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        startWithBook();
        auto step = whenModal(u"PayoffForm"_s, [&](QWidget* dialog) {
            // A plan first, which the refused amount takes away.
            typeInto(dialog, u"txtMonthly"_s, u"75"_s);
            clickButton(dialog, u"PlanBtn"_s);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(grid->cellText(1, 3), u"08/2026"_s);

            VARNET_FIND(QLineEdit, monthly, dialog, u"txtMonthly"_s);
            monthly->clear();
            typeInto(dialog, u"txtMonthly"_s, typed);
            auto told = answerMessage(message, u"ExImage"_s, u"OKBtn"_s);
            clickButton(dialog, u"PlanBtn"_s);
            QVERIFY(told.ran());
            QVERIFY(dialog->isVisible());
            QTRY_COMPARE(focusName(), u"txtMonthly"_s);
            QCOMPARE(monthly->text(), typed);
            QCOMPARE(grid->cellText(1, 3), QString());
            VARNET_FIND(Grid, gridMonths, dialog, u"gridMonths"_s);
            QCOMPARE(gridMonths->rows(), 1);
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        action(u"PayoffItem"_s)->trigger();
        QVERIFY(step.ran());
    }

private:
    void startWithBook()
    {
        const QString path = fixture.filePath(u"House.vnt"_s);
        if (const Status saved = saveCardBook(payoffBook(), path); !saved)
            qFatal("cannot write the fixture book %s", qPrintable(saved.error()));
        bookPath = path;
        form = std::make_unique<MainForm>(book, fixture.messenger(), path, [] { return June15; });
        form->showModeless();
        form->openCommandLineBook();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(action(u"PayoffItem"_s)->isEnabled());
    }

    // varnet-report's answer for the book on the window's day.
    Cells report(const QStringList& words) const
    {
        QProcess process;
        process.start(QStringLiteral(VARNET_REPORT_EXE),
                      QStringList{u"--today=2026-06-15"_s, bookPath} + words);
        if (!process.waitForFinished(60000) || process.exitCode() != 0)
            return {
                {u"varnet-report failed: "_s + QString::fromUtf8(process.readAllStandardError())}};
        return tableCells(process.readAllStandardOutput());
    }

    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }

    OpenBook book;
    FormWindowTest fixture;
    std::unique_ptr<MainForm> form;
    QString bookPath;
};

QTEST_MAIN(PayoffFormTest)
#include "payoffform_test.moc"
