#include "platform/opendialog.h"
#include "tests/support/modal.h"
#include "tests/support/windowtest.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace varnet::platform;
using namespace varnet::testing;

namespace {

const QString VarnetFilter = QStringLiteral("Varnet (*.VNT)|*.VNT");

// The names the dialog's file list shows.
QStringList shownNames(const QFileDialog* dialog)
{
    const auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (!list)
        return names;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        names.append(model->index(row, 0, list->rootIndex()).data().toString());
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

class OpenDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(fixture.setUp()); }
    void cleanup() { fixture.tearDown(); }

    void filterMatchesAnyLetterCase_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("matches");
        QTest::newRow("upper case") << QStringLiteral("CARDS.VNT") << true;
        QTest::newRow("lower case") << QStringLiteral("cards.vnt") << true;
        QTest::newRow("mixed case") << QStringLiteral("Cards.Vnt") << true;
        QTest::newRow("other extension") << QStringLiteral("cards.txt") << false;
        QTest::newRow("extension not at the end") << QStringLiteral("cards.vnt.bak") << false;
        QTest::newRow("no dot") << QStringLiteral("vnt") << false;
    }

    void filterMatchesAnyLetterCase()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, matches);
        QCOMPARE(matchesFileFilter(fileName, VarnetFilter), matches);
    }

    void filterDescriptionAndPatterns()
    {
        const QList<FileFilter> filters = parseFileFilter(VarnetFilter);
        QCOMPARE(filters.size(), 1);
        QCOMPARE(filters[0].description, QStringLiteral("Varnet (*.VNT)"));
        QCOMPARE(filters[0].patterns, QStringList{QStringLiteral("*.VNT")});
    }

    void dialogListsBooksInAnyCaseAndReturnsTheFullPath()
    {
        const QDir directory(fixture.path());
        for (const char* name : {"a.vnt", "B.VNT", "c.Vnt", "d.txt"}) {
            QFile file(directory.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const auto step = whenModal(QStringLiteral("OpenDialog"), [&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY(dialog);
            QCOMPARE(dialog->nameFilters(), QStringList{QStringLiteral("Varnet (*.VNT)")});
            // The list fills in the background, slowly on a loaded machine.
            QTRY_COMPARE_WITH_TIMEOUT(shownNames(dialog),
                                      (QStringList{QStringLiteral("a.vnt"), QStringLiteral("B.VNT"),
                                                   QStringLiteral("c.Vnt")}),
                                      20000);
            // Typed in full, as a user may: selectFile() with a bare name goes by
            // the dialog's file list, which fills in the background, and a name
            // it cannot place makes accept() open a "File not found" box.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setText(directory.absoluteFilePath(QStringLiteral("B.VNT")));
            static_cast<QDialog*>(dialog)->accept();
            QVERIFY(!dialog->isVisible());
        });
        const std::optional<QString> chosen =
            askOpenFileName(nullptr, VarnetFilter, directory.path());
        QVERIFY(step.ran());
        QCOMPARE(chosen, std::optional(directory.absoluteFilePath(QStringLiteral("B.VNT"))));
    }

    void cancellingIsReported()
    {
        const auto step = whenModal(QStringLiteral("OpenDialog"), [](QWidget* window) {
            qobject_cast<QDialog*>(window)->reject();
        });
        QCOMPARE(askOpenFileName(nullptr, VarnetFilter, QDir::tempPath()), std::nullopt);
        QVERIFY(step.ran());
    }

private:
    WindowTest fixture;
};

QTEST_MAIN(OpenDialogTest)
#include "opendialog_test.moc"
