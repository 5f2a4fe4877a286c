// The message dialog and the Messenger that shows it, driven through the
// dialog's real buttons and keys.

#include "forms/messages/formdialog.h"
#include "forms/messages/messenger.h"
#include "platform/controls.h"
#include "platform/twips.h"
#include "tests/forms/messagestep.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;

Q_DECLARE_METATYPE(varnet::forms::Answer)
Q_DECLARE_METATYPE(varnet::forms::Buttons)

namespace {

const QStringList ButtonNames = {QStringLiteral("YesBtn"), QStringLiteral("OKBtn"),
                                 QStringLiteral("NoBtn")};
const QStringList Pictures = {QStringLiteral("QImage"), QStringLiteral("ExImage"),
                              QStringLiteral("InfoImage")};

} // namespace

class FormDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(fixture.setUp()); }
    void cleanup() { fixture.tearDown(); }

    void answers_data()
    {
        QTest::addColumn<Buttons>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QString>("pressBefore"); // in a question before; empty for none
        QTest::addColumn<Answer>("answer");

        QTest::newRow("Yes") << Buttons::YesNo << "YesBtn" << QString() << Answer::Yes;
        QTest::newRow("No") << Buttons::YesNo << "NoBtn" << QString() << Answer::No;
        // The answer to the question before does not carry over to a message.
        QTest::newRow("OK after a Yes") << Buttons::Ok << "OKBtn"
                                        << "YesBtn" << Answer::Ok;
        QTest::newRow("OK after a No") << Buttons::Ok << "OKBtn"
                                       << "NoBtn" << Answer::Ok;
    }

    void answers()
    {
        QFETCH(Buttons, buttons);
        QFETCH(QString, press);
        QFETCH(QString, pressBefore);
        QFETCH(Answer, answer);

        Messenger& messenger = fixture.messenger();
        if (!pressBefore.isEmpty()) {
            const auto before = whenModal(QStringLiteral("FormDialog"), [&](QWidget* dialog) {
                clickButton(dialog, pressBefore);
            });
            QCOMPARE(messenger.ask(QStringLiteral("Save?")), pressBefore == u"YesBtn");
            QVERIFY(before.ran());
        }
        const auto step = whenModal(QStringLiteral("FormDialog"),
                                    [&](QWidget* dialog) { clickButton(dialog, press); });
        const Answer returned = messenger.showMessage(
            QStringLiteral("    Delete ?"),
            buttons == Buttons::YesNo ? Picture::Question : Picture::Exclamation, buttons);
        QVERIFY(step.ran());
        QCOMPARE(returned, answer);
    }

    void showsExactlyTheRequestedPicturesAndButtons_data()
    {
        QTest::addColumn<int>("picture"); // the Picture enum
        QTest::addColumn<bool>("question");
        QTest::addColumn<QString>("shownPicture");
        QTest::addColumn<QStringList>("shownButtons");

        QTest::newRow("question") << int(Picture::Question) << true << "QImage"
                                  << QStringList{QStringLiteral("YesBtn"), QStringLiteral("NoBtn")};
        QTest::newRow("exclamation") << int(Picture::Exclamation) << false << "ExImage"
                                     << QStringList{QStringLiteral("OKBtn")};
        QTest::newRow("information") << int(Picture::Information) << false << "InfoImage"
                                     << QStringList{QStringLiteral("OKBtn")};
    }

    void showsExactlyTheRequestedPicturesAndButtons()
    {
        QFETCH(int, picture);
        QFETCH(bool, question);
        QFETCH(QString, shownPicture);
        QFETCH(QStringList, shownButtons);

        // A question comes first, so that leftovers of it would show.
        if (!question) {
            const auto before = whenModal(QStringLiteral("FormDialog"), [](QWidget* dialog) {
                clickButton(dialog, QStringLiteral("YesBtn"));
            });
            fixture.messenger().ask(QStringLiteral("Save?"));
            QVERIFY(before.ran());
        }
        const auto step = whenModal(QStringLiteral("FormDialog"), [&](QWidget* dialog) {
            QCOMPARE(visibleOf(dialog, Pictures), QStringList{shownPicture});
            QCOMPARE(visibleOf(dialog, ButtonNames), shownButtons);
            clickButton(dialog, shownButtons.first());
        });
        if (question)
            fixture.messenger().ask(QStringLiteral("Save?"));
        else
            fixture.messenger().tell(QStringLiteral("Enter a file name"), Picture(picture));
        QVERIFY(step.ran());
    }

    // Only the visible buttons close the dialog.
    void refusesEscapeAndTheWindowManagersClose()
    {
        const auto step = whenModal(QStringLiteral("FormDialog"), [](QWidget* dialog) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QVERIFY(dialog->isVisible());
            QVERIFY(!dialog->close());
            QVERIFY(dialog->isVisible());
            QVERIFY(!(dialog->windowFlags() & Qt::WindowCloseButtonHint));
            clickButton(dialog, QStringLiteral("OKBtn"));
        });
        fixture.messenger().tell(QStringLiteral("That key is not allowed"), Picture::Exclamation);
        QVERIFY(step.ran());
    }

    void keyboardReachesOnlyTheVisibleButtons()
    {
        const auto notice = whenModal(QStringLiteral("FormDialog"), [](QWidget* dialog) {
            VARNET_FIND(QPushButton, ok, dialog, QStringLiteral("OKBtn"));
            QTRY_COMPARE(QApplication::focusWidget(), ok);
            for (int tab = 0; tab < 4; ++tab) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), ok);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::AltModifier);
            QVERIFY(dialog->isVisible());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        // Neither the hidden Yes nor the hidden No was pressed.
        QCOMPARE(fixture.messenger().showMessage(QStringLiteral("Enter a file name"),
                                                 Picture::Information, Buttons::Ok),
                 Answer::Ok);
        QVERIFY(notice.ran());

        // In a question, Tab goes Yes -> No and Enter presses the focused one.
        const auto question = whenModal(QStringLiteral("FormDialog"), [](QWidget* dialog) {
            VARNET_FIND(QPushButton, yes, dialog, QStringLiteral("YesBtn"));
            VARNET_FIND(QPushButton, no, dialog, QStringLiteral("NoBtn"));
            QTRY_COMPARE(QApplication::focusWidget(), yes);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), no);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        QVERIFY(!fixture.messenger().ask(QStringLiteral("    Save ")));
        QVERIFY(question.ran());
    }

    void textIsShownAsGiven()
    {
        const QString text =
            QStringLiteral("      Cannot display\n\r\n\r         information\n\r\n\r"
                           "      for future months.");
        const auto step = whenModal(QStringLiteral("FormDialog"), [](QWidget* dialog) {
            VARNET_FIND(platform::Label, label, dialog, QStringLiteral("MsgLabel"));
            QCOMPARE(label->text(),
                     QStringLiteral("      Cannot display\n\n         information\n\n"
                                    "      for future months."));
            QCOMPARE(label->textFormat(), Qt::PlainText);
            clickButton(dialog, QStringLiteral("OKBtn"));
        });
        fixture.messenger().tell(text, Picture::Exclamation);
        QVERIFY(step.ran());
    }

    // A text taller than the message area (a long path, many lines) makes the
    // dialog grow rather than cut it off; the next short one shrinks it again.
    void longTextMakesTheDialogGrow()
    {
        const QString longText =
            QStringLiteral("    Save \n\r\n\r     /home/someone/documents/credit/cards/"
                           "household-book-of-many-years.vnt\n\r\n\r     before closing it?\n\r\n\r"
                           "Payment, Advance, and Purchase icons are disabled while 'Editing' "
                           "and 'Deleting'");
        int grownHeight = 0;
        const auto tall = whenModal(QStringLiteral("FormDialog"), [&](QWidget* dialog) {
            VARNET_FIND(platform::Label, label, dialog, QStringLiteral("MsgLabel"));
            VARNET_FIND(QPushButton, yes, dialog, QStringLiteral("YesBtn"));
            QVERIFY(label->height() >= label->textHeight());
            QVERIFY(yes->y() >= label->mapTo(dialog, QPoint(0, label->height())).y());
            QVERIFY(yes->geometry().bottom() < dialog->height());
            grownHeight = dialog->height();
            clickButton(dialog, QStringLiteral("YesBtn"));
        });
        QVERIFY(fixture.messenger().ask(longText));
        QVERIFY(tall.ran());
        QVERIFY(grownHeight > platform::twips(2565));

        const auto shortOne = whenModal(QStringLiteral("FormDialog"), [](QWidget* dialog) {
            QCOMPARE(dialog->height(), platform::twips(2565));
            clickButton(dialog, QStringLiteral("OKBtn"));
        });
        fixture.messenger().tell(QStringLiteral("Enter a file name"), Picture::Information);
        QVERIFY(shortOne.ran());
    }

    // One dialog for the run, laid out as the program's other windows are.
    void oneDialogCentredOnce()
    {
        FormDialog& dialog = fixture.messenger().dialog();
        QCOMPARE(&fixture.messenger().dialog(), &dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Varnet"));
        QCOMPARE(dialog.client()->size(), QSize(platform::twips(4395), platform::twips(2565)));
        const QRect screen = dialog.screen()->geometry();
        const QPoint centred = screen.center() - QPoint(dialog.width() / 2, dialog.height() / 2);
        QVERIFY((dialog.pos() - centred).manhattanLength() <= 2);
    }

private:
    FormWindowTest fixture;
};

QTEST_MAIN(FormDialogTest)
#include "formdialog_test.moc"
