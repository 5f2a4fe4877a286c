// The card commands of the main window (add, delete, edit the account and the
// bank data) driven through the real menus and dialogs on the offscreen
// platform, with a fixed "today" (15 June 2026).

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/file/bookfile.h"
#include "book/records/cardbook.h"
#endif
#include "forms/main/cardcommands.h"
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
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::ComboList;
using platform::Grid;

namespace {

const QDate June15(2026, 6, 15);

CardRecord card(Integer kind, const char* institution, std::int64_t limitCents)
{
    CardRecord c;
    c.CardKind = kind;
    c.Institution = institution;
    c.CreditLimit = cents(limitCents);
    c.InterestRate = cents(1850);
    c.PaymentDueDay = 15;
    c.AccountNumber = "4000 0000";
    return c;
}

// Three cards whose records lie interleaved in every table, over two months
// of two years, with a record of each kind for each card.
CardBook interleavedBook()
{
    CardBook book;
    book.Cards.append(card(KindVisa, "First Bank", 500000));
    book.Cards.append(card(KindDiscover, "Greenwood Trust", 200000));
    book.Cards.append(card(KindStore, "Macy's", 100000));
    const auto pay = [&](int c, int y, int m, std::int64_t amount) {
        book.Payments.append(PaymentRecord{cents(amount), "Check", "Mail", monthKey(y, c, m), {}});
    };
    const auto buy = [&](int c, int y, int m, std::int64_t amount) {
        book.Purchases.append(
            PurchaseRecord{cents(amount), "Goods", "Store", monthKey(y, c, m), {}});
    };
    const auto draw = [&](int c, int y, int m, std::int64_t amount) {
        book.Advances.append(AdvanceRecord{cents(amount), "ATM", monthKey(y, c, m), {}});
    };
    const auto state = [&](int c, int y, int m, std::int64_t interest, std::int64_t balance) {
        book.Balances.append(BalanceRecord{cents(interest), cents(balance), monthKey(y, c, m)});
    };
    for (int c : {2, 1, 3, 2}) {
        pay(c, 2026, 5, 1000 * c + 11);
        buy(c, 2026, 5, 100 * c + 7);
        draw(c, 2025, 5, 10000 * c);
        pay(c, 2025, 3, 500 * c);
    }
    for (int c : {3, 2, 1}) {
        state(c, 2026, 5, 100 * c, 100000 * c);
        buy(c, 2025, 3, 300 * c);
        draw(c, 2026, 5, 2000 * c + 1);
    }
    pay(1, 2026, 4, 4444);
    book.Balances.append(BalanceRecord{}); // the record a new card brings, without a key
    return book;
}

// Cards of every kind, for the question before a deletion.
CardBook cardsOfEveryKind()
{
    CardBook book;
    book.Cards.append(card(KindVisa, "First Bank   ", 500000));
    book.Cards.append(card(KindMasterCard, "Chase", 100000));
    book.Cards.append(card(KindDiscover, "Greenwood Trust", 100000));
    book.Cards.append(card(KindAmericanExpress, "Amex Bank", 100000));
    book.Cards.append(card(KindStore, "Macy's  ", 100000));
    return book;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Arranges choosing line `line` in the card chooser (or cancelling it when
// `line` is negative); `afterChoice` arranges the window the choice opens.
ModalStep chooseLine(int line, std::function<void()> afterChoice = {}, CallSite where = {})
{
    return whenModal(
        u"CardAvForm"_s,
        [=](QWidget* dialog) {
            VARNET_FIND(platform::ListBox, list, dialog, u"CardList"_s);
            if (line < 0) {
                clickButton(dialog, u"CancelBtn"_s);
                return;
            }
            list->setListIndex(line);
            if (afterChoice)
                afterChoice();
            clickButton(dialog, u"OKBtn"_s);
        },
        DefaultModalTimeoutMs, where);
}

// Arranges the account dialog: `fill` types into it, then `button` closes it
// after `afterClose` arranged what comes next.
ModalStep answerAccount(std::function<void(QWidget*)> fill, const QString& button,
                        std::function<void()> afterClose = {}, CallSite where = {})
{
    return whenModal(
        u"AccForm"_s,
        [=](QWidget* dialog) {
            if (fill)
                fill(dialog);
            if (afterClose)
                afterClose();
            clickButton(dialog, button);
        },
        DefaultModalTimeoutMs, where);
}

ModalStep answerBank(std::function<void(QWidget*)> fill, const QString& button, CallSite where = {})
{
    return whenModal(
        u"BankForm"_s,
        [=](QWidget* dialog) {
            if (fill)
                fill(dialog);
            clickButton(dialog, button);
        },
        DefaultModalTimeoutMs, where);
}

// The bank dialog of a card being added, accepted: the statement window on
// the new card follows, on its payment button, and is closed with OK.
ModalStep acceptNewCardsBank(std::function<void(QWidget*)> fill, CallSite where = {})
{
    return whenModal(
        u"BankForm"_s,
        [=](QWidget* dialog) {
            if (fill)
                fill(dialog);
            whenModal(
                u"AddForm"_s,
                [](QWidget* statement) {
                    const auto focusName = [] {
                        const QWidget* focus = QApplication::focusWidget();
                        return focus ? focus->objectName() : QString();
                    };
                    QTRY_COMPARE(focusName(), u"Picture1"_s);
                    clickButton(statement, u"OKBtn"_s);
                },
                DefaultModalTimeoutMs, where);
            clickButton(dialog, u"OKBtn"_s);
        },
        DefaultModalTimeoutMs, where);
}

} // namespace

class CardCommandsTest : public QObject {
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

    // The first card of a book: both dialogs accepted, the numbers read from
    // their formatted texts, the balance record without a key, the new card
    // current with today's month and year, the book controls enabled.
    void addsTheFirstCard()
    {
        start();
        choose(u"lstMonth"_s, 2); // the lists are disabled, but keep a position
        ModalStep bank;
        const auto account = answerAccount(
            [](QWidget* dialog) {
                QCOMPARE(dialog->findChild<QPushButton*>(u"OKBtn"_s)->text(), u"Continue"_s);
                typeInto(dialog, u"NumBox"_s, u"4000 1234  "_s);
                typeInto(dialog, u"LimitBox"_s, u"1500"_s);
                typeInto(dialog, u"IntBox"_s, u"5.5"_s);
                typeInto(dialog, u"txtDueDay"_s, u"07"_s);
                typeInto(dialog, u"MemBox"_s, u"03/91"_s);
                QCOMPARE(dialog->findChild<platform::TextBox*>(u"LimitBox"_s)->text(),
                         u"1,500.00"_s);
            },
            u"OKBtn"_s,
            [&] {
                bank = acceptNewCardsBank([](QWidget* dialog) {
                    typeInto(dialog, u"NameBox"_s, u"  First Bank  "_s);
                    typeInto(dialog, u"StateBox"_s, u"il"_s);
                });
            });
        action(u"AddItem"_s)->trigger();
        QVERIFY(account.ran());
        QVERIFY(bank.ran());

        QCOMPARE(book.cardCount(), 1);
        const CardRecord& added = book.book().Cards.at(1);
        QCOMPARE(added.CardKind, Integer(KindVisa));
        QCOMPARE(added.AccountNumber, Text("4000 1234"));
        QCOMPARE(added.CreditLimit, Currency::fromUnits(1500));
        QCOMPARE(added.InterestRate, cents(550));
        QCOMPARE(added.PaymentDueDay, Integer(7));
        QCOMPARE(added.MemberSince, Text("03/91"));
        QCOMPARE(added.Institution, Text("  First Bank"));
        QCOMPARE(added.State, Text("IL"));
        // The card's record with an empty key, then the one the statement
        // window found missing for today's month; closing it left a
        // placeholder in each empty table.
        const Text june = monthKey(2026, 1, 6);
        QCOMPARE(book.book().Balances.count(), 2);
        QCOMPARE(book.book().Balances.at(1), BalanceRecord{});
        QCOMPARE(book.book().Balances.at(2), (BalanceRecord{{}, {}, june}));
        QCOMPARE(book.book().Payments.count(), 1);
        QCOMPARE(book.book().Payments.at(1), (PaymentRecord{{}, {}, {}, june, "06/  /26"}));
        QCOMPARE(book.book().Purchases.count(), 1);
        QCOMPARE(book.book().Advances.count(), 1);
        QVERIFY(book.changed());

        const Selection::Choice current = {1, 6, 2026, ViewKind::Overview};
        QCOMPARE(form->selection().current(), current);
        QCOMPARE(list(u"lstMonth"_s)->listIndex(), 5);
        QCOMPARE(list(u"lstYear"_s)->listIndex(), 4);
        QCOMPARE(bookControlsEnabled(), (QList<bool>{true, true, true, true, true, true}));
        QCOMPARE(entriesOf(list(u"lstCard"_s)), QStringList{u"  First Bank  Visa"_s});
        QCOMPARE(rowOf(grid(), 1), (QStringList{u"  First Bank  Visa"_s, u"0.00"_s, u"0.00"_s,
                                                u"0.00"_s, u"0.00"_s, u"0.00"_s, u"1,500.00"_s}));
    }

    // The statement window that follows a new card opens on its payment
    // button, also when it was last closed from the interest box.
    void theNewCardsStatementOpensOnThePaymentButton()
    {
        startWithBook(interleavedBook());
        const auto looked = whenModal(u"AddForm"_s, [](QWidget* statement) {
            VARNET_FIND(QWidget, interest, statement, u"IntBox"_s);
            interest->setFocus();
            QTRY_VERIFY(interest->hasFocus());
            QTest::keyClick(interest, Qt::Key_Escape);
        });
        editItem(2)->trigger();
        QVERIFY(looked.ran());

        ModalStep bank;
        const auto account = answerAccount(
            [](QWidget* dialog) {
                typeInto(dialog, u"NumBox"_s, u"5500 0001"_s);
                typeInto(dialog, u"LimitBox"_s, u"800"_s);
                typeInto(dialog, u"IntBox"_s, u"19"_s);
                typeInto(dialog, u"txtDueDay"_s, u"20"_s);
            },
            u"OKBtn"_s,
            [&] {
                bank = acceptNewCardsBank(
                    [](QWidget* dialog) { typeInto(dialog, u"NameBox"_s, u"Chase"_s); });
            });
        action(u"AddItem"_s)->trigger();
        QVERIFY(account.ran());
        QVERIFY(bank.ran());
        QCOMPARE(book.cardCount(), 4);
    }

    // A cancelled account or bank dialog stores nothing: the book saved
    // afterwards is the file it was read from, byte for byte.
    void cancelledAddStoresNothing_data()
    {
        QTest::addColumn<bool>("inBankDialog");
        QTest::addColumn<QString>("how");
        QTest::newRow("account dialog, Cancel") << false << u"CancelBtn"_s;
        QTest::newRow("bank dialog, Cancel") << true << u"CancelBtn"_s;
        QTest::newRow("bank dialog, Escape") << true << u"Escape"_s;
    }

    void cancelledAddStoresNothing()
    {
        QFETCH(bool, inBankDialog);
        QFETCH(QString, how);

        const QString path = startWithBook(interleavedBook());
        const QByteArray before = fileBytes(path);
        const Selection::Choice shown = form->selection().current();
        ModalStep bank;
        const auto fill = [](QWidget* dialog) {
            typeInto(dialog, u"NumBox"_s, u"1"_s);
            typeInto(dialog, u"LimitBox"_s, u"1"_s);
            typeInto(dialog, u"IntBox"_s, u"1"_s);
            typeInto(dialog, u"txtDueDay"_s, u"1"_s);
        };
        const auto account = answerAccount(fill, inBankDialog ? u"OKBtn"_s : how, [&] {
            if (!inBankDialog)
                return;
            bank = whenModal(u"BankForm"_s, [&](QWidget* dialog) {
                typeInto(dialog, u"NameBox"_s, u"Lost Bank"_s);
                if (how == u"Escape")
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                else
                    clickButton(dialog, how);
            });
        });
        action(u"AddItem"_s)->trigger();
        QVERIFY(account.ran());
        QCOMPARE(bank.ran(), inBankDialog);

        QVERIFY(!book.changed());
        QCOMPARE(book.book(), interleavedBook());
        QCOMPARE(form->selection().current(), shown);
        action(u"SaveItem"_s)->trigger();
        QCOMPARE(fileBytes(path), before);
    }

    // Editing the account data shows the stored amounts as plain numbers; the
    // accepted edit is stored and the card data view drawn, and OK reads
    // "&Continue" afterwards.
    void editsTheAccountData()
    {
        startWithBook(interleavedBook());
        ModalStep edit;
        const auto chosen = chooseLine(1, [&] {
            edit = answerAccount(
                [](QWidget* dialog) {
                    QCOMPARE(dialog->findChild<QPushButton*>(u"OKBtn"_s)->text(), u"&OK"_s);
                    QCOMPARE(dialog->findChild<ComboList*>(u"AccList"_s)->text(), u"Discover"_s);
                    auto* limit = dialog->findChild<platform::TextBox*>(u"LimitBox"_s);
                    QCOMPARE(limit->text(), u"2000"_s);
                    QCOMPARE(dialog->findChild<platform::TextBox*>(u"IntBox"_s)->text(), u"18.5"_s);
                    limit->clear();
                    typeInto(dialog, u"LimitBox"_s, u"2500.5"_s);
                },
                u"OKBtn"_s);
        });
        editItem(0)->trigger();
        QVERIFY(chosen.ran());
        QVERIFY(edit.ran());

        CardBook expected = interleavedBook();
        expected.Cards.edit(2).CreditLimit = cents(250050);
        QCOMPARE(book.book(), expected);
        QVERIFY(book.changed());
        QCOMPARE(form->selection().current().card, 2);
        QCOMPARE(form->selection().drawn().view, ViewKind::CardDetails);
        QCOMPARE(list(u"lstDisp"_s)->listIndex(), 2);
        QCOMPARE(grid()->cellText(2, 2), u"2,500.50"_s);
        QCOMPARE(okButtonOf(u"AccForm"_s)->text(), u"&Continue"_s);
    }

    void editsTheBankData()
    {
        startWithBook(interleavedBook());
        ModalStep edit;
        const auto chosen = chooseLine(0, [&] {
            edit = answerBank(
                [](QWidget* dialog) {
                    auto* name = dialog->findChild<platform::TextBox*>(u"NameBox"_s);
                    QCOMPARE(name->text(), u"First Bank"_s);
                    typeInto(dialog, u"CityBox"_s, u"Springfield   "_s);
                },
                u"OKBtn"_s);
        });
        editItem(1)->trigger();
        QVERIFY(chosen.ran());
        QVERIFY(edit.ran());

        CardBook expected = interleavedBook();
        expected.Cards.edit(1).City = "Springfield";
        QCOMPARE(book.book(), expected);
        QVERIFY(book.changed());
        QCOMPARE(form->selection().drawn().view, ViewKind::CardDetails);
        QCOMPARE(grid()->cellText(1, 8), u"Springfield"_s);
    }

    // A cancelled chooser changes nothing; a cancelled dialog after it
    // changes nothing in the book, and the chosen card becomes current.
    void cancelledEditChangesNothing_data()
    {
        QTest::addColumn<int>("index"); // of the Edit item
        QTest::addColumn<bool>("inChooser");
        QTest::newRow("account, chooser cancelled") << 0 << true;
        QTest::newRow("account, dialog cancelled") << 0 << false;
        QTest::newRow("bank, chooser cancelled") << 1 << true;
        QTest::newRow("bank, dialog cancelled") << 1 << false;
    }

    void cancelledEditChangesNothing()
    {
        QFETCH(int, index);
        QFETCH(bool, inChooser);

        startWithBook(interleavedBook());
        const QList<QStringList> shown = cellsOf(grid());
        ModalStep dialog;
        const auto chosen = chooseLine(inChooser ? -1 : 2, [&] {
            dialog = whenModal(index == 0 ? u"AccForm"_s : u"BankForm"_s, [index](QWidget* window) {
                typeInto(window, index == 0 ? u"NumBox"_s : u"NameBox"_s, u"changed"_s);
                clickButton(window, u"CancelBtn"_s);
            });
        });
        editItem(index)->trigger();
        QVERIFY(chosen.ran());
        QCOMPARE(dialog.ran(), !inChooser);

        QCOMPARE(book.book(), interleavedBook());
        QVERIFY(!book.changed());
        QCOMPARE(cellsOf(grid()), shown);
        QCOMPARE(form->selection().current().card, inChooser ? 1 : 3);
        if (index == 0 && !inChooser)
            QCOMPARE(okButtonOf(u"AccForm"_s)->text(), u"&Continue"_s);
    }

    // The question names the card by its kind; No keeps it.
    void deleteQuestionNamesTheCard_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("cardLine");

        QTest::newRow("Visa") << 0 << u"     First Bank    Visa"_s;
        QTest::newRow("MasterCard") << 1 << u"     Chase    MC"_s;
        QTest::newRow("Discover") << 2 << u"Discover"_s;
        QTest::newRow("American Express") << 3 << u"American Express"_s;
        QTest::newRow("store card") << 4 << u"Macy's"_s;
    }

    void deleteQuestionNamesTheCard()
    {
        QFETCH(int, line);
        QFETCH(QString, cardLine);

        startWithBook(cardsOfEveryKind());
        ModalStep asked;
        const auto chosen = chooseLine(line, [&] {
            asked = answerQuestion(u"    Delete ?"_s + LineBreak + LineBreak + cardLine, false);
        });
        action(u"DelItem"_s)->trigger();
        QVERIFY(chosen.ran());
        QVERIFY(asked.ran());
        QCOMPARE(book.book(), cardsOfEveryKind());
        QVERIFY(!book.changed());
        QCOMPARE(form->selection().current().card, line + 1);
    }

    // Deleting the middle of three cards whose records interleave in every
    // table removes its records only; the last card moves up with its own.
    // Each remaining card's overview rows and yearly tables are those it had.
    void deletesACardWithItsRecords()
    {
        startWithBook(interleavedBook());
        const auto figuresOf = [this](int cardPosition) {
            QList<QList<QStringList>> views;
            choose(u"lstDisp"_s, 1);
            choose(u"lstCard"_s, cardPosition);
            for (int year : {3, 4}) {
                choose(u"lstYear"_s, year);
                views.append(cellsOf(grid()));
            }
            choose(u"lstDisp"_s, 0);
            for (int month : {2, 4}) {
                choose(u"lstMonth"_s, month);
                for (int year : {3, 4}) {
                    choose(u"lstYear"_s, year);
                    views.append({rowOf(grid(), cardPosition + 1)});
                }
            }
            return views;
        };
        const auto first = figuresOf(0);
        const auto last = figuresOf(2);
        QCOMPARE_NE(first, last);

        choose(u"lstDisp"_s, 1);
        choose(u"lstCard"_s, 2);
        ModalStep asked;
        const auto chosen = chooseLine(1, [&] {
            asked = answerQuestion(u"    Delete ?"_s + LineBreak + LineBreak + u"Discover"_s, true);
        });
        action(u"DelItem"_s)->trigger();
        QVERIFY(chosen.ran());
        QVERIFY(asked.ran());

        QVERIFY(book.changed());
        QCOMPARE(book.cardCount(), 2);
        QCOMPARE(entriesOf(list(u"lstCard"_s)), (QStringList{u"First Bank  Visa"_s, u"Macy's"_s}));
        // The chosen number is current: it names the card that moved up.
        QCOMPARE(form->selection().current().card, 2);
        QCOMPARE(form->selection().drawn().view, ViewKind::YearTable);
        QCOMPARE(list(u"lstCard"_s)->listIndex(), 1);
        QCOMPARE(figuresOf(0), first);
        QCOMPARE(figuresOf(1), last);
        // Only the record without a key and those of the two cards are left.
        for (const BalanceRecord& balance : book.book().Balances)
            QVERIFY(balance.Key.empty() || cardOfKey(balance.Key) != 3);
        QCOMPARE(book.book().Payments.count(), 5);
        QCOMPARE(book.book().Balances.count(), 3);
    }

    // After a deletion the current card is one the book has (none when no
    // card is left), and the view shows nothing of the card that went.
    void currentCardStaysInRange_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("deleted"); // line in the chooser
        QTest::addColumn<int>("cardsLeft");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("drawnView");

        QTest::newRow("last card, yearly table") << 1 << 2 << 2 << 2 << 1;
        QTest::newRow("last card, overview") << 0 << 2 << 2 << 2 << 0;
        // Card 1's payments go with it; the card now first has none in April
        // 2026, so the overview is drawn instead of the payments of the card
        // that went.
        QTest::newRow("payment details of the deleted card") << 3 << 0 << 2 << 1 << 0;
        QTest::newRow("the only card") << 1 << 0 << 0 << 0 << 1;
    }

