// The import window driven through its real widgets and real modal loops on
// the offscreen platform, with "today" 15 June 2026 and the settings in the
// test's own folder.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/import/csvstatement.h"
#include "book/import/ofxstatement.h"
#include "book/import/statementimport.h"
#include "book/records/cardbook.h"
#endif
#include "forms/import/importform.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "tests/forms/messagestep.h"
#include "tests/support/cents.h"
#include "tests/support/controltexts.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QFile>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <memory>
#include <optional>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::ComboList;
using platform::Grid;

namespace {

const QDate June15(2026, 6, 15);

QByteArray fixture(const QString& name)
{
    QFile file(QStringLiteral(VARNET_TEST_DATA "/statements/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no fixture %s", qPrintable(name));
    return file.readAll();
}

// Two cards; the second has the account the OFX fixture names by its last
// four digits, and the May 3 purchase of that statement.
OpenBook twoCardBook()
{
    OpenBook book;
    AccountData visa;
    visa.AccountNumber = "4000 1234 5678 9010";
    book.addCard(visa, InstitutionData{"First Bank", "", "", "", "", "", ""});
    AccountData juniper;
    juniper.AccountNumber = "5500 0000 0000 4321";
    book.addCard(juniper, InstitutionData{"Juniper Ridge", "", "", "", "", "", ""});
    book.addPurchase(PurchaseRecord{cents(4567), "Groceries", "Hollow Oak Grocers & Deli",
                                    monthKey(2026, 2, 5), "05/03/26"});
    return book;
}

ImportSource ofxSource()
{
    ImportSource source;
    source.fileName = u"/somewhere/card.ofx"_s;
    Result<Statement> read = readOfx(fixture(u"card.ofx"_s));
    if (!read)
        qFatal("%s", qPrintable(read.error()));
    source.statement = std::move(read).value();
    return source;
}

ImportSource csvSource(const QString& name)
{
    ImportSource source;
    source.fileName = u"/somewhere/"_s + name;
    source.csvText = decodeStatementText(fixture(name));
    return source;
}

QStringList columnOf(const Grid* grid, int col)
{
    QStringList cells;
    for (int row = 1; row < grid->rows(); ++row)
        cells.append(grid->cellText(row, col));
    return cells;
}

} // namespace

class ImportFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        // The settings of this test only, never the user's.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fixture.path());
        QCoreApplication::setOrganizationName(u"VarnetTest"_s);
        QCoreApplication::setApplicationName(u"ImportFormTest"_s);
        form = std::make_unique<ImportForm>(fixture.messenger());
        book = twoCardBook();
    }

    void cleanup()
    {
        fixture.tearDown();
        form.reset();
    }

    // The OFX statement opens on the card its account number names, shows
    // every transaction as it will be stored, and finds the one the book has.
    void previewsAStatement()
    {
        const std::optional<StatementImport> import = run(ofxSource(), 1, [&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), u"Import Statement"_s);
            VARNET_FIND(platform::Label, file, dialog, u"lblFile"_s);
            QCOMPARE(file->text(), u"card.ofx  (OFX, account XXXXXXXXXXXX4321)"_s);
            VARNET_FIND(ComboList, cards, dialog, u"lstCard"_s);
            QCOMPARE(cards->count(), 2);
            QCOMPARE(cards->text(), u"Juniper Ridge  Visa"_s);
            VARNET_FIND(QWidget, frame, dialog, u"fraColumns"_s);
            QVERIFY(frame->isHidden());

            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(rowOf(grid, 0), (QStringList{u"Import"_s, u"Date"_s, u"Amount"_s, u"Kind"_s,
                                                  u"Item / Method"_s, u"Place"_s, u"Status"_s}));
            QCOMPARE(grid->rows(), 6);
            QCOMPARE(rowOf(grid, 1),
                     (QStringList{u"No"_s, u"05/03/26"_s, u"45.67"_s, u"Purchase"_s, u"Groceries"_s,
                                  u"Hollow Oak Grocers & Deli"_s, u"already in the book"_s}));
            QCOMPARE(rowOf(grid, 2), (QStringList{u"Yes"_s,
                                                  u"05/20/26"_s,
                                                  u"1,234.50"_s,
                                                  u"Payment"_s,
                                                  {},
                                                  u"Payment - thank you"_s,
                                                  u"new"_s}));
            QCOMPARE(columnOf(grid, 3), (QStringList{u"Purchase"_s, u"Payment"_s, u"Advance"_s,
                                                     u"Purchase"_s, u"Payment"_s}));
            VARNET_FIND(platform::Label, summary, dialog, u"lblSummary"_s);
            QCOMPARE(summary->text(), u"5 transactions: 4 new, 1 already in the book, "
                                      u"0 refused. 4 will be imported."_s);

            // On the other card the purchase is new.
            cards->setListIndex(0);
            QCOMPARE(grid->cellText(1, 6), u"new"_s);
            QCOMPARE(grid->cellText(1, 0), u"Yes"_s);
            cards->setListIndex(1);
            clickButton(dialog, u"OKBtn"_s);
        });
        QVERIFY(import);
        QCOMPARE(import->card(), 2);
        QCOMPARE(import->takenCount(), 4);

        // OK stores exactly the rows shown as new.
        QCOMPARE(import->storeInto(book), 4);
        QCOMPARE(book.book().Purchases.count(), 1 + 1);
        QCOMPARE(book.book().Payments.count(), 2);
        QCOMPARE(book.book().Advances.count(), 1);

        // The same file again: every row is in the book now.
        run(ofxSource(), 1, [&](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(columnOf(grid, 6), QStringList(5, u"already in the book"_s));
            QCOMPARE(columnOf(grid, 0), QStringList(5, u"No"_s));
            clickButton(dialog, u"CancelBtn"_s);
        });
    }

    // The kind list and the import box change the chosen rows; Space turns a
    // row's import on and off.
    void changesTheChosenRows()
    {
        const std::optional<StatementImport> import = run(ofxSource(), 1, [&](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            VARNET_FIND(ComboList, kinds, dialog, u"lstKind"_s);
            VARNET_FIND(QCheckBox, importBox, dialog, u"chkImport"_s);
            QTableView* view = grid->view();

            // The refund (row 5) is a purchase that takes the amount off.
            view->selectRow(4);
            QCOMPARE(kinds->text(), u"Payment"_s);
            kinds->setListIndex(1);
            QCOMPARE(rowOf(grid, 5),
                     (QStringList{u"Yes"_s, u"05/25/26"_s, u"-19.99"_s, u"Purchase"_s,
                                  u"Returned mug"_s, u"Caf\u00e9 Marigold refund"_s, u"new"_s}));

            // The duplicate taken in after all, with the mouse on the box.
            view->selectRow(0);
            QVERIFY(!importBox->isChecked());
            QTest::mouseClick(importBox, Qt::LeftButton, {}, QPoint(8, importBox->height() / 2));
            QCOMPARE(grid->cellText(1, 0), u"Yes"_s);
            QCOMPARE(grid->cellText(1, 6), u"already in the book"_s);

            // Two rows left out with the keyboard.
            view->setFocus();
            view->selectionModel()->clearSelection();
            view->selectRow(1);
            view->selectionModel()->select(view->model()->index(2, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QTest::keyClick(view, Qt::Key_Space);
            QCOMPARE(columnOf(grid, 0),
                     (QStringList{u"Yes"_s, u"No"_s, u"No"_s, u"Yes"_s, u"Yes"_s}));
            clickButton(dialog, u"OKBtn"_s);
        });
        QVERIFY(import);
        QCOMPARE(import->storeInto(book), 3);
        QCOMPARE(book.book().Purchases.count(), 1 + 3);
        QCOMPARE(book.book().Purchases.at(4).Amount, cents(-1999));
        QCOMPARE(book.book().Payments.count(), 0);
        QCOMPARE(book.book().Advances.count(), 0);
    }

    // Refused rows say why and cannot be taken in; with nothing to import OK
    // tells so and the window stays.
    void refusesRowsAndAnEmptyImport()
    {
        ImportSource source = ofxSource();
        source.statement->Lines[1].Date = QDate(2026, 6, 16);
        source.statement->Lines[2].Amount = cents(-3276750);
        ModalStep nothing;
        const std::optional<StatementImport> import =
            run(std::move(source), 1, [&](QWidget* dialog) {
                VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
                VARNET_FIND(QCheckBox, importBox, dialog, u"chkImport"_s);
                QCOMPARE(grid->cellText(2, 6), u"refused: date after today"_s);
                QCOMPARE(grid->cellText(3, 6), u"refused: amount too large for an entry"_s);
                QCOMPARE(grid->cellText(2, 0), u"No"_s);
                grid->view()->selectRow(1);
                QVERIFY(!importBox->isEnabled());

                grid->view()->selectAll();
                QTest::mouseClick(importBox, Qt::LeftButton, {},
                                  QPoint(8, importBox->height() / 2));
                QTest::mouseClick(importBox, Qt::LeftButton, {},
                                  QPoint(8, importBox->height() / 2));
                QCOMPARE(columnOf(grid, 0), QStringList(5, u"No"_s));
                nothing = answerMessage(u"    No transaction is marked for import."_s,
                                        u"InfoImage"_s, u"OKBtn"_s);
                clickButton(dialog, u"OKBtn"_s);
                QVERIFY(nothing.ran());
                QVERIFY(dialog->isVisible());
                clickButton(dialog, u"CancelBtn"_s);
            });
        QVERIFY(!import);
        QCOMPARE(book.book().Payments.count(), 0);
        QCOMPARE(book.book().Purchases.count(), 1);
    }

    // A file no issuer writes costs no more than a usual one: a header of
    // thousands of columns offers the first MaxCsvColumns in the lists, and a
    // cell of 40,000 characters shows as much as a cell can, with an ellipsis,
    // refused for its length.
    void showsAnOutsizedFileWithinBounds()
    {
        QString header = u"Date,Amount,Description"_s;
        for (int c = 3; c < 5000; ++c)
            header += u",Note "_s + QString::number(c);
        ImportSource source;
        source.fileName = u"/somewhere/wide.csv"_s;
        source.csvText = header + u"\r\n06/01/2026,-1.00,"_s + QString(40000, u'x') + u"\r\n"_s;
        const std::optional<StatementImport> import =
            run(std::move(source), 1, [&](QWidget* dialog) {
                for (const QString& name :
                     {u"lstDateColumn"_s, u"lstAmountColumn"_s, u"lstDescriptionColumn"_s,
                      u"lstDebitColumn"_s, u"lstCreditColumn"_s}) {
                    VARNET_FIND(ComboList, list, dialog, name);
                    QCOMPARE(list->count(), MaxCsvColumns + 1); // and "(none)"
                }
                VARNET_FIND(ComboList, description, dialog, u"lstDescriptionColumn"_s);
                QCOMPARE(description->text(), u"Description"_s);
                VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
                QCOMPARE(grid->rows(), 2);
                const QString place = grid->cellText(1, 5);
                QVERIFY2(place.size() <= 256, qPrintable(QString::number(place.size())));
                QCOMPARE(place, QString(place.size() - 1, u'x') + QChar(0x2026));
                QCOMPARE(grid->cellText(1, 6), u"refused: text over 32767 characters"_s);
                clickButton(dialog, u"CancelBtn"_s);
            });
        QVERIFY(!import);
    }

    // Windows-1252 leaves five bytes undefined; a statement's character of one
    // of them (as a byte of a Windows-1252 file, or a C1 control in UTF-8) is
    // no character of the book's and is stored as '?', as any other
    // character outside the code page.
    void storesUndefinedBytesAsQuestionMarks()
    {
        QByteArray file = "Date,Amount,Description\r\n06/01/2026,-1.00,A\x81"
                          "B\x8D"
                          "C\x8F"
                          "D\x90"
                          "E\x9D"
                          "F \x80\r\n";
        ImportSource source;
        source.fileName = u"/somewhere/odd.csv"_s;
        source.csvText = decodeStatementText(file);
        std::optional<StatementImport> import = run(std::move(source), 1, [&](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(grid->cellText(1, 5), u"A?B?C?D?E?F \u20ac"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        QVERIFY(import);
        QCOMPARE(import->storeInto(book), 1);
        QCOMPARE(book.book().Purchases.at(2).Place, std::string("A?B?C?D?E?F \x80"));

        // The same characters from UTF-8.
        source = ImportSource();
        source.fileName = u"/somewhere/odd-utf8.csv"_s;
        source.csvText =
            decodeStatementText(QByteArray("Date,Amount,Description\r\n06/02/2026,-2.00,A\xC2\x81"
                                           "B\xC2\x9D\r\n"));
        import = run(std::move(source), 1,
                     [&](QWidget* dialog) { clickButton(dialog, u"OKBtn"_s);
    });
    QVERIFY(import);
    QCOMPARE(import->storeInto(book), 1);
    QCOMPARE(book.book().Purchases.at(3).Place, std::string("A?B?"));
}

    // A CSV file's columns are chosen in the window, which reads the file again
    // at each choice, and remembered by its header row for the next file.
    void choosesAndRemembersCsvColumns()
{
    const std::optional<StatementImport> first =
        run(csvSource(u"card-noheader.csv"_s), 1, [&](QWidget* dialog) {
            VARNET_FIND(QWidget, frame, dialog, u"fraColumns"_s);
            QVERIFY(!frame->isHidden());
            VARNET_FIND(ComboList, date, dialog, u"lstDateColumn"_s);
            VARNET_FIND(ComboList, amount, dialog, u"lstAmountColumn"_s);
            VARNET_FIND(ComboList, description, dialog, u"lstDescriptionColumn"_s);
            VARNET_FIND(ComboList, order, dialog, u"lstDateOrder"_s);
            VARNET_FIND(QCheckBox, header, dialog, u"chkHeaderRow"_s);
            VARNET_FIND(QCheckBox, charges, dialog, u"chkChargesPositive"_s);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(date->text(), u"Column 1"_s);
            QCOMPARE(amount->text(), u"Column 2"_s);
            QCOMPARE(description->text(), u"Column 3"_s);
            QCOMPARE(order->text(), u"Year Month Day"_s);
            QVERIFY(!header->isChecked());
            QCOMPARE(columnOf(grid, 3), (QStringList{u"Payment"_s, u"Purchase"_s}));

            // This issuer writes charges without a minus sign.
            QTest::mouseClick(charges, Qt::LeftButton, {}, QPoint(8, charges->height() / 2));
            QCOMPARE(columnOf(grid, 3), (QStringList{u"Purchase"_s, u"Payment"_s}));
            QCOMPARE(columnOf(grid, 2), (QStringList{u"45.67"_s, u"1,234.50"_s}));

            // A column that holds no dates: the reason shows, and OK tells it.
            description->setListIndex(1);
            date->setListIndex(3);
            VARNET_FIND(platform::Label, problem, dialog, u"lblProblem"_s);
            QVERIFY(!problem->isHidden());
            QCOMPARE(problem->text(),
                     u"The file cannot be read with these columns. Line 1: \"Hollow Oak "
                     u"Grocers\" in column 3 is not a date."_s);
            QCOMPARE(grid->rows(), 1);
            const ModalStep told = answerMessage(
                u"    The file cannot be read with these columns:"_s + LineBreak + LineBreak +
                    u"    Line 1: \"Hollow Oak Grocers\" in column 3 is not a date."_s,
                u"ExImage"_s, u"OKBtn"_s);
            clickButton(dialog, u"OKBtn"_s);
            QVERIFY(told.ran());
            QVERIFY(dialog->isVisible());

            date->setListIndex(1);
            description->setListIndex(3);
            QVERIFY(problem->isHidden());
            QCOMPARE(grid->rows(), 3);
            clickButton(dialog, u"OKBtn"_s);
        });
    QVERIFY(first);
    QCOMPARE(first->rows()[0].Kind, ImportKind::Purchase);

    // The next file of that layout opens with the columns chosen.
    run(csvSource(u"card-noheader.csv"_s), 1, [&](QWidget* dialog) {
        VARNET_FIND(QCheckBox, charges, dialog, u"chkChargesPositive"_s);
        VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
        QVERIFY(charges->isChecked());
        QCOMPARE(columnOf(grid, 3), (QStringList{u"Purchase"_s, u"Payment"_s}));
        clickButton(dialog, u"CancelBtn"_s);
    });
    // Another layout is not touched by it, and the settings are this
    // test's own.
    run(csvSource(u"card.csv"_s), 1, [&](QWidget* dialog) {
        VARNET_FIND(QCheckBox, charges, dialog, u"chkChargesPositive"_s);
        QVERIFY(!charges->isChecked());
        clickButton(dialog, u"CancelBtn"_s);
    });
    QSettings settings;
    QVERIFY(settings.fileName().startsWith(fixture.path()));
    settings.beginGroup(ImportForm::layoutsGroup());
    QCOMPARE(settings.childGroups().size(), 1);
}

// A semicolon file: a change of separator reads it again under its own
// columns.
void readsAgainWithAnotherSeparator()
{
    run(csvSource(u"card-semicolon.csv"_s), 1, [&](QWidget* dialog) {
        VARNET_FIND(ComboList, separator, dialog, u"lstSeparator"_s);
        VARNET_FIND(ComboList, debit, dialog, u"lstDebitColumn"_s);
        VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
        QCOMPARE(separator->text(), u"Semicolon"_s);
        QCOMPARE(debit->text(), u"Debit"_s);
        QCOMPARE(columnOf(grid, 5),
                 (QStringList{u"Caf\u00e9 M\u00fchlbach"_s, u"Zahlung"_s, u"Kiosk; Bahnhof"_s}));
        separator->setListIndex(0);
        QCOMPARE(debit->count(), 2); // (none) and the one column of the file
        QCOMPARE(grid->rows(), 1);
        separator->setListIndex(1);
        VARNET_FIND(ComboList, credit, dialog, u"lstCreditColumn"_s);
        VARNET_FIND(ComboList, description, dialog, u"lstDescriptionColumn"_s);
        debit->setListIndex(3);
        credit->setListIndex(4);
        description->setListIndex(2);
        QCOMPARE(grid->rows(), 4);
        QCOMPARE(columnOf(grid, 2), (QStringList{u"1,045.67"_s, u"1,234.50"_s, u"8.20"_s}));
        clickButton(dialog, u"CancelBtn"_s);
    });
}

// Lines above the header: the statement starts on the header found under
// them, the lists offer its columns, and the start line moves with the spin
// box, which passes over blank lines; the choice is remembered.
void startsUnderTheLinesAbove()
{
    const std::optional<StatementImport> import =
        run(csvSource(u"card-preamble.csv"_s), 1, [&](QWidget* dialog) {
            VARNET_FIND(platform::Label, start, dialog, u"lblStartLine"_s);
            VARNET_FIND(QSpinBox, spin, dialog, u"spnStartLine"_s);
            VARNET_FIND(ComboList, date, dialog, u"lstDateColumn"_s);
            VARNET_FIND(ComboList, description, dialog, u"lstDescriptionColumn"_s);
            VARNET_FIND(QCheckBox, header, dialog, u"chkHeaderRow"_s);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            VARNET_FIND(platform::Label, problem, dialog, u"lblProblem"_s);
            QCOMPARE(start->text(), u"The statement starts on line 6."_s);
            QCOMPARE(spin->value(), 6);
            QCOMPARE(spin->maximum(), 9);
            QCOMPARE(entriesOf(date), (QStringList{u"(none)"_s, u"Transaction Date"_s,
                                                   u"Post Date"_s, u"Description"_s, u"Amount"_s}));
            QCOMPARE(date->text(), u"Transaction Date"_s);
            QCOMPARE(description->text(), u"Description"_s);
            QVERIFY(header->isChecked());
            QCOMPARE(columnOf(grid, 1), (QStringList{u"05/03/26"_s, u"05/20/26"_s, u"05/25/26"_s}));
            QCOMPARE(columnOf(grid, 3), (QStringList{u"Purchase"_s, u"Payment"_s, u"Purchase"_s}));

            // Down past the blank line 5 to the balance line, then to the
            // first line: its cells name the columns now, and none holds
            // dates.
            spin->stepBy(-1);
            QCOMPARE(spin->value(), 4);
            QCOMPARE(start->text(), u"The statement starts on line 4."_s);
            spin->setValue(1);
            QCOMPARE(start->text(), u"The statement starts on line 1."_s);
            QCOMPARE(entriesOf(date), (QStringList{u"(none)"_s, u"Account Name:"_s,
                                                   u"Juniper Ridge Rewards Visa"_s}));
            QCOMPARE(date->text(), u"(none)"_s);
            QVERIFY(!problem->isHidden());
            QCOMPARE(problem->text(),
                     u"The file cannot be read with these columns. Choose the column of the "
                     u"dates."_s);

            // Up again, over the blank line, to the header.
            spin->setValue(4);
            spin->stepBy(1);
            QCOMPARE(spin->value(), 6);
            QVERIFY(problem->isHidden());
            QCOMPARE(date->text(), u"Transaction Date"_s);
            QCOMPARE(grid->rows(), 4);

            // The start line without its names: the header is a row of
            // text, no transaction.
            QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(8, header->height() / 2));
            QCOMPARE(date->text(), u"Column 1"_s);
            QCOMPARE(problem->text(),
                     u"The file cannot be read with these columns. Line 6: \"Transaction "
                     u"Date\" in column 1 is not a date."_s);
            QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(8, header->height() / 2));
            QVERIFY(problem->isHidden());
            clickButton(dialog, u"OKBtn"_s);
        });
    QVERIFY(import);
    QCOMPARE(import->rows().size(), std::size_t(3));
    QCOMPARE(import->rows()[0].Source.Line, 7);

    // The next statement of the bank, with a line more above its header,
    // opens with the columns remembered by the header's names.
    ImportSource next = csvSource(u"card-preamble.csv"_s);
    next.csvText.prepend(u"Juniper Ridge Bank\r\n"_s);
    QSettings settings;
    settings.beginGroup(ImportForm::layoutsGroup());
    QCOMPARE(settings.childGroups().size(), 1);
    run(std::move(next), 1, [&](QWidget* dialog) {
        VARNET_FIND(platform::Label, start, dialog, u"lblStartLine"_s);
        VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
        QCOMPARE(start->text(), u"The statement starts on line 7."_s);
        QCOMPARE(grid->rows(), 4);
        clickButton(dialog, u"CancelBtn"_s);
    });
}

// A column of debit and credit words under amounts that are all positive
// gives the signs; it wins over the box for charges without a minus sign,
// which counts again once the column is "(none)". The window says which rule
// reads the signs.
void readsTheSignsFromATypeColumn()
{
    const std::optional<StatementImport> import =
        run(csvSource(u"card-type.csv"_s), 1, [&](QWidget* dialog) {
            VARNET_FIND(ComboList, type, dialog, u"lstTypeColumn"_s);
            VARNET_FIND(QCheckBox, charges, dialog, u"chkChargesPositive"_s);
            VARNET_FIND(platform::Label, signs, dialog, u"lblSignRule"_s);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QCOMPARE(entriesOf(type).first(), u"(none)"_s);
            QCOMPARE(type->text(), u"Transaction Type"_s);
            QVERIFY(!charges->isEnabled());
            QCOMPARE(signs->text(),
                     u"Charges and credits as the column \"Transaction Type\" says."_s);
            const QStringList typed{u"Purchase"_s, u"Payment"_s, u"Payment"_s, u"Purchase"_s};
            QCOMPARE(columnOf(grid, 3), typed);

            type->setListIndex(0);
            QVERIFY(charges->isEnabled());
            QCOMPARE(signs->text(), u"Charges are the amounts with a minus sign."_s);
            QCOMPARE(columnOf(grid, 3), QStringList(4, u"Payment"_s));
            QTest::mouseClick(charges, Qt::LeftButton, {}, QPoint(8, charges->height() / 2));
            QCOMPARE(signs->text(), u"Charges are the amounts without a minus sign."_s);
            QCOMPARE(columnOf(grid, 3), QStringList(4, u"Purchase"_s));

            type->setListIndex(6);
            QVERIFY(!charges->isEnabled());
            QCOMPARE(columnOf(grid, 3), typed);
            clickButton(dialog, u"OKBtn"_s);
        });
    QVERIFY(import);
    QCOMPARE(import->rows()[1].Kind, ImportKind::Payment);
    QCOMPARE(import->rows()[1].Amount, cents(123450));

    // Remembered with the file's header.
    run(csvSource(u"card-type.csv"_s), 1, [&](QWidget* dialog) {
        VARNET_FIND(ComboList, type, dialog, u"lstTypeColumn"_s);
        VARNET_FIND(QCheckBox, charges, dialog, u"chkChargesPositive"_s);
        QCOMPARE(type->text(), u"Transaction Type"_s);
        QVERIFY(charges->isChecked());
        clickButton(dialog, u"CancelBtn"_s);
    });
}

// A layout saved before the start line and the type column were kept opens
// as it was saved.
void opensALayoutSavedBefore()
{
    const QString key = u"Transaction Date,Posted Date,Description,Amount"_s;
    QSettings settings;
    settings.beginGroup(ImportForm::layoutsGroup());
    settings.beginGroup(QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex()));
    const QList<std::pair<QString, QVariant>> saved = {
        {u"headerRow"_s, key},  {u"separator"_s, u","_s},
        {u"header"_s, true},    {u"date"_s, 1},
        {u"amount"_s, 3},       {u"debit"_s, -1},
        {u"credit"_s, -1},      {u"description"_s, 2},
        {u"order"_s, u"MDY"_s}, {u"chargesPositive"_s, true},
        {u"decimal"_s, u"."_s}};
    for (const auto& [name, value] : saved)
        settings.setValue(name, value);
    settings.sync();

    run(csvSource(u"card.csv"_s), 1, [&](QWidget* dialog) {
        VARNET_FIND(ComboList, date, dialog, u"lstDateColumn"_s);
        VARNET_FIND(ComboList, type, dialog, u"lstTypeColumn"_s);
        VARNET_FIND(QCheckBox, charges, dialog, u"chkChargesPositive"_s);
        VARNET_FIND(platform::Label, start, dialog, u"lblStartLine"_s);
        QCOMPARE(date->text(), u"Posted Date"_s);
        QCOMPARE(type->text(), u"(none)"_s);
        QVERIFY(charges->isChecked());
        QCOMPARE(start->text(), u"The statement starts on line 1."_s);
        clickButton(dialog, u"CancelBtn"_s);
    });
}

// Rows no view would show and rows of a zero amount are left out with the
// reason; the user can take them in.
void leavesOutRowsNoViewShows()
{
    const std::optional<StatementImport> import =
        run(csvSource(u"bank-old.csv"_s), 1, [&](QWidget* dialog) {
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            VARNET_FIND(platform::Label, summary, dialog, u"lblSummary"_s);
            QCOMPARE(columnOf(grid, 6),
                     (QStringList{u"zero amount"_s, u"before 2022: no view shows it"_s, u"new"_s,
                                  u"zero amount"_s}));
            QCOMPARE(columnOf(grid, 0), (QStringList{u"No"_s, u"No"_s, u"Yes"_s, u"No"_s}));
            QCOMPARE(summary->text(), u"4 transactions: 4 new, 0 already in the book, "
                                      u"0 refused. 1 will be imported."_s);
            grid->view()->setFocus();
            grid->view()->selectRow(1);
            QTest::keyClick(grid->view(), Qt::Key_Space);
            QCOMPARE(grid->cellText(2, 0), u"Yes"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
    QVERIFY(import);
    QCOMPARE(import->storeInto(book), 2);
    QCOMPARE(book.book().Purchases.at(2).Key, monthKey(2010, 1, 12));
}

// The window opens with the focus in the grid, Tab leaves the grid for
// the kind list, and Escape is Cancel.
void keyboard()
{
    const std::optional<StatementImport> import = run(ofxSource(), 1, [&](QWidget* dialog) {
        VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
        VARNET_FIND(ComboList, kinds, dialog, u"lstKind"_s);
        QTRY_COMPARE(QApplication::focusWidget(), grid->view());
        QTest::keyClick(grid->view(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), kinds);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(!import);
}

// A file of two accounts: the account list offers each with its count of
// rows, each account shows its own rows and opens on the card its number
// names; the card chosen for one stays with it, and OK takes every account's
// rows.
void severalAccountsEachWithItsCard()
{
    Result<ImportSource> source =
        readImportSource(QStringLiteral(VARNET_TEST_DATA "/statements/two-accounts.ofx"));
    QVERIFY2(source, qPrintable(source.error()));
    const std::optional<StatementImport> import =
        run(std::move(source).value(), 2, [&](QWidget* dialog) {
            VARNET_FIND(ComboList, accounts, dialog, u"lstAccount"_s);
            VARNET_FIND(ComboList, cards, dialog, u"lstCard"_s);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            VARNET_FIND(platform::Label, encoding, dialog, u"lblEncoding"_s);
            VARNET_FIND(platform::Label, summary, dialog, u"lblSummary"_s);
            QVERIFY(accounts->isVisible());
            QCOMPARE(accounts->count(), 2);
            QCOMPARE(accounts->itemText(0), u"************9010  (2 rows)"_s);
            QCOMPARE(accounts->itemText(1), u"************4321  (3 rows)"_s);
            QVERIFY(accounts->y() < cards->y());
            QCOMPARE(encoding->text(), u"Characters: UTF-8"_s);
            QVERIFY(summary->text().startsWith(u"5 transactions in 2 accounts: "_s));

            QCOMPARE(cards->listIndex(), 0);
            QCOMPARE(columnOf(grid, 5), (QStringList{u"Pinecrest Diner"_s, u"Pinecrest Diner"_s}));
            QCOMPARE(grid->cellText(2, 6),
                     u"refused: line 37: <TRNAMT> \"abc\" is not an amount"_s);

            accounts->setListIndex(1);
            QCOMPARE(cards->listIndex(), 1);
            QCOMPARE(columnOf(grid, 5), (QStringList{u"Sable Street Books"_s,
                                                     u"Sable Street Books"_s, u"Elm Row ATM"_s}));
            cards->setListIndex(0); // this account to the first card too
            accounts->setListIndex(0);
            QCOMPARE(cards->listIndex(), 0);
            cards->setListIndex(1); // and the first account to the second
            accounts->setListIndex(1);
            QCOMPARE(cards->listIndex(), 0);
            clickButton(dialog, u"OKBtn"_s);
        });
    QVERIFY(import);
    QCOMPARE(import->card(0), 2);
    QCOMPARE(import->card(1), 1);
    QCOMPARE(import->takenCount(), 4);
}

// A QIF file names no date order: the line above the grid says the order
// read and why, and the date order list changes it.
void qifDateOrderShownAndChosen()
{
    Result<ImportSource> source =
        readImportSource(QStringLiteral(VARNET_TEST_DATA "/statements/dayfirst.qif"));
    QVERIFY2(source, qPrintable(source.error()));
    const std::optional<StatementImport> import =
        run(std::move(source).value(), 1, [&](QWidget* dialog) {
            VARNET_FIND(ComboList, order, dialog, u"lstDateOrder"_s);
            VARNET_FIND(platform::Label, dates, dialog, u"lblDateOrder"_s);
            VARNET_FIND(platform::Label, encoding, dialog, u"lblEncoding"_s);
            VARNET_FIND(ComboList, accounts, dialog, u"lstAccount"_s);
            VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
            QVERIFY(!accounts->isVisible());
            QVERIFY(order->isVisible());
            QVERIFY(dates->isVisible());
            QVERIFY(dates->y() + dates->height() <= grid->y());
            QCOMPARE(order->text(), u"Day Month Year"_s);
            QCOMPARE(dates->text(), u"Dates are read day first (DD/MM/YY), as dates written "
                                    u"with dots are (03.11.25)."_s);
            QCOMPARE(encoding->text(), u"Characters: Windows-1252"_s);
            QCOMPARE(columnOf(grid, 1), (QStringList{u"11/03/25"_s, u"11/07/25"_s, u"11/10/25"_s}));

            order->setListIndex(0);
            QCOMPARE(dates->text(), u"Dates are read month first (MM/DD/YY), as chosen."_s);
            QCOMPARE(columnOf(grid, 1), (QStringList{u"03/11/25"_s, u"07/11/25"_s, u"10/11/25"_s}));
            order->setListIndex(1);
            clickButton(dialog, u"OKBtn"_s);
        });
    QVERIFY(import);
    QCOMPARE(import->rows().front().Source.Date, QDate(2025, 11, 3));
}

// Dates that tell both orders: the order most fit is read, the others are
// refused with its name.
void qifDatesThatDisagree()
{
    Result<ImportSource> source =
        readImportSource(QStringLiteral(VARNET_TEST_DATA "/statements/mixed-order.qif"));
    QVERIFY2(source, qPrintable(source.error()));
    run(std::move(source).value(), 1, [&](QWidget* dialog) {
        VARNET_FIND(platform::Label, dates, dialog, u"lblDateOrder"_s);
        VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
        QCOMPARE(dates->text(), u"Dates are read day first (DD/MM/YY), the order most of the "
                                u"file's dates fit; the others are refused."_s);
        QCOMPARE(grid->cellText(3, 6), u"refused: line 10: not a date in the order DD/MM/YY"_s);
        QCOMPARE(grid->cellText(3, 0), u"No"_s);
        clickButton(dialog, u"CancelBtn"_s);
    });
}

// A CSV file keeps its date order list among its columns, and the line above
// the grid says why the order was chosen.
void csvDateOrderLine()
{
    Result<ImportSource> source =
        readImportSource(QStringLiteral(VARNET_TEST_DATA "/statements/dayfirst.csv"));
    QVERIFY2(source, qPrintable(source.error()));
    run(std::move(source).value(), 1, [&](QWidget* dialog) {
        VARNET_FIND(ComboList, order, dialog, u"lstDateOrder"_s);
        VARNET_FIND(platform::Label, dates, dialog, u"lblDateOrder"_s);
        VARNET_FIND(platform::Frame, columns, dialog, u"fraColumns"_s);
        VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
        QCOMPARE(order->parentWidget(), columns);
        QCOMPARE(order->text(), u"Day Month Year"_s);
        QCOMPARE(dates->text(), u"Dates are read day first (DD/MM/YY), as dates written with "
                                u"dots are (05.12.25)."_s);
        QCOMPARE(grid->cellText(1, 1), u"12/05/25"_s);
        order->setListIndex(0);
        QCOMPARE(dates->text(), u"Dates are read month first (MM/DD/YY), as chosen."_s);
        clickButton(dialog, u"CancelBtn"_s);
    });
}

// Lines above a CSV file's header do not count for the dates' order: the
// line above the grid gives the reason the rows under the header tell, and
// moving the start line reads the order again from the dates under it.
void csvDateOrderUnderTheLinesAbove()
{
    run(csvSource(u"bank-preamble-dayfirst.csv"_s), 1, [&](QWidget* dialog) {
        VARNET_FIND(ComboList, order, dialog, u"lstDateOrder"_s);
        VARNET_FIND(platform::Label, dates, dialog, u"lblDateOrder"_s);
        VARNET_FIND(platform::Label, start, dialog, u"lblStartLine"_s);
        VARNET_FIND(QSpinBox, spin, dialog, u"spnStartLine"_s);
        VARNET_FIND(Grid, grid, dialog, u"Grid"_s);
        QCOMPARE(start->text(), u"The statement starts on line 3."_s);
        QCOMPARE(order->text(), u"Day Month Year"_s);
        const QString dotted = u"Dates are read day first (DD/MM/YY), as dates written with "
                               u"dots are (03.05.26)."_s;
        QCOMPARE(dates->text(), dotted);
        QCOMPARE(columnOf(grid, 1), (QStringList{u"05/03/26"_s, u"05/07/26"_s, u"05/11/26"_s}));

        order->setListIndex(0);
        QCOMPARE(dates->text(), u"Dates are read month first (MM/DD/YY), as chosen."_s);
        // Up to the line above the header and back: the columns and the
        // order are guessed again under the start line, the choice gone.
        spin->setValue(2);
        spin->setValue(3);
        QCOMPARE(order->text(), u"Day Month Year"_s);
        QCOMPARE(dates->text(), dotted);
        clickButton(dialog, u"CancelBtn"_s);
    });
}

// The controls of every kind of file fit the window: none shown overlaps
// another, and each lies inside what holds it (the window, or the frame of
// a CSV file's columns).
void controlsDoNotOverlap_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("shown"); // controls that must be shown, as bits
    QTest::newRow("csv with a type column") << u"card-type.csv"_s << 0b011;
    QTest::newRow("csv with lines above, day first") << u"bank-preamble-dayfirst.csv"_s << 0b011;
    QTest::newRow("qif, day first") << u"dayfirst.qif"_s << 0b010;
    QTest::newRow("ofx of two accounts") << u"two-accounts.ofx"_s << 0b100;
    QTest::newRow("ofx of one account") << u"card.ofx"_s << 0b000;
}

void controlsDoNotOverlap()
{
    QFETCH(QString, file);
    QFETCH(int, shown);
    Result<ImportSource> source =
        readImportSource(QStringLiteral(VARNET_TEST_DATA "/statements/") + file);
    QVERIFY2(source, qPrintable(source.error()));
    run(std::move(source).value(), 1, [&](QWidget* dialog) {
        VARNET_FIND(QWidget, cards, dialog, u"lstCard"_s);
        VARNET_FIND(QWidget, columns, dialog, u"fraColumns"_s);
        VARNET_FIND(QWidget, dates, dialog, u"lblDateOrder"_s);
        VARNET_FIND(QWidget, accounts, dialog, u"lstAccount"_s);
        QCOMPARE(columns->isVisible(), (shown & 0b001) != 0);
        QCOMPARE(dates->isVisible(), (shown & 0b010) != 0);
        QCOMPARE(accounts->isVisible(), (shown & 0b100) != 0);
        QStringList clashes;
        for (QWidget* holder : {cards->parentWidget(), columns}) {
            if (!holder->isVisible())
                continue;
            const QList<QWidget*> controls =
                holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
            const auto name = [](const QWidget* w) {
                if (!w->objectName().isEmpty())
                    return w->objectName();
                if (const auto* label = qobject_cast<const QLabel*>(w))
                    return u"label \""_s + label->text() + u'"';
                return QString::fromLatin1(w->metaObject()->className());
            };
            for (qsizetype i = 0; i < controls.size(); ++i) {
                const QWidget* a = controls[i];
                if (!a->isVisible())
                    continue;
                if (!holder->rect().contains(a->geometry()))
                    clashes.append(name(a) + u" outside "_s + name(holder));
                for (qsizetype j = i + 1; j < controls.size(); ++j) {
                    const QWidget* b = controls[j];
                    if (b->isVisible() && a->geometry().intersects(b->geometry()))
                        clashes.append(name(a) + u" over "_s + name(b));
                }
            }
        }
        QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(u"; "_s)));
        clickButton(dialog, u"CancelBtn"_s);
    });
}

private:
// Shows the window on `source`, runs `step` on it, returns its result.
std::optional<StatementImport> run(ImportSource source, int currentCard,
                                   std::function<void(QWidget*)> step)
{
    const ModalStep shown = whenModal(u"ImportForm"_s, std::move(step));
    std::optional<StatementImport> import =
        form->askImport(book.book(), std::move(source), currentCard, June15);
    if (!shown.ran())
        qWarning("the import window's step did not run");
    return import;
}

FormWindowTest fixture;
std::unique_ptr<ImportForm> form;
OpenBook book;
}
;

QTEST_MAIN(ImportFormTest)
#include "importform_test.moc"
