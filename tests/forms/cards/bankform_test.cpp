// The bank information dialog driven through its real widgets and real modal
// loops on the offscreen platform.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#endif
#include "forms/cards/bankform.h"
#include "platform/controls.h"
#include "platform/twips.h"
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

const QStringList Boxes = {u"NameBox"_s, u"AddressBox"_s, u"CityBox"_s, u"StateBox"_s,
                           u"zipBox"_s,  u"Tel1Box"_s,    u"Tel2Box"_s};

QString textOf(const QWidget* dialog, const QString& box)
{
    if (const auto* multiLine = dialog->findChild<platform::MultiLineTextBox*>(box))
        return multiLine->text();
    const auto* line = dialog->findChild<platform::TextBox*>(box);
    return line ? line->text() : u"(no box)"_s;
}

QStringList textsOf(const QWidget* dialog)
{
    QStringList texts;
    for (const QString& box : Boxes)
        texts.append(textOf(dialog, box));
    return texts;
}

InstitutionData firstBank()
{
    InstitutionData bank;
    bank.Institution = "First Bank";
    bank.Address = "1 Main Street\r\nSuite 200";
    bank.City = "Springfield";
    bank.State = "IL";
    bank.Zip = "62701";
    bank.InfoPhone = "(800) 555-0100";
    bank.LostPhone = "(800) 555-0199";
    return bank;
}

} // namespace

class BankFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        form = std::make_unique<BankForm>();
    }

    void cleanup()
    {
        fixture.tearDown();
        form.reset();
    }

    void layout()
    {
        QCOMPARE(form->objectName(), u"BankForm"_s);
        QCOMPARE(form->windowTitle(), u"Institution"_s);
        QCOMPARE(form->client()->size(), QSize(platform::twips(4035), platform::twips(5700)));
        VARNET_FIND(platform::Frame, frame, form.get(), u"Frame1"_s);
        QCOMPARE(frame->title(), u"Bank/Finance Co./Institution"_s);
        for (const QString& box : Boxes) {
            VARNET_FIND(QWidget, field, form.get(), box);
            QCOMPARE(field->parentWidget(), frame);
        }
        QVERIFY(form->findChild<platform::MultiLineTextBox*>(u"AddressBox"_s));
        const QList<std::pair<QString, QString>> labels = {
            {u"Label1"_s, u"Name:"_s},
            {u"Label3"_s, u"Address:"_s},
            {u"Label4"_s, u"City:"_s},
            {u"Label2"_s, u"State:"_s},
            {u"Label5"_s, u"zip:"_s},
            {u"Label7"_s, u"Information Phone Number:"_s},
            {u"Label6"_s, u"Lost/other Phone Number:"_s}};
        for (const auto& [name, caption] : labels) {
            VARNET_FIND(platform::Label, label, form.get(), name);
            QCOMPARE(label->text(), caption);
            // Every text shows whole; the phone labels on two lines.
            QVERIFY2(label->textFits(), qPrintable(name));
        }
        VARNET_FIND(QPushButton, ok, form.get(), u"OKBtn"_s);
        QCOMPARE(ok->text(), u"&OK"_s);
        QVERIFY(ok->isDefault());
        VARNET_FIND(QPushButton, cancel, form.get(), u"CancelBtn"_s);
        QCOMPARE(cancel->text(), u"&Cancel"_s);

        // Tab goes through the boxes, then Cancel and OK; each showing starts
        // in the name box, also after one that was left elsewhere.
        QStringList order = Boxes;
        order << u"CancelBtn"_s << u"OKBtn"_s;
        for (int showing = 0; showing < 2; ++showing) {
            form->setInstitution({});
            run([&](QWidget* dialog) {
                QTRY_COMPARE(focusName(), u"NameBox"_s);
                QStringList visited = {focusName()};
                for (int press = 1; press < order.size(); ++press) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    visited.append(focusName());
                }
                QCOMPARE(visited, order);
                typeInto(dialog, u"zipBox"_s, u"1"_s);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            });
        }
    }

    // The state is put in capitals when the focus leaves its box, or when
    // Enter presses OK from it.
    void stateInCapitals_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("leaving the box") << false;
        QTest::newRow("Enter in the box") << true;
    }

    void stateInCapitals()
    {
        QFETCH(bool, enter);

        form->setInstitution({});
        const std::optional<InstitutionData> institution = run([&](QWidget* dialog) {
            typeInto(dialog, u"StateBox"_s, u"il"_s);
            if (enter) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                return;
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(textOf(dialog, u"StateBox"_s), u"IL"_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        QVERIFY(institution);
        QCOMPARE(institution->State, Text("IL"));
    }

    // The boxes' texts, without their trailing blanks and with their leading
    // ones; the address on several lines; every box may be empty.
    void readsTheBoxes()
    {
        form->setInstitution({});
        std::optional<InstitutionData> institution = run([](QWidget* dialog) {
            QCOMPARE(textsOf(dialog), QStringList(7));
            typeInto(dialog, u"NameBox"_s, u"  First Bank   "_s);
            typeInto(dialog, u"AddressBox"_s, u"1 Main Street"_s);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QTest::keyClicks(QApplication::focusWidget(), u"Suite 200  "_s);
            typeInto(dialog, u"CityBox"_s, u"Springfield "_s);
            typeInto(dialog, u"zipBox"_s, u"62701"_s);
            typeInto(dialog, u"Tel1Box"_s, u"(800) 555-0100"_s);
            typeInto(dialog, u"Tel2Box"_s, u"(800) 555-0199 "_s);
            clickButton(dialog, u"OKBtn"_s);
        });
        InstitutionData expected = firstBank();
        expected.Institution = "  First Bank";
        expected.State.clear();
        QCOMPARE(institution, std::optional(expected));

        form->setInstitution({});
        institution = run([](QWidget* dialog) { clickButton(dialog, u"OKBtn"_s); });
        QCOMPARE(institution, std::optional(InstitutionData{}));
    }

    // Editing fills every box from the card; accepted unchanged, the card's
    // data comes back as it was.
    void editsACard()
    {
        form->setInstitution(firstBank());
        const std::optional<InstitutionData> institution = run([](QWidget* dialog) {
            QCOMPARE(textsOf(dialog), (QStringList{u"First Bank"_s, u"1 Main Street\r\nSuite 200"_s,
                                                   u"Springfield"_s, u"IL"_s, u"62701"_s,
                                                   u"(800) 555-0100"_s, u"(800) 555-0199"_s}));
            clickButton(dialog, u"OKBtn"_s);
        });
        QCOMPARE(institution, std::optional(firstBank()));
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

        form->setInstitution(firstBank());
        const std::optional<InstitutionData> institution = run([&](QWidget* dialog) {
            typeInto(dialog, u"CityBox"_s, u"ville"_s);
            if (how == u"Cancel")
                clickButton(dialog, u"CancelBtn"_s);
            else if (how == u"Escape")
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            else
                dialog->close();
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(institution, std::nullopt);
        QCOMPARE(form->focusWidget()->objectName(), u"NameBox"_s);
    }

private:
    // Shows the dialog and runs `step` in it; the step closes it. The result
    // is askInstitution()'s.
    std::optional<InstitutionData> run(const std::function<void(QWidget*)>& step,
                                       CallSite where = {})
    {
        const auto shown = whenModal(u"BankForm"_s, step, DefaultModalTimeoutMs, where);
        const std::optional<InstitutionData> institution = form->askInstitution();
        if (!shown.ran())
            QTest::qFail("The bank dialog was not shown", where.file, where.line);
        return institution;
    }

    FormWindowTest fixture;
    std::unique_ptr<BankForm> form;
};

QTEST_MAIN(BankFormTest)
#include "bankform_test.moc"
