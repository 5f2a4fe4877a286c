// The help service of the platform layer: what reaches the installed viewer,
// F1 in a window with a help context, and where the help file is looked for.

#include "platform/form.h"
#include "platform/help.h"
#include "tests/support/modal.h"
#include "tests/support/windowtest.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <vector>

using namespace varnet::platform;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// One call as the viewer received it. The members follow the order of show()'s parameters, which
// the braces in push_back() rely on.
struct Call {
    QWidget* caller;
    QString helpFile;
    HelpCommand command;
    QString keyword;
    int context;
};

// Notes each request instead of opening anything. A test declares it before the HelpViewerScope
// that installs it, so that it outlives the scope.
class RecordingViewer : public HelpViewer {
public:
    bool show(QWidget* caller, const QString& helpFile, HelpCommand command, const QString& keyword,
              int context) override
    {
        calls.push_back({caller, helpFile, command, keyword, context});
        return answer;
    }

    std::vector<Call> calls;
    // What show() returns. Setting it to false lets a test see the viewer's refusal come back
    // through the help calls.
    bool answer = true;
};

// Makes the missing folders and then an empty file, and tells whether the file could be opened. If
// the folders cannot be made, the open fails and reports it.
bool touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly);
}

} // namespace

class HelpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QVERIFY(fixture.setUp());
        // The help file is set for the whole application, so cleanup() clears it again. The tests
        // compare this path only as text, and no such file has to exist.
        setApplicationHelpFile(QStringLiteral("/opt/varnet/bin/varnet10.qhc"));
    }
    void cleanup()
    {
        fixture.tearDown();
        setApplicationHelpFile({});
    }

    void reachesTheInstalledViewerOnly()
    {
        QWidget caller;
        // Without a viewer nothing happens, and the caller learns it.
        QVERIFY(!showHelp(&caller, u"a.qhc"_s, HelpCommand::Contents));

        RecordingViewer outer;
        {
            // Scopes nest: the inner one takes over from this one and hands back to it when its
            // block ends.
            const HelpViewerScope outerScope(outer);
            RecordingViewer inner;
            {
                const HelpViewerScope innerScope(inner);
                QVERIFY(showHelp(&caller, u"a.qhc"_s, HelpCommand::PartialKey, u"bal"_s));
                inner.answer = false;
                // The viewer is reached but answers false, and the caller gets that answer. The
                // call is recorded all the same, hence two calls below.
                QVERIFY(!showHelpContext(&caller, 18));
            }
            QCOMPARE(inner.calls.size(), std::size_t(2));
            QCOMPARE(inner.calls[0].caller, &caller);
            QCOMPARE(inner.calls[0].helpFile, u"a.qhc"_s);
            QCOMPARE(inner.calls[0].command, HelpCommand::PartialKey);
            QCOMPARE(inner.calls[0].keyword, u"bal"_s);
            // showHelpContext() was given no file, so the application's help file from init() is
            // used.
            QCOMPARE(inner.calls[1].helpFile, u"/opt/varnet/bin/varnet10.qhc"_s);
            QCOMPARE(inner.calls[1].command, HelpCommand::Context);
            QCOMPARE(inner.calls[1].context, 18);

            // The scope gave the viewer of before back.
            QVERIFY(showHelp(&caller, u"b.qhc"_s, HelpCommand::Contents));
            // Exactly one call shows that the two made under the inner scope were not passed on to
            // the outer viewer.
            QCOMPARE(outer.calls.size(), std::size_t(1));
            QCOMPARE(outer.calls[0].helpFile, u"b.qhc"_s);
        }
        // With both scopes gone there is no viewer again, and the outer one, though still alive,
        // hears nothing more.
        QVERIFY(!showHelp(&caller, u"a.qhc"_s, HelpCommand::Contents));
        QCOMPARE(outer.calls.size(), std::size_t(1));
    }

    void commandsKeepTheirNumbers()
    {
        // The numbers are written out, so reordering or renumbering the enumerators fails here.
        QCOMPARE(int(HelpCommand::Context), 0x0001);
        QCOMPARE(int(HelpCommand::Contents), 0x0003);
        QCOMPARE(int(HelpCommand::PartialKey), 0x0105);
    }

    void f1OpensTheTopicOfTheActiveWindow()
    {
        RecordingViewer viewer;
        const HelpViewerScope scope(viewer);

        Form withTopic(u"AddForm"_s);
        withTopic.setHelpContext(18);
        QCOMPARE(withTopic.helpContext(), 18);
        // The box is a child of the form's client area, which owns and deletes it.
        auto* box = new QLineEdit(withTopic.client());
        Form without(u"DateForm"_s);

        // F1 from any control of the window, the box that has the focus too;
        // the window without a topic opens none.
        const auto pressF1InBoth = whenModal(u"AddForm"_s, [&](QWidget* window) {
            box->setFocus();
            QTest::keyClick(box, Qt::Key_F1);
            // The key travels from the box up to the form and must open the topic once, not once
            // for each widget on the way.
            QCOMPARE(viewer.calls.size(), std::size_t(1));
            QCOMPARE(viewer.calls[0].caller, window);
            QCOMPARE(viewer.calls[0].command, HelpCommand::Context);
            QCOMPARE(viewer.calls[0].context, 18);
            QCOMPARE(viewer.calls[0].helpFile, u"/opt/varnet/bin/varnet10.qhc"_s);

            const auto inner = whenModal(u"DateForm"_s, [&](QWidget* dialog) {
                QTest::keyClick(dialog, Qt::Key_F1);
                dialog->hide();
            });
            without.showModal();
            QVERIFY(inner.ran());
            // Still one call: the dialog has no topic of its own, and its F1 does not fall back to
            // the topic of the window behind it.
            QCOMPARE(viewer.calls.size(), std::size_t(1));
            window->hide();
        });
        withTopic.showModal();
        QVERIFY(pressF1InBoth.ran());

        // A context of 0 takes the topic away again.
        withTopic.setHelpContext(0);
        const auto none = whenModal(u"AddForm"_s, [&](QWidget* window) {
            QTest::keyClick(window, Qt::Key_F1);
            window->hide();
        });
        withTopic.showModal();
        QVERIFY(none.ran());
        // The one call is from the first showing; this F1 added none.
        QCOMPARE(viewer.calls.size(), std::size_t(1));
    }

    void findsTheHelpFile_data()
    {
        QTest::addColumn<QStringList>("present"); // files made under the prefix
        QTest::addColumn<QString>("found");       // relative to the prefix

        QTest::newRow("beside the program")
            << QStringList{u"bin/varnet10.qhc"_s} << u"bin/varnet10.qhc"_s;
        QTest::newRow("installed data folder")
            << QStringList{u"share/varnet/varnet10.qhc"_s} << u"share/varnet/varnet10.qhc"_s;
        QTest::newRow("beside the program first")
            << QStringList{u"bin/varnet10.qhc"_s, u"share/varnet/varnet10.qhc"_s}
            << u"bin/varnet10.qhc"_s;
        // The result is not empty when no file is found, so a caller cannot take a path as proof
        // that the file exists.
        QTest::newRow("nowhere: the place looked at first")
            << QStringList{} << u"bin/varnet10.qhc"_s;
        // A folder of the name is no help file.
        QTest::newRow("a folder beside the program")
            << QStringList{u"bin/varnet10.qhc/x"_s, u"share/varnet/varnet10.qhc"_s}
            << u"share/varnet/varnet10.qhc"_s;
    }

    void findsTheHelpFile()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, found);
        const QString prefix = fixture.filePath(u"prefix"_s);
        // The program's folder is made in every row, also where no file goes into it.
        QVERIFY(QDir().mkpath(prefix + u"/bin"_s));
        // An entry such as "bin/varnet10.qhc/x" makes a folder with the help file's name, because
        // touch() creates the folders on the way to "x".
        for (const QString& file : present)
            QVERIFY(touch(prefix + u'/' + file));
        // The search is given the program's folder, prefix/bin, yet has to find share/varnet
        // beside it. The expected path is cleaned, so the answer must hold no leftover ".." or
        // doubled slash.
        QCOMPARE(findHelpFile(u"varnet10.qhc"_s, prefix + u"/bin"_s),
                 QDir::cleanPath(prefix + u'/' + found));
    }

private:
    WindowTest fixture;
};

QTEST_MAIN(HelpTest)
#include "help_test.moc"
