// The transaction entry dialog driven through its real widgets and real modal
// loops on the offscreen platform, on 15 June 2026.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/statement.h"
#include "book/records/ansi.h"
#include "book/records/format.h"
#endif
#include "forms/statement/add2form.h"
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
using platform::SortedComboBox;
using platform::TextBox;

namespace {

const QDate June15(2026, 6, 15);

Currency amount(const char* text) { return *readAmount(text); }

QStringList entriesOf(const SortedComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->itemText(i));
    return entries;
}

} // namespace

class Add2FormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        form = std::make_unique<Add2Form>(fixture.messenger(), [] { return June15; });
    }

    void cleanup()
    {
        fixture.tearDown();
        form.reset();
    }

    void preparedForEachKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("upperCaption");
        QTest::addColumn<QStringList>("upperEntries");
        QTest::addColumn<QString>("lowerCaption"); // empty: the lower frame is hidden
        QTest::addColumn<QStringList>("lowerEntries");

        // The entries sorted, whatever the order they are added in.
        QTest::newRow("payment") << int(EntryKind::Payment) << u"Payment Addition"_s
                                 << u"Method of Payment"_s
                                 << QStringList{u"Cash"_s, u"Check"_s, u"Money Order"_s}
                                 << u"Place of Payment"_s
                                 << QStringList{u"Bank"_s, u"Mail"_s, u"Person"_s};
        QTest::newRow("purchase") << int(EntryKind::Purchase) << u"Purchase Addition"_s
                                  << u"Item Purchased"_s
                                  << QStringList{u"Clothing"_s, u"Groceries"_s, u"Houseware"_s,
                                                 u"Tools"_s}
                                  << u"Place of Purchase"_s
                                  << QStringList{u"Auto Store"_s, u"Dept. Store"_s,
                                                 u"Grocery Store"_s, u"Mail Catalogue"_s,
                                                 u"Restaurant"_s};
        QTest::newRow("advance") << int(EntryKind::Advance) << u"Advance Addition"_s
                                 << u"Place of Advance"_s
                                 << QStringList{u"Bank"_s, u"Finance Company"_s, u"Money Store"_s}
                                 << QString() << QStringList{};
    }

    void preparedForEachKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(QString, upperCaption);
        QFETCH(QStringList, upperEntries);
        QFETCH(QString, lowerCaption);
        QFETCH(QStringList, lowerEntries);

        for (const bool editing : {false, true}) {
            run(EntryKind(kind), editing, [&](QWidget* dialog) {
                QCOMPARE(dialog->windowTitle(), caption);
                VARNET_FIND(platform::Frame, upper, dialog, u"Frame2"_s);
                VARNET_FIND(platform::Frame, lower, dialog, u"Frame1"_s);
                QCOMPARE(upper->title(), upperCaption);
                QCOMPARE(entriesOf(dialog->findChild<SortedComboBox*>(u"Combo2"_s)), upperEntries);
                QCOMPARE(lower->isVisible(), !lowerCaption.isEmpty());
                if (!lowerCaption.isEmpty()) {
                    QCOMPARE(lower->title(), lowerCaption);
                    QCOMPARE(entriesOf(dialog->findChild<SortedComboBox*>(u"Combo1"_s)),
                             lowerEntries);
                }
                // Nothing chosen yet in a new entry.
                if (!editing)
                    QCOMPARE(dialog->findChild<SortedComboBox*>(u"Combo2"_s)->text(), QString());
                QTRY_COMPARE(focusName(), u"AmtBox"_s);
                clickButton(dialog, u"CancelBtn"_s);
            });
        }
        // Closed, the lower frame is there again, and the lists are empty.
        QVERIFY(!form->findChild<platform::Frame*>(u"Frame1"_s)->isHidden());
        QCOMPARE(form->findChild<SortedComboBox*>(u"Combo1"_s)->count(), 0);
        QCOMPARE(form->findChild<SortedComboBox*>(u"Combo2"_s)->count(), 0);
    }

    void formatsOnLeaving_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");

        QTest::newRow("amount grouped") << u"AmtBox"_s << u"1234.5"_s << u"1,234.50"_s;
        QTest::newRow("amount without a leading zero") << u"AmtBox"_s << u"0.5"_s << u".50"_s;
        QTest::newRow("amount not a number") << u"AmtBox"_s << u"12a"_s << u"12a"_s;
        QTest::newRow("month") << u"MonthBox"_s << u"7"_s << u"07"_s;
        QTest::newRow("day") << u"DayBox"_s << u"7"_s << u"07"_s;
        QTest::newRow("year") << u"YearBox"_s << u"6"_s << u"06"_s;
        QTest::newRow("year of letters") << u"YearBox"_s << u"ab"_s << u"ab"_s;
        QTest::newRow("empty day") << u"DayBox"_s << QString() << QString();
    }

    void formatsOnLeaving()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);

        run(EntryKind::Payment, false, [&](QWidget* dialog) {
            VARNET_FIND(TextBox, edited, dialog, box);
            edited->clear();
            edited->setFocus();
            QTest::keyClicks(edited, typed);
            dialog->findChild<SortedComboBox*>(u"Combo2"_s)->setFocus();
            QCOMPARE(edited->text(), shown);
            clickButton(dialog, u"CancelBtn"_s);
        });
    }

    void warnsOfDayAndMonthAsTheyAreTyped()
    {
        const std::optional<TransactionEntry> entry =
            run(EntryKind::Payment, false, [&](QWidget* dialog) {
                VARNET_FIND(TextBox, day, dialog, u"DayBox"_s);
                VARNET_FIND(TextBox, month, dialog, u"MonthBox"_s);
                VARNET_FIND(TextBox, amountBox, dialog, u"AmtBox"_s);
                QTest::keyClicks(amountBox, u"5"_s);

                day->setFocus();
                QTest::keyClick(day, Qt::Key_4);
                auto warned =
                    answerMessage(u"Day can not be greater than 31."_s, u"InfoImage"_s, u"OKBtn"_s);
                QTest::keyClick(day, Qt::Key_5);
                QVERIFY(warned.ran());
                QCOMPARE(day->text(), u"45"_s);
                QTRY_COMPARE(focusName(), u"DayBox"_s);

                month->clear();
                month->setFocus();
                QTest::keyClicks(month, u"13"_s);
                warned = answerMessage(u"Month can not be greater than 12"_s, u"InfoImage"_s,
                                       u"OKBtn"_s);
                day->setFocus();
                QVERIFY(warned.ran());
                QCOMPARE(month->text(), u"13"_s);
                QTRY_COMPARE(focusName(), u"MonthBox"_s);
                // OK does not check the ranges. Leaving the box warns again each
                // time, also as OK puts the focus back on the amount.
                warned = answerMessage(u"Month can not be greater than 12"_s, u"InfoImage"_s,
                                       u"OKBtn"_s);
                QTest::keyClick(month, Qt::Key_Return);
                QVERIFY(warned.ran());
            });
        QVERIFY(entry);
        QCOMPARE(entry->EntryDate, Text("13/45/26"));
    }

    void aThirdCharacterEmptiesADateBox_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("dayWarning");

        QTest::newRow("month") << u"MonthBox"_s << u"011"_s << false;
        QTest::newRow("year") << u"YearBox"_s << u"199"_s << false;
        QTest::newRow("day below 32") << u"DayBox"_s << u"011"_s << false;
        // 123 is warned about first; the box is emptied all the same.
        QTest::newRow("day above 31") << u"DayBox"_s << u"123"_s << true;
    }

    void aThirdCharacterEmptiesADateBox()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(bool, dayWarning);

        run(EntryKind::Purchase, false, [&](QWidget* dialog) {
            VARNET_FIND(TextBox, edited, dialog, box);
            edited->clear();
            edited->setFocus();
            QTest::keyClicks(edited, typed.left(2));
            QCOMPARE(edited->text(), typed.left(2));
            ModalStep warned;
            if (dayWarning)
                warned =
                    answerMessage(u"Day can not be greater than 31."_s, u"InfoImage"_s, u"OKBtn"_s);
            QTest::keyClicks(edited, typed.mid(2));
            QCOMPARE(warned.ran(), dayWarning);
            QCOMPARE(edited->text(), QString());
            clickButton(dialog, u"CancelBtn"_s);
        });
    }

    void checksInOrder_data()
    {
        QTest::addColumn<QString>("amountText");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("focus");

        const QString noDate = u"Need 'Date' to continue."_s;
        const QString noAmount = u"Enter Money amount in 'Amount Box'."_s;
        const QString amountNumbers = u"Enter numbers only in 'Amount Box'."_s;
        QTest::newRow("no day") << u"5"_s << u"06"_s << QString() << u"26"_s << noDate
                                << u"MonthBox"_s;
        QTest::newRow("no year, no amount")
            << QString() << u"06"_s << u"14"_s << QString() << noDate << u"MonthBox"_s;
        QTest::newRow("no amount")
            << QString() << u"06"_s << u"14"_s << u"26"_s << noAmount << u"AmtBox"_s;
        QTest::newRow("12a") << u"12a"_s << u"06"_s << u"14"_s << u"26"_s << amountNumbers
                             << u"AmtBox"_s;
        QTest::newRow("32767.5") << u"32767.5"_s << u"06"_s << u"14"_s << u"26"_s << amountNumbers
                                 << u"AmtBox"_s;
        QTest::newRow("day of letters") << u"5"_s << u"06"_s << u"x"_s << u"26"_s
                                        << u"Enter numbers only in 'Day Box'."_s << u"DayBox"_s;
        QTest::newRow("ab in the month")
            << u"5"_s << u"ab"_s << u"14"_s << u"26"_s << u"Enter numbers only in 'Month Box'."_s
            << u"MonthBox"_s;
        QTest::newRow("year of letters") << u"5"_s << u"06"_s << u"14"_s << u"yy"_s
                                         << u"Enter numbers only in 'Year Box'."_s << u"YearBox"_s;
        // Month 13 is warned about as the box is left: warnsOfDayAndMonthAsTheyAreTyped.
        QTest::newRow("32767.49") << u"32767.49"_s << u"06"_s << u"14"_s << u"26"_s << QString()
                                  << QString();
        QTest::newRow("negative") << u"-12.5"_s << u"06"_s << u"14"_s << u"26"_s << QString()
                                  << QString();
    }

    void checksInOrder()
    {
        QFETCH(QString, amountText);
        QFETCH(QString, month);
        QFETCH(QString, day);
        QFETCH(QString, year);
        QFETCH(QString, message);
        QFETCH(QString, focus);

        const std::optional<TransactionEntry> entry =
            run(EntryKind::Payment, false, [&](QWidget* dialog) {
                fill(dialog, amountText, month, day, year);
                ModalStep refusal;
                if (!message.isEmpty())
                    refusal = answerMessage(message, u"InfoImage"_s, u"OKBtn"_s);
                clickButton(dialog, u"OKBtn"_s);
                if (message.isEmpty())
                    return;
                QVERIFY(refusal.ran());
                QVERIFY(dialog->isVisible());
                QTRY_COMPARE(focusName(), focus);
                clickButton(dialog, u"CancelBtn"_s);
            });
        if (!message.isEmpty()) {
            QCOMPARE(entry, std::nullopt);
            return;
        }
        QVERIFY(entry);
        QCOMPARE(entry->Amount, *readAmount(toAnsi(amountText)));
        QCOMPARE(entry->EntryDate, toAnsi(month + u'/' + day + u'/' + year));
    }

    // Enter presses OK with the focus still in a box: the box takes the format
    // leaving it gives first, so that the entry is what the boxes show.
    void enterFormatsTheFocusedBoxFirst_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("amountShown");
        QTest::addColumn<QString>("date");

        QTest::newRow("half a cent") << u"AmtBox"_s << u"0.005"_s << u".00"_s << u"06/14/26"_s;
        QTest::newRow("three decimals")
            << u"AmtBox"_s << u"1234.567"_s << u"1,234.57"_s << u"06/14/26"_s;
        QTest::newRow("one-digit month") << u"MonthBox"_s << u"6"_s << u"5"_s << u"06/14/26"_s;
        QTest::newRow("one-digit day") << u"DayBox"_s << u"4"_s << u"5"_s << u"06/04/26"_s;
        QTest::newRow("one-digit year") << u"YearBox"_s << u"7"_s << u"5"_s << u"06/14/07"_s;
    }

    void enterFormatsTheFocusedBoxFirst()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, amountShown);
        QFETCH(QString, date);

        const std::optional<TransactionEntry> entry =
            run(EntryKind::Payment, false, [&](QWidget* dialog) {
                fill(dialog, u"5"_s, u"06"_s, u"14"_s, u"26"_s);
                VARNET_FIND(TextBox, edited, dialog, box);
                edited->clear();
                edited->setFocus();
                QTest::keyClicks(edited, typed);
                QTest::keyClick(edited, Qt::Key_Return);
            });
        QVERIFY(entry);
        QCOMPARE(entry->Amount, *readAmount(toAnsi(amountShown)));
        QCOMPARE(entry->EntryDate, toAnsi(date));
    }

    void givesTheTextsAsTyped()
    {
        const std::optional<TransactionEntry> entry =
            run(EntryKind::Payment, false, [&](QWidget* dialog) {
                fill(dialog, u"1234.5"_s, u"06"_s, u"14"_s, u"26"_s);
                dialog->findChild<SortedComboBox*>(u"Combo2"_s)->setText(u" Check  "_s);
                dialog->findChild<SortedComboBox*>(u"Combo1"_s)->setText(u"Bank of the West  "_s);
                clickButton(dialog, u"OKBtn"_s);
            });
        QCOMPARE(entry, std::optional(TransactionEntry{amount("1234.5"), " Check  ",
                                                       "Bank of the West  ", "06/14/26"}));
    }

    void keepsTheMonthAndYearBetweenUses()
    {
        // The first use starts on this month and year.
        std::optional<TransactionEntry> entry =
            run(EntryKind::Payment, false, [&](QWidget* dialog) {
                QCOMPARE(box(u"MonthBox"_s)->text(), u"06"_s);
                QCOMPARE(box(u"YearBox"_s)->text(), u"26"_s);
                QCOMPARE(box(u"DayBox"_s)->text(), QString());
                fill(dialog, u"20"_s, u"04"_s, u"09"_s, u"25"_s);
                clickButton(dialog, u"OKBtn"_s);
            });
        QVERIFY(entry);
        // After an entry: its month and year; the amount and day empty.
        entry = run(EntryKind::Advance, false, [&](QWidget* dialog) {
            QCOMPARE(box(u"MonthBox"_s)->text(), u"04"_s);
            QCOMPARE(box(u"YearBox"_s)->text(), u"25"_s);
            QCOMPARE(box(u"DayBox"_s)->text(), QString());
            QCOMPARE(box(u"AmtBox"_s)->text(), QString());
            QTest::keyClicks(box(u"AmtBox"_s), u"7"_s);
            QTest::keyClicks(box(u"DayBox"_s), u"11"_s);
            clickButton(dialog, u"CancelBtn"_s);
        });
        QCOMPARE(entry, std::nullopt);
        // After Cancel the day stays, the amount does not.
        entry = run(EntryKind::Advance, false, [&](QWidget* dialog) {
            QCOMPARE(box(u"DayBox"_s)->text(), u"11"_s);
            QCOMPARE(box(u"AmtBox"_s)->text(), QString());
            QTest::keyClick(box(u"AmtBox"_s), Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(entry, std::nullopt);
    }

    void editShowsTheRecordAndEmptiesTheDayAfter()
    {
        const TransactionEntry stored{amount("1234.5"), "Money Order", "Mail", "05/20/26"};
        const std::optional<TransactionEntry> edited =
            run(EntryKind::Payment, stored, [&](QWidget* dialog) {
                QCOMPARE(box(u"AmtBox"_s)->text(), u"1234.5"_s);
                QCOMPARE(box(u"MonthBox"_s)->text(), u"05"_s);
                QCOMPARE(box(u"DayBox"_s)->text(), u"20"_s);
                QCOMPARE(box(u"YearBox"_s)->text(), u"26"_s);
                QCOMPARE(dialog->findChild<SortedComboBox*>(u"Combo2"_s)->text(), u"Money Order"_s);
                QCOMPARE(dialog->findChild<SortedComboBox*>(u"Combo1"_s)->text(), u"Mail"_s);
                box(u"DayBox"_s)->setText(u"21"_s);
                clickButton(dialog, u"OKBtn"_s);
            });
        QCOMPARE(edited, std::optional(TransactionEntry{amount("1234.5"), "Money Order", "Mail",
                                                        "05/21/26"}));
        QCOMPARE(box(u"DayBox"_s)->text(), QString());
        QCOMPARE(box(u"AmtBox"_s)->text(), QString());
        QCOMPARE(box(u"MonthBox"_s)->text(), u"05"_s);

        // A cancelled edit empties the day too.
        const TransactionEntry placeholder{{}, {}, {}, "07/  /26"};
        const std::optional<TransactionEntry> cancelled =
            run(EntryKind::Purchase, placeholder, [&](QWidget* dialog) {
                QCOMPARE(box(u"AmtBox"_s)->text(), u"0"_s);
                QCOMPARE(box(u"DayBox"_s)->text(), u"  "_s);
                clickButton(dialog, u"CancelBtn"_s);
            });
        QCOMPARE(cancelled, std::nullopt);
        QCOMPARE(box(u"DayBox"_s)->text(), QString());
    }

private:
    std::optional<TransactionEntry> run(EntryKind kind, bool editing,
                                        const std::function<void(QWidget*)>& step,
                                        CallSite where = {})
    {
        if (editing)
            return run(kind, TransactionEntry{amount("1"), "Cash", "Bank", "06/01/26"}, step,
                       where);
        const auto shown = whenModal(u"Add2Form"_s, step, DefaultModalTimeoutMs, where);
        const std::optional<TransactionEntry> entry = form->askNew(kind);
        if (!shown.ran())
            QTest::qFail("The entry dialog was not shown", where.file, where.line);
        return entry;
    }

    std::optional<TransactionEntry> run(EntryKind kind, const TransactionEntry& stored,
                                        const std::function<void(QWidget*)>& step,
                                        CallSite where = {})
    {
        const auto shown = whenModal(u"Add2Form"_s, step, DefaultModalTimeoutMs, where);
        const std::optional<TransactionEntry> entry = form->askEdit(kind, stored);
        if (!shown.ran())
            QTest::qFail("The entry dialog was not shown", where.file, where.line);
        return entry;
    }

    TextBox* box(const QString& name) const { return form->findChild<TextBox*>(name); }

    // Types the amount and date as the user would, box by box.
    void fill(QWidget* dialog, const QString& amountText, const QString& month, const QString& day,
              const QString& year)
    {
        for (const auto& [name, text] :
             {std::pair{u"AmtBox"_s, amountText}, std::pair{u"MonthBox"_s, month},
              std::pair{u"DayBox"_s, day}, std::pair{u"YearBox"_s, year}}) {
            TextBox* edited = dialog->findChild<TextBox*>(name);
            edited->clear();
            edited->setFocus();
            QTest::keyClicks(edited, text);
        }
    }

    FormWindowTest fixture;
    std::unique_ptr<Add2Form> form;
};

QTEST_MAIN(Add2FormTest)
#include "add2form_test.moc"
