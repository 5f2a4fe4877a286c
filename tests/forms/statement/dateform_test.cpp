// The date dialog driven through its real widgets and real modal loops on the
// offscreen platform, on 15 June 2026.

#include "forms/statement/dateform.h"
#include "platform/controls.h"
#include "platform/twips.h"
#include "tests/forms/messagestep.h"
#include "tests/support/formwindowtest.h"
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
using platform::ComboList;

namespace {

const QDate June15(2026, 6, 15);
const QString FutureMonth = u"\n\rCannot display 'Monthly Statement' for future months"_s;

} // namespace

class DateFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        form = std::make_unique<DateForm>(fixture.messenger(), [] { return June15; });
    }

    void cleanup()
    {
        fixture.tearDown();
        form.reset();
    }

    void layoutAndLists()
    {
        QCOMPARE(form->objectName(), u"DateForm"_s);
        QCOMPARE(form->windowTitle(), u"Date?"_s);
        QCOMPARE(form->client()->size(), QSize(platform::twips(4065), platform::twips(2160)));
        VARNET_FIND(platform::Label, label, form.get(), u"Label1"_s);
        QCOMPARE(label->text(), u"Choose Month and Year."_s);
        VARNET_FIND(QPushButton, ok, form.get(), u"OKBtn"_s);
        QCOMPARE(ok->text(), u"&Ok"_s);
        QVERIFY(ok->isDefault());
        VARNET_FIND(QPushButton, cancel, form.get(), u"CancelBtn"_s);
        QCOMPARE(cancel->text(), u"&Cancel"_s);

        VARNET_FIND(ComboList, months, form.get(), u"MonthCombo"_s);
        VARNET_FIND(ComboList, years, form.get(), u"YearCombo"_s);
        QCOMPARE(months->count(), 12);
        QCOMPARE(months->itemText(0), u"January"_s);
        QCOMPARE(months->itemText(11), u"December"_s);
        QStringList yearEntries;
        for (int i = 0; i < years->count(); ++i)
            yearEntries.append(years->itemText(i));
        // Each year behind one blank.
        QCOMPARE(yearEntries,
                 (QStringList{u" 2022"_s, u" 2023"_s, u" 2024"_s, u" 2025"_s, u" 2026"_s}));
        // January of this year, the year list first in the tab order.
        QCOMPARE(months->listIndex(), 0);
        QCOMPARE(years->listIndex(), 4);
        run([&](QWidget* dialog) {
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(years));
            clickButton(dialog, u"CancelBtn"_s);
        });
    }

    void choosesAMonth_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("yearPosition");
        QTest::addColumn<bool>("refused");

        QTest::newRow("this month") << 6 << 4 << false;
        QTest::newRow("next month of this year") << 7 << 4 << true;
        QTest::newRow("December of this year") << 12 << 4 << true;
        QTest::newRow("January of this year") << 1 << 4 << false;
        QTest::newRow("December of last year") << 12 << 3 << false;
        QTest::newRow("July four years ago") << 7 << 0 << false;
    }

    void choosesAMonth()
    {
        QFETCH(int, month);
        QFETCH(int, yearPosition);
        QFETCH(bool, refused);

        ModalStep refusal;
        const std::optional<MonthOfYear> chosen = run([&](QWidget* dialog) {
            choose(u"MonthCombo"_s, month - 1);
            choose(u"YearCombo"_s, yearPosition);
            if (refused)
                refusal = answerMessage(FutureMonth, u"ExImage"_s, u"OKBtn"_s);
            clickButton(dialog, u"OKBtn"_s);
            if (!refused)
                return;
            // The dialog stays open on the same choice; another month is taken.
            QVERIFY(refusal.ran());
            QVERIFY(dialog->isVisible());
            QCOMPARE(list(u"MonthCombo"_s)->listIndex(), month - 1);
            choose(u"MonthCombo"_s, 5);
            clickButton(dialog, u"OKBtn"_s);
        });
        const int year = 2022 + yearPosition;
        QCOMPARE(chosen, std::optional(refused ? MonthOfYear{6, year} : MonthOfYear{month, year}));
    }

    void cancelGivesNothingAndTheChoiceStays()
    {
        std::optional<MonthOfYear> chosen = run([&](QWidget* dialog) {
            choose(u"MonthCombo"_s, 2);
            choose(u"YearCombo"_s, 1);
            clickButton(dialog, u"OKBtn"_s);
        });
        QCOMPARE(chosen, std::optional(MonthOfYear{3, 2023}));

        // The next showing starts on the choice of the first; a cancelled
        // choice stays too.
        chosen = run([&](QWidget* dialog) {
            QCOMPARE(list(u"MonthCombo"_s)->listIndex(), 2);
            QCOMPARE(list(u"YearCombo"_s)->listIndex(), 1);
            choose(u"MonthCombo"_s, 10);
            clickButton(dialog, u"CancelBtn"_s);
        });
        QCOMPARE(chosen, std::nullopt);
        chosen = run([&](QWidget* dialog) {
            QCOMPARE(list(u"MonthCombo"_s)->listIndex(), 10);
            // Escape and the window's close are Cancel as well.
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(chosen, std::nullopt);
        chosen = run([&](QWidget* dialog) {
            dialog->close();
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(chosen, std::nullopt);
    }

private:
    std::optional<MonthOfYear> run(const std::function<void(QWidget*)>& step, CallSite where = {})
    {
        const auto shown = whenModal(u"DateForm"_s, step, DefaultModalTimeoutMs, where);
        const std::optional<MonthOfYear> chosen = form->chooseMonth();
        if (!shown.ran())
            QTest::qFail("The date dialog was not shown", where.file, where.line);
        return chosen;
    }

    ComboList* list(const QString& name) const { return form->findChild<ComboList*>(name); }
    void choose(const QString& name, int position) { list(name)->setListIndex(position); }

    FormWindowTest fixture;
    std::unique_ptr<DateForm> form;
};

QTEST_MAIN(DateFormTest)
#include "dateform_test.moc"
