// Edit > Undo and Redo in the running program, on the offscreen platform on
// 15 June 2026: each kind of change made through its window, taken back and
// made again through the menu and through the keys, the statement window's
// own keys, the changed mark at the saved state, and the history New and
// Open drop.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/file/bookfile.h"
#include "book/records/cardbook.h"
#include "book/records/keymap.h"
#endif
#include "forms/history/bookhistory.h"
#include "forms/main/mainform.h"
#include "forms/statement/addform.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "tests/forms/messagestep.h"
#include "tests/support/cents.h"
#include "tests/support/controltexts.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::Grid;

namespace {

const QDate June15(2026, 6, 15);

// Two cards with a payment, a purchase, an advance and a statement each in
// May 2026, the month the window shows after opening the book.
CardBook smallBook()
{
    CardBook book;
    for (const char* bank : {"Oak Savings", "Elm Credit"}) {
        CardRecord card;
        card.CardKind = KindVisa;
        card.Institution = bank;
        card.CreditLimit = cents(200000);
        book.Cards.append(card);
    }
    for (int card = 1; card <= 2; ++card) {
        const Text key = monthKey(2026, card, 5);
        book.Payments.append({cents(10000 * card), "Check", "Mail", key, "05/10/26"});
        book.Purchases.append({cents(2500 * card), "Lamp", "Corner Shop", key, "05/11/26"});
        book.Advances.append({cents(4000 * card), "Teller", key, "05/12/26"});
        book.Balances.append({cents(150 * card), cents(30000 * card), key});
    }
    return book;
}

QByteArray bytesOf(const OpenBook& book) { return writeCardBook(book.book()).value(); }

// The kinds of change the table below makes, each through its own window.
enum class Change { AddPayment, InterestAndBalance, EditBankData, DeleteCard, DeleteAdvance };

} // namespace

class UndoTest : public QObject {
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

