// The interest and balance dialog driven through its real widgets and real
// modal loops on the offscreen platform.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/records/format.h"
#endif
#include "forms/statement/intform.h"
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
using platform::TextBox;

namespace {

const QString Later = u"If you don't know yet then enter 0 and enter correct amount later."_s;
const QString NoInterest =
    u"Enter interest paid for this month from Monthly Statement."_s + LineBreak + LineBreak + Later;
const QString NoBalance =
    u"Enter Balance for this month from Monthly Statement."_s + LineBreak + LineBreak + Later;

Currency amount(const char* text) { return *readAmount(text); }

} // namespace

class IntFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        form = std::make_unique<IntForm>(fixture.messenger());
    }

    void cleanup()
    {
        fixture.tearDown();
        form.reset();
    }

    void showsTheMonthAndHasNoCancel()
    {
        QCOMPARE(form->objectName(), u"frmInt"_s);
        QCOMPARE(form->windowTitle(), u"Varnet"_s);
        QVERIFY(!form->hasControlBox());
        QCOMPARE(form->client()->size(), QSize(platform::twips(4335), platform::twips(3060)));
        QVERIFY(!form->findChild<QPushButton*>(u"CancelBtn"_s));
        const std::optional<IntForm::Figures> figures =
            run(u"12.5"_s, u"1234.5"_s, [](QWidget* dialog) {
                VARNET_FIND(platform::Label, card, dialog, u"lblCard"_s);
                VARNET_FIND(platform::Label, month, dialog, u"lblMonth"_s);
                VARNET_FIND(platform::Label, year, dialog, u"lblYear"_s);
                QCOMPARE(card->text(), u"First Bank  Visa"_s);
                QCOMPARE(month->text(), u"May"_s);
                QCOMPARE(year->text(), u"2026"_s);
                VARNET_FIND(platform::Label, label1, dialog, u"Label1"_s);
                QCOMPARE(label1->text(), u"Enter Interest Paid:"_s);
                VARNET_FIND(platform::Label, label2, dialog, u"Label2"_s);
                QCOMPARE(label2->text(), u"Enter Balance:"_s);
                VARNET_FIND(TextBox, interest, dialog, u"txtInt"_s);
                VARNET_FIND(TextBox, balance, dialog, u"txtBal"_s);
                QCOMPARE(interest->text(), u"12.5"_s);
                QCOMPARE(balance->text(), u"1234.5"_s);
                QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(interest));
                // Neither Escape nor the window's close leave it.
                QTest::keyClick(interest, Qt::Key_Escape);
                dialog->close();
                QVERIFY(dialog->isVisible());
                clickButton(dialog, u"OKBtn"_s);
            });
        QCOMPARE(figures, std::optional(IntForm::Figures{amount("12.5"), amount("1234.5")}));
        // The boxes are emptied for the next use.
        QCOMPARE(form->findChild<TextBox*>(u"txtInt"_s)->text(), QString());
        QCOMPARE(form->findChild<TextBox*>(u"txtBal"_s)->text(), QString());
    }

    void formatsOnLeaving_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");

        QTest::newRow("interest") << u"txtInt"_s << u"12.5"_s << u"12.50"_s;
        QTest::newRow("no interest") << u"txtInt"_s << u"0"_s << u"0.00"_s;
        QTest::newRow("interest rounded") << u"txtInt"_s << u"1.005"_s << u"1.00"_s;
        QTest::newRow("balance grouped") << u"txtBal"_s << u"1234.5"_s << u"1,234.50"_s;
        QTest::newRow("negative balance") << u"txtBal"_s << u"-20"_s << u"-20.00"_s;
        QTest::newRow("not a number") << u"txtBal"_s << u"12a"_s << u"12a"_s;
        QTest::newRow("empty") << u"txtInt"_s << QString() << QString();
    }

    void formatsOnLeaving()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);

        run({}, {}, [&](QWidget* dialog) {
            VARNET_FIND(TextBox, edited, dialog, box);
            VARNET_FIND(TextBox, other, dialog, box == u"txtInt"_s ? u"txtBal"_s : u"txtInt"_s);
            edited->setFocus();
            QTest::keyClicks(edited, typed);
            other->setFocus();
            QCOMPARE(edited->text(), shown);
            edited->setText(u"0"_s);
            other->setText(u"0"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
    }

    void checksInOrder_data()
    {
        QTest::addColumn<QString>("interest");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("focus");

        const QString overLimit = u"Balance cannot be greater than the 'Credit Limit'."_s +
                                  LineBreak + LineBreak +
                                  u"The limit for this credit card is 2,000.00"_s;
        QTest::newRow("both empty") << QString() << QString() << NoInterest << u"txtInt"_s;
        QTest::newRow("no balance") << u"1"_s << QString() << NoBalance << u"txtBal"_s;
        QTest::newRow("interest not a number")
            << u"1x"_s << u"y"_s << u"Enter valid numbers in 'Interest' box"_s << u"txtInt"_s;
        QTest::newRow("balance not a number")
            << u"1"_s << u"12,34"_s << u"Enter valid numbers in 'Balance' box"_s << u"txtBal"_s;
        QTest::newRow("one cent above the limit")
            << u"0"_s << u"2000.01"_s << overLimit << u"txtBal"_s;
        QTest::newRow("the limit") << u"0"_s << u"2,000.00"_s << QString() << QString();
        QTest::newRow("zeros") << u"0"_s << u"0"_s << QString() << QString();
        QTest::newRow("negatives") << u"-1.5"_s << u"-250"_s << QString() << QString();
        QTest::newRow("grouping commas") << u"1,000"_s << u"1,250.00"_s << QString() << QString();
        QTest::newRow("the interest is not compared")
            << u"5,000"_s << u"10"_s << QString() << QString();
    }

    void checksInOrder()
    {
        QFETCH(QString, interest);
        QFETCH(QString, balance);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        const std::optional<IntForm::Figures> figures =
            run(interest, balance, [&](QWidget* dialog) {
                ModalStep refusal;
                if (!message.isEmpty())
                    refusal = answerMessage(message, u"ExImage"_s, u"OKBtn"_s);
                // Enter, so that the boxes keep the texts as typed.
                QTest::keyClick(form->findChild<TextBox*>(u"txtInt"_s), Qt::Key_Return);
                if (message.isEmpty())
                    return;
                QVERIFY(refusal.ran());
                QVERIFY(dialog->isVisible());
                QTRY_COMPARE(focusName(), focus);
                form->findChild<TextBox*>(u"txtInt"_s)->setText(u"0"_s);
                form->findChild<TextBox*>(u"txtBal"_s)->setText(u"0"_s);
                clickButton(dialog, u"OKBtn"_s);
            });
        if (message.isEmpty())
            QCOMPARE(figures, std::optional(IntForm::Figures{*readAmount(interest.toStdString()),
                                                             *readAmount(balance.toStdString())}));
        else
            QCOMPARE(figures, std::optional(IntForm::Figures{}));
    }

    // Enter presses OK with the focus still in a box: the box takes its format
    // first, so that the figures are the ones the boxes show.
    void enterFormatsTheFocusedBoxFirst_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("interest");
        QTest::addColumn<QString>("balance");

        QTest::newRow("interest") << u"txtInt"_s << u"1.005"_s << u"1.00"_s << u"0"_s;
        QTest::newRow("balance") << u"txtBal"_s << u"999.995"_s << u"0"_s << u"1,000.00"_s;
    }

    void enterFormatsTheFocusedBoxFirst()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, interest);
        QFETCH(QString, balance);

        const std::optional<IntForm::Figures> figures = run(u"0"_s, u"0"_s, [&](QWidget* dialog) {
            VARNET_FIND(TextBox, edited, dialog, box);
            edited->setFocus();
            edited->clear();
            QTest::keyClicks(edited, typed);
            QTest::keyClick(edited, Qt::Key_Return);
        });
        QCOMPARE(figures, std::optional(IntForm::Figures{amount(qPrintable(interest)),
                                                         amount(qPrintable(balance))}));
    }

private:
    std::optional<IntForm::Figures> run(const QString& interest, const QString& balance,
                                        const std::function<void(QWidget*)>& step,
                                        CallSite where = {})
    {
        const auto shown = whenModal(u"frmInt"_s, step, DefaultModalTimeoutMs, where);
        const IntForm::Month month{u"First Bank  Visa"_s, u"May"_s, 2026, amount("2000")};
        const std::optional<IntForm::Figures> figures = form->askFigures(month, interest, balance);
        if (!shown.ran())
            QTest::qFail("The interest and balance dialog was not shown", where.file, where.line);
        return figures;
    }

    FormWindowTest fixture;
    std::unique_ptr<IntForm> form;
};

QTEST_MAIN(IntFormTest)
#include "intform_test.moc"
