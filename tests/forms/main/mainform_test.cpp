// The main window driven through its real widgets and real modal loops on the
// offscreen platform, with a fixed "today" (15 June 2026 unless a case needs
// another date).

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/file/bookfile.h"
#include "book/records/cardbook.h"
#endif
#include "forms/main/mainform.h"
#include "forms/statement/addform.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "platform/help.h"
#include "platform/look.h"
#include "tests/forms/messagestep.h"
#include "tests/support/cents.h"
#include "tests/support/controltexts.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <limits>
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

CardRecord card(Integer kind, const char* institution, std::int64_t limitCents)
{
    CardRecord c;
    c.CardKind = kind;
    c.Institution = institution;
    c.CreditLimit = cents(limitCents);
    return c;
}

// Three cards (a Visa, a Discover, a store card) with transactions in May 2026,
// the month the window shows after opening the book on 15 June 2026.
CardBook householdBook()
{
    CardBook book;
    CardRecord visa = card(KindVisa, "First Bank   ", 500000);
    visa.AccountNumber = "4000 1234 5678 9010  ";
    visa.InterestRate = cents(1850);
    visa.PaymentDueDay = 15;
    visa.InfoPhone = "(800) 555-0100";
    visa.LostPhone = "(800) 555-0199";
    visa.Address = "1 Main Street ";
    visa.City = "Springfield";
    visa.State = "IL";
    visa.Zip = "62701";
    visa.MemberSince = "03/91";
    visa.ExpirationDate = "03/98";
    book.Cards.append(visa);
    CardRecord discover = card(KindDiscover, "Greenwood Trust", 200000);
    discover.InterestRate = cents(1980);
    discover.PaymentDueDay = 5;
    book.Cards.append(discover);
    CardRecord store = card(KindStore, "Macy's", 100000);
    store.InterestRate = cents(2100);
    store.PaymentDueDay = 28;
    book.Cards.append(store);

    const auto pay = [&](int c, int y, int m, std::int64_t amount, const char* method,
                         const char* place, const char* date) {
        book.Payments.append(PaymentRecord{cents(amount), method, place, monthKey(y, c, m), date});
    };
    pay(1, 2026, 5, 10000, "Personal check   ", "Mailed to bank", "05/03/26");
    pay(1, 2026, 4, 5000, "Money order", "Branch office", "04/10/26");
    pay(1, 2026, 5, 123450, "Electronic transfer", "By telephone ", "05/20/26");
    pay(1, 2025, 5, 7525, "Cash at branch", "Branch office", "05/02/25");
    pay(1, 2025, 12, 1000, "Money order", "Branch office", "12/01/25");
    book.Purchases.append(PurchaseRecord{cents(4567), "Groceries", "Safeway Stores",
                                         monthKey(2026, 1, 5), "05/04/26"});
    book.Purchases.append(PurchaseRecord{cents(1999), "Dress shoes", "Macy's Downtown",
                                         monthKey(2026, 3, 5), "05/09/26"});
    book.Advances.append(
        AdvanceRecord{cents(20000), "ATM 5th & Market", monthKey(2026, 2, 5), "05/12/26"});
    book.Balances.append(BalanceRecord{cents(1234), cents(150000), monthKey(2026, 1, 5)});
    book.Balances.append(BalanceRecord{cents(0), cents(250000), monthKey(2026, 2, 5)});
    book.Balances.append(BalanceRecord{cents(850), cents(90000), monthKey(2026, 1, 4)});
    return book;
}

// A change the user makes in the bank dialog: card `card`'s institution gets
// another name.
bool renameInstitution(OpenBook& book, int card, const char* name)
{
    InstitutionData institution = institutionOf(book.book().Cards.at(card));
    institution.Institution = name;
    return book.setInstitutionData(card, institution);
}

const QStringList OverviewHeadingRow = {
    QStringLiteral("Credit Cards"),    QStringLiteral("Payments"),      QStringLiteral("Purchases"),
    QStringLiteral("Advances"),        QStringLiteral("Interest Paid"), QStringLiteral("Balance"),
    QStringLiteral("Credit Available")};

// The overview of May 2026 of householdBook(), heading row first.
Cells mayOverview()
{
    return {
        OverviewHeadingRow,
        {u"First Bank  Visa"_s, u"1,334.50"_s, u"45.67"_s, u"0.00"_s, u"12.34"_s, u"1,500.00"_s,
         u"3,500.00"_s},
        {u"Discover"_s, u"0.00"_s, u"0.00"_s, u"200.00"_s, u"0.00"_s, u"2,500.00"_s, u"-500.00"_s},
        {u"Macy's"_s, u"0.00"_s, u"19.99"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"1,000.00"_s}};
}
const QStringList MayTotals = {u"Totals"_s, u"1334.5"_s, u"65.66"_s, u"200"_s,
                               u"12.34"_s,  u"4000"_s,   u"4000"_s};

QList<int> widthsOf(const Grid* grid)
{
    QList<int> widths;
    for (int col = 0; col < grid->cols(); ++col)
        widths.append(grid->colWidth(col));
    return widths;
}

ModalStep cancelNewForm(CallSite where = {})
{
    return whenModal(
        u"NewForm"_s, [](QWidget* dialog) { clickButton(dialog, u"CancelBtn"_s); },
        DefaultModalTimeoutMs, where);
}

ModalStep cancelOpenDialog(CallSite where = {})
{
    return whenModal(
        u"OpenDialog"_s, [](QWidget* dialog) { qobject_cast<QDialog*>(dialog)->reject(); },
        DefaultModalTimeoutMs, where);
}

// Arranges choosing `path` in the Open dialog; `afterAccept` arranges what the
// opening shows next.
ModalStep chooseInOpenDialog(const QString& path, std::function<void()> afterAccept = {},
                             CallSite where = {})
{
    return whenModal(
        u"OpenDialog"_s,
        [=](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY(dialog);
            QCOMPARE(dialog->nameFilters(), QStringList{u"Varnet (*.VNT)"_s});
            // The name typed in, as the user would (selectFile() depends on the
            // dialog's file list, which fills in the background).
            VARNET_FIND(QLineEdit, name, dialog, u"fileNameEdit"_s);
            name->setText(path);
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its accept()
            QVERIFY(!dialog->isVisible());
            if (afterAccept)
                afterAccept();
        },
        DefaultModalTimeoutMs, where);
}

QString futureMonthMessage(int blanks)
{
    return u"      Cannot display"_s + LineBreak + LineBreak + QString(blanks, u' ') +
           u"information"_s + LineBreak + LineBreak + u"      for future months."_s;
}

QString noDataMessage(const QString& cardLine, const QString& month)
{
    return u"    No data exists for: "_s + LineBreak + LineBreak + cardLine + LineBreak +
           u"      "_s + month;
}

// Arranges the windows `names` to come up one after the other, each answered
// so that the command ends without changing the book: the card chooser takes
// the first card, the question is answered No, any other window is
// cancelled. The last window's caption is `caption` when one is given;
// `reached` counts the windows that came.
void answerInTurn(const QStringList& names, const QString& caption,
                  const std::shared_ptr<int>& reached)
{
    if (names.isEmpty())
        return;
    whenModal(names.first(), [=](QWidget* window) {
        ++*reached;
        const QStringList rest = names.mid(1);
        if (rest.isEmpty() && !caption.isEmpty())
            QCOMPARE(window->windowTitle(), caption);
        // The next window is arranged before the answer that opens it.
        answerInTurn(rest, caption, reached);
        if (names.first() == u"CardAvForm"_s) {
            VARNET_FIND(platform::ListBox, cards, window, u"CardList"_s);
            cards->setListIndex(0);
            clickButton(window, u"OKBtn"_s);
        } else if (names.first() == u"FormDialog"_s) {
            clickButton(window, u"NoBtn"_s);
        } else {
            QVERIFY(qobject_cast<QDialog*>(window));
            static_cast<QDialog*>(window)->reject();
        }
    });
}

// The help the window asks for, instead of showing it.
class HelpRecorder : public platform::HelpViewer {
public:
    bool show(QWidget*, const QString&, platform::HelpCommand command, const QString& keyword,
              int) override
    {
        asked.append({command, keyword});
        return true;
    }

