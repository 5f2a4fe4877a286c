// The account information dialog driven through its real widgets and real
// modal loops on the offscreen platform.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#endif
#include "forms/cards/accform.h"
#include "platform/controls.h"
#include "platform/twips.h"
#include "tests/forms/messagestep.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/keyboard.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

Currency hundredths(std::int64_t value) { return Currency::fromRaw(value * 100); }

} // namespace

class AccFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        form = std::make_unique<AccForm>(fixture.messenger());
    }

    void cleanup()
    {
        fixture.tearDown();
        form.reset();
    }

    void layout()
    {
        QCOMPARE(form->objectName(), u"AccForm"_s);
        QCOMPARE(form->windowTitle(), u"Account"_s);
        QCOMPARE(form->client()->size(), QSize(platform::twips(6690), platform::twips(3660)));
        const QList<std::pair<QString, QString>> frames = {
            {u"Frame1"_s, u"       Account Information         "_s},
            {u"Frame2"_s, u"            Account Type           "_s},
            {u"Frame3"_s, u"             Account Dates           "_s}};
        for (const auto& [name, caption] : frames) {
            VARNET_FIND(platform::Frame, frame, form.get(), name);
            QCOMPARE(frame->title(), caption);
        }
        VARNET_FIND(platform::ComboList, kinds, form.get(), u"AccList"_s);
        QCOMPARE(kinds->parentWidget()->objectName(), u"Frame2"_s);
        QStringList entries;
        for (int i = 0; i < kinds->count(); ++i)
            entries.append(kinds->itemText(i));
        QCOMPARE(entries, (QStringList{u"Visa"_s, u"MasterCard"_s, u"Discover"_s,
                                       u"American Express"_s, u"Dept./Other Store"_s}));
        const QList<std::tuple<QString, QString, bool>> labels = {
            {u"Label1"_s, u"Number:"_s, false},         {u"LoanLabel"_s, u"Credit Limit:"_s, false},
            {u"Label2"_s, u"Interest Rate:"_s, false},  {u"Label5"_s, u"Member Since:"_s, true},
            {u"Label7"_s, u"Expiration Date:"_s, true}, {u"Label3"_s, u"Payment Due day:"_s, true}};
        for (const auto& [name, caption, right] : labels) {
            VARNET_FIND(platform::Label, label, form.get(), name);
            QCOMPARE(label->text(), caption);
            QCOMPARE(bool(label->alignment() & Qt::AlignRight), right);
            QVERIFY2(label->textFits(), qPrintable(name));
        }
        VARNET_FIND(platform::TextBox, dueDay, form.get(), u"txtDueDay"_s);
        QCOMPARE(dueDay->parentWidget()->objectName(), u"Frame3"_s);
        QCOMPARE(dueDay->geometry(), platform::twipsRect(2205, 1755, 375, 360));
        VARNET_FIND(QPushButton, ok, form.get(), u"OKBtn"_s);
        QVERIFY(ok->isDefault());
        VARNET_FIND(QPushButton, cancel, form.get(), u"CancelBtn"_s);
        QCOMPARE(cancel->text(), u"&Cancel"_s);

        // Tab goes through the boxes in their order; each showing starts on
        // the kind list, also after one that was left elsewhere.
        const QStringList order = {u"AccList"_s,   u"NumBox"_s, u"LimitBox"_s,
                                   u"IntBox"_s,    u"MemBox"_s, u"ExpBox"_s,
                                   u"txtDueDay"_s, u"OKBtn"_s,  u"CancelBtn"_s};
        for (int showing = 0; showing < 2; ++showing) {
            form->prepareNewCard();
            run([&](QWidget*) {
                QTRY_COMPARE(focusName(), u"AccList"_s);
                QStringList visited = {focusName()};
                for (int press = 1; press < order.size(); ++press) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    visited.append(focusName());
                }
                QCOMPARE(visited, order);
                typeInto(QApplication::activeModalWidget(), u"IntBox"_s, u"5"_s);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            });
        }
    }

    // Leaving a box rewrites a number in that box's format; anything else
    // stays as typed.
    void formatsOnLeaving_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");

        QTest::newRow("rate 5.5") << u"IntBox"_s << u"5.5"_s << u"05.50"_s;
        QTest::newRow("rate rounded") << u"IntBox"_s << u"21.987"_s << u"21.99"_s;
        QTest::newRow("rate 12%") << u"IntBox"_s << u"12%"_s << u"12%"_s;
        QTest::newRow("rate -1") << u"IntBox"_s << u"-1"_s << u"-01.00"_s;
        QTest::newRow("limit 1500") << u"LimitBox"_s << u"1500"_s << u"1,500.00"_s;
        QTest::newRow("limit 0") << u"LimitBox"_s << u"0"_s << u".00"_s;
        QTest::newRow("limit grouped") << u"LimitBox"_s << u"100,000.00"_s << u"100,000.00"_s;
        QTest::newRow("limit of millions")
            << u"LimitBox"_s << u"1234567.891"_s << u"1,234,567.89"_s;
        QTest::newRow("limit in dollars") << u"LimitBox"_s << u"$1500"_s << u"$1500"_s;
        QTest::newRow("due day 07") << u"txtDueDay"_s << u"07"_s << u"7"_s;
        QTest::newRow("due day 0") << u"txtDueDay"_s << u"0"_s << QString();
        QTest::newRow("due day 7.6") << u"txtDueDay"_s << u"7.6"_s << u"8"_s;
        QTest::newRow("due day text") << u"txtDueDay"_s << u"x"_s << u"x"_s;
        // The number box has no format.
        QTest::newRow("account number") << u"NumBox"_s << u"0042"_s << u"0042"_s;
    }

    void formatsOnLeaving()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);

        form->prepareNewCard();
        run([&](QWidget* dialog) {
            typeInto(dialog, box, typed);
            VARNET_FIND(platform::TextBox, field, dialog, box);
            QCOMPARE(field->text(), typed);
            QTest::keyClick(field, Qt::Key_Tab);
            QCOMPARE(field->text(), shown);
            clickButton(dialog, u"CancelBtn"_s);
        });
    }

    // OK checks the boxes in a fixed order and stops at the first fault: its
    // message, with the focus on its box, the dialog still open.
    void checksInOrder_data()
    {
        QTest::addColumn<int>("kind"); // -1: none chosen
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("dueDay");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("focus");
        // When accepted: the limit and the rate in hundredths, the due day.
        QTest::addColumn<qint64>("limitHundredths");
        QTest::addColumn<qint64>("rateHundredths");
        QTest::addColumn<int>("day");

        const QString range = LineBreak + u"Interest Rate must be between 0 and 99"_s;
        const QString rateNumbers = u"Enter numbers only in the 'Interest Rate' box."_s;
        const QString limitNumbers = u"Enter numbers only in the 'Credit Limit' box."_s;
        const QString validDay = u"Enter a valid day in the 'Payment Due' box."_s;
        const QString above31 = u"Payment Due day cannot be greater than 31."_s;
        const auto row = [](const char* name, int kind, const QString& number, const QString& limit,
                            const QString& rate, const QString& day) -> QTestData& {
            return QTest::newRow(name) << kind << number << limit << rate << day;
        };
        const auto refused = [](QTestData& data, const QString& message, const QString& picture,
                                const QString& focus) {
            data << message << picture << focus << qint64(0) << qint64(0) << 0;
        };
        const auto accepted = [](QTestData& data, qint64 limit, qint64 rate, int day) {
            data << QString() << QString() << QString() << limit << rate << day;
        };

        refused(row("no kind", -1, u"4000"_s, u"1500"_s, u"18.5"_s, u"15"_s),
                u"Need Account Type."_s, u"InfoImage"_s, u"AccList"_s);
        refused(row("no number", 0, {}, u"1500"_s, u"18.5"_s, u"15"_s), u"Need Account Number."_s,
                u"InfoImage"_s, u"NumBox"_s);
        refused(row("no limit", 0, u"4000"_s, {}, u"18.5"_s, u"15"_s),
                u"Need Account Credit Limit"_s, u"InfoImage"_s, u"LimitBox"_s);
        refused(row("no rate", 0, u"4000"_s, u"1500"_s, {}, u"15"_s),
                u"Need Account Interest Rate"_s, u"InfoImage"_s, u"IntBox"_s);
        refused(row("rate 99.01", 0, u"4000"_s, u"1500"_s, u"99.01"_s, u"15"_s), range,
                u"ExImage"_s, u"IntBox"_s);
        refused(row("rate -1", 0, u"4000"_s, u"1500"_s, u"-1"_s, u"15"_s), range, u"ExImage"_s,
                u"IntBox"_s);
        // 12% passes the range (its leading number is 12), not the number check.
        refused(row("rate 12%", 0, u"4000"_s, u"1500"_s, u"12%"_s, u"15"_s), rateNumbers,
                u"ExImage"_s, u"IntBox"_s);
        refused(row("rate and limit both invalid", 0, u"4000"_s, u"$1500"_s, u"abc"_s, u"15"_s),
                rateNumbers, u"ExImage"_s, u"IntBox"_s);
        refused(row("limit not a number", 0, u"4000"_s, u"$1500"_s, u"18.5"_s, u"15"_s),
                limitNumbers, u"ExImage"_s, u"LimitBox"_s);
        refused(row("no due day", 0, u"4000"_s, u"1500"_s, u"18.5"_s, {}), validDay, u"ExImage"_s,
                u"txtDueDay"_s);
        // Leaving the box empties a 0.
        refused(row("due day 0", 0, u"4000"_s, u"1500"_s, u"18.5"_s, u"0"_s), validDay,
                u"ExImage"_s, u"txtDueDay"_s);
        refused(row("due day not a number", 0, u"4000"_s, u"1500"_s, u"18.5"_s, u"x"_s), validDay,
                u"ExImage"_s, u"txtDueDay"_s);
        refused(row("due day beyond the integers", 0, u"4000"_s, u"1500"_s, u"18.5"_s, u"40000"_s),
                validDay, u"ExImage"_s, u"txtDueDay"_s);
        refused(row("due day 32", 0, u"4000"_s, u"1500"_s, u"18.5"_s, u"32"_s), above31,
                u"InfoImage"_s, u"txtDueDay"_s);

        accepted(row("rate 99", 0, u"4000"_s, u"1500"_s, u"99"_s, u"15"_s), 150000, 9900, 15);
        accepted(row("rate 0", 0, u"4000"_s, u"1500"_s, u"0"_s, u"15"_s), 150000, 0, 15);
        accepted(row("due day 31", 0, u"4000"_s, u"1500"_s, u"18.5"_s, u"31"_s), 150000, 1850, 31);
        // A negative day is not refused.
        accepted(row("negative due day", 0, u"4000"_s, u"1500"_s, u"18.5"_s, u"-3"_s), 150000, 1850,
                 -3);
        accepted(row("limit with grouping", 4, u"4000"_s, u"100,000.00"_s, u"18.5"_s, u"15"_s),
                 10000000, 1850, 15);
    }

    void checksInOrder()
    {
        QFETCH(int, kind);
        QFETCH(QString, number);
        QFETCH(QString, limit);
        QFETCH(QString, rate);
        QFETCH(QString, dueDay);
        QFETCH(QString, message);
        QFETCH(QString, picture);
        QFETCH(QString, focus);
        QFETCH(qint64, limitHundredths);
        QFETCH(qint64, rateHundredths);
        QFETCH(int, day);

        form->prepareNewCard();
        ModalStep notice;
        const std::optional<AccountData> account = run([&](QWidget* dialog) {
            VARNET_FIND(platform::ComboList, kinds, dialog, u"AccList"_s);
            kinds->setListIndex(kind);
            typeInto(dialog, u"NumBox"_s, number);
            typeInto(dialog, u"LimitBox"_s, limit);
            typeInto(dialog, u"IntBox"_s, rate);
            typeInto(dialog, u"txtDueDay"_s, dueDay);
            if (!message.isEmpty())
                notice = answerMessage(message, picture, u"OKBtn"_s);
            clickButton(dialog, u"OKBtn"_s);
            if (message.isEmpty())
                return;
            QVERIFY(notice.ran());
            QVERIFY(dialog->isVisible());
            QTRY_COMPARE(focusName(), focus);
            clickButton(dialog, u"CancelBtn"_s);
        });
        if (!message.isEmpty()) {
            QCOMPARE(account, std::nullopt);
            return;
        }
        QVERIFY(account);
        QCOMPARE(account->CardKind, Integer(kind));
        QCOMPARE(account->CreditLimit, hundredths(limitHundredths));
        QCOMPARE(account->InterestRate, hundredths(rateHundredths));
        QCOMPARE(account->PaymentDueDay, Integer(day));
    }

    // The result is read from the boxes as they show: the formatted numbers,
    // the texts without their trailing blanks, the kind chosen in the list;
    // whether OK was clicked or Enter pressed in a box.
    void readsTheShownTexts_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("OK clicked") << false;
        QTest::newRow("Enter in the rate box") << true;
    }

    void readsTheShownTexts()
    {
        QFETCH(bool, enter);

        form->prepareNewCard();
        const std::optional<AccountData> account = run([&](QWidget* dialog) {
            VARNET_FIND(platform::ComboList, kinds, dialog, u"AccList"_s);
            kinds->setListIndex(KindDiscover);
            typeInto(dialog, u"NumBox"_s, u"  6011 0000 1234   "_s);
            typeInto(dialog, u"LimitBox"_s, u"1500"_s);
            typeInto(dialog, u"MemBox"_s, u"03/91  "_s);
            typeInto(dialog, u"ExpBox"_s, u" 03/98 "_s);
            typeInto(dialog, u"txtDueDay"_s, u"07"_s);
            typeInto(dialog, u"IntBox"_s, u"21.987"_s);
            VARNET_FIND(platform::TextBox, limitBox, dialog, u"LimitBox"_s);
            QCOMPARE(limitBox->text(), u"1,500.00"_s);
            if (enter)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                clickButton(dialog, u"OKBtn"_s);
            VARNET_FIND(platform::TextBox, rateBox, dialog, u"IntBox"_s);
            QCOMPARE(rateBox->text(), u"21.99"_s);
        });
        QVERIFY(account);
        AccountData expected;
        expected.CardKind = KindDiscover;
        expected.AccountNumber = "  6011 0000 1234";
        expected.CreditLimit = Currency::fromUnits(1500);
        expected.InterestRate = hundredths(2199);
        expected.PaymentDueDay = 7;
        expected.MemberSince = "03/91";
        expected.ExpirationDate = " 03/98";
        QCOMPARE(*account, expected);
        // The next showing starts on the kind list.
        QCOMPARE(form->focusWidget()->objectName(), u"AccList"_s);
    }

    // Editing shows the stored amounts as plain numbers and OK reads "&OK";
    // afterwards, accepted or cancelled, OK reads "&Continue". A new card
    // empties every box, chooses Visa and reads "Continue".
    void editsAndNewCards()
    {
        AccountData stored;
        stored.CardKind = KindMasterCard;
        stored.AccountNumber = "5500 0000 0000 0004";
        stored.CreditLimit = Currency::fromUnits(1500);
        stored.InterestRate = hundredths(1980);
        stored.PaymentDueDay = 5;
        stored.MemberSince = "01/90";
        stored.ExpirationDate = "01/99";
        VARNET_FIND(QPushButton, ok, form.get(), u"OKBtn"_s);

        const auto shown = [](QWidget* dialog) {
            QStringList texts;
            for (const QString& name : {u"NumBox"_s, u"LimitBox"_s, u"IntBox"_s, u"txtDueDay"_s,
                                        u"MemBox"_s, u"ExpBox"_s})
                texts.append(dialog->findChild<platform::TextBox*>(name)->text());
            return texts;
        };
        for (const bool accept : {true, false}) {
            form->setAccount(stored);
            QCOMPARE(ok->text(), u"&OK"_s);
            const std::optional<AccountData> account = run([&](QWidget* dialog) {
                QCOMPARE(shown(dialog), (QStringList{u"5500 0000 0000 0004"_s, u"1500"_s, u"19.8"_s,
                                                     u"5"_s, u"01/90"_s, u"01/99"_s}));
                QCOMPARE(dialog->findChild<platform::ComboList*>(u"AccList"_s)->listIndex(), 1);
                if (!accept)
                    typeInto(dialog, u"LimitBox"_s, u"9"_s);
                clickButton(dialog, accept ? u"OKBtn"_s : u"CancelBtn"_s);
            });
            QCOMPARE(account, accept ? std::optional(stored) : std::nullopt);
            QCOMPARE(ok->text(), u"&Continue"_s);
        }

        form->prepareNewCard();
        QCOMPARE(ok->text(), u"Continue"_s);
        const std::optional<AccountData> account = run([&](QWidget* dialog) {
            QCOMPARE(shown(dialog), QStringList(6));
            QCOMPARE(dialog->findChild<platform::ComboList*>(u"AccList"_s)->text(), u"Visa"_s);
            clickButton(dialog, u"CancelBtn"_s);
        });
        QCOMPARE(account, std::nullopt);
        QCOMPARE(ok->text(), u"Continue"_s);
    }

    void cancelGivesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << u"Cancel"_s;
        QTest::newRow("Escape") << u"Escape"_s;
        QTest::newRow("window manager's close") << u"close"_s;
    }

    void cancelGivesNothing()
    {
        QFETCH(QString, how);

        form->prepareNewCard();
        const std::optional<AccountData> account = run([&](QWidget* dialog) {
            typeInto(dialog, u"NumBox"_s, u"4000"_s);
            typeInto(dialog, u"LimitBox"_s, u"1500"_s);
            typeInto(dialog, u"IntBox"_s, u"18"_s);
            typeInto(dialog, u"txtDueDay"_s, u"15"_s);
            if (how == u"Cancel")
                clickButton(dialog, u"CancelBtn"_s);
            else if (how == u"Escape")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                dialog->close();
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(account, std::nullopt);
        QCOMPARE(form->focusWidget()->objectName(), u"AccList"_s);
    }

private:
    // Shows the dialog and runs `step` in it; the step closes it. The result
    // is askAccount()'s.
    std::optional<AccountData> run(const std::function<void(QWidget*)>& step, CallSite where = {})
    {
        const auto shown = whenModal(u"AccForm"_s, step, DefaultModalTimeoutMs, where);
        const std::optional<AccountData> account = form->askAccount();
        if (!shown.ran())
            QTest::qFail("The account dialog was not shown", where.file, where.line);
        return account;
    }

    FormWindowTest fixture;
    std::unique_ptr<AccForm> form;
};

QTEST_MAIN(AccFormTest)
#include "accform_test.moc"
