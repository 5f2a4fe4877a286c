// The file-name dialog driven through its real widgets and real modal loops on
// the offscreen platform.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#endif
#include "forms/main/newform.h"
#include "platform/controls.h"
#include "platform/twips.h"
#include "tests/forms/messagestep.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>
#include <string>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;

class NewFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        form = std::make_unique<NewForm>(fixture.messenger());
    }

    void cleanup()
    {
        fixture.tearDown();
        form.reset();
    }

    void layoutAndFocus()
    {
        QCOMPARE(form->objectName(), u"NewForm"_s);
        QCOMPARE(form->windowTitle(), u"New File"_s);
        QVERIFY(!form->hasControlBox());
        QCOMPARE(form->client()->size(), QSize(platform::twips(4110), platform::twips(1875)));
        VARNET_FIND(QLabel, label, form.get(), u"Label1"_s);
        QCOMPARE(label->text(), u"Enter File Name:"_s);
        VARNET_FIND(QPushButton, ok, form.get(), u"OKBtn"_s);
        QCOMPARE(ok->text(), u"&OK"_s);
        QVERIFY(ok->isDefault());
        VARNET_FIND(QPushButton, cancel, form.get(), u"CancelBtn"_s);
        QCOMPARE(cancel->text(), u"&Cancel"_s);

        // Each showing starts in the name box.
        for (int showing = 0; showing < 2; ++showing) {
            run([](QWidget* dialog, platform::TextBox* nameBox) {
                QTRY_COMPARE(QApplication::focusWidget(), nameBox);
                clickButton(dialog, u"CancelBtn"_s);
            });
        }
    }

    void keyFilter_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("text"); // after "AB"

        QTest::newRow("blank") << int(Qt::Key_Space) << u" "_s << false << u"AB"_s;
        QTest::newRow("dot") << int(Qt::Key_Period) << u"."_s << false << u"AB"_s;
        QTest::newRow("hyphen") << int(Qt::Key_Minus) << u"-"_s << false << u"AB"_s;
        QTest::newRow("backslash") << int(Qt::Key_Backslash) << u"\\"_s << false << u"AB"_s;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << QString() << true << u"A"_s;
        QTest::newRow("underscore") << int(Qt::Key_Underscore) << u"_"_s << true << u"AB_"_s;
        QTest::newRow("small letter") << int(Qt::Key_Z) << u"z"_s << true << u"ABz"_s;
        QTest::newRow("digit") << int(Qt::Key_7) << u"7"_s << true << u"AB7"_s;
    }

    void keyFilter()
    {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(bool, allowed);
        QFETCH(QString, text);

        ModalStep refusal;
        run([&](QWidget* dialog, platform::TextBox* nameBox) {
            QTest::keyClicks(nameBox, u"AB"_s);
            if (!allowed)
                refusal = answerMessage(u"That key is not allowed"_s, u"ExImage"_s, u"OKBtn"_s);
            QTest::sendKeyEvent(QTest::KeyAction::Click, nameBox, Qt::Key(key), typed,
                                Qt::NoModifier);
            QCOMPARE(nameBox->text(), text);
            QVERIFY(dialog->isVisible());
            clickButton(dialog, u"CancelBtn"_s);
        });
        QCOMPARE(refusal.ran(), !allowed);
    }

    void checksTheName_data()
    {
        QTest::addColumn<QString>("name");    // typed
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("path"); // the result; empty: none

        const QString tooLong = u"File name must be 8 characters or less"_s;
        const QString empty = u"Enter a file name"_s;
        QTest::newRow("nine letters") << u"ABCDEFGHI"_s << tooLong << u"ExImage"_s << QString();
        QTest::newRow("empty") << QString() << empty << u"InfoImage"_s << QString();
        QTest::newRow("eight letters")
            << u"ABCDEFGH"_s << QString() << QString() << u"ABCDEFGH.VNT"_s;
        QTest::newRow("small letters, digit, underscore")
            << u"my_book1"_s << QString() << QString() << u"my_book1.VNT"_s;
    }

    void checksTheName()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(QString, picture);
        QFETCH(QString, path);

        ModalStep notice;
        const std::optional<std::string> chosen =
            run([&](QWidget* dialog, platform::TextBox* nameBox) {
                QTest::keyClicks(nameBox, name);
                if (!message.isEmpty())
                    notice = answerMessage(message, picture, u"OKBtn"_s);
                clickButton(dialog, u"OKBtn"_s);
                if (message.isEmpty())
                    return;
                // The dialog stays open for another name, with the name box ready.
                QVERIFY(notice.ran());
                QVERIFY(dialog->isVisible());
                QCOMPARE(nameBox->text(), name);
                QTRY_COMPARE(QApplication::focusWidget(), nameBox);
                clickButton(dialog, u"CancelBtn"_s);
            });

        if (message.isEmpty())
            QCOMPARE(chosen, std::optional(toAnsi(path)));
        else
            QCOMPARE(chosen, std::nullopt);
        QVERIFY(!form->isVisible());
        // Nothing is written here; the next showing starts empty, and keeps no
        // name from this one.
        QVERIFY(QDir().entryList(QDir::Files).isEmpty());
        const std::optional<std::string> next =
            run([](QWidget* dialog, platform::TextBox* nameBox) {
                QCOMPARE(nameBox->text(), QString());
                clickButton(dialog, u"CancelBtn"_s);
            });
        QCOMPARE(next, std::nullopt);
    }

    void cancelGivesNoName()
    {
        std::optional<std::string> chosen = run([](QWidget* dialog, platform::TextBox* nameBox) {
            QTest::keyClicks(nameBox, u"OTHER"_s);
            clickButton(dialog, u"CancelBtn"_s);
        });
        QCOMPARE(chosen, std::nullopt);
        chosen = run([](QWidget* dialog, platform::TextBox* nameBox) {
            QCOMPARE(nameBox->text(), QString());
            // Escape is Cancel too.
            QTest::keyClick(nameBox, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        });
        QCOMPARE(chosen, std::nullopt);
    }

    // A name that is taken by a file is not used, and later written over,
    // without the user's word.
    void existingFileIsReplacedOnlyWhenConfirmed()
    {
        {
            QFile existing(u"HOUSE.VNT"_s);
            QVERIFY(existing.open(QIODevice::WriteOnly));
            existing.write("a book");
        }
        const QString replace =
            u"    HOUSE.VNT already exists."_s + LineBreak + LineBreak + u"    Replace it?"_s;
        ModalStep asked;
        const std::optional<std::string> chosen =
            run([&](QWidget* dialog, platform::TextBox* nameBox) {
                QTest::keyClicks(nameBox, u"HOUSE"_s);
                asked = answerQuestion(replace, false);
                clickButton(dialog, u"OKBtn"_s);
                QVERIFY(asked.ran());
                QVERIFY(dialog->isVisible());
                QCOMPARE(nameBox->text(), u"HOUSE"_s);
                QTRY_COMPARE(QApplication::focusWidget(), nameBox);

                asked = answerQuestion(replace, true);
                clickButton(dialog, u"OKBtn"_s);
                QVERIFY(asked.ran());
            });
        QVERIFY(!form->isVisible());
        QCOMPARE(chosen, std::optional<std::string>("HOUSE.VNT"));
        // Taking the name writes nothing yet.
        QFile existing(u"HOUSE.VNT"_s);
        QVERIFY(existing.open(QIODevice::ReadOnly));
        QCOMPARE(existing.readAll(), QByteArray("a book"));
    }

private:
    // Asks for a path and runs `step` in the dialog; the step closes it. The
    // result is the dialog's.
    std::optional<std::string> run(const std::function<void(QWidget*, platform::TextBox*)>& step,
                                   CallSite where = {})
    {
        const auto shown = whenModal(
            u"NewForm"_s,
            [&](QWidget* dialog) {
                VARNET_FIND(platform::TextBox, nameBox, dialog, u"NameBox"_s);
                step(dialog, nameBox);
            },
            DefaultModalTimeoutMs, where);
        const std::optional<std::string> chosen = form->askPath();
        if (!shown.ran())
            QTest::qFail("The file-name dialog was not shown", where.file, where.line);
        return chosen;
    }

    FormWindowTest fixture;
    std::unique_ptr<NewForm> form;
};

QTEST_MAIN(NewFormTest)
#include "newform_test.moc"