    void currentCardStaysInRange()
    {
        QFETCH(int, view);
        QFETCH(int, deleted);
        QFETCH(int, cardsLeft);
        QFETCH(int, current);
        QFETCH(int, drawnView);

        CardBook content = interleavedBook();
        if (cardsLeft == 0) {
            content.Cards.removeIf([](const CardRecord& c) { return c.CardKind != KindVisa; });
            content.Payments.removeIf([](const PaymentRecord& p) { return cardOfKey(p.Key) != 1; });
        }
        startWithBook(content);
        choose(u"lstMonth"_s, 3);
        choose(u"lstCard"_s, deleted);
        choose(u"lstDisp"_s, view);
        QCOMPARE(form->selection().drawn().view, ViewKind(view));

        ModalStep asked;
        const auto chosen = chooseLine(deleted, [&] {
            asked = whenModal(u"FormDialog"_s,
                              [](QWidget* dialog) { clickButton(dialog, u"YesBtn"_s); });
        });
        action(u"DelItem"_s)->trigger();
        QVERIFY(chosen.ran());
        QVERIFY(asked.ran());

        QCOMPARE(book.cardCount(), cardsLeft);
        QCOMPARE(form->selection().current().card, current);
        QCOMPARE(form->selection().drawn().card, current);
        QCOMPARE(form->selection().drawn().view, ViewKind(drawnView));
        QCOMPARE(list(u"lstDisp"_s)->listIndex(), drawnView);
        QCOMPARE(list(u"lstCard"_s)->count(), cardsLeft);
        // Deleting the only card leaves the book controls enabled.
        QCOMPARE(bookControlsEnabled(), (QList<bool>{true, true, true, true, true, true}));
        if (drawnView == 0)
            QCOMPARE(grid()->rows(), cardsLeft + 1 + (cardsLeft == 0 ? 1 : 0));
        if (drawnView == 1)
            QCOMPARE(grid()->rows(), 13);
    }

