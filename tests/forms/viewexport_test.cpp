// File > Export View and File > Print View, driven through the main window's
// real widgets and real modal loops on the offscreen platform, on 15 June 2026.
// The exported bytes are checked against varnet-report, run as a process on the
// same book file.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/file/bookfile.h"
#include "book/records/cardbook.h"
#endif
#include "forms/mainform.h"
#include "forms/printpreview.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "tests/forms/messagestep.h"
#include "tests/support/cents.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::ComboList;

namespace {

// Handed to each window as its clock, so the month shown (May 2026) and the printed date (Monday,
// June 15, 2026) stay the same on whatever day the tests run.
const QDate June15(2026, 6, 15);

// Two cards whose texts hold what CSV must quote and what tab-separated text
// must flatten (commas, quotes, line breaks of the book's kind, a tab) and
// Windows-1252 letters beyond Latin-1, with records in May 2026, the month the
// window shows after opening the book on 15 June 2026.
CardBook exportBook()
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "Caf\xE9 \"Bank\", Ltd";
    visa.AccountNumber = "4000 1234";
    visa.CreditLimit = cents(500000);
    visa.InterestRate = cents(1850);
    visa.PaymentDueDay = 15;
    visa.Address = "1 Main St\n\rSuite 2";
    visa.City = "Springfield, IL";
    visa.MemberSince = "03/91";
    book.Cards.append(visa);
    CardRecord store;
    store.CardKind = KindStore;
    store.Institution = "Macy\x92s";
    store.CreditLimit = cents(100000);
    book.Cards.append(store);

    const Text may1 = monthKey(2026, 1, 5);
    const Text may2 = monthKey(2026, 2, 5);
    book.Payments.append({cents(123450), "Check, \"blue\"", "Mail\tbox", may1, "05/03/26"});
    book.Payments.append({Currency::fromRaw(10040), "Cash",
                          "Br\xFC"
                          "cke",
                          may1, "05/06/26"});
    book.Purchases.append({cents(4567), "Shoes,\n\rred", "\x80 Store", may2, "05/09/26"});
    book.Purchases.append({cents(1999), "\x93Lamp\x94", "Macy\x92s", may1, "05/10/26"});
    // Texts a spreadsheet would run as formulas.
    book.Purchases.append(
        {cents(1500), "=HYPERLINK(\"http://x.test\",\"Refund\")", "@Shop", may2, "05/11/26"});
    book.Advances.append({cents(20000), "5th & Market, \"ATM\"", may1, "05/12/26"});
    book.Balances.append({cents(1234), cents(150000), may1});
    book.Balances.append({cents(0), cents(250000), monthKey(2026, 1, 4)});
    return book;
}

// A month of many payments, more than a page holds.
constexpr int LongMonthPayments = 150;

// Keeps the cards of exportBook() but swaps its payments for numbered ones, "Check 001" to "Check
// 150", all on card 1 in May. The three-digit padding is what the print test's row pattern
// matches, and the numbers let it prove that no row is lost or repeated.
CardBook longBook()
{
    CardBook book = exportBook();
    book.Payments = {};
    for (int i = 1; i <= LongMonthPayments; ++i)
        book.Payments.append({cents(1000 + i),
                              "Check " + QString::number(i).rightJustified(3, u'0').toStdString(),
                              "Mailed to the bank", monthKey(2026, 1, 5), "05/03/26"});
    return book;
}

// An unreadable file yields a marker text rather than empty bytes, so a comparison fails with a
// telling value and a missing file is not taken for an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

// True only if the file opened and took all the bytes. The file is closed on return, so the
// content is in place before the test goes on.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs varnet-report to its end, for at most 60 seconds, and returns what it printed. A failure
// comes back as text in the result, so the caller's comparison fails and shows the program's own
// error output.
QByteArray report(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VARNET_REPORT_EXE), arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "(varnet-report failed: " + process.readAllStandardError() + ")";
    return process.readAllStandardOutput();
}

