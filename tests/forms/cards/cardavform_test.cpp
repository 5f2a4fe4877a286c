// The card chooser driven through its real widgets and real modal loops on the
// offscreen platform.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/records/cardbook.h"
#endif
#include "forms/cards/cardavform.h"
#include "platform/controls.h"
#include "platform/twips.h"
#include "tests/forms/messagestep.h"
#include "tests/support/controltexts.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString ChooseACard = u"Choose a card before continuing."_s;

CardRecord card(Integer kind, const char* institution)
{
    CardRecord c;
    c.CardKind = kind;
    c.Institution = institution;
    return c;
}

CardBook bookOf(std::initializer_list<CardRecord> cards)
{
    CardBook book;
    for (const CardRecord& c : cards)
        book.Cards.append(c);
    return book;
}

// A Visa, a store card without a name, and two Visa cards of the same bank.
CardBook bookWithLookalikes()
{
    return bookOf({card(KindDiscover, "Greenwood Trust"), card(KindStore, "   "),
                   card(KindVisa, "First Bank"), card(KindVisa, "First Bank  ")});
}

} // namespace

class CardAvFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        book = OpenBook();
        form = std::make_unique<CardAvForm>(book, fixture.messenger());
    }

    void cleanup()
    {
        fixture.tearDown();
        form.reset();
    }

    void layout()
    {
        QCOMPARE(form->objectName(), u"CardAvForm"_s);
        QCOMPARE(form->windowTitle(), u"Credit Card Edit"_s);
        QVERIFY(form->hasControlBox());
        QCOMPARE(form->client()->size(), QSize(platform::twips(3975), platform::twips(4035)));
        VARNET_FIND(QLabel, label, form.get(), u"Label1"_s);
        QCOMPARE(label->text(), u"Which Credit Card?"_s);
        VARNET_FIND(QPushButton, ok, form.get(), u"OKBtn"_s);
        QCOMPARE(ok->text(), u"&OK"_s);
        QVERIFY(ok->isDefault());
        VARNET_FIND(QPushButton, cancel, form.get(), u"CancelBtn"_s);
        QCOMPARE(cancel->text(), u"&Cancel"_s);
        QCOMPARE(form->cancelButton(), cancel);
        VARNET_FIND(platform::ListBox, list, form.get(), u"CardList"_s);
        QCOMPARE(list->geometry(), platform::twipsRect(180, 585, 3615, 2670));
        QCOMPARE(list->palette().color(QPalette::Base), QColor(Qt::white));

        // It opens at its own place on the screen, every time; the list has
        // the focus, then Cancel, then OK.
        book = OpenBook(bookWithLookalikes(), {}, {});
        const QPoint place = QGuiApplication::primaryScreen()->geometry().topLeft() +
                             QPoint(platform::twips(3435), platform::twips(2985));
        for (int showing = 0; showing < 2; ++showing) {
            choose([&](QWidget* dialog, platform::ListBox* cardList) {
                QCOMPARE(dialog->pos(), place);
                QTRY_COMPARE(QApplication::focusWidget(), cardList);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget()->objectName(), u"CancelBtn"_s);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget()->objectName(), u"OKBtn"_s);
                clickButton(dialog, u"CancelBtn"_s);
            });
        }
    }

    // One line per card in card order: the kind alone for Discover and
    // American Express, the institution alone for a store card, the
    // institution, five blanks and the kind otherwise; trailing blanks go,
    // leading ones stay.
    void linesFollowTheKind()
    {
        book = OpenBook(
            bookOf({card(KindVisa, "First Bank   "), card(KindMasterCard, "Chase"),
                    card(KindDiscover, "Greenwood Trust"), card(KindAmericanExpress, "Amex Bank"),
                    card(KindStore, "Macy's  "), card(KindStore, "  Sears"), card(KindVisa, "")}),
            {}, {});
        choose([](QWidget* dialog, platform::ListBox* list) {
            QCOMPARE(linesOf(list), (QStringList{u"First Bank     Visa"_s, u"Chase     MC"_s,
                                                 u"Discover"_s, u"American Express"_s, u"Macy's"_s,
                                                 u"  Sears"_s, u"     Visa"_s}));
            QCOMPARE(list->listIndex(), -1);
            clickButton(dialog, u"CancelBtn"_s);
        });
    }

    void choosesTheLineOfItsPosition_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("how");

        QTest::newRow("the first line, OK") << 0 << u"OK"_s;
        QTest::newRow("a double click") << 2 << u"double click"_s;
        QTest::newRow("Enter") << 2 << u"Enter"_s;
        QTest::newRow("arrow keys and Enter") << 2 << u"keys"_s;
        // Two Visa cards of one bank give the same line; its position tells
        // them apart.
        QTest::newRow("the second of two identical lines") << 3 << u"OK"_s;
        QTest::newRow("the second of two identical lines, double click") << 3 << u"double click"_s;
    }

    void choosesTheLineOfItsPosition()
    {
        QFETCH(int, line);
        QFETCH(QString, how);

        book = OpenBook(bookWithLookalikes(), {}, {});
        const std::optional<int> chosen = choose([&](QWidget* dialog, platform::ListBox* list) {
            QCOMPARE(list->itemText(2), list->itemText(3));
            if (how == u"keys") {
                QTRY_COMPARE(QApplication::focusWidget(), list);
                // The first arrow key selects the first line.
                for (int i = 0; i <= line; ++i)
                    QTest::keyClick(list, Qt::Key_Down);
                QCOMPARE(list->listIndex(), line);
                QTest::keyClick(list, Qt::Key_Return);
                return;
            }
            const QRect lineRect = list->visualItemRect(list->item(line));
            if (how == u"double click") {
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, lineRect.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, lineRect.center());
                return;
            }
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, lineRect.center());
            QCOMPARE(list->listIndex(), line);
            if (how == u"Enter")
                QTest::keyClick(list, Qt::Key_Return);
            else
                clickButton(dialog, u"OKBtn"_s);
        });
        QCOMPARE(chosen, std::optional<int>(line + 1));
        QVERIFY(!form->isVisible());
    }

    // OK without a card names the fault and keeps the window open with its
    // lines; another line can be chosen then.
    void asksForACard_data()
    {
        QTest::addColumn<bool>("emptyBook");
        QTest::addColumn<int>("selected"); // -1: none

        QTest::newRow("empty book") << true << -1;
        QTest::newRow("nothing selected") << false << -1;
        // A store card without an institution shows an empty line.
        QTest::newRow("the blank line of a store card") << false << 1;
    }

    void asksForACard()
    {
        QFETCH(bool, emptyBook);
        QFETCH(int, selected);

        if (!emptyBook)
            book = OpenBook(bookWithLookalikes(), {}, {});
        const std::optional<int> chosen = choose([&](QWidget* dialog, platform::ListBox* list) {
            const QStringList lines = linesOf(list);
            QCOMPARE(lines.size(), book.cardCount());
            list->setListIndex(selected);
            for (const QString& how : {u"OKBtn"_s, u"double click"_s}) {
                if (how == u"double click" && selected < 0)
                    continue;
                const ModalStep notice = answerMessage(ChooseACard, u"ExImage"_s, u"OKBtn"_s);
                if (how == u"OKBtn"_s)
                    clickButton(dialog, u"OKBtn"_s);
                else
                    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                                       list->visualItemRect(list->item(selected)).center());
                QVERIFY(notice.ran());
                QVERIFY(dialog->isVisible());
                QCOMPARE(linesOf(list), lines);
                QCOMPARE(list->listIndex(), selected);
            }
            if (emptyBook) {
                clickButton(dialog, u"CancelBtn"_s);
                return;
            }
            list->setListIndex(0);
            clickButton(dialog, u"OKBtn"_s);
        });
        QCOMPARE(chosen, emptyBook ? std::nullopt : std::optional<int>(1));
    }

    // Cancel, Escape and the window manager's close give no card, also after
    // a line was highlighted.
    void cancelGivesNoCard_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << u"Cancel"_s;
        QTest::newRow("Escape") << u"Escape"_s;
        QTest::newRow("window manager's close") << u"close"_s;
    }

    void cancelGivesNoCard()
    {
        QFETCH(QString, how);

        book = OpenBook(bookWithLookalikes(), {}, {});
        const std::optional<int> chosen = choose([&](QWidget* dialog, platform::ListBox* list) {
            list->setListIndex(2);
            if (how == u"Cancel")
                clickButton(dialog, u"CancelBtn"_s);
            else if (how == u"Escape")
                QTest::keyClick(list, Qt::Key_Escape);
            else
                dialog->close();
        });
        QCOMPARE(chosen, std::nullopt);
        QVERIFY(!form->isVisible());
    }

    // After each use the list is empty; the next showing lists the book as it
    // is then, with nothing selected.
    void listsTheBookOfEachShowing()
    {
        book = OpenBook(bookOf({card(KindDiscover, "Greenwood Trust")}), {}, {});
        VARNET_FIND(platform::ListBox, list, form.get(), u"CardList"_s);
        std::optional<int> chosen = choose([](QWidget* dialog, platform::ListBox* cardList) {
            cardList->setListIndex(0);
            clickButton(dialog, u"OKBtn"_s);
        });
        QCOMPARE(chosen, std::optional<int>(1));
        QCOMPARE(list->count(), 0);

        AccountData amex;
        amex.CardKind = KindAmericanExpress;
        book.addCard(amex, InstitutionData{});
        chosen = choose([](QWidget* dialog, platform::ListBox* cardList) {
            QCOMPARE(linesOf(cardList), (QStringList{u"Discover"_s, u"American Express"_s}));
            QCOMPARE(cardList->listIndex(), -1);
            cardList->setListIndex(1);
            clickButton(dialog, u"OKBtn"_s);
        });
        QCOMPARE(chosen, std::optional<int>(2));
        QCOMPARE(list->count(), 0);
    }

private:
    // Shows the chooser and runs `step` in it; the step closes it. The result
    // is chooseCard()'s.
    std::optional<int> choose(const std::function<void(QWidget*, platform::ListBox*)>& step,
                              CallSite where = {})
    {
        const auto shown = whenModal(
            u"CardAvForm"_s,
            [&](QWidget* dialog) {
                VARNET_FIND(platform::ListBox, list, dialog, u"CardList"_s);
                step(dialog, list);
            },
            DefaultModalTimeoutMs, where);
        const std::optional<int> chosen = form->chooseCard();
        if (!shown.ran())
            QTest::qFail("The card chooser was not shown", where.file, where.line);
        return chosen;
    }

    OpenBook book;
    FormWindowTest fixture;
    std::unique_ptr<CardAvForm> form;
};

QTEST_MAIN(CardAvFormTest)
#include "cardavform_test.moc"
