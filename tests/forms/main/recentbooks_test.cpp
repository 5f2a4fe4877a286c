// The list of recent books: the newest first, each file once however its path
// is written, at most six; and the list as the settings keep it, in a settings
// folder of the test's own.

#include "forms/main/recentbooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace varnet::forms;
using namespace Qt::Literals::StringLiterals;

class RecentBooksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(books.isValid());
        QVERIFY(QDir(books.path()).mkdir(u"sub"_s));
        for (const QString& name : {u"A.VNT"_s, u"B.VNT"_s, u"C.VNT"_s, u"D.VNT"_s, u"E.VNT"_s,
                                    u"F.VNT"_s, u"G.VNT"_s, u"sub/H.vnt"_s}) {
            QFile file(books.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(books.filePath(u"A.VNT"_s), books.filePath(u"LINK.VNT"_s)));
        previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(books.path()));
    }

    void cleanupTestCase() { QDir::setCurrent(previousDir); }

    void init()
    {
        settingsDir = std::make_unique<QTemporaryDir>();
        QVERIFY(settingsDir->isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir->path());
        QCoreApplication::setOrganizationName(u"Varnet"_s);
        QCoreApplication::setApplicationName(u"Varnet"_s);
    }

    // Each row: the steps ("+NAME" adds, "-NAME" removes, "clear") and the
    // list after them (names within the books' folder).
    void keepsTheNewestFirstAndEachFileOnce_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("one book") << QStringList{u"+A.VNT"_s} << QStringList{u"A.VNT"_s};
        QTest::newRow("the newest first") << QStringList{u"+A.VNT"_s, u"+B.VNT"_s, u"+sub/H.vnt"_s}
                                          << QStringList{u"sub/H.vnt"_s, u"B.VNT"_s, u"A.VNT"_s};
        QTest::newRow("a book again goes first, once")
            << QStringList{u"+A.VNT"_s, u"+B.VNT"_s, u"+C.VNT"_s, u"+A.VNT"_s}
            << QStringList{u"A.VNT"_s, u"C.VNT"_s, u"B.VNT"_s};
        QTest::newRow("the same file through another folder")
            << QStringList{u"+A.VNT"_s, u"+B.VNT"_s, u"+sub/../A.VNT"_s}
            << QStringList{u"A.VNT"_s, u"B.VNT"_s};
        QTest::newRow("the same file through a link")
            << QStringList{u"+A.VNT"_s, u"+B.VNT"_s, u"+LINK.VNT"_s}
            << QStringList{u"LINK.VNT"_s, u"B.VNT"_s};
        QTest::newRow("another letter case is another file")
            << QStringList{u"+sub/H.vnt"_s, u"+sub/H.VNT"_s}
            << QStringList{u"sub/H.VNT"_s, u"sub/H.vnt"_s};
        QTest::newRow("six at most, the oldest leaves")
            << QStringList{u"+A.VNT"_s, u"+B.VNT"_s, u"+C.VNT"_s, u"+D.VNT"_s,
                           u"+E.VNT"_s, u"+F.VNT"_s, u"+G.VNT"_s}
            << QStringList{u"G.VNT"_s, u"F.VNT"_s, u"E.VNT"_s, u"D.VNT"_s, u"C.VNT"_s, u"B.VNT"_s};
        QTest::newRow("a book again in a full list leaves no gap")
            << QStringList{u"+A.VNT"_s, u"+B.VNT"_s, u"+C.VNT"_s, u"+D.VNT"_s,
                           u"+E.VNT"_s, u"+F.VNT"_s, u"+C.VNT"_s}
            << QStringList{u"C.VNT"_s, u"F.VNT"_s, u"E.VNT"_s, u"D.VNT"_s, u"B.VNT"_s, u"A.VNT"_s};
        QTest::newRow("removed") << QStringList{u"+A.VNT"_s, u"+B.VNT"_s, u"+C.VNT"_s, u"-B.VNT"_s}
                                 << QStringList{u"C.VNT"_s, u"A.VNT"_s};
        QTest::newRow("removed through a link")
            << QStringList{u"+A.VNT"_s, u"+B.VNT"_s, u"-LINK.VNT"_s} << QStringList{u"B.VNT"_s};
        QTest::newRow("a file that is gone, by its path as written")
            << QStringList{u"+GONE.VNT"_s, u"+A.VNT"_s, u"+./GONE.VNT"_s, u"-sub/../GONE.VNT"_s}
            << QStringList{u"A.VNT"_s};
        QTest::newRow("removing what is not there")
            << QStringList{u"+A.VNT"_s, u"-B.VNT"_s} << QStringList{u"A.VNT"_s};
        QTest::newRow("cleared, then one more")
            << QStringList{u"+A.VNT"_s, u"+B.VNT"_s, u"clear"_s, u"+C.VNT"_s}
            << QStringList{u"C.VNT"_s};
        QTest::newRow("an empty path is no book")
            << QStringList{u"+A.VNT"_s, u"+"_s, u"-"_s} << QStringList{u"A.VNT"_s};
    }

    void keepsTheNewestFirstAndEachFileOnce()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);

        QStringList expectedPaths;
        for (const QString& name : expected)
            expectedPaths.append(QDir::cleanPath(books.filePath(name)));

        // The list as a value, and the same steps through the settings.
        RecentList list;
        RecentBooks stored;
        int changes = 0;
        stored.setChangedHandler([&changes] { ++changes; });
        for (const QString& step : steps) {
            if (step == u"clear"_s) {
                list.clear();
                stored.clear();
            } else if (step.startsWith(u'+')) {
                list.add(step.mid(1));
                stored.add(step.mid(1));
            } else {
                list.remove(step.mid(1));
                stored.remove(step.mid(1));
            }
        }
        QCOMPARE(list.paths(), expectedPaths);
        QCOMPARE(stored.load().paths(), expectedPaths);
        QCOMPARE(changes, steps.size());
    }

    void removeSaysWhetherTheBookWasThere()
    {
        RecentList list;
        list.add(u"A.VNT"_s);
        list.add(u"GONE.VNT"_s);
        QVERIFY(!list.remove(u"B.VNT"_s));
        QVERIFY(!list.remove(QString()));
        QVERIFY(list.remove(u"LINK.VNT"_s));
        QVERIFY(!list.remove(u"A.VNT"_s));
        QVERIFY(list.remove(books.filePath(u"GONE.VNT"_s)));
        QVERIFY(list.isEmpty());
    }

    void readsTheStoredListAsItWouldHaveBeenMade()
    {
        const QStringList stored = {
            books.filePath(u"B.VNT"_s),        QString(),
            books.filePath(u"sub/../A.VNT"_s), books.filePath(u"LINK.VNT"_s),
            books.filePath(u"C.VNT"_s),        books.filePath(u"D.VNT"_s),
            books.filePath(u"E.VNT"_s),        books.filePath(u"F.VNT"_s),
            books.filePath(u"G.VNT"_s)};
        const QStringList expected = {books.filePath(u"B.VNT"_s), books.filePath(u"A.VNT"_s),
                                      books.filePath(u"C.VNT"_s), books.filePath(u"D.VNT"_s),
                                      books.filePath(u"E.VNT"_s), books.filePath(u"F.VNT"_s)};
        QCOMPARE(RecentList(stored).paths(), expected);

        QSettings(u"Varnet"_s, u"Varnet"_s).setValue(u"RecentBooks/files"_s, stored);
        QCOMPARE(RecentBooks().load().paths(), expected);
    }

    // The list is in the settings file of the program, in the test's folder;
    // two programs running at once keep each other's books.
    void keepsTheListInTheSettingsFile()
    {
        RecentBooks first;
        RecentBooks second;
        first.add(books.filePath(u"A.VNT"_s));
        second.add(books.filePath(u"B.VNT"_s));
        first.add(books.filePath(u"C.VNT"_s));

        const QString file = QDir(settingsDir->path()).filePath(u"Varnet/Varnet.conf"_s);
        QVERIFY(QFile::exists(file));
        const QSettings written(file, QSettings::IniFormat);
        const QStringList expected = {books.filePath(u"C.VNT"_s), books.filePath(u"B.VNT"_s),
                                      books.filePath(u"A.VNT"_s)};
        QCOMPARE(written.value(u"RecentBooks/files"_s).toStringList(), expected);
        QCOMPARE(second.load().paths(), expected);

        second.clear();
        QVERIFY(first.load().isEmpty());
        QVERIFY(!QSettings(file, QSettings::IniFormat).contains(u"RecentBooks/files"_s));
    }

    void sameBookFileResolvesFoldersAndLinks_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("the same path") << u"A.VNT"_s << u"A.VNT"_s << true;
        QTest::newRow("relative and absolute") << u"A.VNT"_s << books.filePath(u"A.VNT"_s) << true;
        QTest::newRow("through a folder") << u"sub/../A.VNT"_s << u"./A.VNT"_s << true;
        QTest::newRow("through a link") << u"LINK.VNT"_s << u"A.VNT"_s << true;
        QTest::newRow("other files") << u"A.VNT"_s << u"B.VNT"_s << false;
        QTest::newRow("gone, as written") << u"GONE.VNT"_s << u"sub/../GONE.VNT"_s << true;
        QTest::newRow("gone and there") << u"GONE.VNT"_s << u"A.VNT"_s << false;
    }

    void sameBookFileResolvesFoldersAndLinks()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(sameBookFile(a, b), same);
        QCOMPARE(sameBookFile(b, a), same);
    }

private:
    QTemporaryDir books;
    std::unique_ptr<QTemporaryDir> settingsDir;
    QString previousDir;
};

QTEST_GUILESS_MAIN(RecentBooksTest)
#include "recentbooks_test.moc"