// Chooses file type `type` in a Save dialog with the arrow keys, as the user
// does, then types `name` and saves.
void saveAs(QFileDialog* dialog, int type, const QString& name)
{
    // This is the object name inside Qt's own widget dialog; a native file dialog would have no
    // such child, and the check below would fail.
    auto* types = dialog->findChild<QComboBox*>(u"fileTypeCombo"_s);
    QVERIFY(types);
    // Each key press has to move the index by itself. Going from type 0 to type 1 takes one Down;
    // if a press changes nothing, the check ends the helper instead of looping for ever.
    while (types->currentIndex() != type) {
        const int before = types->currentIndex();
        QTest::keyClick(types, types->currentIndex() < type ? Qt::Key_Down : Qt::Key_Up);
        QVERIFY(types->currentIndex() != before);
    }
    VARNET_FIND(QLineEdit, edit, dialog, u"fileNameEdit"_s);
    // The name goes in after the type, because Qt may rewrite the extension in this field when the
    // type changes. Callers may leave the extension out: "view" is expected to end up as view.csv
    // or view.tsv.
    edit->setText(name);
    // accept() is public in QDialog and virtual, so the call through the base still runs
    // QFileDialog's own version.
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its accept()
}

// The text of page `page` of a PDF, through pdftotext.
QString pageText(const QString& pdftotext, const QString& pdf, int page)
{
    QProcess process;
    // The same number as first and last page limits the output to that page, "-" sends it to
    // standard output, and -layout keeps the cells of a row on one line, which the heading pattern
    // needs.
    process.start(pdftotext, {u"-layout"_s, u"-f"_s, QString::number(page), u"-l"_s,
                              QString::number(page), pdf, u"-"_s});
    // An empty text makes the caller's first check on the page fail, so a pdftotext error cannot
    // pass unnoticed.
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class ViewExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test and every data row. The book is a member, so without
    // the reset one row would begin with the book the last one opened.
    void init()
    {
        book = OpenBook();
        QVERIFY(fixture.setUp());
    }

    void cleanup()
    {
        // The fixture is given the window while it still exists; the window is destroyed only
        // afterwards.
        fixture.tearDown({form.get()});
        form.reset();
    }

    // Export and Print sit after Save, before Exit, with their shortcut keys,
    // and wait for a book as the view list does.
    void fileMenuItemsWaitForABook()
    {
        form =
            std::make_unique<MainForm>(book, fixture.messenger(), QString(), [] { return June15; });
        form->showModeless();
        VARNET_FIND(QMenu, file, form.get(), u"MenuFile"_s);
        QStringList names;
        for (const QAction* item : file->actions())
            names.append(item->objectName());
        QCOMPARE(names, (QStringList{u"NewItem"_s, u"OpenItem"_s, u"RecentMenu"_s, u"ImportItem"_s,
                                     u"SaveItem"_s, u"SaveAsItem"_s, u"Sep2"_s, u"ExportItem"_s,
                                     u"PrintItem"_s, u"Sep1"_s, u"ExitItem"_s}));
        QCOMPARE(action(u"ExportItem"_s)->text(), u"&Export View..."_s);
        QCOMPARE(action(u"ExportItem"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
        QCOMPARE(action(u"PrintItem"_s)->text(), u"&Print View..."_s);
        QCOMPARE(action(u"PrintItem"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

        QVERIFY(!action(u"ExportItem"_s)->isEnabled());
        QVERIFY(!action(u"PrintItem"_s)->isEnabled());
        // The keys do nothing either (a window they opened all the same is
        // closed again, so that the test fails rather than waits).
        QTimer safety;
        safety.setSingleShot(true);
        connect(&safety, &QTimer::timeout, this, [] { closeModalWindows(); });
        safety.start(500);
        int triggered = 0;
        for (const QString& name : {u"ExportItem"_s, u"PrintItem"_s})
            connect(action(name), &QAction::triggered, this, [&triggered] { ++triggered; });
        QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
        QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(triggered, 0);

        openThroughDialog(writeBook(exportBook()));
        QVERIFY(action(u"ExportItem"_s)->isEnabled());
        QVERIFY(action(u"PrintItem"_s)->isEnabled());
    }

    // Six views times two file types give twelve rows, named like "overview, CSV". The view number
    // is both the position in lstDisp and the value of the view kind, and reportView holds the
    // arguments that make varnet-report print the same view.
    void exportsTheBytesVarnetReportPrints_data()
    {
        QTest::addColumn<int>("card"); // chosen in lstCard first, 0 for none
        QTest::addColumn<int>("view"); // then in lstDisp
        QTest::addColumn<int>("type"); // of the export dialog: 0 CSV, 1 tab-separated
        QTest::addColumn<QStringList>("reportView");
        QTest::addColumn<QString>("proposed");

        const QList<std::tuple<const char*, int, int, QStringList, QString>> views = {
            {"overview",
             0,
             0,
             {u"overview"_s, u"2026-05"_s},
             u"House - Monthly Statement - May 2026"_s},
            {"yearly table",
             2,
             1,
             {u"year"_s, u"2"_s, u"2026"_s},
             u"House - Yearly Data - card 2 - 2026"_s},
            {"card information", 0, 2, {u"cards"_s}, u"House - Card Information"_s},
            {"payment details",
             1,
             3,
             {u"payments"_s, u"1"_s, u"2026-05"_s},
             u"House - Payment Details - card 1 - May 2026"_s},
            {"purchase details",
             2,
             4,
             {u"purchases"_s, u"2"_s, u"2026-05"_s},
             u"House - Purchase Details - card 2 - May 2026"_s},
            {"advance details",
             1,
             5,
             {u"advances"_s, u"1"_s, u"2026-05"_s},
             u"House - Advance Details - card 1 - May 2026"_s},
        };
        for (const auto& [name, card, view, arguments, proposed] : views) {
            for (const int type : {0, 1}) {
                QTest::addRow("%s, %s", name, type == 0 ? "CSV" : "tab-separated")
                    << card << view << type << arguments << proposed;
            }
        }
    }

    void exportsTheBytesVarnetReportPrints()
    {
        QFETCH(int, card);
        QFETCH(int, view);
        QFETCH(int, type);
        QFETCH(QStringList, reportView);
        QFETCH(QString, proposed);

        const QString bookPath = writeBook(exportBook());
        startWith(bookPath);
        if (card > 0)
            form->findChild<ComboList*>(u"lstCard"_s)->setListIndex(card - 1);
        form->findChild<ComboList*>(u"lstDisp"_s)->setListIndex(view);
        QCOMPARE(int(form->selection().drawn().view), view);
        // Macy's has no statement for May: grey cells on the screen, and in
        // the file the texts alone, as varnet-report prints them.
        if (view == 0)
            QCOMPARE(form->findChild<platform::Grid*>(u"Grid"_s)->cellNote(2, 6),
                     u"No statement entered for May 2026"_s);

        const QString extension = type == 0 ? u".csv"_s : u".tsv"_s;
        auto exported = whenModal(u"ExportDialog"_s, [&](QWidget* window) {
            auto* dialog = qobject_cast<QFileDialog*>(window);
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), u"Export View"_s);
            // The book's folder and a name that says what the file holds.
            QCOMPARE(QDir(dialog->directory()).absolutePath(), QDir(fixture.path()).absolutePath());
            VARNET_FIND(QLineEdit, edit, dialog, u"fileNameEdit"_s);
            QCOMPARE(edit->text(), proposed + u".csv"_s);
            saveAs(dialog, type, u"view"_s);
        });
        QTest::keyClick(form.get(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(exported.ran());

        const QString path = fixture.filePath(u"view"_s + extension);
        QStringList arguments = {bookPath};
        if (type == 0)
            arguments.prepend(u"--csv"_s);
        arguments += reportView;
        const QByteArray expected = report(arguments);
        QCOMPARE(contentOf(path), expected);
        QVERIFY(expected.size() > 40);
        // The quoted and flattened cells are there, as UTF-8.
        if (view == 2)
            QVERIFY(expected.contains(type == 0 ? "\"Caf\xC3\xA9 \"\"Bank\"\", Ltd  Visa\""
                                                : "Caf\xC3\xA9 \"Bank\", Ltd  Visa\t"));
        // Formulas are written as text; the amounts beside them as they are.
        if (view == 4) {
            QVERIFY2(expected.contains(
                         type == 0 ? "15.00,\"'=HYPERLINK(\"\"http://x.test\"\",\"\"Refund\"\")\","
                                     "'@Shop,"
                                   : "15.00\t'=HYPERLINK(\"http://x.test\",\"Refund\")\t'@Shop\t"),
                     expected.constData());
        }
        QVERIFY(!book.changed());
    }

    // A file that is there is replaced only when the user says so; No goes
    // back to the dialog.
    void replacesAFileOnlyWhenAsked()
    {
        startWith(writeBook(exportBook()));
        const QString path = fixture.filePath(u"view.csv"_s);
        QVERIFY(writeBytes(path, "old\r\n"));
        const QString question =
            u"    view.csv already exists."_s + u"\n\r\n\r"_s + u"    Replace it?"_s;

        // Both steps are assigned inside nested handlers but checked after the export has
        // returned, so they are declared out here.
        ModalStep asked;
        ModalStep again;
        auto first = whenModal(u"ExportDialog"_s, [&](QWidget* window) {
            saveAs(qobject_cast<QFileDialog*>(window), 0, u"view"_s);
            // The question comes up only after the accepted dialog closes, so its handler is
            // registered last in this one. Its callback in turn prepares for the dialog that
            // returns after No.
            asked = answerQuestion(question, false, [&] {
                again = whenModal(u"ExportDialog"_s, [](QWidget* dialog) {
                    VARNET_FIND(QLineEdit, edit, dialog, u"fileNameEdit"_s);
                    // The dialog that comes back holds the full name with its extension, not the
                    // "view" that was typed.
                    QCOMPARE(edit->text(), u"view.csv"_s);
                    // Cancelling here ends the export, so trigger() can return and the old content
                    // can be checked.
                    qobject_cast<QDialog*>(dialog)->reject();
                });
            });
        });
        action(u"ExportItem"_s)->trigger();
        QVERIFY(first.ran());
        QVERIFY(asked.ran());
        QVERIFY(again.ran());
        QCOMPARE(contentOf(path), QByteArray("old\r\n"));

        auto second = whenModal(u"ExportDialog"_s, [&](QWidget* window) {
            saveAs(qobject_cast<QFileDialog*>(window), 0, u"view"_s);
            asked = answerQuestion(question, true);
        });
        action(u"ExportItem"_s)->trigger();
        QVERIFY(second.ran());
        QVERIFY(asked.ran());
        // A fresh window shows the overview, and this is how its CSV heading row begins, so the
        // old content has been replaced.
        QVERIFY(contentOf(path).startsWith("Credit Cards,Payments"));
    }

    void aFailedExportIsToldAndKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("the folder does not exist") << u"missing/view.csv"_s << false;
        QTest::newRow("the write fails half-way") << u"view.csv"_s << true;
    }

    void aFailedExportIsToldAndKeepsTheOldFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, fileThere);

        startWith(writeBook(exportBook()));
        const QString path = fixture.filePath(name);
        const QByteArray old = "Credit Cards,Payments\r\nold,1.00\r\n";
        if (fileThere)
            QVERIFY(writeBytes(path, old));
        // Taken after the old file is written, so that any extra name found at the end was left
        // behind by the failed export.
        const QStringList before = namesInFolder();

        // Beyond this size every write fails (EFBIG), as on a full disk.
        rlimit limit{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &limit) == 0);
        const rlimit unlimited = limit;
        // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that the
        // program can report.
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        // The limit and the signal handler hold for the whole process, and a failed check returns
        // early. The guard puts both back on every way out, so later tests can write files again.
        const auto restore = qScopeGuard([&] {
            setrlimit(RLIMIT_FSIZE, &unlimited);
            std::signal(SIGXFSZ, handler);
        });

        ModalStep replace;
        ModalStep told;
        // Only registers the handler for the message. It runs after Yes when there is a file to
        // replace, and directly when there is none, since no question is asked then.
        const auto tellsTheFailure = [&] {
            told = whenModal(u"FormDialog"_s, [&](QWidget* dialog) {
                VARNET_FIND(platform::Label, label, dialog, u"MsgLabel"_s);
                const QString text = label->text();
                QVERIFY2(text.startsWith(u"The view could not be written to "_s + path + u":"_s),
                         qPrintable(text));
                // The reassurance about the old file has to appear exactly when there was one.
                QCOMPARE(text.endsWith(u"The file that was there is unchanged."_s), fileThere);
                QCOMPARE(visibleOf(dialog, {u"QImage"_s, u"ExImage"_s, u"InfoImage"_s}),
                         QStringList{u"ExImage"_s});
                clickButton(dialog, u"OKBtn"_s);
            });
        };
        auto exported = whenModal(u"ExportDialog"_s, [&](QWidget* window) {
            saveAs(qobject_cast<QFileDialog*>(window), 0, path);
            if (fileThere) {
                replace = answerQuestion(u"    view.csv already exists.\n\r\n\r    Replace it?"_s,
                                         true, tellsTheFailure);
                // Only the soft limit is lowered, which lets the process raise it again later. It
                // is set as the handler's last step, so the export's own writing is what meets the
                // 16 bytes.
                rlimit small = unlimited;
                small.rlim_cur = 16;
                setrlimit(RLIMIT_FSIZE, &small);
            } else {
                tellsTheFailure();
            }
        });
        action(u"ExportItem"_s)->trigger();
        QVERIFY(exported.ran());
        QVERIFY(told.ran());
        // A step that was never assigned counts as not run, so this also proves that no question
        // came up for the missing folder.
        QCOMPARE(replace.ran(), fileThere);

        // The old file byte for byte, and nothing beside it.
        if (fileThere)
            QCOMPARE(contentOf(path), old);
        else
            QVERIFY(!QFile::exists(path));
        QCOMPARE(namesInFolder(), before);
    }

    // A view longer than a page prints on several, each with the head and
    // the heading row, and Save as PDF writes those pages.
    void printsALongViewWithItsHeadingOnEveryPage()
    {
        startWith(writeBook(longBook()));
        form->findChild<ComboList*>(u"lstCard"_s)->setListIndex(0);
        form->findChild<ComboList*>(u"lstDisp"_s)->setListIndex(3);
        QCOMPARE(form->selection().drawn().view, ViewKind::PaymentDetails);

        const QString pdf = fixture.filePath(u"payments.pdf"_s);
        // Read from the preview and used after it closes, as the page count that the PDF must
        // match.
        int pages = 0;
        ModalStep saved;
        auto previewed = whenModal(u"PrintPreview"_s, [&](QWidget* window) {
            QCOMPARE(window->windowTitle(), u"Print Preview - Payment Details"_s);
            VARNET_FIND(QPrintPreviewWidget, preview, window, QString());
            pages = preview->pageCount();
            QCOMPARE(preview->orientation(), QPageLayout::Portrait);
            saved = whenModal(u"PdfDialog"_s, [&](QWidget* dialogWindow) {
                auto* dialog = qobject_cast<QFileDialog*>(dialogWindow);
                QVERIFY(dialog);
                QCOMPARE(dialog->nameFilters(), QStringList{u"PDF (*.pdf)"_s});
                VARNET_FIND(QLineEdit, edit, dialog, u"fileNameEdit"_s);
                QCOMPARE(edit->text(), u"House - Payment Details - card 1 - May 2026.pdf"_s);
                saveAs(dialog, 0, u"payments"_s);
            });
            VARNET_FIND(QAction, savePdf, window, u"SavePdfItem"_s);
            savePdf->trigger();
            QVERIFY(saved.ran());
            // Saving leaves the preview open; it has to be closed here for the key press below to
            // return.
            qobject_cast<QDialog*>(window)->reject();
        });
        QTest::keyClick(form.get(), Qt::Key_P, Qt::ControlModifier);
        QVERIFY(previewed.ran());
        // With fewer pages the test would say little about rows that run on from one page to the
        // next.
        QVERIFY2(pages >= 3, qPrintable(QString::number(pages)));

        const QByteArray bytes = contentOf(pdf);
        QVERIFY(bytes.startsWith("%PDF-"));
        // The character after "/Page" is part of each pattern, so that the "/Type /Pages" node of
        // the page tree is not counted as a page.
        QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") +
                     bytes.count("/Type /Page "),
                 qsizetype(pages));

        const QString pdftotext = QStandardPaths::findExecutable(u"pdftotext"_s);
        if (pdftotext.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed: the PDF's text is not read");
        const QRegularExpression heading(u"Amount +Method +Location +Date"_s);
        const QRegularExpression row(u"Check (\\d{3})"_s);
        // The counter is not reset between pages. If page 1 ended with Check 050, page 2 would
        // have to begin with Check 051; after the last row it stands at 151.
        int next = 1;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pageText(pdftotext, pdf, page);
            QVERIFY2(text.contains(u"House.vnt"_s), qPrintable(text));
            QVERIFY2(text.contains(u"Printed on Monday, June 15, 2026"_s), qPrintable(text));
            QVERIFY2(text.contains(QString::fromUtf8(
                         "Payment Details, Caf\u00E9 \"Bank\", Ltd - Visa, May 2026")),
                     qPrintable(text));
            QVERIFY2(heading.match(text).hasMatch(), qPrintable(text));
            QVERIFY2(text.contains(u"Page %1 of %2"_s.arg(page).arg(pages)), qPrintable(text));
            // The rows follow one another across the pages, each once.
            for (auto match = row.globalMatch(text); match.hasNext();)
                QCOMPARE(match.next().captured(1).toInt(), next++);
        }
        QCOMPARE(next, LongMonthPayments + 1);
    }

    // The thirteen columns of the card information print across the page;
    // the next view upright again.
    void cardInformationPrintsAcross()
    {
        startWith(writeBook(exportBook()));
        // Opens the preview, notes its orientation, closes it with Escape and returns the value.
        const auto orientationOfPreview = [this] {
            QPageLayout::Orientation orientation = QPageLayout::Portrait;
            auto shown = whenModal(u"PrintPreview"_s, [&](QWidget* window) {
                VARNET_FIND(QPrintPreviewWidget, preview, window, QString());
                orientation = preview->orientation();
                QCOMPARE(preview->pageCount(), 1);
                QTest::keyClick(window, Qt::Key_Escape);
            });
            action(u"PrintItem"_s)->trigger();
            // QVERIFY contains a plain return and cannot be used in a lambda that returns a value,
            // so a preview that never showed is reported as a warning.
            if (!shown.ran())
                qWarning("the print preview did not show");
            return orientation;
        };
        form->findChild<ComboList*>(u"lstDisp"_s)->setListIndex(2);
        QCOMPARE(orientationOfPreview(), QPageLayout::Landscape);
        // The same window is used again, so an orientation kept from the card information would be
        // noticed.
        form->findChild<ComboList*>(u"lstDisp"_s)->setListIndex(0);
        QCOMPARE(orientationOfPreview(), QPageLayout::Portrait);
    }

    // Three modal windows follow one another: the preview, the PDF dialog opened from it, and the
    // message about the failure. The folder "missing" is never created, so writing has to fail.
    void aPdfThatCannotBeWrittenIsTold()
    {
        startWith(writeBook(exportBook()));
        const QString path = fixture.filePath(u"missing/view.pdf"_s);
        ModalStep named;
        ModalStep told;
        auto previewed = whenModal(u"PrintPreview"_s, [&](QWidget* window) {
            named = whenModal(u"PdfDialog"_s, [&](QWidget* dialog) {
                saveAs(qobject_cast<QFileDialog*>(dialog), 0, path);
                told = whenModal(u"FormDialog"_s, [&](QWidget* message) {
                    VARNET_FIND(platform::Label, label, message, u"MsgLabel"_s);
                    QVERIFY2(label->text().startsWith(u"The PDF could not be written to "_s + path +
                                                      u":"_s),
                             qPrintable(label->text()));
                    clickButton(message, u"OKBtn"_s);
                });
            });
            VARNET_FIND(QAction, savePdf, window, u"SavePdfItem"_s);
            savePdf->trigger();
            // The preview is still open after the failure has been acknowledged, and trigger()
            // returns only once it is closed.
            qobject_cast<QDialog*>(window)->reject();
        });
        action(u"PrintItem"_s)->trigger();
        QVERIFY(previewed.ran());
        QVERIFY(named.ran());
        QVERIFY(told.ran());
        QVERIFY(!QFile::exists(path));
    }