    void cancelledDeleteKeepsTheCard()
    {
        startWithBook(interleavedBook());
        const auto chosen = chooseLine(-1);
        action(u"DelItem"_s)->trigger();
        QVERIFY(chosen.ran());
        QCOMPARE(book.book(), interleavedBook());
        QVERIFY(!book.changed());
        QCOMPARE(form->selection().current().card, 1);
    }

    // The first Save of a book without a file names it: the caption shows the
    // name from then on, also when the save was asked for by Open.
    void captionNamesTheBookAfterItsFirstSave_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("Save") << u"SaveItem"_s;
        QTest::newRow("Open, saved first") << u"OpenItem"_s;
    }

    void captionNamesTheBookAfterItsFirstSave()
    {
        QFETCH(QString, command);

        start();
        const auto account = answerAccount(
            [](QWidget* dialog) {
                typeInto(dialog, u"NumBox"_s, u"1"_s);
                typeInto(dialog, u"LimitBox"_s, u"100"_s);
                typeInto(dialog, u"IntBox"_s, u"10"_s);
                typeInto(dialog, u"txtDueDay"_s, u"1"_s);
            },
            u"OKBtn"_s, [] { acceptNewCardsBank({}); });
        action(u"AddItem"_s)->trigger();
        QVERIFY(account.ran());
        QCOMPARE(form->windowTitle(), u"Varnet 1.0"_s);

        const auto name = [] {
            return whenModal(u"NewForm"_s, [](QWidget* dialog) {
                typeInto(dialog, u"NameBox"_s, u"SAVED"_s);
                clickButton(dialog, u"OKBtn"_s);
            });
        };
        ModalStep named;
        ModalStep asked;
        ModalStep opened;
        if (command == u"SaveItem") {
            named = name();
        } else {
            asked = answerQuestion(u"Save  before closing it?"_s, true, [&] {
                named = whenModal(u"NewForm"_s, [&](QWidget* dialog) {
                    typeInto(dialog, u"NameBox"_s, u"SAVED"_s);
                    opened = whenModal(u"OpenDialog"_s, [](QWidget* window) {
                        qobject_cast<QDialog*>(window)->reject();
                    });
                    clickButton(dialog, u"OKBtn"_s);
                });
            });
        }
        action(command)->trigger();
        QVERIFY(named.ran());
        QCOMPARE(asked.ran(), command == u"OpenItem");
        QCOMPARE(opened.ran(), command == u"OpenItem");
        QVERIFY(!book.changed());
        QVERIFY(QFile::exists(u"SAVED.VNT"_s));
        QCOMPARE(form->windowTitle(), u"Varnet 1.0 - SAVED.VNT"_s);
    }

