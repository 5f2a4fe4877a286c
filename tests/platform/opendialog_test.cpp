/*
 * Checks how file filters are read and matched, how a name gets its type's extension, and how the
 * open and save dialogs behave when used. The functions that only work on text are tested from
 * tables. For the dialogs a step is registered first with whenModal(); the asking call then blocks
 * while the step inspects the QFileDialog and accepts or rejects it, and the returned value is
 * compared last. The files the dialogs list are made in the fixture's folder.
 */
#include "platform/opendialog.h"
#include "tests/support/modal.h"
#include "tests/support/windowtest.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTest>

using namespace varnet::platform;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// A filter is a run of pairs, a description and its pattern, all separated by bars. Types are
// numbered by pair from 0, so in TableFilter 0 is CSV and 1 is tab-separated text.
const QString VarnetFilter = QStringLiteral("Varnet (*.VNT)|*.VNT");
const QString TableFilter = QStringLiteral("CSV (*.csv)|*.csv|Tab-separated text (*.tsv)|*.tsv");

// Chooses entry `type` in the dialog's file type list with the arrow keys, as
// the user does (a choice by program is not a choice the dialog reports).
void chooseType(QFileDialog* dialog, int type)
{
    // The list is found by the object name Qt gives it in its own file dialog; a native dialog
    // would have no such child.
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    QVERIFY(types);
    while (types->currentIndex() != type) {
        const int before = types->currentIndex();
        QTest::keyClick(types, types->currentIndex() < type ? Qt::Key_Down : Qt::Key_Up);
        // A key press that moves nothing, as at the end of the list when `type` is too large,
        // stops the test here instead of looping for ever.
        QVERIFY(types->currentIndex() != before);
    }
}

