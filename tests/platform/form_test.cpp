/*
 * Drives real Form windows through modal showings and checks what loads, activates, hides and
 * closes them, then checks the arithmetic that centres a window. showModal() does not return until
 * the window is hidden, so each modal test first registers a step with whenModal(), and that step
 * works on the open window and ends with it hidden. After showModal() returns, the test asks
 * step.ran(), since checks inside a step that never ran would prove nothing. CountingForm supplies
 * the controls and the counters which the steps and the tests compare.
 */
#include "platform/controls.h"
#include "platform/form.h"
#include "platform/twips.h"
#include "tests/support/modal.h"
#include "tests/support/windowtest.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace varnet::platform;
using namespace varnet::testing;

namespace {

// A small window with a few controls that counts its events.
class CountingForm : public Form {
public:
    explicit CountingForm(const QString& name)
        : Form(name)
    {
        setWindowTitle(name);
        setClientSizeTwips(4500, 3000);
        nameBox = addControl<TextBox>(client(), QStringLiteral("NameBox"), 120, 120, 2000, 360);
        cardList = addControl<ListBox>(client(), QStringLiteral("CardList"), 120, 600, 2000, 1200);
        monthList =
            addControl<ComboList>(client(), QStringLiteral("lstMonth"), 120, 1900, 2000, 360);
        okBtn = addControl<QPushButton>(client(), QStringLiteral("OKBtn"), 2400, 120, 1200, 420);
        okBtn->setText(QStringLiteral("&OK"));
        cancelBtn =
            addControl<QPushButton>(client(), QStringLiteral("CancelBtn"), 2400, 600, 1200, 420);
        cancelBtn->setText(QStringLiteral("&Cancel"));
        // OK hides the form rather than destroying it, so showModal() returns while the controls
        // and their contents live on for another showing. Cancel hides it too but counts first,
        // which lets a test tell the two ways out apart.
        connect(okBtn, &QPushButton::clicked, this, &QWidget::hide);
        connect(cancelBtn, &QPushButton::clicked, this, [this] {
            ++cancels;
            hide();
        });
    }

    TextBox* nameBox;
    ListBox* cardList;
    ComboList* monthList;
    QPushButton* okBtn;
    QPushButton* cancelBtn;
    // The counters belong to one form object and are not reset between showings, so a test
    // compares running totals or takes a difference.
    int loads = 0;
    int activations = 0;
    int cancels = 0;

protected:
    void onLoad() override { ++loads; }
    void onActivate() override { ++activations; }
};

} // namespace

class FormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(fixture.setUp()); }
    void cleanup() { fixture.tearDown(); }

    void showModalBlocksUntilHiddenAndLoadsOnce()
    {
        CountingForm form(QStringLiteral("AccForm"));
        // The same object is shown twice: activations must read 1 and then 2, while loads stays at
        // 1.
        for (int showing = 1; showing <= 2; ++showing) {
            bool shownWhileBlocked = false;
            const auto step = whenModal(QStringLiteral("AccForm"), [&](QWidget* window) {
                shownWhileBlocked = window->isVisible();
                // The activation may arrive after the window has become visible, so this keeps the
                // event loop running until the count fits.
                QTRY_COMPARE(form.activations, showing); // activated at every showing
                clickButton(window, QStringLiteral("OKBtn"));
            });
            form.showModal();
            QVERIFY(step.ran());
            QVERIFY(shownWhileBlocked);
            QVERIFY(!form.isVisible());
            QCOMPARE(form.loads, 1);
        }
    }

    void hiddenWindowKeepsItsContents()
    {
        CountingForm form(QStringLiteral("BankForm"));
        // The two leading blanks would be lost if the text were trimmed anywhere between the
        // showings.
        form.nameBox->setText(QStringLiteral("  First Bank"));
        form.cardList->addItems({QStringLiteral("Visa"), QStringLiteral("Discover")});
        form.cardList->setListIndex(1);
        form.monthList->addItems({QStringLiteral("January"), QStringLiteral("February")});
        form.monthList->setListIndex(1);

        for (int showing = 0; showing < 2; ++showing) {
            const auto step = whenModal(QStringLiteral("BankForm"), [](QWidget* window) {
                VARNET_FIND(TextBox, nameBox, window, QStringLiteral("NameBox"));
                QCOMPARE(nameBox->text(), QStringLiteral("  First Bank"));
                // The edit shows that the box takes changes while modal. The text is put back
                // after the window has hidden, so the second showing also checks that a value set
                // on a hidden form is there when it opens.
                nameBox->setText(nameBox->text() + QStringLiteral("!"));
                clickButton(window, QStringLiteral("OKBtn"));
            });
            form.showModal();
            QVERIFY(step.ran());
            form.nameBox->setText(QStringLiteral("  First Bank"));
        }
        QCOMPARE(form.cardList->count(), 2);
        // List indexes count from 0, so index 1 is the second entry, "Discover".
        QCOMPARE(form.cardList->listIndex(), 1);
        QCOMPARE(form.cardList->text(), QStringLiteral("Discover"));
        QCOMPARE(form.monthList->listIndex(), 1);
    }

    // The statement window redraws itself when a dialog it opened closes.
    void activateFiresAgainWhenModalChildHides()
    {
        CountingForm statement(QStringLiteral("AddForm"));
        CountingForm entry(QStringLiteral("Add2Form"));
        // The value -1 stays if the step stops early, and the last comparison with 1 then fails.
        int afterChild = -1;
        const auto outer = whenModal(QStringLiteral("AddForm"), [&](QWidget*) {
            // The first activation has to be in before the count is taken. If it came later, it
            // would be mistaken for the one the closing child causes.
            QTRY_VERIFY(statement.activations >= 1);
            const int before = statement.activations;
            const auto inner = whenModal(QStringLiteral("Add2Form"), [](QWidget* window) {
                clickButton(window, QStringLiteral("OKBtn"));
            });
            // This modal showing runs inside the step of the outer one, so its own step had to be
            // registered just before.
            entry.showModal();
            QVERIFY(inner.ran());
            QTRY_COMPARE(statement.activations, before + 1);
            afterChild = statement.activations - before;
            // Hiding the outer window lets its showModal() return.
            statement.hide();
        });
        statement.showModal();
        QVERIFY(outer.ran());
        QCOMPARE(afterChild, 1);
    }

    void closingRules_data()
    {
        // The first three columns set up a case and the last two give the outcome. A window can
        // close with cancels at 0, as when a control box is there but no Cancel button is set: it
        // then hides without the button's handler running.
        QTest::addColumn<bool>("controlBox");
        QTest::addColumn<bool>("cancelButton");
        QTest::addColumn<bool>("escape"); // else the window manager's close
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("cancels");

        QTest::newRow("no control box: close does nothing")
            << false << false << false << false << 0;
        QTest::newRow("no control box: Escape does nothing")
            << false << false << true << false << 0;
        QTest::newRow("no control box: Escape presses Cancel")
            << false << true << true << true << 1;
        QTest::newRow("no control box, Cancel: close does nothing")
            << false << true << false << false << 0;
        QTest::newRow("control box: close means Cancel") << true << true << false << true << 1;
        QTest::newRow("control box: close hides") << true << false << false << true << 0;
        // A control box alone does not make Escape close the window; that takes a Cancel button.
        QTest::newRow("control box: Escape without Cancel") << true << false << true << false << 0;
    }

    void closingRules()
    {
        QFETCH(bool, controlBox);
        QFETCH(bool, cancelButton);
        QFETCH(bool, escape);
        QFETCH(bool, closes);
        QFETCH(int, cancels);

        CountingForm form(QStringLiteral("DateForm"));
        form.setControlBox(controlBox);
        // The button is on the form in every row. Only this call ties Escape and the close request
        // to it.
        if (cancelButton)
            form.setCancelButton(form.cancelBtn);
        bool closed = false;
        const auto step = whenModal(QStringLiteral("DateForm"), [&](QWidget* window) {
            if (escape) {
                // The key goes to the control with the focus, as from a keyboard, so the form has
                // to see an Escape that starts in a child. Without a focus the window gets it
                // directly.
                QWidget* target =
                    QApplication::focusWidget() ? QApplication::focusWidget() : window;
                QTest::keyClick(target, Qt::Key_Escape);
            } else {
                window->close();
            }
            // The outcome is noted before the window is hidden by hand. Where the rules refuse to
            // close it, that hide is what ends showModal().
            closed = !window->isVisible();
            if (!closed)
                window->hide();
        });
        form.showModal();
        QVERIFY(step.ran());
        QCOMPARE(closed, closes);
        QCOMPARE(form.cancels, cancels);
        QCOMPARE(bool(form.windowFlags() & Qt::WindowCloseButtonHint), controlBox);
    }

    void centring_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPoint>("position");

        // Half of the room left over: (9600 - 8000) / 2 = 800 across and (7200 - 3000) / 2 = 2100
        // down.
        QTest::newRow("8000 twips on 9600")
            << QSize(8000, 3000) << QSize(9600, 7200) << QPoint(800, 2100);
        // The position is not held at 0: (9600 - 12000) / 2 = -1200 and (7200 - 9000) / 2 = -900,
        // so the window sticks out equally on both sides.
        QTest::newRow("larger than the screen")
            << QSize(12000, 9000) << QSize(9600, 7200) << QPoint(-1200, -900);
    }

    void centring()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, screen);
        QFETCH(QPoint, position);
        QCOMPARE(centredPositionTwips(window, screen), position);
    }

    void centerFormPlacesTheWindowOnItsScreen()
    {
        QWidget window;
        // At 15 twips a pixel the window leaves (640 - 534) / 2 = 53 and (480 - 300) / 2 = 90
        // pixels. The origin of the screen's rectangle, 100 and 50, must be added to these, as on
        // a second monitor.
        setClientSizeTwips(&window, 8010, 4500); // 534 x 300 pixels
        centerForm(&window, QRect(100, 50, 640, 480));
        QCOMPARE(window.pos(), QPoint(100 + 53, 50 + 90));
        QVERIFY(!QGuiApplication::overrideCursor());
    }

private:
    // Qt Test runs init() and cleanup() around each test and each data row, so every row gets its
    // own setUp() and tearDown().
    WindowTest fixture;
};

QTEST_MAIN(FormTest)
#include "form_test.moc"
