// The monthly statement window driven through its real widgets and real modal
// loops on the offscreen platform, on 15 June 2026, with the book's tables
// checked after each change.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/records/cardbook.h"
#include "book/records/format.h"
#endif
#include "forms/cards/cardavform.h"
#include "forms/history/bookhistory.h"
#include "forms/statement/add2form.h"
#include "forms/statement/addform.h"
#include "platform/controls.h"
#include "platform/twips.h"
#include "tests/forms/messagestep.h"
#include "tests/support/controltexts.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/keyboard.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::ComboList;
using platform::ListBox;
using platform::TextBox;

namespace {

const QDate June15(2026, 6, 15);
const QString FutureMonth = u"\n\rCannot display 'Monthly Statement' for future months"_s;
const QString EditMessage =
    u"Payment, Advance, and Purchase icons are disabled while 'Editing' and 'Deleting'"_s +
    LineBreak + LineBreak + u"Double click on items to Edit or Delete."_s;

Currency amount(const char* text) { return *readAmount(text); }

Text key(int card, int month, int year = 2026) { return monthKey(year, card, month); }

CardRecord card(Integer kind, const char* institution, const char* limit)
{
    CardRecord c;
    c.CardKind = kind;
    c.Institution = institution;
    c.CreditLimit = amount(limit);
    return c;
}

// Three cards. The Visa has March and April purchases interleaved in the
// table, May payments and May's interest and balance; the Discover a May
// advance.
CardBook householdBook()
{
    CardBook book;
    book.Cards.append(card(KindVisa, "First Bank  ", "5000"));
    book.Cards.append(card(KindDiscover, "Greenwood Trust", "2000"));
    book.Cards.append(card(KindStore, "Macy's", "1000"));
    book.Purchases.append({amount("10"), "Groceries", "Safeway", key(1, 3), "03/02/26"});
    book.Purchases.append({amount("40"), "Tools", "Auto Store", key(1, 4), "04/01/26"});
    book.Purchases.append({amount("20"), "Clothing  ", "Macy's  ", key(1, 3), "03/09/26"});
    book.Purchases.append({amount("30"), "Houseware", "Dept. Store", key(1, 3), "03/20/26"});
    book.Purchases.append({amount("50"), "Tools", "Auto Store", key(1, 4), "04/22/26"});
    book.Payments.append({amount("100"), "Check  ", "Mail", key(1, 5), "05/03/26"});
    book.Payments.append({amount("1234.5"), "Money Order", "Bank", key(1, 5), "05/20/26"});
    book.Advances.append({amount("200"), "Bank  ", key(2, 5), "05/12/26"});
    book.Balances.append({});
    book.Balances.append({amount("12.34"), amount("1500"), key(1, 5)});
    return book;
}

// The boxes of the entry dialog typed in as the user would.
void typeEntry(QWidget* dialog, const QString& amountText, const QString& day,
               const QString& description, const QString& place = {})
{
    auto* amountBox = dialog->findChild<TextBox*>(u"AmtBox"_s);
    auto* dayBox = dialog->findChild<TextBox*>(u"DayBox"_s);
    amountBox->clear();
    QTest::keyClicks(amountBox, amountText);
    dayBox->clear();
    QTest::keyClicks(dayBox, day);
    dialog->findChild<platform::SortedComboBox*>(u"Combo2"_s)->setText(description);
    if (!place.isEmpty())
        dialog->findChild<platform::SortedComboBox*>(u"Combo1"_s)->setText(place);
}

} // namespace

class AddFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        book = OpenBook(householdBook(), {}, {});
        chooser = std::make_unique<CardAvForm>(book, fixture.messenger());
        history = std::make_unique<BookHistory>(book);
        form =
            std::make_unique<AddForm>(book, *history, fixture.messenger(), [] { return June15; });
        form->setCardChooser([this] { return chooser->chooseCard(); });
    }

    void cleanup()
    {
        // The window is shown without a modal loop of its own; it may stay up.
        fixture.tearDown({form.get()});
        form.reset();
        chooser.reset();
        history.reset();
    }

    void layout()
    {
        QCOMPARE(form->objectName(), u"AddForm"_s);
        QCOMPARE(form->windowTitle(), u"Monthly Statement"_s);
        QVERIFY(!form->hasControlBox());
        QCOMPARE(form->client()->size(), QSize(platform::twips(8805), platform::twips(6795)));
        const QList<std::pair<const char*, QString>> frames = {
            {"Frame4", u"Add/Edit/Delete"_s},
            {"Frame6", QString()},
            {"Frame7", QString(19, u' ') + u"Credit Card"_s + QString(18, u' ')},
            {"Frame5", QString(7, u' ') + u"Month / Year"_s + QString(7, u' ')},
            {"Frame9", QString(5, u' ') + u"Interest / Balance"_s + QString(6, u' ')},
            {"Frame3", u"Payments"_s},
            {"Frame2", u"Advances"_s},
            {"Frame1", u"Purchases"_s}};
        for (const auto& [name, caption] : frames) {
            VARNET_FIND(platform::Frame, frame, form.get(), QString::fromLatin1(name));
            QCOMPARE(frame->title(), caption);
        }
        for (const char* name :
             {"lstCard", "lstMonth", "lstYear", "IntBox", "BalBox", "PayList", "AdvList", "PurList",
              "Picture1", "Picture2", "Picture3", "Label6", "BalLabel"})
            QVERIFY2(findNamed<QWidget>(form.get(), QString::fromLatin1(name)), name);
        for (int line = 1; line <= 12; ++line)
            QVERIFY(findNamed<platform::Line>(form.get(), u"Line%1"_s.arg(line)));
        const QList<std::pair<const char*, const char*>> labels = {{"Label2", "Payment"},
                                                                   {"Label3", "Advance"},
                                                                   {"Label1", "Purchase"},
                                                                   {"Label6", "Interest Paid:"},
                                                                   {"BalLabel", "Balance:"}};
        for (const auto& [name, caption] : labels)
            QCOMPARE(findNamed<platform::Label>(form.get(), QString::fromLatin1(name))->text(),
                     QString::fromLatin1(caption));
        QStringList modes;
        for (const QRadioButton* option : form->findChildren<QRadioButton*>(u"chkAddDelEdit"_s))
            modes.append(option->text());
        QCOMPARE(modes, (QStringList{u"Add"_s, u"Edit"_s, u"Delete"_s}));
        VARNET_FIND(QPushButton, ok, form.get(), u"OKBtn"_s);
        QCOMPARE(ok->text(), u"&OK"_s);
        QVERIFY(ok->isDefault());
        QCOMPARE(findNamed<QPushButton>(form.get(), u"CancelBtn"_s)->text(), u"&Cancel"_s);
        for (const char* name : {"Picture1", "Picture2", "Picture3"})
            QVERIFY2(
                !findNamed<QWidget>(form.get(), QString::fromLatin1(name))->toolTip().isEmpty(),
                name);

        // Loaded: this month of this year, in Add mode.
        form->load();
        QCOMPARE(entriesOf(list(u"lstYear"_s)),
                 (QStringList{u"2022"_s, u"2023"_s, u"2024"_s, u"2025"_s, u"2026"_s}));
        QCOMPARE(list(u"lstMonth"_s)->count(), 12);
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 5);
        QCOMPARE(list(u"lstYear"_s)->listIndex(), 4);
        QVERIFY(form->findChildren<QRadioButton*>(u"chkAddDelEdit"_s).at(0)->isChecked());
        // The entry dialog is created and loaded with the window.
        QCOMPARE(form->findChild<TextBox*>(u"MonthBox"_s)->text(), u"06"_s);
        QCOMPARE(form->findChild<TextBox*>(u"YearBox"_s)->text(), u"26"_s);
    }

    void showsTheCardsMonth()
    {
        show(1, 5);
        QCOMPARE(entriesOf(list(u"lstCard"_s)),
                 (QStringList{u"First Bank    Visa"_s, u"Discover"_s, u"Macy's"_s}));
        QCOMPARE(list(u"lstCard"_s)->listIndex(), 0);
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 4);
        QCOMPARE(list(u"lstYear"_s)->listIndex(), 4);
        QCOMPARE(
            linesOf(listBox(u"PayList"_s)),
            (QStringList{u"100.00     Check     Mail"_s, u"1,234.50     Money Order     Bank"_s}));
        QCOMPARE(linesOf(listBox(u"PurList"_s)), QStringList());
        QCOMPARE(linesOf(listBox(u"AdvList"_s)), QStringList());
        QCOMPARE(value(u"IntBox"_s), u"12.34"_s);
        QCOMPARE(value(u"BalBox"_s), u"1500"_s);

        choose(u"lstMonth"_s, 2);
        QCOMPARE(linesOf(listBox(u"PurList"_s)),
                 (QStringList{u"10.00   Groceries   Safeway"_s, u"20.00   Clothing   Macy's"_s,
                              u"30.00   Houseware   Dept. Store"_s}));
        choose(u"lstCard"_s, 1);
        choose(u"lstMonth"_s, 4);
        QCOMPARE(linesOf(listBox(u"AdvList"_s)), QStringList{u"200.00     Bank"_s});
        QCOMPARE(form->shown(), (AddForm::Shown{2, 5, 2026}));
        QVERIFY(!book.changed());
    }

    void aMonthWithoutRecords()
    {
        const int balances = book.book().Balances.count();
        show(3, 1);
        for (const char* name : {"PayList", "PurList", "AdvList"})
            QCOMPARE(listBox(QString::fromLatin1(name))->count(), 0);
        QCOMPARE(value(u"IntBox"_s), u"0"_s);
        QCOMPARE(value(u"BalBox"_s), u"0"_s);
        QCOMPARE(book.book().Balances.count(), balances + 1);
        QCOMPARE(book.book().Balances.at(balances + 1), (BalanceRecord{{}, {}, key(3, 1)}));

        // Shown again, by the lists and as the window becomes active, it adds none.
        choose(u"lstMonth"_s, 1);
        choose(u"lstMonth"_s, 0);
        form->hide();
        form->showModeless();
        QTRY_VERIFY(form->isActiveWindow());
        QCOMPARE(book.book().Balances.count(), balances + 2);
        QCOMPARE(book.book().Balances.at(balances + 2).Key, key(3, 2));
        // Only looking at a month is no change of the book.
        QVERIFY(!book.changed());
    }

    void refusesFutureMonths()
    {
        show(1, 5);
        auto refused = answerMessage(FutureMonth, u"ExImage"_s, u"OKBtn"_s);
        choose(u"lstMonth"_s, 6);
        QVERIFY(refused.ran());
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 4);
        QCOMPARE(form->shown(), (AddForm::Shown{1, 5, 2026}));
        QCOMPARE(listBox(u"PayList"_s)->count(), 2);

        // July of last year is no future month; this year's July from there is.
        choose(u"lstYear"_s, 3);
        choose(u"lstMonth"_s, 6);
        QCOMPARE(form->shown(), (AddForm::Shown{1, 7, 2025}));
        refused = answerMessage(FutureMonth, u"ExImage"_s, u"OKBtn"_s);
        choose(u"lstYear"_s, 4);
        QVERIFY(refused.ran());
        QCOMPARE(list(u"lstYear"_s)->listIndex(), 3);
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 6);
        QCOMPARE(form->shown(), (AddForm::Shown{1, 7, 2025}));
        // This month is no future month.
        choose(u"lstMonth"_s, 5);
        choose(u"lstYear"_s, 4);
        QCOMPARE(form->shown(), (AddForm::Shown{1, 6, 2026}));
    }

    void addsRecords_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("description"); // typed with trailing blanks
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("line");

        QTest::newRow("payment") << u"Picture1"_s << u"Check  "_s << u" Mail  "_s << u"PayList"_s
                                 << u"1,234.50     Check      Mail"_s;
        QTest::newRow("purchase") << u"Picture2"_s << u"Tools  "_s << u"Auto Store  "_s
                                  << u"PurList"_s << u"1,234.50   Tools   Auto Store"_s;
        QTest::newRow("advance") << u"Picture3"_s << u"Money Store  "_s << QString() << u"AdvList"_s
                                 << u"1,234.50     Money Store"_s;
    }

    void addsRecords()
    {
        QFETCH(QString, button);
        QFETCH(QString, description);
        QFETCH(QString, place);
        QFETCH(QString, list);
        QFETCH(QString, line);

        show(3, 5);
        const CardBook before = book.book();
        // Cancel adds nothing.
        auto entered = whenModal(u"Add2Form"_s, [&](QWidget* dialog) {
            typeEntry(dialog, u"5"_s, u"9"_s, description, place);
            clickButton(dialog, u"CancelBtn"_s);
        });
        clickButton(form.get(), button);
        QVERIFY(entered.ran());
        QCOMPARE(book.book(), before);
        QVERIFY(!book.changed());

        entered = whenModal(u"Add2Form"_s, [&](QWidget* dialog) {
            typeEntry(dialog, u"1234.5"_s, u"14"_s, description, place);
            clickButton(dialog, u"OKBtn"_s);
        });
        clickButton(form.get(), button);
        QVERIFY(entered.ran());
        QVERIFY(book.changed());
        QCOMPARE(linesOf(listBox(list)), QStringList{line});

        const CardBook& after = book.book();
        const Text date = "06/14/26";
        const auto trimmed = [](const QString& text) { return rightTrimmed(text.toStdString()); };
        if (button == u"Picture1"_s) {
            QCOMPARE(after.Payments.count(), before.Payments.count() + 1);
            // A payment's texts lose their trailing blanks; leading ones stay.
            QCOMPARE(after.Payments.at(after.Payments.count()),
                     (PaymentRecord{amount("1234.5"), trimmed(description), trimmed(place),
                                    key(3, 5), date}));
        } else if (button == u"Picture2"_s) {
            QCOMPARE(after.Purchases.count(), before.Purchases.count() + 1);
            QCOMPARE(after.Purchases.at(after.Purchases.count()),
                     (PurchaseRecord{amount("1234.5"), description.toStdString(),
                                     place.toStdString(), key(3, 5), date}));
        } else {
            QCOMPARE(after.Advances.count(), before.Advances.count() + 1);
            QCOMPARE(after.Advances.at(after.Advances.count()),
                     (AdvanceRecord{amount("1234.5"), description.toStdString(), key(3, 5), date}));
        }
        QCOMPARE(book.monthFigures(2026, 3, 5), scanned(key(3, 5), 3));
    }

    void modeChange()
    {
        show(1, 5);
        const QList<QRadioButton*> modes = form->findChildren<QRadioButton*>(u"chkAddDelEdit"_s);
        auto told = answerMessage(EditMessage, u"InfoImage"_s, u"OKBtn"_s);
        modes.at(1)->click();
        QVERIFY(told.ran());
        QCOMPARE(form->mode(), AddForm::Mode::Edit);
        QCOMPARE(picturesEnabled(), (QList<bool>{false, false, false}));
        // On to Delete without a message.
        modes.at(2)->click();
        QCOMPARE(form->mode(), AddForm::Mode::Delete);
        QCOMPARE(picturesEnabled(), (QList<bool>{false, false, false}));
        modes.at(0)->click();
        QCOMPARE(form->mode(), AddForm::Mode::Add);
        QCOMPARE(picturesEnabled(), (QList<bool>{true, true, true}));
        // Add mode: a double click on a line does nothing.
        doubleClickLine(u"PayList"_s, 0);
        told = answerMessage(EditMessage, u"InfoImage"_s, u"OKBtn"_s);
        modes.at(2)->click();
        QVERIFY(told.ran());

        // The mode stays for the next opening.
        clickButton(form.get(), u"CancelBtn"_s);
        show(1, 5);
        QCOMPARE(form->mode(), AddForm::Mode::Delete);
        QVERIFY(modes.at(2)->isChecked());
    }

    // Three March purchases and two April ones, interleaved: the second line
    // of March is the table's third purchase, whatever lies between.
    void editsTheLinesRecord()
    {
        show(1, 3);
        setMode(AddForm::Mode::Edit);
        const CardBook before = book.book();
        auto edited = whenModal(u"Add2Form"_s, [&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), u"Purchase Addition"_s);
            QCOMPARE(dialog->findChild<TextBox*>(u"AmtBox"_s)->text(), u"20"_s);
            QCOMPARE(dialog->findChild<TextBox*>(u"MonthBox"_s)->text(), u"03"_s);
            QCOMPARE(dialog->findChild<TextBox*>(u"DayBox"_s)->text(), u"09"_s);
            QCOMPARE(dialog->findChild<TextBox*>(u"YearBox"_s)->text(), u"26"_s);
            QCOMPARE(dialog->findChild<platform::SortedComboBox*>(u"Combo2"_s)->text(),
                     u"Clothing  "_s);
            QCOMPARE(dialog->findChild<platform::SortedComboBox*>(u"Combo1"_s)->text(),
                     u"Macy's  "_s);
            typeEntry(dialog, u"25.5"_s, u"10"_s, u"Shoes  "_s, u"Macy's"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        doubleClickLine(u"PurList"_s, 1);
        QVERIFY(edited.ran());
        QVERIFY(book.changed());
        const CardBook& after = book.book();
        QCOMPARE(after.Purchases.count(), 5);
        // An edited purchase keeps its texts as typed, and its key.
        QCOMPARE(after.Purchases.at(3),
                 (PurchaseRecord{amount("25.5"), "Shoes  ", "Macy's", key(1, 3), "03/10/26"}));
        for (const int other : {1, 2, 4, 5})
            QCOMPARE(after.Purchases.at(other), before.Purchases.at(other));
        QCOMPARE(linesOf(listBox(u"PurList"_s)).at(1), u"25.50   Shoes   Macy's"_s);

        // Cancelled, the edit changes nothing.
        book.markSaved();
        edited = whenModal(u"Add2Form"_s, [&](QWidget* dialog) {
            typeEntry(dialog, u"99"_s, u"11"_s, u"x"_s, u"y"_s);
            clickButton(dialog, u"CancelBtn"_s);
        });
        doubleClickLine(u"PurList"_s, 2);
        QVERIFY(edited.ran());
        QVERIFY(!book.changed());
        QCOMPARE(book.book().Purchases.at(4), before.Purchases.at(4));
    }

    void editsAPaymentAndAnAdvance()
    {
        show(2, 5);
        setMode(AddForm::Mode::Edit);
        auto edited = whenModal(u"Add2Form"_s, [&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), u"Advance Addition"_s);
            QVERIFY(dialog->findChild<platform::Frame*>(u"Frame1"_s)->isHidden());
            QCOMPARE(dialog->findChild<platform::SortedComboBox*>(u"Combo2"_s)->text(),
                     u"Bank  "_s);
            typeEntry(dialog, u"250"_s, u"13"_s, u" Money Store  "_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        doubleClickLine(u"AdvList"_s, 0);
        QVERIFY(edited.ran());
        // An edited advance's place loses its trailing blanks.
        QCOMPARE(book.book().Advances.at(1),
                 (AdvanceRecord{amount("250"), " Money Store", key(2, 5), "05/13/26"}));

        choose(u"lstCard"_s, 0);
        // Enter on a line edits it as a double click does, and does not close
        // the window.
        edited = whenModal(u"Add2Form"_s, [&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), u"Payment Addition"_s);
            QCOMPARE(dialog->findChild<TextBox*>(u"AmtBox"_s)->text(), u"1234.5"_s);
            typeEntry(dialog, u"1200"_s, u"21"_s, u"Cash  "_s, u"Bank  "_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        ListBox* payments = listBox(u"PayList"_s);
        payments->setFocus();
        payments->setListIndex(1);
        QTest::keyClick(payments, Qt::Key_Return);
        QVERIFY(edited.ran());
        QVERIFY(form->isVisible());
        QCOMPARE(book.book().Payments.at(2),
                 (PaymentRecord{amount("1200"), "Cash  ", "Bank  ", key(1, 5), "05/21/26"}));
        QCOMPARE(book.monthFigures(2026, 1, 5), scanned(key(1, 5), 1));
    }

    void deletes_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("month");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("question");

        QTest::newRow("payment") << 1 << 5 << u"PayList"_s << 1
                                 << u"Delete Payment ?"_s + LineBreak + LineBreak +
                                        u"1234.5    Bank    Money Order"_s;
        QTest::newRow("purchase, the texts as stored")
            << 1 << 3 << u"PurList"_s << 1 << u"Delete 20    Clothing      Macy's      03/09/26"_s;
        QTest::newRow("advance") << 2 << 5 << u"AdvList"_s << 0
                                 << u"Delete 200    Bank      05/12/26"_s;
    }

    void deletes()
    {
        QFETCH(int, card);
        QFETCH(int, month);
        QFETCH(QString, list);
        QFETCH(int, line);
        QFETCH(QString, question);

        show(card, month);
        setMode(AddForm::Mode::Delete);
        const CardBook before = book.book();
        const int lines = listBox(list)->count();
        auto asked = answerMessage(question, u"ExImage"_s, u"NoBtn"_s);
        doubleClickLine(list, line);
        QVERIFY(asked.ran());
        QCOMPARE(book.book(), before);
        QVERIFY(!book.changed());

        asked = answerMessage(question, u"ExImage"_s, u"YesBtn"_s);
        doubleClickLine(list, line);
        QVERIFY(asked.ran());
        QVERIFY(book.changed());
        QCOMPARE(listBox(list)->count(), lines - 1);
        const CardBook& after = book.book();
        QCOMPARE(after.Payments.count() + after.Purchases.count() + after.Advances.count(),
                 before.Payments.count() + before.Purchases.count() + before.Advances.count() - 1);
        if (list == u"PurList"_s) {
            // The table's third purchase went; the others keep their order.
            QCOMPARE(after.Purchases.at(3), before.Purchases.at(4));
            QCOMPARE(after.Purchases.at(2), before.Purchases.at(2));
        }
        QCOMPARE(book.monthFigures(2026, card, month), scanned(key(card, month), card));
    }

    void interestAndBalance()
    {
        show(1, 5);
        setMode(AddForm::Mode::Delete); // in every mode
        auto entered = whenModal(u"frmInt"_s, [&](QWidget* dialog) {
            QCOMPARE(dialog->findChild<platform::Label*>(u"lblCard"_s)->text(),
                     u"First Bank  Visa"_s);
            QCOMPARE(dialog->findChild<platform::Label*>(u"lblMonth"_s)->text(), u"May"_s);
            QCOMPARE(dialog->findChild<platform::Label*>(u"lblYear"_s)->text(), u"2026"_s);
            auto* interest = dialog->findChild<TextBox*>(u"txtInt"_s);
            auto* balance = dialog->findChild<TextBox*>(u"txtBal"_s);
            QCOMPARE(interest->text(), u"12.34"_s);
            QCOMPARE(balance->text(), u"1500"_s);
            interest->setText(u"20.5"_s);
            balance->setText(u"4,999.99"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        QTest::mouseDClick(findNamed<QWidget>(form.get(), u"BalBox"_s), Qt::LeftButton);
        QVERIFY(entered.ran());
        QVERIFY(book.changed());
        QCOMPARE(book.book().Balances.at(2),
                 (BalanceRecord{amount("20.5"), amount("4999.99"), key(1, 5)}));
        QCOMPARE(value(u"IntBox"_s), u"20.5"_s);
        QCOMPARE(value(u"BalBox"_s), u"4999.99"_s);

        // A month without a record fills the one its showing made, and no other.
        choose(u"lstMonth"_s, 0);
        const int count = book.book().Balances.count();
        const CardBook before = book.book();
        entered = whenModal(u"frmInt"_s, [&](QWidget* dialog) {
            QCOMPARE(dialog->findChild<TextBox*>(u"txtInt"_s)->text(), u"0"_s);
            QCOMPARE(dialog->findChild<TextBox*>(u"txtBal"_s)->text(), u"0"_s);
            dialog->findChild<TextBox*>(u"txtBal"_s)->setText(u"-25"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        // Enter on the focused value opens the dialog too.
        QWidget* interestBox = findNamed<QWidget>(form.get(), u"IntBox"_s);
        interestBox->setFocus();
        QTest::keyClick(interestBox, Qt::Key_Return);
        QVERIFY(entered.ran());
        QVERIFY(form->isVisible());
        QCOMPARE(book.book().Balances.count(), count);
        QCOMPARE(book.book().Balances.at(count), (BalanceRecord{{}, amount("-25"), key(1, 1)}));
        for (int position = 1; position < count; ++position)
            QCOMPARE(book.book().Balances.at(position), before.Balances.at(position));
        QCOMPARE(book.monthFigures(2026, 1, 1).CreditAvailable, amount("5025"));
    }

    // The keyboard's way through the figures: Enter on the interest opens the
    // dialog, Enter there keeps what was typed, and the focus waits on OK, so
    // that the next Enter closes the window rather than open the dialog again.
    void enterOnTheFiguresLeavesTheFocusOnOk()
    {
        show(1, 5);
        QWidget* interestBox = findNamed<QWidget>(form.get(), u"IntBox"_s);
        interestBox->setFocus();
        const auto entered = whenModal(u"frmInt"_s, [&](QWidget* dialog) {
            VARNET_FIND(TextBox, interest, dialog, u"txtInt"_s);
            VARNET_FIND(TextBox, balance, dialog, u"txtBal"_s);
            QTRY_COMPARE(focusName(), u"txtInt"_s);
            interest->clear();
            QTest::keyClicks(interest, u"7.5"_s);
            QTest::keyClick(interest, Qt::Key_Tab);
            balance->clear();
            QTest::keyClicks(balance, u"1200"_s);
            QTest::keyClick(balance, Qt::Key_Return);
        });
        QTest::keyClick(interestBox, Qt::Key_Return);
        QVERIFY(entered.ran());
        QCOMPARE(book.book().Balances.at(2),
                 (BalanceRecord{amount("7.5"), amount("1200"), key(1, 5)}));
        QTRY_COMPARE(focusName(), u"OKBtn"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->result(), int(QDialog::Accepted));
    }

    // Enter on a focused picture button presses it, not the window's OK.
    void enterPressesTheFocusedPictureButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("caption");
        QTest::newRow("payment") << u"Picture1"_s << int(Qt::Key_Return) << u"Payment Addition"_s;
        QTest::newRow("purchase, keypad Enter")
            << u"Picture2"_s << int(Qt::Key_Enter) << u"Purchase Addition"_s;
        QTest::newRow("advance") << u"Picture3"_s << int(Qt::Key_Return) << u"Advance Addition"_s;
    }

    void enterPressesTheFocusedPictureButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(QString, caption);

        show(1, 5);
        VARNET_FIND(QWidget, picture, form.get(), button);
        picture->setFocus();
        QTRY_VERIFY(picture->hasFocus());
        const auto opened = whenModal(u"Add2Form"_s, [&](QWidget* dialog) {
            QCOMPARE(dialog->windowTitle(), caption);
            clickButton(dialog, u"CancelBtn"_s);
        });
        QTest::keyClick(picture, Qt::Key(key));
        QVERIFY(opened.ran());
        QVERIFY(form->isVisible());
    }

    // Each opening starts on the payment button, or on the payments list while
    // the picture buttons are disabled, wherever the focus was at the close
    // before.
    void opensOnThePaymentButton_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Add") << int(AddForm::Mode::Add) << u"Picture1"_s;
        QTest::newRow("Edit") << int(AddForm::Mode::Edit) << u"PayList"_s;
        QTest::newRow("Delete") << int(AddForm::Mode::Delete) << u"PayList"_s;
    }

    void opensOnThePaymentButton()
    {
        QFETCH(int, mode);
        QFETCH(QString, focus);

        show(1, 5);
        QTRY_COMPARE(focusName(), u"Picture1"_s);
        setMode(AddForm::Mode(mode));
        QWidget* interestBox = findNamed<QWidget>(form.get(), u"IntBox"_s);
        interestBox->setFocus();
        QTest::keyClick(interestBox, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        show(1, 4);
        QTRY_COMPARE(focusName(), focus);
    }

    void theDateDialogChoosesTheMonth()
    {
        show(1, 5);
        auto chosen = whenModal(u"DateForm"_s, [&](QWidget* dialog) {
            dialog->findChild<ComboList*>(u"MonthCombo"_s)->setListIndex(2);
            dialog->findChild<ComboList*>(u"YearCombo"_s)->setListIndex(4);
            clickButton(dialog, u"OKBtn"_s);
        });
        doubleClickFrame(u"Frame5"_s);
        QVERIFY(chosen.ran());
        QCOMPARE(form->shown(), (AddForm::Shown{1, 3, 2026}));
        QCOMPARE(listBox(u"PurList"_s)->count(), 3);
        // The lists follow the chosen month.
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 2);
        QCOMPARE(list(u"lstYear"_s)->listIndex(), 4);

        // Cancelled, or refused, nothing changes.
        chosen = whenModal(u"DateForm"_s, [&](QWidget* dialog) {
            dialog->findChild<ComboList*>(u"MonthCombo"_s)->setListIndex(0);
            clickButton(dialog, u"CancelBtn"_s);
        });
        doubleClickFrame(u"Frame5"_s);
        QVERIFY(chosen.ran());
        QCOMPARE(form->shown(), (AddForm::Shown{1, 3, 2026}));
        chosen = whenModal(u"DateForm"_s, [&](QWidget* dialog) {
            dialog->findChild<ComboList*>(u"MonthCombo"_s)->setListIndex(8);
            const auto refused = answerMessage(FutureMonth, u"ExImage"_s, u"OKBtn"_s);
            clickButton(dialog, u"OKBtn"_s);
            QVERIFY(refused.ran());
            QVERIFY(dialog->isVisible());
            clickButton(dialog, u"CancelBtn"_s);
        });
        doubleClickFrame(u"Frame5"_s);
        QVERIFY(chosen.ran());
        QCOMPARE(form->shown(), (AddForm::Shown{1, 3, 2026}));
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 2);
    }

    void theCardChooserSwitchesTheCard()
    {
        show(1, 5);
        auto chosen = whenModal(u"CardAvForm"_s, [&](QWidget* dialog) {
            dialog->findChild<ListBox*>(u"CardList"_s)->setListIndex(1);
            clickButton(dialog, u"OKBtn"_s);
        });
        doubleClickFrame(u"Frame7"_s);
        QVERIFY(chosen.ran());
        QCOMPARE(form->shown(), (AddForm::Shown{2, 5, 2026}));
        QCOMPARE(list(u"lstCard"_s)->listIndex(), 1);
        QCOMPARE(linesOf(listBox(u"AdvList"_s)), QStringList{u"200.00     Bank"_s});

        // Cancelled, the window stays on its card.
        chosen = whenModal(u"CardAvForm"_s, [&](QWidget* dialog) {
            dialog->findChild<ListBox*>(u"CardList"_s)->setListIndex(2);
            clickButton(dialog, u"CancelBtn"_s);
        });
        doubleClickFrame(u"Frame7"_s);
        QVERIFY(chosen.ran());
        QCOMPARE(form->shown(), (AddForm::Shown{2, 5, 2026}));
        QCOMPARE(listBox(u"AdvList"_s)->count(), 1);
        QVERIFY(!book.changed());
    }

    void closingLeavesPlaceholders_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("date");
        QTest::newRow("OK") << true << u"06/  /26"_s;
        QTest::newRow("Cancel") << false << QString();
    }

    void closingLeavesPlaceholders()
    {
        QFETCH(bool, ok);
        QFETCH(QString, date);

        CardBook onlyCards;
        onlyCards.Cards = householdBook().Cards;
        onlyCards.Purchases.append({amount("5"), "Tools", "Auto Store", key(2, 4), "04/02/26"});
        book = OpenBook(std::move(onlyCards), {}, {});
        show(2, 4);
        clickButton(form.get(), ok ? u"OKBtn"_s : u"CancelBtn"_s);
        QVERIFY(!form->isVisible());
        const CardBook& after = book.book();
        QCOMPARE(after.Payments.count(), 1);
        QCOMPARE(after.Payments.at(1), (PaymentRecord{{}, {}, {}, key(2, 4), date.toStdString()}));
        QCOMPARE(after.Advances.count(), 1);
        QCOMPARE(after.Advances.at(1), (AdvanceRecord{{}, {}, key(2, 4), date.toStdString()}));
        QCOMPARE(after.Purchases.count(), 1);
        // They add nothing to any figure: the user who only looked is not asked
        // to save.
        QVERIFY(!book.changed());
        QCOMPARE(book.monthFigures(2026, 2, 4), scanned(key(2, 4), 2));

        // Deleting the only payment empties its table; closing fills it again.
        show(2, 4);
        setMode(AddForm::Mode::Delete);
        const auto asked =
            answerMessage(u"Delete Payment ?"_s + LineBreak + LineBreak + u"0        "_s,
                          u"ExImage"_s, u"YesBtn"_s);
        doubleClickLine(u"PayList"_s, 0);
        QVERIFY(asked.ran());
        QCOMPARE(book.book().Payments.count(), 0);
        clickButton(form.get(), u"CancelBtn"_s);
        QCOMPARE(book.book().Payments.count(), 1);
        QCOMPARE(book.book().Payments.at(1).Key, key(2, 4));
    }

    void cancelKeepsAnAddedPurchase()
    {
        show(1, 5);
        const auto entered = whenModal(u"Add2Form"_s, [&](QWidget* dialog) {
            typeEntry(dialog, u"19.99"_s, u"02"_s, u"Clothing"_s, u"Dept. Store"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        clickButton(form.get(), u"Picture2"_s);
        QVERIFY(entered.ran());
        clickButton(form.get(), u"CancelBtn"_s);
        QVERIFY(!form->isVisible());
        QVERIFY(book.changed());
        QCOMPARE(book.book().Purchases.count(), 6);
        QCOMPARE(
            book.book().Purchases.at(6),
            (PurchaseRecord{amount("19.99"), "Clothing", "Dept. Store", key(1, 5), "06/02/26"}));
        QCOMPARE(book.monthFigures(2026, 1, 5).Purchases, amount("19.99"));
    }

private:
    void show(int card, int month, int year = 2026)
    {
        form->openOn(card, month, year);
        form->showModeless();
        QTRY_VERIFY(form->isActiveWindow());
    }

    ComboList* list(const QString& name) const { return form->findChild<ComboList*>(name); }
    ListBox* listBox(const QString& name) const { return form->findChild<ListBox*>(name); }
    QString value(const QString& name) const
    {
        return form->findChild<platform::Label*>(name)->text();
    }
    void choose(const QString& name, int position) { list(name)->setListIndex(position); }

    MonthFigures scanned(const Text& monthKey, int card) const
    {
        MonthFigures figures;
        const CardBook& b = book.book();
        for (const PaymentRecord& r : b.Payments)
            if (r.Key == monthKey)
                figures.Payments += r.Amount;
        for (const PurchaseRecord& r : b.Purchases)
            if (r.Key == monthKey)
                figures.Purchases += r.Amount;
        for (const AdvanceRecord& r : b.Advances)
            if (r.Key == monthKey)
                figures.Advances += r.Amount;
        if (const int balance = book.findBalance(monthKey)) {
            figures.InterestPaid = b.Balances.at(balance).InterestPaid;
            figures.Balance = b.Balances.at(balance).Balance;
        }
        figures.CreditAvailable = b.Cards.at(card).CreditLimit - figures.Balance;
        return figures;
    }

    void setMode(AddForm::Mode mode)
    {
        const QList<QRadioButton*> modes = form->findChildren<QRadioButton*>(u"chkAddDelEdit"_s);
        ModalStep told;
        if (form->mode() == AddForm::Mode::Add && mode != AddForm::Mode::Add)
            told = answerMessage(EditMessage, u"InfoImage"_s, u"OKBtn"_s);
        modes.at(int(mode) - 1)->click();
        QCOMPARE(form->mode(), mode);
    }

    QList<bool> picturesEnabled() const
    {
        QList<bool> enabled;
        for (const char* name : {"Picture1", "Picture2", "Picture3"})
            enabled.append(form->findChild<QWidget*>(QString::fromLatin1(name))->isEnabled());
        return enabled;
    }

    void doubleClickLine(const QString& name, int line)
    {
        ListBox* lines = listBox(name);
        QVERIFY(line < lines->count());
        const QRect rect = lines->visualItemRect(lines->item(line));
        QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // A double click on the frame beside its controls.
    void doubleClickFrame(const QString& name)
    {
        auto* frame = form->findChild<platform::Frame*>(name);
        QTest::mouseDClick(frame, Qt::LeftButton, {}, QPoint(4, frame->height() - 4));
    }

    FormWindowTest fixture;
    OpenBook book;
    std::unique_ptr<BookHistory> history;
    std::unique_ptr<CardAvForm> chooser;
    std::unique_ptr<AddForm> form;
};

QTEST_MAIN(AddFormTest)
#include "addform_test.moc"