// The names the dialog's file list shows.
QStringList shownNames(const QFileDialog* dialog)
{
    const auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QStringList names;
    if (!list)
        return names;
    const QAbstractItemModel* model = list->model();
    // The model holds more of the file system than is shown, so rows are counted under the view's
    // root, the folder on display.
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row)
        names.append(model->index(row, 0, list->rootIndex()).data().toString());
    // Sorting makes the comparison independent of the order in which the dialog lists the files.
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
        // The pattern has to match the whole name, not just a part of it.
        QTest::newRow("extension not at the end") << QStringLiteral("cards.vnt.bak") << false;
        QTest::newRow("no dot") << QStringLiteral("vnt") << false;
    }

    void filterMatchesAnyLetterCase()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, matches);
        // The filter itself is written in upper case, so the lower-case name matches only if case
        // is ignored.
        QCOMPARE(matchesFileFilter(fileName, VarnetFilter), matches);
    }

    void filterDescriptionAndPatterns()
    {
        const QList<FileFilter> filters = parseFileFilter(VarnetFilter);
        QCOMPARE(filters.size(), 1);
        QCOMPARE(filters[0].description, QStringLiteral("Varnet (*.VNT)"));
        // The pattern keeps its letters as written, so ignoring case is left to the matching.
        QCOMPARE(filters[0].patterns, QStringList{QStringLiteral("*.VNT")});
    }

    void dialogListsBooksInAnyCaseAndReturnsTheFullPath()
    {
        const QDir directory(fixture.path());
        // Three spellings of the extension and one file of another type, which the list must leave
        // out.
        for (const char* name : {"a.vnt", "B.VNT", "c.Vnt", "d.txt"}) {
            QFile file(directory.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        const auto step = whenModal(QStringLiteral("OpenDialog"), [&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY(dialog);
            // The dialog shows the description alone; the pattern after the bar is not part of the
            // entry.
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
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept();
            // A dialog still open here would mean that accept() had refused the name.
            QVERIFY(!dialog->isVisible());
        });
        // Blocks until the step has closed the dialog, so the step must already be registered.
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
        // Cancelling gives no value at all, which a caller can tell from a path.
        QCOMPARE(askOpenFileName(nullptr, VarnetFilter, QDir::tempPath()), std::nullopt);
        QVERIFY(step.ran());
    }

    void theTypesExtensionGoesOnTheName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("named");
        QTest::newRow("none is appended") << u"view"_s << 1 << u"view.tsv"_s;
        QTest::newRow("its own is kept in any case") << u"view.CSV"_s << 0 << u"view.CSV"_s;
        // The .csv belongs to another type of the same filter, so it is taken off before .tsv goes
        // on: "view.csv" becomes "view.tsv", not "view.csv.tsv".
        QTest::newRow("another type's is replaced") << u"view.csv"_s << 1 << u"view.tsv"_s;
        // No type of the filter has .txt, so it counts as part of the name and .csv is added after
        // it.
        QTest::newRow("an unknown one stays") << u"May 2026.txt"_s << 0 << u"May 2026.txt.csv"_s;
        // What follows the last dot, " May", is no extension of the filter and must not be cut
        // off.
        QTest::newRow("a dot inside the name")
            << u"House - card 1. May"_s << 0 << u"House - card 1. May.csv"_s;
        // With nothing in front of it, ".tsv" is the name itself. Replacing it would leave only an
        // extension.
        QTest::newRow("only the extension") << u".tsv"_s << 0 << u".tsv.csv"_s;
    }

    void theTypesExtensionGoesOnTheName()
    {
        QFETCH(QString, typed);
        QFETCH(int, type);
        QFETCH(QString, named);
        QCOMPARE(withExtension(typed, parseFileFilter(TableFilter), type), named);
    }

    // The type the user picks decides the format and the extension, also of a
    // name typed before the type was changed; the dialog asks nothing about a
    // file that is there (the program asks through its own messages).
    void saveDialogReturnsThePathAndTheTypeChosen()
    {
        const QDir directory(fixture.path());
        // This is the very path the dialog ends up returning, so a question about overwriting
        // would have its cause.
        QFile existing(directory.filePath(u"view.tsv"_s));
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();

        SaveRequest request;
        request.name = u"ExportDialog"_s;
        request.caption = u"Export View"_s;
        request.filter = TableFilter;
        // The suggestion has a folder but no extension. The dialog is to open in that folder and
        // show the name with the first type's .csv, as the request sets no type yet.
        request.suggested = directory.filePath(u"House - May 2026"_s);
        const auto step = whenModal(u"ExportDialog"_s, [&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), u"Export View"_s);
            QCOMPARE(dialog->nameFilters(),
                     (QStringList{u"CSV (*.csv)"_s, u"Tab-separated text (*.tsv)"_s}));
            QCOMPARE(QDir(dialog->directory()).absolutePath(), directory.absolutePath());
            VARNET_FIND(QLineEdit, name, dialog, u"fileNameEdit"_s);
            QCOMPARE(name->text(), u"House - May 2026.csv"_s);
            name->setText(u"view.csv"_s);
            // The change of type has to rewrite the name already in the box, from "view.csv" to
            // "view.tsv".
            chooseType(dialog, 1);
            QCOMPARE(name->text(), u"view.tsv"_s);
            static_cast<QDialog*>(dialog)->accept();
            // No question of the dialog's own about the file that is there.
            QVERIFY(!dialog->isVisible());
        });
        const std::optional<SaveChoice> chosen = askSaveFile(nullptr, request);
        QVERIFY(step.ran());
        QVERIFY(chosen);
        QCOMPARE(chosen->path, directory.absoluteFilePath(u"view.tsv"_s));
        // The type comes back as its number in the filter, so the caller need not work it out from
        // the extension.
        QCOMPARE(chosen->type, 1);

        // Cancelled, nothing is chosen.
        request.type = 1;
        const auto cancelled = whenModal(u"ExportDialog"_s, [](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY(dialog);
            QCOMPARE(dialog->selectedNameFilter(), u"Tab-separated text (*.tsv)"_s);
            VARNET_FIND(QLineEdit, name, dialog, u"fileNameEdit"_s);
            QCOMPARE(name->text(), u"House - May 2026.tsv"_s);
            dialog->reject();
        });
        // After reject() the result holds no value, even though a name and a type were on display.
        QVERIFY(!askSaveFile(nullptr, request));
        QVERIFY(cancelled.ran());
    }

private:
    WindowTest fixture;
};

QTEST_MAIN(OpenDialogTest)
#include "opendialog_test.moc"