    QList<std::pair<platform::HelpCommand, QString>> asked;
};

} // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        today = June15;
        book = OpenBook();
        // New books are created in the current directory, the test's own.
        // The settings the window keeps (the import's, the recent books) are
        // the fixture's own too.
        QVERIFY(fixture.setUp());
        // So are recovery files: no test sees those of another, or of a run
        // of the program.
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

    void startUpState()
    {
        start();
        QCOMPARE(form->objectName(), u"MainForm"_s);
        QCOMPARE(form->windowTitle(), u"Varnet 1.0"_s);

        // Every control, menu and item of the window, by its name.
        for (const char* name :
             {"Picture1", "Picture2", "Picture3", "Picture4", "Picture5", "Picture7", "lstDisp",
              "lstCard", "lstMonth", "lstYear", "Grid", "gridTotals", "lblNoStatement", "MenuFile",
              "MenuCC", "MenuHelp", "EditItem"})
            QVERIFY2(findNamed<QWidget>(form.get(), QString::fromLatin1(name)), name);
        for (int line = 1; line <= 20; ++line)
            QVERIFY(findNamed<platform::Line>(form.get(), u"Line%1"_s.arg(line)));
        const QList<std::pair<const char*, const char*>> items = {
            {"NewItem", "&New..."}, {"OpenItem", "&Open..."}, {"SaveItem", "&Save..."},
            {"Sep1", ""},           {"ExitItem", "E&xit"},    {"AddItem", "&Add"},
            {"DelItem", "&Delete"}, {"EditItem", "&Edit"}};
        for (const auto& [name, caption] : items) {
            const QAction* item = action(QString::fromLatin1(name));
            QVERIFY2(item, name);
            QCOMPARE(item->text(), QString::fromLatin1(caption));
            QVERIFY(item->shortcut().isEmpty());
        }
        QCOMPARE(arrayCaptions(u"AccBankMonthItem"_s),
                 (QStringList{u"&Account Data"_s, u"&Bank Data"_s, u"&Monthly Statements"_s}));
        QCOMPARE(
            arrayCaptions(u"ItemHelp"_s),
            (QStringList{u"&Contents"_s, u"&Search For Help On..."_s, u"&About Varnet 1.0"_s}));

        // The book controls wait for a book; everything else works.
        QCOMPARE(bookControlsEnabled(), (QList<bool>{false, false, false, false, false, false}));
        for (const char* name :
             {"NewItem", "OpenItem", "SaveItem", "ExitItem", "AddItem", "DelItem"})
            QVERIFY2(action(QString::fromLatin1(name))->isEnabled(), name);
        for (QAction* help : arrayItems(u"ItemHelp"_s))
            QVERIFY(help->isEnabled());
        for (const char* name : {"Picture2", "Picture3", "Picture4", "Picture7"})
            QVERIFY2(findNamed<QWidget>(form.get(), QString::fromLatin1(name))->isEnabled(), name);

        // The lists: today's month and year, five years oldest first, the views.
        QCOMPARE(list(u"lstMonth"_s)->count(), 12);
        QCOMPARE(list(u"lstMonth"_s)->itemText(0), u"January"_s);
        QCOMPARE(list(u"lstMonth"_s)->text(), u"June"_s);
        QCOMPARE(entriesOf(list(u"lstYear"_s)),
                 (QStringList{u"2022"_s, u"2023"_s, u"2024"_s, u"2025"_s, u"2026"_s}));
        QCOMPARE(list(u"lstYear"_s)->listIndex(), 4);
        QCOMPARE(entriesOf(list(u"lstDisp"_s)),
                 (QStringList{u"Monthly Statement"_s, u"Yearly Data"_s, u"Card Information"_s,
                              u"Payment Details"_s, u"Purchase Details"_s, u"Advance Details"_s}));
        QCOMPARE(list(u"lstDisp"_s)->listIndex(), 0);
        QCOMPARE(list(u"lstCard"_s)->count(), 0);
        QCOMPARE(form->selection().current().month, 6);
        QCOMPARE(form->selection().current().year, 2026);
        QVERIFY(book.path().empty());

        // The empty overview: the headings and the thin spacer row.
        verifyEmptyOverview();
        QCOMPARE(grid()->rowHeight(0), 500);
        QCOMPARE(grid()->rowHeight(1), 50);
        QCOMPARE(widthsOf(grid()), (QList<int>{2700, 1200, 1200, 1200, 1000, 1050, 1100}));
        QCOMPARE(widthsOf(totals()), widthsOf(grid()));
        // The totals row is as high as its grid, so that its text is not cut.
        QCOMPARE(totals()->rowHeight(0), 285);

        // The status line sits under the totals, inside the window, and says
        // nothing without a book.
        const QWidget* line = statusLine();
        QVERIFY(line->isVisible());
        QVERIFY(line->geometry().top() >= totals()->geometry().bottom());
        QVERIFY(line->geometry().bottom() <= form->client()->height());
        QCOMPARE(statusText(), QString());
    }

    // Every item of the window's menus runs its own command, whatever its
    // place in its menu: each is triggered as the user picks it, and the window
    // its command opens, or what the command does, is checked.
    void everyMenuItemRunsItsOwnCommand()
    {
        CardBook other;
        other.Cards.append(card(KindDiscover, "Other Trust", 100000));
        const QString otherPath = writeBook(u"Other.vnt"_s, other);
        QSettings().setValue(u"RecentBooks/files"_s, QStringList{otherPath});
        startWithBook(); // the recent books: House.vnt, Other.vnt

        struct Opens {
            const char* item;
            int index; // in its item array; -1 for an item of its own
            QStringList windows;
            QString caption;
        };
        const QList<Opens> opening = {
            {"NewItem", -1, {u"NewForm"_s}, {}},
            {"OpenItem", -1, {u"OpenDialog"_s}, u"Open"_s},
            {"ImportItem", -1, {u"OpenDialog"_s}, u"Import Statement"_s},
            {"SaveAsItem", -1, {u"SaveDialog"_s}, u"Save As"_s},
            {"ExportItem", -1, {u"ExportDialog"_s}, u"Export View"_s},
            {"PrintItem", -1, {u"PrintPreview"_s}, {}},
            {"AddItem", -1, {u"AccForm"_s}, {}},
            {"DelItem", -1, {u"CardAvForm"_s, u"FormDialog"_s}, {}},
            {"AccBankMonthItem", 0, {u"CardAvForm"_s, u"AccForm"_s}, {}},
            {"AccBankMonthItem", 1, {u"CardAvForm"_s, u"BankForm"_s}, {}},
            {"AccBankMonthItem", 2, {u"AddForm"_s}, {}},
            {"DueItem", -1, {u"DueForm"_s}, {}},
            {"CreditUseItem", -1, {u"CreditUseForm"_s}, {}},
            {"CheckItem", -1, {u"CheckForm"_s}, {}},
            {"ExpiryItem", -1, {u"ExpiryForm"_s}, {}},
            {"LostSheetItem", -1, {u"LostSheetPreview"_s}, {}},
            {"ChartItem", -1, {u"ChartForm"_s}, {}},
            {"ItemHelp", 2, {u"frmAbout"_s}, {}},
        };
        for (const Opens& row : opening) {
            const QString where = QString::fromLatin1(row.item) + u' ' + QString::number(row.index);
            QAction* item = menuItem(QString::fromLatin1(row.item), row.index);
            QVERIFY2(item, qPrintable(where));
            const auto reached = std::make_shared<int>(0);
            answerInTurn(row.windows, row.caption, reached);
            item->trigger();
            QVERIFY2(*reached == row.windows.size(), qPrintable(where));
            QVERIFY2(!book.changed(), qPrintable(where));
        }

        // Save writes the book to its file without asking.
        QVERIFY(renameInstitution(book, 2, "Changed Trust"));
        menuItem(u"SaveItem"_s)->trigger();
        QVERIFY(!book.changed());

        HelpRecorder help;
        const platform::HelpViewerScope helpScope(help);
        menuItem(u"ItemHelp"_s, 0)->trigger();
        menuItem(u"ItemHelp"_s, 1)->trigger();
        QCOMPARE(help.asked, (QList<std::pair<platform::HelpCommand, QString>>{
                                 {platform::HelpCommand::Contents, {}},
                                 {platform::HelpCommand::PartialKey, {}}}));

        // Each entry of Open Recent opens its own book.
        QCOMPARE(menuItem(u"RecentItem"_s, 1)->data().toString(), otherPath);
        menuItem(u"RecentItem"_s, 1)->trigger();
        QCOMPARE(decodeBookPath(book.path()), otherPath);
        QCOMPARE(book.cardCount(), 1);
        menuItem(u"ClearRecentItem"_s)->trigger();
        QVERIFY(!menuItem(u"RecentItem"_s, 0)->isVisible());

        QSignalSpy ended(form.get(), &MainForm::programEnded);
        menuItem(u"ExitItem"_s)->trigger();
        QCOMPARE(ended.count(), 1);
    }

    // A card without a statement for the month (no balance record, or only
    // the zeros that showing the month leaves) has its balance and credit
    // available in grey with a note, and the status line counts such cards
    // with every view drawn; the cells and totals are as ever.
    void marksTheCardsWithoutAStatement()
    {
        startWithBook();
        const QString may = u"No statement entered for May 2026"_s;
        QCOMPARE(cellsOf(grid()), mayOverview());
        QCOMPARE(rowOf(totals(), 0), MayTotals);
        QCOMPARE(
            notesOf(grid()),
            (Cells{
                QStringList(7), QStringList(7), QStringList(7), {{}, {}, {}, {}, {}, may, may}}));
        QCOMPARE(statusText(), u"No statement entered for 1 of 3 cards this month."_s);
        // The tooltip and the grey are the cells' own, in the grid's model.
        const QModelIndex balance = grid()->view()->model()->index(2, 5);
        QCOMPARE(balance.data(Qt::ToolTipRole).toString(), may);
        QCOMPARE(balance.data(Qt::ForegroundRole).value<QBrush>().color(), Grid::notedTextColor());
        QVERIFY(!grid()->view()->model()->index(2, 4).data(Qt::ToolTipRole).isValid());
        QVERIFY(!totals()->view()->model()->index(0, 5).data(Qt::ToolTipRole).isValid());

        // April: only the Visa has one.
        choose(u"lstMonth"_s, 3);
        const QString april = u"No statement entered for April 2026"_s;
        QCOMPARE(statusText(), u"No statement entered for 2 of 3 cards this month."_s);
        QCOMPARE(notesOf(grid()), (Cells{QStringList(7),
                                         QStringList(7),
                                         {{}, {}, {}, {}, {}, april, april},
                                         {{}, {}, {}, {}, {}, april, april}}));
        // The yearly table has no balance: nothing grey, and the line still
        // counts the month the lists show.
        choose(u"lstDisp"_s, 1);
        QCOMPARE(statusText(), u"No statement entered for 2 of 3 cards this month."_s);
        QCOMPARE(notesOf(grid()), Cells(13, QStringList(5)));
        choose(u"lstDisp"_s, 0);
        choose(u"lstMonth"_s, 4);
        QCOMPARE(statusText(), u"No statement entered for 1 of 3 cards this month."_s);

        // Macy's May looked at in the statement window, and the interest
        // dialog's zeros taken with OK: still no statement.
        choose(u"lstCard"_s, 2);
        const auto enterBalance = [&](const QString& balanceText) {
            return whenStatement([&, balanceText](AddForm* statement) {
                const auto entered = whenModal(u"frmInt"_s, [&](QWidget* dialog) {
                    auto* box = dialog->findChild<platform::TextBox*>(u"txtBal"_s);
                    QCOMPARE(box->text(), u"0"_s);
                    box->setText(balanceText);
                    clickButton(dialog, u"OKBtn"_s);
                });
                QTest::mouseDClick(findNamed<QWidget>(statement, u"BalBox"_s), Qt::LeftButton);
                QVERIFY(entered.ran());
                clickButton(statement, u"OKBtn"_s);
            });
        };
        auto looked = enterBalance(u"0"_s);
        statementCommand(false);
        QVERIFY(looked.ran());
        QCOMPARE(book.book().Balances.at(book.book().Balances.count()),
                 (BalanceRecord{{}, {}, monthKey(2026, 3, 5)}));
        QCOMPARE(cellsOf(grid()), mayOverview());
        QCOMPARE(grid()->cellNote(3, 6), may);
        QCOMPARE(statusText(), u"No statement entered for 1 of 3 cards this month."_s);

        // Its statement entered: the grey and the line go.
        auto entered = enterBalance(u"250"_s);
        statementCommand(false);
        QVERIFY(entered.ran());
        QCOMPARE(rowOf(grid(), 3), (QStringList{u"Macy's"_s, u"0.00"_s, u"19.99"_s, u"0.00"_s,
                                                u"0.00"_s, u"250.00"_s, u"750.00"_s}));
        QCOMPARE(notesOf(grid()), Cells(4, QStringList(7)));
        QCOMPARE(statusText(), QString());
    }

    void opensABook_data()
    {
        QTest::addColumn<bool>("fromCommandLine");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("monthPosition");
        QTest::addColumn<int>("yearPosition");
        QTest::addColumn<Cells>("overview");
        QTest::addColumn<QStringList>("totalsRow");

        QTest::newRow("command line") << true << June15 << 4 << 4 << mayOverview() << MayTotals;
        QTest::newRow("Open dialog") << false << June15 << 4 << 4 << mayOverview() << MayTotals;
        // In January the month before is December of the year before.
        const Cells december = {
            OverviewHeadingRow,
            {u"First Bank  Visa"_s, u"10.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s,
             u"5,000.00"_s},
            {u"Discover"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"2,000.00"_s},
            {u"Macy's"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s, u"1,000.00"_s}};
        const QStringList decemberTotals = {u"Totals"_s, u"10"_s, u"0"_s,   u"0"_s,
                                            u"0"_s,      u"0"_s,  u"8000"_s};
        QTest::newRow("January, Open dialog")
            << false << QDate(2026, 1, 10) << 11 << 3 << december << decemberTotals;
        QTest::newRow("January, command line")
            << true << QDate(2026, 1, 10) << 11 << 3 << december << decemberTotals;
    }

    void opensABook()
    {
        QFETCH(bool, fromCommandLine);
        QFETCH(QDate, day);
        QFETCH(int, monthPosition);
        QFETCH(int, yearPosition);
        QFETCH(Cells, overview);
        QFETCH(QStringList, totalsRow);

        today = day;
        const QString path = writeBook(u"House.vnt"_s, householdBook());
        if (fromCommandLine) {
            start(path);
        } else {
            start();
            openThroughDialog(path);
        }

        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
        QCOMPARE(cellsOf(grid()), overview);
        QCOMPARE(rowOf(totals(), 0), totalsRow);
        QVERIFY(!totals()->isHidden());
        QCOMPARE(entriesOf(list(u"lstCard"_s)),
                 (QStringList{u"First Bank  Visa"_s, u"Discover"_s, u"Macy's"_s}));
        QCOMPARE(bookControlsEnabled(), (QList<bool>{true, true, true, true, true, true}));
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), monthPosition);
        QCOMPARE(list(u"lstYear"_s)->listIndex(), yearPosition);
        QCOMPARE(list(u"lstDisp"_s)->listIndex(), 0);
        // A refused selection later returns to the month and year shown now.
        const Selection::Choice drawn = {1, monthPosition + 1, day.year() - 4 + yearPosition,
                                         ViewKind::Overview};
        QCOMPARE(form->selection().drawn(), drawn);
        QCOMPARE(form->selection().current(), drawn);
        QVERIFY(!book.changed());
        QCOMPARE(QFile::decodeName(book.path().c_str()), path);
        QCOMPARE(book.title(), Text("House.vnt"));
        QCOMPARE(totals()->rowHeight(0), 285);

        // The lists draw again.
        choose(u"lstDisp"_s, 2);
        QCOMPARE(grid()->cols(), 13);
        QCOMPARE(form->selection().drawn().view, ViewKind::CardDetails);
    }

    void drawsEachView_data()
    {
        QTest::addColumn<int>("cardPosition"); // chosen in the overview first
        QTest::addColumn<int>("view");
        QTest::addColumn<Cells>("cells");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QStringList>("totalsRow"); // empty: the totals row is hidden

        QTest::newRow("overview") << 0 << 0 << mayOverview()
                                  << QList<int>{2700, 1200, 1200, 1200, 1000, 1050, 1100}
                                  << MayTotals;

        Cells year = {
            {u"Month"_s, u"Payments"_s, u"Purchases"_s, u"Advances"_s, u"Interest Paid"_s}};
        for (int month = 1; month <= 12; ++month)
            year.append({QString::fromLatin1(monthName(month)), u"0.00"_s, u"0.00"_s, u"0.00"_s,
                         u"0.00"_s});
        year[4] = QStringList{u"April"_s, u"50.00"_s, u"0.00"_s, u"0.00"_s, u"8.50"_s};
        year[5] = QStringList{u"May"_s, u"1,334.50"_s, u"45.67"_s, u"0.00"_s, u"12.34"_s};
        // Columns 1 to 4 share the width beside the previous view's first column.
        const int quarter = (9825 - 2700 - 255) / 4;
        QTest::newRow("yearly table")
            << 0 << 1 << year << QList<int>{2700, quarter, quarter, quarter, quarter}
            << QStringList{u"Totals"_s, u"1384.5"_s, u"45.67"_s, u"0"_s, u"20.84"_s};

        const QStringList cardHeadings = {u"Credit Card"_s,
                                          u"Account Number"_s,
                                          u"Credit Limit"_s,
                                          u"Interest Rate"_s,
                                          u"Payment Due Day"_s,
                                          u"Info Phone Number"_s,
                                          u"Lost/other Phone Number"_s,
                                          u"Address"_s,
                                          u"City"_s,
                                          u"State"_s,
                                          u"zip"_s,
                                          u"Member Since"_s,
                                          u"Expiration Date"_s};
        const Cells cards = {cardHeadings,
                             {u"First Bank  Visa"_s, u"4000 1234 5678 9010"_s, u"5,000.00"_s,
                              u"18.50"_s, u"15"_s, u"(800) 555-0100"_s, u"(800) 555-0199"_s,
                              u"1 Main Street"_s, u"Springfield"_s, u"IL"_s, u"62701"_s, u"03/91"_s,
                              u"03/98"_s},
                             {u"Greenwood Trust  Discover"_s,
                              {},
                              u"2,000.00"_s,
                              u"19.80"_s,
                              u"5"_s,
                              {},
                              {},
                              {},
                              {},
                              {},
                              {},
                              {},
                              {}},
                             {u"Macy's  "_s,
                              {},
                              u"1,000.00"_s,
                              u"21.00"_s,
                              u"28"_s,
                              {},
                              {},
                              {},
                              {},
                              {},
                              {},
                              {},
                              {}}};
        // W = 9825 - 255; q = W / 4, s = W / 6, t = W / 14, rounded.
        const int q = 2393, s = 1595, t = 684;
        QTest::newRow("card information")
            << 0 << 2 << cards
            << QList<int>{q + 1100, q + 400,     s - 300, s - 500, s - 500, q - 500, q - 500,
                          q + 2000, 2 * t + 600, t,       2 * t,   2 * t,   2 * t}
            << QStringList{};

        const QList<int> details = {1200, 3600, 3600, 1200};
        QTest::newRow("payment details")
            << 0 << 3
            << Cells{{u"Amount"_s, u"Method"_s, u"Location"_s, u"Date"_s},
                     {u"100.00"_s, u"Personal check"_s, u"Mailed to bank"_s, u"05/03/26"_s},
                     {u"1,234.50"_s, u"Electronic transfer"_s, u"By telephone"_s, u"05/20/26"_s}}
            << details << QStringList{};
        QTest::newRow("purchase details")
            << 2 << 4
            << Cells{{u"Price"_s, u"Item"_s, u"Location"_s, u"Date"_s},
                     {u"19.99"_s, u"Dress shoes"_s, u"Macy's Downtown"_s, u"05/09/26"_s}}
            << details << QStringList{};
        QTest::newRow("advance details")
            << 1 << 5
            << Cells{{u"Amount"_s, u"Method"_s, u"Location"_s, u"Date"_s},
                     {u"200.00"_s, u"---------"_s, u"ATM 5th & Market"_s, u"05/12/26"_s}}
            << details << QStringList{};
    }

    void drawsEachView()
    {
        QFETCH(int, cardPosition);
        QFETCH(int, view);
        QFETCH(Cells, cells);
        QFETCH(QList<int>, widths);
        QFETCH(QStringList, totalsRow);

        startWithBook();
        choose(u"lstCard"_s, cardPosition);
        // A dialog cancelled in between does not keep the next choice from
        // drawing.
        const auto named = cancelNewForm();
        clickButton(form.get(), u"Picture2"_s);
        QVERIFY(named.ran());
        choose(u"lstDisp"_s, view);

        QCOMPARE(cellsOf(grid()), cells);
        QCOMPARE(widthsOf(grid()), widths);
        QCOMPARE(totals()->isHidden(), totalsRow.isEmpty());
        if (!totalsRow.isEmpty())
            QCOMPARE(rowOf(totals(), 0), totalsRow);
        QCOMPARE(list(u"lstDisp"_s)->listIndex(), view);
        QCOMPARE(form->selection().drawn().view, ViewKind(view));
        QCOMPARE(form->selection().current().card, cardPosition + 1);
        if (view == 2) {
            QCOMPARE(entriesOf(list(u"lstCard"_s)),
                     (QStringList{u"First Bank - Visa"_s, u"Discover"_s, u"Macy's"_s}));
            QCOMPARE(grid()->rowHeight(0), (4215 - 255) / 7);
        } else if (view >= 3) {
            QCOMPARE(grid()->rowHeight(0), 400);
        }
    }

    void refusesFutureMonths_data()
    {
        QTest::addColumn<QString>("listName");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("blanks");

        QTest::newRow("July in the month list") << u"lstMonth"_s << 6 << 9;
        QTest::newRow("December in the month list") << u"lstMonth"_s << 11 << 9;
        // July 2025 is accepted first; July of this year is not.
        QTest::newRow("this year in the year list") << u"lstYear"_s << 4 << 10;
    }

    void refusesFutureMonths()
    {
        QFETCH(QString, listName);
        QFETCH(int, position);
        QFETCH(int, blanks);

        startWithBook();
        int monthPosition = 4;
        int yearPosition = 4;
        if (listName == u"lstYear"_s) {
            choose(u"lstYear"_s, 3);
            choose(u"lstMonth"_s, 6);
            monthPosition = 6;
            yearPosition = 3;
        }
        const Cells before = cellsOf(grid());
        const QStringList totalsBefore = rowOf(totals(), 0);

        const auto refusal = answerMessage(futureMonthMessage(blanks), u"ExImage"_s, u"OKBtn"_s);
        choose(listName, position);
        QVERIFY(refusal.ran());

        QCOMPARE(list(u"lstMonth"_s)->listIndex(), monthPosition);
        QCOMPARE(list(u"lstYear"_s)->listIndex(), yearPosition);
        QCOMPARE(form->selection().current().month, monthPosition + 1);
        QCOMPARE(form->selection().current().year, 2022 + yearPosition);
        QCOMPARE(cellsOf(grid()), before);
        QCOMPARE(rowOf(totals(), 0), totalsBefore);

        // Today's month itself can be shown.
        choose(u"lstMonth"_s, 5);
        choose(u"lstYear"_s, 4);
        QCOMPARE(form->selection().current().month, 6);
        QCOMPARE(form->selection().current().year, 2026);
        QCOMPARE(rowOf(totals(), 0).at(6), u"8000"_s);
    }

    void acceptsTheSameMonthOfAnEarlierYear()
    {
        startWithBook();
        choose(u"lstYear"_s, 3);
        QCOMPARE(form->selection().current().year, 2025);
        QCOMPARE(form->selection().current().month, 5);
        QCOMPARE(form->selection().drawn().year, 2025);
        QCOMPARE(rowOf(grid(), 1), (QStringList{u"First Bank  Visa"_s, u"75.25"_s, u"0.00"_s,
                                                u"0.00"_s, u"0.00"_s, u"0.00"_s, u"5,000.00"_s}));
        QCOMPARE(rowOf(totals(), 0).at(1), u"75.25"_s);
    }

    void monthListJumpsBackInViewsWithoutMonths_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("yearly table") << 1;
        QTest::newRow("card information") << 2;
    }

    void monthListJumpsBackInViewsWithoutMonths()
    {
        QFETCH(int, view);

        startWithBook();
        choose(u"lstDisp"_s, view);
        const Cells before = cellsOf(grid());
        choose(u"lstMonth"_s, 2); // no message: nothing to refuse
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 4);
        QCOMPARE(form->selection().current().month, 5);
        QCOMPARE(cellsOf(grid()), before);
        // A future month is not even asked about here.
        choose(u"lstMonth"_s, 9);
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 4);
        QCOMPARE(cellsOf(grid()), before);
    }

    void choosingACardInAllCardViewsDrawsNothing_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("overview") << 0;
        QTest::newRow("card information") << 2;
    }

    void choosingACardInAllCardViewsDrawsNothing()
    {
        QFETCH(int, view);

        startWithBook();
        choose(u"lstDisp"_s, view);
        const Cells before = cellsOf(grid());
        choose(u"lstCard"_s, 1);
        QCOMPARE(form->selection().current().card, 2);
        QCOMPARE(cellsOf(grid()), before);
        QCOMPARE(form->selection().drawn().view, ViewKind(view));

        // The next view is the chosen card's.
        choose(u"lstDisp"_s, 5);
        QCOMPARE(rowOf(grid(), 1).at(2), u"ATM 5th & Market"_s);
    }

    void detailsWithoutData_data()
    {
        QTest::addColumn<int>("view"); // the view on the screen before
        QTest::addColumn<int>("cardPosition");
        QTest::addColumn<int>("monthPosition");
        QTest::addColumn<int>("details");
        QTest::addColumn<QString>("cardLine");
        QTest::addColumn<QString>("monthLine");

        QTest::newRow("Visa purchases, from the overview")
            << 0 << 0 << 3 << 4 << u"      First Bank - Visa"_s << u"April, 2026"_s;
        QTest::newRow("Discover payments, from the yearly table")
            << 1 << 1 << 4 << 3 << u"      Discover"_s << u"May, 2026"_s;
        QTest::newRow("store card advances, from the card information")
            << 2 << 2 << 4 << 5 << u"      Macy's"_s << u"May, 2026"_s;
        QTest::newRow("Visa advances, from payment details")
            << 3 << 0 << 4 << 5 << u"      First Bank - Visa"_s << u"May, 2026"_s;
    }

    void detailsWithoutData()
    {
        QFETCH(int, view);
        QFETCH(int, cardPosition);
        QFETCH(int, monthPosition);
        QFETCH(int, details);
        QFETCH(QString, cardLine);
        QFETCH(QString, monthLine);

        startWithBook();
        choose(u"lstMonth"_s, monthPosition);
        choose(u"lstCard"_s, cardPosition);
        choose(u"lstDisp"_s, view);
        QCOMPARE(form->selection().drawn().view, ViewKind(view));
        const Cells before = cellsOf(grid());
        const bool totalsHidden = totals()->isHidden();

        const auto notice =
            answerMessage(noDataMessage(cardLine, monthLine), u"InfoImage"_s, u"OKBtn"_s);
        choose(u"lstDisp"_s, details);
        QVERIFY(notice.ran());

        QCOMPARE(cellsOf(grid()), before);
        QCOMPARE(totals()->isHidden(), totalsHidden);
        QCOMPARE(list(u"lstDisp"_s)->listIndex(), view);
        QCOMPARE(form->selection().drawn().view, ViewKind(view));
        // The lists are where the view on the screen was drawn from.
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), monthPosition);
        QCOMPARE(list(u"lstCard"_s)->listIndex(), cardPosition);
        QCOMPARE(form->selection().current().month, monthPosition + 1);
        QCOMPARE(form->selection().current().card, cardPosition + 1);
    }

    // After a month or card without data the lists show what the grid shows,
    // and the next refusal returns to that too, not to the refused choice.
    void refusedDetailsKeepTheListsOnTheDrawnSelection()
    {
        startWithBook();
        choose(u"lstDisp"_s, 3); // Visa payments of May
        const Cells mayPayments = cellsOf(grid());

        auto none = answerMessage(noDataMessage(u"      First Bank - Visa"_s, u"March, 2026"_s),
                                  u"InfoImage"_s, u"OKBtn"_s);
        choose(u"lstMonth"_s, 2);
        QVERIFY(none.ran());
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 4);
        QCOMPARE(form->selection().drawn().month, 5);

        none = answerMessage(noDataMessage(u"      Discover"_s, u"May, 2026"_s), u"InfoImage"_s,
                             u"OKBtn"_s);
        choose(u"lstCard"_s, 1);
        QVERIFY(none.ran());
        QCOMPARE(list(u"lstCard"_s)->listIndex(), 0);
        QCOMPARE(form->selection().current().card, 1);

        none = answerMessage(noDataMessage(u"      First Bank - Visa"_s, u"May, 2024"_s),
                             u"InfoImage"_s, u"OKBtn"_s);
        choose(u"lstYear"_s, 2);
        QVERIFY(none.ran());
        QCOMPARE(list(u"lstYear"_s)->listIndex(), 4);
        QCOMPARE(form->selection().drawn().year, 2026);

        // Refusals after those return to May 2026 and the Visa card.
        const auto future = answerMessage(futureMonthMessage(9), u"ExImage"_s, u"OKBtn"_s);
        choose(u"lstMonth"_s, 8);
        QVERIFY(future.ran());
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 4);
        QCOMPARE(form->selection().current().month, 5);
        none = answerMessage(noDataMessage(u"      First Bank - Visa"_s, u"January, 2026"_s),
                             u"InfoImage"_s, u"OKBtn"_s);
        choose(u"lstMonth"_s, 0);
        QVERIFY(none.ran());
        QCOMPARE(list(u"lstCard"_s)->listIndex(), 0);
        QCOMPARE(list(u"lstYear"_s)->listIndex(), 4);
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 4);
        QCOMPARE(form->selection().current().card, 1);
        QCOMPARE(form->selection().current().year, 2026);
        QCOMPARE(cellsOf(grid()), mayPayments);
    }

    void opensABookWithoutCards()
    {
        start(writeBook(u"EMPTY.VNT"_s, CardBook{}));
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (empty.vnt)"_s);
        QCOMPARE(grid()->rows(), 2);
        QCOMPARE(rowOf(grid(), 0), OverviewHeadingRow);
        QCOMPARE(rowOf(grid(), 1), QStringList(7));
        QCOMPARE(rowOf(totals(), 0),
                 (QStringList{u"Totals"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
        QCOMPARE(list(u"lstCard"_s)->count(), 0);
        QCOMPARE(bookControlsEnabled(), (QList<bool>{true, true, true, true, true, true}));
        // There is no first card to be the current one.
        QCOMPARE(form->selection().current().card, 0);
    }

    void savesQuestions_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("text");

        const QString open = u"Save house.vnt before closing it?"_s;
        const QString exit = u"    Save "_s + LineBreak + LineBreak + u"     House.vnt"_s +
                             LineBreak + LineBreak + u"     before closing it?"_s;
        const QString close = u"    Save "_s + LineBreak + LineBreak + u"     HOUSE.VNT"_s +
                              LineBreak + LineBreak + u" before closing it?"_s;
        for (const bool yes : {true, false}) {
            const char* answer = yes ? "Yes" : "No";
            QTest::addRow("Open, %s", answer) << u"OpenItem"_s << yes << open;
            QTest::addRow("New, %s", answer) << u"NewItem"_s << yes << open;
            QTest::addRow("Exit, %s", answer) << u"ExitItem"_s << yes << exit;
            QTest::addRow("close, %s", answer) << u"close"_s << yes << close;
        }
    }

    void savesQuestions()
    {
        QFETCH(QString, command);
        QFETCH(bool, yes);
        QFETCH(QString, text);

        const QString path = writeBook(u"House.vnt"_s, householdBook());
        start(path);
        QVERIFY(renameInstitution(book, 2, "Changed Trust"));
        QSignalSpy ended(form.get(), &MainForm::programEnded);

        // Open and New go on to their dialogs; those are cancelled.
        ModalStep next;
        const auto asked = answerQuestion(text, yes, [&] {
            if (command == u"OpenItem"_s)
                next = cancelOpenDialog();
            else if (command == u"NewItem"_s)
                next = cancelNewForm();
        });
        if (command == u"close"_s)
            form->close();
        else
            action(command)->trigger();
        QVERIFY(asked.ran());

        Result<CardBook> onDisk = readCardBook(path);
        QVERIFY(onDisk.ok());
        QCOMPARE(onDisk.value().Cards.at(2).Institution,
                 Text(yes ? "Changed Trust" : "Greenwood Trust"));
        QCOMPARE(book.changed(), !yes);
        const bool ends = command == u"ExitItem"_s || command == u"close"_s;
        QCOMPARE(ended.count(), ends ? 1 : 0);
        QCOMPARE(form->isVisible(), !ends);
        if (!ends) {
            QVERIFY(next.ran());
            // The cancelled dialog keeps the book as it was.
            QCOMPARE(book.book().Cards.at(2).Institution, Text("Changed Trust"));
            QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
        }
    }

    void endsWithoutAQuestionWhenNothingChanged_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Exit") << u"ExitItem"_s;
        QTest::newRow("exit button") << u"Picture7"_s;
        QTest::newRow("close") << u"close"_s;
    }

    void endsWithoutAQuestionWhenNothingChanged()
    {
        QFETCH(QString, command);

        startWithBook();
        QSignalSpy ended(form.get(), &MainForm::programEnded);
        if (command == u"close"_s)
            form->close();
        else if (command == u"Picture7"_s)
            clickButton(form.get(), command);
        else
            action(command)->trigger();
        QCOMPARE(ended.count(), 1);
        QVERIFY(!form->isVisible());
    }

    void newEmptiesTheBook()
    {
        startWithBook();
        choose(u"lstCard"_s, 2);
        choose(u"lstDisp"_s, 2);
        QCOMPARE(form->selection().current().card, 3);

        const auto named = whenModal(u"NewForm"_s, [](QWidget* dialog) {
            VARNET_FIND(platform::TextBox, nameBox, dialog, u"NameBox"_s);
            QTest::keyClicks(nameBox, u"FRESH"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        clickButton(form.get(), u"Picture2"_s);
        QVERIFY(named.ran());

        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - FRESH.VNT"_s);
        QCOMPARE(book.path(), Text("FRESH.VNT"));
        QCOMPARE(book.title(), Text("FRESH.VNT"));
        QCOMPARE(book.book(), CardBook{});
        QVERIFY(!book.changed());
        QCOMPARE(form->selection().current().card, 0);
        verifyEmptyOverview();
        // No cards, no statements missing.
        QCOMPARE(statusText(), QString());
        // The view list names the view on the screen.
        QCOMPARE(list(u"lstDisp"_s)->listIndex(), 0);
        QCOMPARE(form->selection().drawn().view, ViewKind::Overview);
        // New does not touch the book controls, nor write anything.
        QCOMPARE(bookControlsEnabled(), (QList<bool>{true, true, true, true, true, true}));
        QVERIFY(!QFile::exists(u"FRESH.VNT"_s));

        // The empty book's overview of another month: the spacer row and zeros.
        choose(u"lstMonth"_s, 3);
        QCOMPARE(rowOf(grid(), 0), OverviewHeadingRow);
        QCOMPARE(rowOf(grid(), 1), QStringList(7));
        QCOMPARE(rowOf(totals(), 0),
                 (QStringList{u"Totals"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s}));
        QCOMPARE(list(u"lstCard"_s)->count(), 0);

        // No view reads a card that is not there.
        choose(u"lstDisp"_s, 1);
        QCOMPARE(grid()->rows(), 13);
        QCOMPARE(rowOf(grid(), 5).at(1), u"0.00"_s);
        QCOMPARE(list(u"lstCard"_s)->listIndex(), -1);
        const auto notice =
            answerMessage(noDataMessage(u"      "_s, u"April, 2026"_s), u"InfoImage"_s, u"OKBtn"_s);
        choose(u"lstDisp"_s, 3);
        QVERIFY(notice.ran());
        QCOMPARE(list(u"lstDisp"_s)->listIndex(), 1);
    }

    void saveAsksForANameOnce()
    {
        startWithUnsavedBook();
        const CardBook onScreen = book.book();

        // Cancelling the name writes nothing and keeps the changes.
        auto named = cancelNewForm();
        clickButton(form.get(), u"Picture4"_s);
        QVERIFY(named.ran());
        QVERIFY(book.path().empty());
        QVERIFY(book.changed());
        QVERIFY(QDir().entryList(QDir::Files).isEmpty());

        named = whenModal(u"NewForm"_s, [](QWidget* dialog) {
            VARNET_FIND(platform::TextBox, nameBox, dialog, u"NameBox"_s);
            QTest::keyClicks(nameBox, u"SAVED"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        action(u"SaveItem"_s)->trigger();
        QVERIFY(named.ran());
        QCOMPARE(book.path(), Text("SAVED.VNT"));
        QCOMPARE(book.title(), Text("SAVED.VNT"));
        QVERIFY(!book.changed());
        // Save keeps the book on the screen as it is.
        QCOMPARE(book.book(), onScreen);
        Result<CardBook> onDisk = readCardBook(u"SAVED.VNT"_s);
        QVERIFY(onDisk.ok());
        QCOMPARE(onDisk.value(), onScreen);

        // Later saves write to the same file without asking.
        QVERIFY(renameInstitution(book, 1, "Second Bank"));
        action(u"SaveItem"_s)->trigger();
        QVERIFY(!book.changed());
        onDisk = readCardBook(u"SAVED.VNT"_s);
        QVERIFY(onDisk.ok());
        QCOMPARE(onDisk.value().Cards.at(1).Institution, Text("Second Bank"));
    }

    // The file-name dialog names the book for New and for its first Save; a
    // name whose file exists is taken only once the user agrees to replace it,
    // and only Save then writes over that file.
    void takesTheChosenName_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("fileExists");
        QTest::newRow("New") << u"NewItem"_s << false;
        QTest::newRow("Save") << u"SaveItem"_s << false;
        QTest::newRow("New, the file exists") << u"NewItem"_s << true;
        QTest::newRow("Save, the file exists") << u"SaveItem"_s << true;
    }

    void takesTheChosenName()
    {
        QFETCH(QString, command);
        QFETCH(bool, fileExists);
        const bool forSave = command == u"SaveItem"_s;

        const QByteArray other = "a book";
        if (fileExists) {
            QFile file(u"HOUSE.VNT"_s);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(other);
        }
        book = OpenBook(householdBook(), {}, {});
        start();

        const QString replace =
            u"    HOUSE.VNT already exists."_s + LineBreak + LineBreak + u"    Replace it?"_s;
        ModalStep asked;
        const auto named = whenModal(u"NewForm"_s, [&](QWidget* dialog) {
            VARNET_FIND(platform::TextBox, nameBox, dialog, u"NameBox"_s);
            QTest::keyClicks(nameBox, u"HOUSE"_s);
            if (fileExists) {
                asked = answerQuestion(replace, false);
                clickButton(dialog, u"OKBtn"_s);
                QVERIFY(asked.ran());
                QVERIFY(dialog->isVisible());
                asked = answerQuestion(replace, true);
            }
            clickButton(dialog, u"OKBtn"_s);
        });
        action(command)->trigger();
        QVERIFY(named.ran());
        QCOMPARE(asked.ran(), fileExists);

        QCOMPARE(book.path(), Text("HOUSE.VNT"));
        QCOMPARE(book.title(), Text("HOUSE.VNT"));
        QVERIFY(!book.changed());
        QCOMPARE(book.book(), forSave ? householdBook() : CardBook{});
        QFile file(u"HOUSE.VNT"_s);
        QCOMPARE(file.exists(), forSave || fileExists);
        if (forSave) {
            Result<CardBook> onDisk = readCardBook(u"HOUSE.VNT"_s);
            QVERIFY(onDisk.ok());
            QCOMPARE(onDisk.value(), householdBook());
        } else if (fileExists) {
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), other);
        }
    }

    void unreadableFile_data()
    {
        QTest::addColumn<bool>("fromCommandLine");
        QTest::newRow("Open dialog") << false;
        QTest::newRow("command line") << true;
    }

    void unreadableFile()
    {
        QFETCH(bool, fromCommandLine);

        QByteArray bytes = writeCardBook(householdBook()).value();
        bytes.chop(7);
        const QString broken = fixture.filePath(u"BROKEN.VNT"_s);
        {
            QFile file(broken);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }

        const auto noticeOfUnreadable = [] {
            return answerMessage(u"Incompatible or corrupted File."_s, u"InfoImage"_s, u"OKBtn"_s);
        };
        ModalStep notice;
        if (fromCommandLine) {
            notice = noticeOfUnreadable();
            start(broken);
        } else {
            startWithBook();
            choose(u"lstCard"_s, 2);
            QVERIFY(renameInstitution(book, 3, "Changed Store"));
            ModalStep chosen;
            const auto asked = answerQuestion(u"Save house.vnt before closing it?"_s, false, [&] {
                chosen = chooseInOpenDialog(broken, [&] { notice = noticeOfUnreadable(); });
            });
            action(u"OpenItem"_s)->trigger();
            QVERIFY(asked.ran());
            QVERIFY(chosen.ran());
        }
        QVERIFY(notice.ran());

        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - "_s);
        QCOMPARE(book.book(), CardBook{});
        QVERIFY(!book.changed());
        QVERIFY(book.path().empty());
        QCOMPARE(form->selection().current().card, 0);
        QCOMPARE(bookControlsEnabled(), (QList<bool>{false, false, false, false, false, false}));
        verifyEmptyOverview();
        QCOMPARE(QFile(broken).size(), bytes.size());

        // The unread file is never written over: Save asks for a name.
        book.addCard(AccountData{}, InstitutionData{});
        QVERIFY(book.changed());
        const auto named = cancelNewForm();
        clickButton(form.get(), u"Picture4"_s);
        QVERIFY(named.ran());
        QCOMPARE(QFile(broken).size(), bytes.size());
    }

    void cancelledOpenKeepsTheBook()
    {
        startWithBook();
        QVERIFY(renameInstitution(book, 1, "Changed Bank"));
        const Cells before = cellsOf(grid());
        ModalStep open;
        const auto asked = answerQuestion(u"Save house.vnt before closing it?"_s, false,
                                          [&] { open = cancelOpenDialog(); });
        clickButton(form.get(), u"Picture3"_s);
        QVERIFY(asked.ran());
        QVERIFY(open.ran());
        QVERIFY(book.changed());
        QCOMPARE(book.book().Cards.at(1).Institution, Text("Changed Bank"));
        QCOMPARE(cellsOf(grid()), before);
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - (house.vnt)"_s);
    }

    void missingCommandLineBookStartsAnEmptyOne()
    {
        const QString path = fixture.filePath(u"NAME.VNT"_s);
        start(path);
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - NAME.VNT"_s);
        QCOMPARE(book.book(), CardBook{});
        QVERIFY(!book.changed());
        verifyEmptyOverview();
        QVERIFY(!QFile::exists(path));

        // Its first save writes the file there without asking.
        AccountData account;
        account.CardKind = KindDiscover;
        account.CreditLimit = cents(200000);
        InstitutionData institution;
        institution.Institution = "Greenwood Trust";
        QCOMPARE(book.addCard(account, institution), 1);
        clickButton(form.get(), u"Picture4"_s);
        QVERIFY(!book.changed());
        Result<CardBook> onDisk = readCardBook(path);
        QVERIFY(onDisk.ok());
        QCOMPARE(onDisk.value(), book.book());
        QCOMPARE(onDisk.value().Cards.at(1).Institution, Text("Greenwood Trust"));
    }

    // A save that fails for any reason: here the book's path names a
    // directory, or lies in a directory that is not there.
    void failedSaveKeepsTheChangesAndTheWindow_data()
    {
        QTest::addColumn<bool>("pathIsADirectory");
        QTest::newRow("the path names a directory") << true;
        QTest::newRow("the directory does not exist") << false;
    }

    void failedSaveKeepsTheChangesAndTheWindow()
    {
        QFETCH(bool, pathIsADirectory);

        const QString path = pathIsADirectory ? fixture.filePath(u"HOUSE.VNT"_s)
                                              : fixture.filePath(u"books/HOUSE.VNT"_s);
        if (pathIsADirectory)
            QVERIFY(QDir().mkpath(path));
        book = OpenBook(householdBook(), encodeBookPath(path), "HOUSE.VNT");
        start();
        QVERIFY(renameInstitution(book, 2, "Changed Bank"));
        QSignalSpy ended(form.get(), &MainForm::programEnded);

        const auto failureNamesTheFile = [&] {
            return whenModal(u"FormDialog"_s, [path](QWidget* dialog) {
                VARNET_FIND(platform::Label, label, dialog, u"MsgLabel"_s);
                QVERIFY2(label->text().contains(path), qPrintable(label->text()));
                // The reason follows the name.
                QVERIFY2(label->text().size() > path.size() + 40, qPrintable(label->text()));
                QCOMPARE(visibleOf(dialog, {u"QImage"_s, u"ExImage"_s, u"InfoImage"_s}),
                         QStringList{u"ExImage"_s});
                clickButton(dialog, u"OKBtn"_s);
            });
        };
        auto failed = failureNamesTheFile();
        clickButton(form.get(), u"Picture4"_s);
        QVERIFY(failed.ran());
        QVERIFY(book.changed());

        // Exit and the close handling do not end the program, and Open and New
        // do not go on, when the save the user asked for failed.
        const QString ownCase =
            u"    Save "_s + LineBreak + LineBreak + u"     HOUSE.VNT"_s + LineBreak + LineBreak;
        const QList<std::pair<QString, QString>> commands = {
            {u"ExitItem"_s, ownCase + u"     before closing it?"_s},
            {u"close"_s, ownCase + u" before closing it?"_s},
            {u"OpenItem"_s, u"Save house.vnt before closing it?"_s},
            {u"NewItem"_s, u"Save house.vnt before closing it?"_s}};
        for (const auto& [command, text] : commands) {
            const auto asked = answerQuestion(text, true, [&] { failed = failureNamesTheFile(); });
            if (command == u"close"_s)
                form->close();
            else
                action(command)->trigger();
            QVERIFY2(asked.ran(), qPrintable(command));
            QVERIFY2(failed.ran(), qPrintable(command));
        }

        QCOMPARE(ended.count(), 0);
        QVERIFY(form->isVisible());
        QVERIFY(book.changed());
        QCOMPARE(book.book().Cards.at(2).Institution, Text("Changed Bank"));
        QCOMPARE(decodeBookPath(book.path()), path);
        // Nothing was written at the path, nor beside it.
        QCOMPARE(QFileInfo(path).isDir(), pathIsADirectory);
        if (pathIsADirectory)
            QVERIFY(QDir(path).isEmpty());
        QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 pathIsADirectory ? QStringList{u"HOUSE.VNT"_s} : QStringList{});
    }

    void cancelledNameKeepsTheWindowOpen_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Exit") << u"ExitItem"_s;
        QTest::newRow("close") << u"close"_s;
    }

    void cancelledNameKeepsTheWindowOpen()
    {
        QFETCH(QString, command);

        startWithUnsavedBook();
        const CardBook onScreen = book.book();
        QSignalSpy ended(form.get(), &MainForm::programEnded);
        ModalStep named;
        const auto asked = answerQuestion(
            u"    Save "_s + LineBreak + LineBreak + u"     "_s + LineBreak + LineBreak +
                (command == u"close"_s ? u" before closing it?"_s : u"     before closing it?"_s),
            true, [&] { named = cancelNewForm(); });
        if (command == u"close"_s)
            form->close();
        else
            action(command)->trigger();
        QVERIFY(asked.ran());
        QVERIFY(named.ran());
        QCOMPARE(ended.count(), 0);
        QVERIFY(form->isVisible());
        QVERIFY(book.changed());
        QCOMPARE(book.book(), onScreen);
    }

    void statementCommandNeedsACard_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("statement button") << false;
        QTest::newRow("Edit > Monthly Statements") << true;
    }

    // A book without cards has no card whose month the window could show.
    void statementCommandNeedsACard()
    {
        QFETCH(bool, fromMenu);

        start(writeBook(u"EMPTY.VNT"_s, CardBook{}));
        const Cells overview = cellsOf(grid());
        const auto told =
            answerMessage(u"Add a credit card before opening the Monthly Statement."_s,
                          u"InfoImage"_s, u"OKBtn"_s);
        statementCommand(fromMenu);
        QVERIFY(told.ran());
        QVERIFY(!form->findChild<AddForm*>(u"AddForm"_s) ||
                !form->findChild<AddForm*>(u"AddForm"_s)->isVisible());
        QCOMPARE(book.book(), CardBook{});
        QVERIFY(!book.changed());
        QCOMPARE(cellsOf(grid()), overview);
    }

    void statementWindowHandsBackItsMonthOnOk_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }

    void statementWindowHandsBackItsMonthOnOk()
    {
        QFETCH(bool, ok);

        startWithBook();
        choose(u"lstDisp"_s, 1); // the yearly table; the window returns to the overview
        choose(u"lstCard"_s, 1); // the Discover
        const auto shown = whenStatement([&](AddForm* statement) {
            QCOMPARE(statement->shown(), (AddForm::Shown{2, 5, 2026}));
            QCOMPARE(statement->findChild<ComboList*>(u"lstMonth"_s)->listIndex(), 4);
            QCOMPARE(statement->findChild<platform::ListBox*>(u"AdvList"_s)->count(), 1);
            // The Visa in April of last year.
            statement->findChild<ComboList*>(u"lstCard"_s)->setListIndex(0);
            statement->findChild<ComboList*>(u"lstYear"_s)->setListIndex(3);
            statement->findChild<ComboList*>(u"lstMonth"_s)->setListIndex(3);
            QCOMPARE(statement->shown(), (AddForm::Shown{1, 4, 2025}));
            clickButton(statement, ok ? u"OKBtn"_s : u"CancelBtn"_s);
        });
        statementCommand(false);
        QVERIFY(shown.ran());

        // Back on the overview: of the statement's month after OK, of the
        // month the lists show after Cancel.
        QCOMPARE(list(u"lstDisp"_s)->listIndex(), 0);
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), ok ? 3 : 4);
        QCOMPARE(list(u"lstYear"_s)->listIndex(), ok ? 3 : 4);
        const Selection::Choice drawn = {1, ok ? 4 : 5, ok ? 2025 : 2026, ViewKind::Overview};
        QCOMPARE(form->selection().drawn(), drawn);
        QCOMPARE(form->selection().current(), drawn);
        if (ok) {
            QCOMPARE(rowOf(grid(), 1).mid(0, 2), (QStringList{u"First Bank  Visa"_s, u"0.00"_s}));
        } else {
            QCOMPARE(cellsOf(grid()), mayOverview());
        }
        // The month the statement showed got a balance record, and each table
        // had records already: the user only looked.
        QVERIFY(!book.changed());
    }

    // The road of one payment: open a book, enter a payment in the statement
    // window, see it in the overview, save, open the book again and find the
    // payment in the overview and in the payment details.
    void theRoadOfOnePayment()
    {
        const QString path = writeBook(u"House.vnt"_s, householdBook());
        start();
        openThroughDialog(path);
        const auto entered = whenStatement([&](AddForm* statement) {
            const auto typed = whenModal(u"Add2Form"_s, [](QWidget* dialog) {
                QCOMPARE(dialog->windowTitle(), u"Payment Addition"_s);
                auto* amount = dialog->findChild<platform::TextBox*>(u"AmtBox"_s);
                auto* month = dialog->findChild<platform::TextBox*>(u"MonthBox"_s);
                auto* day = dialog->findChild<platform::TextBox*>(u"DayBox"_s);
                QTest::keyClicks(amount, u"250"_s);
                month->setFocus();
                month->selectAll();
                QTest::keyClicks(month, u"5"_s);
                day->setFocus();
                QTest::keyClicks(day, u"28"_s);
                auto* method = dialog->findChild<QComboBox*>(u"Combo2"_s);
                method->setFocus();
                method->setCurrentIndex(method->findText(u"Check"_s));
                dialog->findChild<QComboBox*>(u"Combo1"_s)->setCurrentText(u"Mail"_s);
                clickButton(dialog, u"OKBtn"_s);
            });
            clickButton(statement, u"Picture1"_s);
            QVERIFY(typed.ran());
            QCOMPARE(statement->findChild<platform::ListBox*>(u"PayList"_s)->itemText(2),
                     u"250.00     Check     Mail"_s);
            clickButton(statement, u"OKBtn"_s);
        });
        clickButton(form.get(), u"Picture5"_s);
        QVERIFY(entered.ran());
        QVERIFY(book.changed());
        const QStringList withPayment = {
            u"First Bank  Visa"_s, u"1,584.50"_s, u"45.67"_s, u"0.00"_s, u"12.34"_s,
            u"1,500.00"_s,         u"3,500.00"_s};
        QCOMPARE(rowOf(grid(), 1), withPayment);
        QCOMPARE(totals()->cellText(0, 1), u"1584.5"_s);

        clickButton(form.get(), u"Picture4"_s);
        QVERIFY(!book.changed());
        book = OpenBook();
        openThroughDialog(path);
        QCOMPARE(rowOf(grid(), 1), withPayment);
        choose(u"lstDisp"_s, 3);
        QCOMPARE(grid()->rows(), 4);
        QCOMPARE(rowOf(grid(), 3),
                 (QStringList{u"250.00"_s, u"Check"_s, u"Mail"_s, u"05/28/26"_s}));
    }

    // The statement window comes up without being shown before its first use.
    void loadsTheStatementWindowHidden()
    {
        startWithBook();
        QVERIFY(!form->findChild<AddForm*>());
        form->loadStatementWindow();
        auto* statement = form->findChild<AddForm*>(u"AddForm"_s);
        QVERIFY(statement);
        QVERIFY(statement->isLoaded());
        QVERIFY(!statement->isVisible());
        QCOMPARE(statement->findChild<ComboList*>(u"lstMonth"_s)->listIndex(), 5);
        QCOMPARE(statement->findChild<platform::TextBox*>(u"MonthBox"_s)->text(), u"06"_s);
        form->loadStatementWindow();
        QCOMPARE(form->findChildren<AddForm*>().size(), 1);

        // The window on a given card and month; months the lists cannot show
        // are refused.
        QVERIFY(!form->openStatementWindowOn(4, 5, 2026));
        QVERIFY(!form->openStatementWindowOn(1, 7, 2026));
        QVERIFY(!form->openStatementWindowOn(1, 5, 2021));
        QVERIFY(!form->openStatementWindowOn(1, 0, 2025));
        const auto shown = whenStatement([](AddForm* window) {
            QCOMPARE(window->shown(), (AddForm::Shown{3, 12, 2022}));
            clickButton(window, u"OKBtn"_s);
        });
        QVERIFY(form->openStatementWindowOn(3, 12, 2022));
        QVERIFY(shown.ran());
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 11);
        QCOMPARE(list(u"lstYear"_s)->listIndex(), 0);
        QCOMPARE(form->selection().drawn(), (Selection::Choice{3, 12, 2022, ViewKind::Overview}));
    }

    // A figure beyond Currency's range is no amount: its cell in the overview
    // and the yearly table reads "overflow", as does the total over it; the
    // other cards and columns add up as ever.
    void anOverflowedFigureReadsOverflowInTheGridsAndTheirTotals()
    {
        CardBook huge = householdBook();
        const Currency most = Currency::fromRaw(std::numeric_limits<std::int64_t>::max());
        for (int i = 0; i < 2; ++i)
            huge.Payments.append(
                PaymentRecord{most, "Transfer", "Bank", monthKey(2026, 1, 5), "05/21/26"});
        start(writeBook(u"HUGE.VNT"_s, huge));

        Cells expected = mayOverview();
        expected[1][1] = u"overflow"_s;
        QCOMPARE(cellsOf(grid()), expected);
        QStringList totalsRow = MayTotals;
        totalsRow[1] = u"overflow"_s;
        QCOMPARE(rowOf(totals(), 0), totalsRow);

        choose(u"lstDisp"_s, 1);
        QCOMPARE(rowOf(grid(), 5).mid(0, 3), (QStringList{u"May"_s, u"overflow"_s, u"45.67"_s}));
        QCOMPARE(totals()->cellText(0, 1), u"overflow"_s);
        QCOMPARE(totals()->cellText(0, 2), u"45.67"_s);
    }

    // A book file holds at most 32767 balance records. A book that has as
    // many gets no record for a new month: the statement shows zeros, takes
    // the month's purchases, and tells why its interest and balance cannot
    // be entered before the dialog opens; the book then saves as ever.
    void aFullBalanceTableTakesNoMoreAndStillSaves()
    {
        CardBook full = householdBook();
        while (full.Balances.count() < 32767)
            full.Balances.append(BalanceRecord{{}, {}, monthKey(2020, 1, 1)});
        const QString path = writeBook(u"FULL.VNT"_s, full);
        start(path);
        const QString refusal = u"The interest and balance of January 2026 cannot be entered: "
                                u"this book holds the interest and balance of 32767 months, the "
                                u"most a book file can store."_s +
                                LineBreak + LineBreak +
                                u"Deleting a card that is no longer needed makes room for more."_s;
        const auto entered = whenStatement([&](AddForm* statement) {
            statement->findChild<ComboList*>(u"lstMonth"_s)->setListIndex(0);
            QCOMPARE(statement->findChild<QLabel*>(u"IntBox"_s)->text(), u"0"_s);
            QCOMPARE(statement->findChild<QLabel*>(u"BalBox"_s)->text(), u"0"_s);
            const auto typed = whenModal(u"Add2Form"_s, [](QWidget* dialog) {
                QTest::keyClicks(dialog->findChild<platform::TextBox*>(u"AmtBox"_s), u"9"_s);
                QTest::keyClicks(dialog->findChild<platform::TextBox*>(u"DayBox"_s), u"10"_s);
                clickButton(dialog, u"OKBtn"_s);
            });
            clickButton(statement, u"Picture2"_s);
            QVERIFY(typed.ran());
            const auto told = answerMessage(refusal, u"ExImage"_s, u"OKBtn"_s);
            QTest::mouseDClick(statement->findChild<QWidget*>(u"BalBox"_s), Qt::LeftButton);
            QVERIFY(told.ran());
            clickButton(statement, u"OKBtn"_s);
        });
        clickButton(form.get(), u"Picture5"_s);
        QVERIFY(entered.ran());
        QCOMPARE(book.book().Balances.count(), 32767);
        QCOMPARE(book.book().Purchases.at(book.book().Purchases.count()).Amount,
                 Currency::fromUnits(9));

        clickButton(form.get(), u"Picture4"_s);
        QVERIFY(!book.changed());
        const Result<CardBook> saved = readCardBook(path);
        QVERIFY2(saved.ok(), qPrintable(saved.error()));
        QCOMPARE(saved.value(), book.book());
    }

    void pressEffect_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("firstLine"); // left, top, right, bottom follow

        QTest::newRow("New") << u"Picture2"_s << 5;
        QTest::newRow("Open") << u"Picture3"_s << 9;
        QTest::newRow("Save") << u"Picture4"_s << 17;
        QTest::newRow("statement") << u"Picture5"_s << 13;
        QTest::newRow("Exit") << u"Picture7"_s << 1;
    }

    void pressEffect()
    {
        QFETCH(QString, button);
        QFETCH(int, firstLine);

        startWithBook();
        VARNET_FIND(platform::PictureButton, picture, form.get(), button);
        QList<platform::Line*> lines;
        for (int i = 0; i < 4; ++i) {
            auto* line = findNamed<platform::Line>(form.get(), u"Line%1"_s.arg(firstLine + i));
            QVERIFY(line);
            lines.append(line);
        }
        const auto colours = [&] {
            QList<QColor> result;
            for (const platform::Line* line : lines)
                result.append(line->color());
            return result;
        };
        const QColor white = platform::colorFromBgr(0x00FFFFFF);
        const QColor dark = platform::colorFromBgr(platform::WindowText);
        const QList<QColor> raised = {white, white, dark, dark};
        QCOMPARE(colours(), raised);

        QSignalSpy clicked(picture, &QAbstractButton::clicked);
        QTest::mousePress(picture, Qt::LeftButton);
        QCOMPARE(colours(), (QList<QColor>{dark, dark, white, white}));
        QTest::mouseRelease(picture, Qt::LeftButton, {}, QPoint(picture->width() + 40, -30));
        QCOMPARE(colours(), raised);
        QCOMPARE(clicked.count(), 0);
    }

    // Tab goes from the grid through the tool strip, its buttons and lists and
    // the totals line, in the layout's order, and back to the grid; Shift+Tab
    // goes the other way.
    void tabOrder_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::newRow("Tab") << true;
        QTest::newRow("Shift+Tab") << false;
    }

    void tabOrder()
    {
        QFETCH(bool, forward);

        startWithBook();
        QStringList controls = {u"Grid"_s,     u"Picture1"_s, u"Picture2"_s,   u"Picture3"_s,
                                u"Picture4"_s, u"Picture5"_s, u"Picture7"_s,   u"lstCard"_s,
                                u"lstDisp"_s,  u"lstMonth"_s, u"gridTotals"_s, u"lstYear"_s};
        // The control a widget is, or is part of (a grid's inner view).
        const auto controlOf = [&](const QWidget* widget) {
            for (const QWidget* w = widget; w && w != form.get(); w = w->parentWidget()) {
                if (controls.contains(w->objectName()))
                    return w->objectName();
            }
            return widget ? QString::fromLatin1(widget->metaObject()->className()) + u' ' +
                                widget->objectName()
                          : u"nothing"_s;
        };

        grid()->setFocus(Qt::OtherFocusReason);
        QTRY_COMPARE(controlOf(QApplication::focusWidget()), u"Grid"_s);
        QStringList order = {u"Grid"_s};
        for (int press = 0; press < controls.size(); ++press) {
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
            order.append(controlOf(QApplication::focusWidget()));
        }
        if (!forward)
            std::reverse(controls.begin() + 1, controls.end());
        controls.append(u"Grid"_s);
        QCOMPARE(order, controls);
    }

    // Both grids are white with black text, also on a dark desktop, whether
    // its colours were set before the window came up or change while it is.
    void gridsAreWhiteWithBlackText_data()
    {
        QTest::addColumn<bool>("darkBeforeStart");
        QTest::newRow("dark before the window comes up") << true;
        QTest::newRow("dark while the window is up") << false;
    }

    void gridsAreWhiteWithBlackText()
    {
        QFETCH(bool, darkBeforeStart);

        const QPalette desktop = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(desktop); });
        QPalette dark = desktop;
        for (const QPalette::ColorRole role :
             {QPalette::Base, QPalette::Window, QPalette::Button, QPalette::AlternateBase})
            dark.setColor(role, QColor(0x20, 0x20, 0x20));
        for (const QPalette::ColorRole role :
             {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            dark.setColor(role, QColor(0xF0, 0xF0, 0xF0));

        if (darkBeforeStart)
            QApplication::setPalette(dark);
        startWithBook();
        if (!darkBeforeStart)
            QApplication::setPalette(dark);
        QCoreApplication::processEvents();

        for (const Grid* shown : {grid(), totals()}) {
            for (const QWidget* face :
                 {static_cast<QWidget*>(shown->view()), shown->view()->viewport()}) {
                for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                    const QString where = shown->objectName() + u' ' +
                                          QString::fromLatin1(face->metaObject()->className());
                    QVERIFY2(face->palette().color(group, QPalette::Base) == Qt::white,
                             qPrintable(where));
                    QVERIFY2(face->palette().color(group, QPalette::Text) == Qt::black,
                             qPrintable(where));
                }
            }
        }
    }

    // File > Import Statement: after Open, Ctrl+I, offered while the book has
    // a card.
    void importItem()
    {
        start();
        const QList<QAction*> items = form->findChild<QMenu*>(u"MenuFile"_s)->actions();
        QCOMPARE(items.size(), 11);
        QCOMPARE(items.at(1)->objectName(), u"OpenItem"_s);
        QCOMPARE(items.at(2)->objectName(), u"RecentMenu"_s);
        QCOMPARE(items.at(3)->objectName(), u"ImportItem"_s);
        QCOMPARE(items.at(3)->text(), u"&Import Statement..."_s);
        QCOMPARE(items.at(3)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
        QVERIFY(!action(u"ImportItem"_s)->isEnabled());

        openThroughDialog(writeBook(u"EMPTY.VNT"_s, CardBook{}));
        QVERIFY(!action(u"ImportItem"_s)->isEnabled());
        openThroughDialog(writeBook(u"House.vnt"_s, householdBook()));
        QVERIFY(action(u"ImportItem"_s)->isEnabled());
        const auto newBook = whenModal(u"NewForm"_s, [](QWidget* dialog) {
            VARNET_FIND(QLineEdit, name, dialog, u"NameBox"_s);
            QTest::keyClicks(name, u"FRESH"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        action(u"NewItem"_s)->trigger();
        QVERIFY(newBook.ran());
        QVERIFY(!action(u"ImportItem"_s)->isEnabled());
    }

    // A statement of each format into the household book: the window opens
    // on the file chosen, OK stores its new rows (the May 20 payment is the
    // book's already) and the overview shows them.
    void importsAStatement_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("visaRow");

        const QString limit = u"5,000.00"_s;
        QTest::newRow("OFX") << u"card.ofx"_s << 4
                             << QStringList{u"First Bank  Visa"_s, u"1,354.49"_s, u"101.34"_s,
                                            u"200.00"_s,           u"12.34"_s,    u"1,500.00"_s,
                                            u"3,500.00"_s};
        QTest::newRow("QFX")
            << u"card.qfx"_s << 3
            << QStringList{u"First Bank  Visa"_s, u"1,584.50"_s, u"53.92"_s, u"60.00"_s, u"12.34"_s,
                           u"1,500.00"_s,         u"3,500.00"_s};
        QTest::newRow("QIF") << u"card.qif"_s << 4
                             << QStringList{u"First Bank  Visa"_s, u"1,354.49"_s, u"101.34"_s,
                                            u"200.00"_s,           u"12.34"_s,    u"1,500.00"_s,
                                            u"3,500.00"_s};
        QTest::newRow("CSV") << u"card.csv"_s << 3
                             << QStringList{u"First Bank  Visa"_s, u"1,354.49"_s, u"91.34"_s,
                                            u"200.00"_s,           u"12.34"_s,    u"1,500.00"_s,
                                            u"3,500.00"_s};
    }

    void importsAStatement()
    {
        QFETCH(QString, file);
        QFETCH(int, stored);
        QFETCH(QStringList, visaRow);
        startWithBook();
        const int before = book.book().Payments.count() + book.book().Purchases.count() +
                           book.book().Advances.count();
        QVERIFY(!book.changed());

        ModalStep preview;
        chooseStatement(QStringLiteral(VARNET_TEST_DATA "/statements/") + file, [&] {
            preview = whenModal(u"ImportForm"_s, [&](QWidget* dialog) {
                VARNET_FIND(Grid, rows, dialog, u"Grid"_s);
                if (file != u"card.qfx")
                    QCOMPARE(rows->cellText(2, 6), u"already in the book"_s);
                clickButton(dialog, u"OKBtn"_s);
            });
        });
        QVERIFY(preview.ran());

        QCOMPARE(book.book().Payments.count() + book.book().Purchases.count() +
                     book.book().Advances.count(),
                 before + stored);
        QVERIFY(book.changed());
        QCOMPARE(list(u"lstMonth"_s)->text(), u"May"_s);
        QCOMPARE(rowOf(grid(), 1), visaRow);
    }

    // Cancel in the preview stores nothing; a file that cannot be read is
    // refused whole with its reason.
    void importCancelledOrRefusedStoresNothing()
    {
        startWithBook();
        const CardBook original = book.book();
        ModalStep cancel;
        chooseStatement(QStringLiteral(VARNET_TEST_DATA "/statements/card.ofx"), [&] {
            cancel = whenModal(u"ImportForm"_s,
                               [](QWidget* dialog) { clickButton(dialog, u"CancelBtn"_s); });
        });
        QVERIFY(cancel.ran());
        QVERIFY(book.book() == original);
        QVERIFY(!book.changed());

        QFile damaged(fixture.filePath(u"broken.qif"_s));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write("!Type:CCard\nD5/3/26\nT-45.67\n^\nD5/4/26\nT-1.00\n");
        damaged.close();
        ModalStep told;
        chooseStatement(damaged.fileName(), [&] {
            told = answerMessage(u"    broken.qif cannot be imported."_s + LineBreak + LineBreak +
                                     u"    Line 5: the record that starts here does not end "
                                     u"with a line \"^\"."_s,
                                 u"ExImage"_s, u"OKBtn"_s);
        });
        QVERIFY(told.ran());
        QVERIFY(book.book() == original);
        QVERIFY(!book.changed());
    }

private:
    void start(const QString& commandLine = {})
    {
        form = std::make_unique<MainForm>(book, fixture.messenger(), commandLine,
                                          [this] { return today; });
        form->showModeless();
        // The book named on the command line is opened once the window is up,
        // as the start-up does (forms/startup.h).
        form->openCommandLineBook();
    }

    void startWithBook() { start(writeBook(u"House.vnt"_s, householdBook())); }

    // The window on a book that has changes and has never had a file.
    void startWithUnsavedBook()
    {
        book = OpenBook(householdBook(), {}, {});
        start();
        QVERIFY(renameInstitution(book, 2, "Changed Trust"));
    }

    QString writeBook(const QString& name, const CardBook& content)
    {
        const QString path = fixture.filePath(name);
        if (const Status saved = saveCardBook(content, path); !saved)
            qFatal("cannot write the fixture book %s", qPrintable(saved.error()));
        return path;
    }

    // The statement command from the statement button or the Edit menu.
    void statementCommand(bool fromMenu)
    {
        if (!fromMenu) {
            clickButton(form.get(), u"Picture5"_s);
            return;
        }
        for (QAction* item : arrayItems(u"AccBankMonthItem"_s))
            if (platform::arrayIndex(item) == 2)
                item->trigger();
    }

    // Arranges `step` on the statement window when it comes up modally.
    ModalStep whenStatement(std::function<void(AddForm*)> step, CallSite where = {})
    {
        return whenModal(
            u"AddForm"_s,
            [step](QWidget* window) {
                auto* statement = qobject_cast<AddForm*>(window);
                QVERIFY(statement);
                step(statement);
            },
            DefaultModalTimeoutMs, where);
    }

    void openThroughDialog(const QString& path)
    {
        const auto chosen = chooseInOpenDialog(path);
        action(u"OpenItem"_s)->trigger();
        QVERIFY(chosen.ran());
    }

    // File > Import Statement with `path` chosen in its file dialog;
    // `afterChosen` arranges what the choice opens next.
    void chooseStatement(const QString& path, std::function<void()> afterChosen = {})
    {
        const auto chosen = whenModal(u"OpenDialog"_s, [=](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), u"Import Statement"_s);
            QCOMPARE(dialog->nameFilters(), QStringList{u"Statements (*.ofx *.qfx *.qif *.csv)"_s});
            VARNET_FIND(QLineEdit, name, dialog, u"fileNameEdit"_s);
            name->setText(path);
            static_cast<QDialog*>(dialog)->accept();
            if (afterChosen)
                afterChosen();
        });
        action(u"ImportItem"_s)->trigger();
        QVERIFY(chosen.ran());
    }

    // A selection in a list, as the user makes it.
    void choose(const QString& name, int position) { list(name)->setListIndex(position); }

    ComboList* list(const QString& name) const { return form->findChild<ComboList*>(name); }
    Grid* grid() const { return form->findChild<Grid*>(u"Grid"_s); }
    Grid* totals() const { return form->findChild<Grid*>(u"gridTotals"_s); }
    platform::Label* statusLine() const
    {
        return form->findChild<platform::Label*>(u"lblNoStatement"_s);
    }
    QString statusText() const { return statusLine()->text(); }

    // The note of every cell of `grid`, the heading row first (which has none).
    static Cells notesOf(const Grid* grid)
    {
        Cells notes;
        for (int row = 0; row < grid->rows(); ++row) {
            QStringList cells;
            for (int col = 0; col < grid->cols(); ++col)
                cells.append(grid->cellNote(row, col));
            notes.append(cells);
        }
        return notes;
    }

    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }

    QList<QAction*> arrayItems(const QString& name) const
    {
        QList<QAction*> items = form->findChildren<QAction*>(name);
        std::sort(items.begin(), items.end(), [](const QAction* a, const QAction* b) {
            return platform::arrayIndex(a) < platform::arrayIndex(b);
        });
        return items;
    }

    // The item `name`, or item `index` of the item array `name`.
    QAction* menuItem(const QString& name, int index = -1) const
    {
        if (index < 0)
            return action(name);
        for (QAction* item : arrayItems(name))
            if (platform::arrayIndex(item) == index)
                return item;
        return nullptr;
    }

    QStringList arrayCaptions(const QString& name) const
    {
        QStringList captions;
        for (const QAction* item : arrayItems(name))
            captions.append(item->text());
        return captions;
    }

    // lstDisp, lstCard, lstMonth, lstYear, the statement button, Edit.
    QList<bool> bookControlsEnabled() const
    {
        QList<bool> enabled;
        for (const QString& name :
             {u"lstDisp"_s, u"lstCard"_s, u"lstMonth"_s, u"lstYear"_s, u"Picture5"_s})
            enabled.append(form->findChild<QWidget*>(name)->isEnabled());
        enabled.append(action(u"EditItem"_s)->isEnabled());
        return enabled;
    }

    void verifyEmptyOverview()
    {
        QCOMPARE(grid()->rows(), 2);
        QCOMPARE(rowOf(grid(), 0), OverviewHeadingRow);
        QCOMPARE(rowOf(grid(), 1), QStringList(7));
        QVERIFY(!totals()->isHidden());
        QCOMPARE(rowOf(totals(), 0), (QStringList{u"Totals"_s, {}, {}, {}, {}, {}, {}}));
        QCOMPARE(list(u"lstCard"_s)->count(), 0);
    }

    QDate today;
    OpenBook book;
    FormWindowTest fixture;
    QByteArray dataHome;
    std::unique_ptr<MainForm> form;
};

QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