private:
    void start(const QString& commandLine = {})
    {
        form = std::make_unique<MainForm>(book, fixture.messenger(), commandLine,
                                          [] { return June15; });
        form->showModeless();
        // The book named on the command line is opened once the window is up,
        // as the start-up does (forms/startup.h).
        form->openCommandLineBook();
        QCoreApplication::processEvents();
    }

    // The window on `content`, read from a file; the file's path.
    QString startWithBook(const CardBook& content)
    {
        const QString path = fixture.filePath(u"House.vnt"_s);
        if (const Status saved = saveCardBook(content, path); !saved)
            qFatal("cannot write the fixture book %s", qPrintable(saved.error()));
        start(path);
        return path;
    }

    // A selection in a list, as the user makes it.
    void choose(const QString& name, int position) { list(name)->setListIndex(position); }

    ComboList* list(const QString& name) const { return form->findChild<ComboList*>(name); }
    Grid* grid() const { return form->findChild<Grid*>(u"Grid"_s); }
    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }

    QPushButton* okButtonOf(const QString& dialog) const
    {
        const QWidget* window = form->findChild<QWidget*>(dialog);
        return window ? window->findChild<QPushButton*>(u"OKBtn"_s) : nullptr;
    }

    QAction* editItem(int index) const
    {
        const QList<QAction*> items = form->findChildren<QAction*>(u"AccBankMonthItem"_s);
        for (QAction* item : items) {
            if (platform::arrayIndex(item) == index)
                return item;
        }
        return nullptr;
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

    OpenBook book;
    FormWindowTest fixture;
    std::unique_ptr<MainForm> form;
};

QTEST_MAIN(CardCommandsTest)
#include "cardcommands_test.moc"