    void eachChangeUndoneAndRedone_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("byKeys");
        const struct {
            const char* row;
            Change change;
            const char16_t* name;
        } changes[] = {
            {"add payment", Change::AddPayment, u"Add Payment"},
            {"interest and balance", Change::InterestAndBalance, u"Interest and Balance"},
            {"delete advance", Change::DeleteAdvance, u"Delete Advance"},
            {"edit bank data", Change::EditBankData, u"Edit Bank Data"},
            {"delete card", Change::DeleteCard, u"Delete Card"},
        };
        for (const auto& row : changes) {
            QTest::addRow("%s, menu", row.row)
                << row.change << QString::fromUtf16(row.name) << false;
            QTest::addRow("%s, keys", row.row)
                << row.change << QString::fromUtf16(row.name) << true;
        }
    }

    // The book after Undo is the book before the change byte for byte, and
    // after Redo the book with it; the grid follows each at once.
    void eachChangeUndoneAndRedone()
    {
        QFETCH(Change, change);
        QFETCH(QString, name);
        QFETCH(bool, byKeys);
        startWithBook();
        QCOMPARE(undoItem()->text(), u"&Undo"_s);
        QCOMPARE(redoItem()->text(), u"&Redo"_s);
        QVERIFY(!undoItem()->isEnabled());
        QVERIFY(!redoItem()->isEnabled());

        QByteArray before;
        make(change, before);
        const QByteArray after = bytesOf(book);
        QVERIFY(after != before);
        const QList<QStringList> changedGrid = cells();
        QCOMPARE(undoItem()->text(), u"&Undo "_s + name);
        QVERIFY(undoItem()->isEnabled());
        QVERIFY(!redoItem()->isEnabled());
        QVERIFY(book.changed());

        waitForKeyboard();
        undo(byKeys);
        QCOMPARE(bytesOf(book), before);
        QVERIFY(!book.changed());
        QVERIFY(cells() != changedGrid);
        QCOMPARE(undoItem()->text(), u"&Undo"_s);
        QVERIFY(!undoItem()->isEnabled());
        QCOMPARE(redoItem()->text(), u"&Redo "_s + name);

        redo(byKeys, Qt::Key_Y);
        QCOMPARE(bytesOf(book), after);
        QVERIFY(book.changed());
        QCOMPARE(cells(), changedGrid);
        QCOMPARE(undoItem()->text(), u"&Undo "_s + name);

        // Ctrl+Shift+Z redoes too.
        undo(byKeys);
        redo(byKeys, Qt::Key_Z);
        QCOMPARE(bytesOf(book), after);
    }

    // In the statement window Ctrl+Z takes back what was done there and no
    // more: the history from before its opening stays.
    void statementWindowUndoesOnlyItsOwnSteps()
    {
        startWithBook();
        QByteArray ignored;
        make(Change::EditBankData, ignored);
        const QByteArray beforeStatement = bytesOf(book);

        const auto worked = whenStatement([&](AddForm* statement) {
            auto* payments = statement->findChild<platform::ListBox*>(u"PayList"_s);
            QVERIFY(!statement->undoAction()->isEnabled());
            const QByteArray opened = bytesOf(book);
            addPayment(statement, u"75"_s);
            QCOMPARE(payments->count(), 2);
            QCOMPARE(statement->undoAction()->text(), u"&Undo Add Payment"_s);
            keyThroughWindow(statement, Qt::Key_Z, Qt::ControlModifier);
            // The list is drawn again at once.
            QCOMPARE(payments->count(), 1);
            QCOMPARE(bytesOf(book), opened);
            QVERIFY(!statement->undoAction()->isEnabled());
            // Below its opening lies Edit Bank Data: not for this window.
            keyThroughWindow(statement, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(bytesOf(book), opened);
            QCOMPARE(form->history().undoText(), u"&Undo Edit Bank Data"_s);
            keyThroughWindow(statement, Qt::Key_Y, Qt::ControlModifier);
            QCOMPARE(payments->count(), 2);
            keyThroughWindow(statement, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(payments->count(), 2); // nothing more to redo
            clickButton(statement, u"OKBtn"_s);
        });
        clickButton(form.get(), u"Picture5"_s);
        QVERIFY(worked.ran());
        QCOMPARE(undoItem()->text(), u"&Undo Add Payment"_s);
        undoItem()->trigger();
        QCOMPARE(bytesOf(book), beforeStatement);
        QCOMPARE(undoItem()->text(), u"&Undo Edit Bank Data"_s);
    }

    // Back at the state last saved the book has no changes: Exit asks
    // nothing. A save keeps the history, and undoing past it is a change.
    void undoToTheSavedStateLeavesNothingToSave()
    {
        startWithBook();
        QByteArray ignored;
        make(Change::EditBankData, ignored);
        make(Change::DeleteCard, ignored);
        clickButton(form.get(), u"Picture4"_s); // Save
        QVERIFY(!book.changed());
        QVERIFY(form->history().atSavedState());
        QCOMPARE(undoItem()->text(), u"&Undo Delete Card"_s);

        undoItem()->trigger();
        QVERIFY(book.changed());
        redoItem()->trigger();
        QVERIFY(!book.changed());
        undoItem()->trigger();
        undoItem()->trigger();
        QVERIFY(book.changed());
        redoItem()->trigger();
        redoItem()->trigger();
        QVERIFY(!book.changed());

        // No question comes: a message would fail as a modal step not asked for.
        action(u"ExitItem"_s)->trigger();
        QVERIFY(form->isHidden());
    }

    // New and Open start with no history.
    void newAndOpenDropTheHistory_data()
    {
        QTest::addColumn<bool>("open");
        QTest::newRow("new") << false;
        QTest::newRow("open") << true;
    }

    void newAndOpenDropTheHistory()
    {
        QFETCH(bool, open);
        startWithBook();
        QByteArray ignored;
        make(Change::EditBankData, ignored);
        undoItem()->trigger();
        make(Change::DeleteCard, ignored);
        QVERIFY(undoItem()->isEnabled());
        // The question about the changes, answered No, then the new book's
        // name or the book to open.
        const auto answered = whenModal(u"FormDialog"_s, [open, path = bookPath](QWidget* dialog) {
            if (open) {
                whenModal(u"OpenDialog"_s, [path](QWidget* window) {
                    auto* files = qobject_cast<QFileDialog*>(window);
                    QVERIFY(files);
                    VARNET_FIND(QLineEdit, fileName, files, u"fileNameEdit"_s);
                    fileName->setText(path);
                    static_cast<QDialog*>(files)->accept();
                });
            } else {
                whenModal(u"NewForm"_s, [](QWidget* window) {
                    VARNET_FIND(QLineEdit, fileName, window, u"NameBox"_s);
                    QTest::keyClicks(fileName, u"FRESH"_s);
                    clickButton(window, u"OKBtn"_s);
                });
            }
            clickButton(dialog, u"NoBtn"_s);
        });
        action(open ? u"OpenItem"_s : u"NewItem"_s)->trigger();
        QVERIFY(answered.ran());
        QCOMPARE(form->history().count(), 0);
        QVERIFY(!undoItem()->isEnabled());
        QVERIFY(!redoItem()->isEnabled());
        QCOMPARE(undoItem()->text(), u"&Undo"_s);
    }

private:
    void startWithBook()
    {
        bookPath = fixture.filePath(u"SMALL.VNT"_s);
        QVERIFY(saveCardBook(smallBook(), bookPath));
        form =
            std::make_unique<MainForm>(book, fixture.messenger(), bookPath, [] { return June15; });
        form->showModeless();
        form->openCommandLineBook();
        QCOMPARE(book.cardCount(), 2);
    }

    // The window takes its shortcut keys once it is active again.
    void waitForKeyboard()
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }

    void undo(bool byKeys)
    {
        if (byKeys)
            keyThroughWindow(form.get(), Qt::Key_Z, Qt::ControlModifier);
        else
            undoItem()->trigger();
    }

    void redo(bool byKeys, Qt::Key key)
    {
        if (!byKeys)
            redoItem()->trigger();
        else if (key == Qt::Key_Y)
            keyThroughWindow(form.get(), Qt::Key_Y, Qt::ControlModifier);
        else
            keyThroughWindow(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    }

    // Makes `change` through its windows; `before` is the book just before
    // the change itself (the statement window adds a record of zeros for a
    // month it shows, which is no change of the user's).
    void make(Change change, QByteArray& before)
    {
        switch (change) {
        case Change::AddPayment:
        case Change::InterestAndBalance:
        case Change::DeleteAdvance: {
            const auto worked = whenStatement([&](AddForm* statement) {
                before = bytesOf(book);
                if (change == Change::AddPayment)
                    addPayment(statement, u"42"_s);
                else if (change == Change::InterestAndBalance)
                    enterFigures(statement);
                else
                    deleteAdvance(statement);
                clickButton(statement, u"OKBtn"_s);
            });
            clickButton(form.get(), u"Picture5"_s);
            QVERIFY(worked.ran());
            return;
        }
        case Change::EditBankData: {
            before = bytesOf(book);
            const auto chosen = whenModal(u"CardAvForm"_s, [](QWidget* chooser) {
                whenModal(u"BankForm"_s, [](QWidget* bank) {
                    VARNET_FIND(QLineEdit, institution, bank, u"NameBox"_s);
                    institution->setText(u"Birch Mutual"_s);
                    clickButton(bank, u"OKBtn"_s);
                });
                chooser->findChild<platform::ListBox*>(u"CardList"_s)->setListIndex(0);
                clickButton(chooser, u"OKBtn"_s);
            });
            menuItem(u"AccBankMonthItem"_s, 1)->trigger();
            QVERIFY(chosen.ran());
            return;
        }
        case Change::DeleteCard: {
            before = bytesOf(book);
            const auto chosen = whenModal(u"CardAvForm"_s, [](QWidget* chooser) {
                whenModal(u"FormDialog"_s,
                          [](QWidget* question) { clickButton(question, u"YesBtn"_s); });
                chooser->findChild<platform::ListBox*>(u"CardList"_s)->setListIndex(0);
                clickButton(chooser, u"OKBtn"_s);
            });
            action(u"DelItem"_s)->trigger();
            QVERIFY(chosen.ran());
            return;
        }
        }
    }

    static void addPayment(AddForm* statement, const QString& amount)
    {
        const auto typed = whenModal(u"Add2Form"_s, [amount](QWidget* dialog) {
            QTest::keyClicks(dialog->findChild<platform::TextBox*>(u"AmtBox"_s), amount);
            auto* day = dialog->findChild<platform::TextBox*>(u"DayBox"_s);
            day->setFocus();
            QTest::keyClicks(day, u"20"_s);
            auto* method = dialog->findChild<QComboBox*>(u"Combo2"_s);
            method->setCurrentIndex(method->findText(u"Check"_s));
            dialog->findChild<QComboBox*>(u"Combo1"_s)->setCurrentText(u"Mail"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        clickButton(statement, u"Picture1"_s);
        QVERIFY(typed.ran());
    }

    static void enterFigures(AddForm* statement)
    {
        const auto entered = whenModal(u"frmInt"_s, [](QWidget* dialog) {
            dialog->findChild<platform::TextBox*>(u"txtInt"_s)->setText(u"9.75"_s);
            dialog->findChild<platform::TextBox*>(u"txtBal"_s)->setText(u"812"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        QTest::mouseDClick(findNamed<QWidget>(statement, u"BalBox"_s), Qt::LeftButton);
        QVERIFY(entered.ran());
    }

    // Delete mode (its message first), then a double click on the advance.
    static void deleteAdvance(AddForm* statement)
    {
        const auto told =
            whenModal(u"FormDialog"_s, [](QWidget* message) { clickButton(message, u"OKBtn"_s); });
        statement->findChildren<QRadioButton*>(u"chkAddDelEdit"_s).at(2)->click();
        QVERIFY(told.ran());
        QCOMPARE(statement->mode(), AddForm::Mode::Delete);
        auto* advances = statement->findChild<platform::ListBox*>(u"AdvList"_s);
        advances->setListIndex(0);
        const auto asked = whenModal(u"FormDialog"_s,
                                     [](QWidget* question) { clickButton(question, u"YesBtn"_s); });
        QTest::mouseDClick(advances->viewport(), Qt::LeftButton, {},
                           advances->visualItemRect(advances->item(0)).center());
        QVERIFY(asked.ran());
        QCOMPARE(advances->count(), 0);
        // Back to Add mode for the next opening.
        statement->findChildren<QRadioButton*>(u"chkAddDelEdit"_s).at(0)->click();
    }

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

    QList<QStringList> cells() const
    {
        const Grid* grid = form->findChild<Grid*>(u"Grid"_s);
        QList<QStringList> rows;
        for (int row = 0; row < grid->rows(); ++row)
            rows.append(rowOf(grid, row));
        return rows;
    }

    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }
    QAction* undoItem() const { return action(u"UndoItem"_s); }
    QAction* redoItem() const { return action(u"RedoItem"_s); }

    QAction* menuItem(const QString& name, int index) const
    {
        for (QAction* item : form->findChildren<QAction*>(name))
            if (platform::arrayIndex(item) == index)
                return item;
        return nullptr;
    }

    OpenBook book;
    QString bookPath;
    FormWindowTest fixture;
    QByteArray dataHome;
    std::unique_ptr<MainForm> form;
};

QTEST_MAIN(UndoTest)
#include "undo_test.moc"