private:
    // Writes the book as House.vnt in the fixture's folder. The proposed export names begin with
    // "House" because of this name, and the printed head shows it.
    QString writeBook(const CardBook& content)
    {
        const QString path = fixture.filePath(u"House.vnt"_s);
        // A test without its book would prove nothing, and QVERIFY cannot be used in a function
        // that returns a value, so a failure here stops the whole program.
        if (const Status saved = saveCardBook(content, path); !saved)
            qFatal("cannot write the fixture book %s", qPrintable(saved.error()));
        return path;
    }

    void startWith(const QString& path)
    {
        form = std::make_unique<MainForm>(book, fixture.messenger(), path, [] { return June15; });
        form->showModeless();
        // The book named on the command line is opened once the window is up,
        // as the start-up does (forms/startup.h).
        form->openCommandLineBook();
        // The window takes the keyboard (its shortcuts) once it is active.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The item is enabled only with a book open, so this confirms that the book was loaded.
        QVERIFY(action(u"ExportItem"_s)->isEnabled());
    }

    void openThroughDialog(const QString& path)
    {
        // Registered before the action is triggered, because the trigger stays in the dialog's
        // modal loop until the handler accepts it.
        auto chosen = whenModal(u"OpenDialog"_s, [path](QWidget* window) {
            VARNET_FIND(QLineEdit, name, window, u"fileNameEdit"_s);
            name->setText(path);
            static_cast<QDialog*>(window)->accept();
        });
        action(u"OpenItem"_s)->trigger();
        QVERIFY(chosen.ran());
    }

    // Hidden entries are included so that a leftover temporary file is seen too. The list comes
    // sorted by name, so two snapshots can be compared directly.
    QStringList namesInFolder() const
    {
        return QDir(fixture.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // An unknown name gives null, and the callers use the result directly, so the names must match
    // the window's object names.
    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }

    OpenBook book;
    FormWindowTest fixture;
    // Declared last and so destroyed first, before the book and the fixture it was built with.
    std::unique_ptr<MainForm> form;
};

QTEST_MAIN(ViewExportTest)
#include "viewexport_test.moc"
