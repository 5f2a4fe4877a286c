// Household > Chart of the Year, driven through the real windows on the
// offscreen platform, on 15 June 2026.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/figures/views.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "book/records/cardbook.h"
#include "book/records/format.h"
#endif
#include "forms/main/mainform.h"
#include "forms/print/chartform.h"
#include "platform/controls.h"
#include "tests/forms/messagestep.h"
#include "tests/support/cents.h"
#include "tests/support/formwindowtest.h"
#include "tests/support/modal.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QScopeGuard>
#include <QTest>
#include <QValueAxis>

#include <memory>

#include <sys/stat.h>

using namespace varnet;
using namespace varnet::forms;
using namespace varnet::testing;
using namespace Qt::Literals::StringLiterals;
using platform::ComboList;

namespace {

const QDate June15(2026, 6, 15);

// Two cards. Card 1 in 2026: two payments of 1.004 in March (shown 2.01), a
// purchase above a thousand, a negative advance; statements in January,
// February, April and twice in May (the first counts), none in March and none
// after May. Card 2 and 2025 have figures of their own.
CardBook chartBook()
{
    CardBook book;
    CardRecord visa;
    visa.CardKind = KindVisa;
    visa.Institution = "Caf\xE9 Bank";
    visa.CreditLimit = cents(500000);
    book.Cards.append(visa);
    CardRecord discover;
    discover.CardKind = KindDiscover;
    discover.Institution = "Greenwood Trust";
    discover.CreditLimit = cents(200000);
    book.Cards.append(discover);

    const auto pay = [&](int card, int year, int month, std::int64_t raw) {
        book.Payments.append(
            {Currency::fromRaw(raw), "Check", "Mail", monthKey(year, card, month), "01/01/26"});
    };
    pay(1, 2026, 1, 25000000);
    pay(1, 2026, 3, 10040);
    pay(1, 2026, 3, 10040);
    pay(2, 2026, 3, 77770000);
    pay(1, 2025, 3, 5550000);
    book.Purchases.append({cents(123456), "Sofa", "Store", monthKey(2026, 1, 2), "02/02/26"});
    book.Purchases.append({cents(999), "Lamp", "Store", monthKey(2026, 1, 5), "05/02/26"});
    book.Advances.append({cents(-2000), "ATM", monthKey(2026, 1, 4), "04/04/26"});

    book.Balances.append({cents(0), cents(100000), monthKey(2026, 1, 1)});
    book.Balances.append({cents(1200), cents(180000), monthKey(2026, 1, 2)});
    book.Balances.append({cents(0), cents(-5000), monthKey(2026, 1, 4)});
    book.Balances.append({cents(900), cents(150000), monthKey(2026, 1, 5)});
    book.Balances.append({cents(900), cents(999999), monthKey(2026, 1, 5)});
    book.Balances.append({cents(0), cents(30000), monthKey(2026, 2, 3)});
    return book;
}

// The chart's three bar sets by name, and its line points by month.
struct Drawn {
    QMap<QString, QList<double>> bars;
    QMap<int, double> balances;
    QList<QList<int>> runs; // the months of each line series
    QStringList legend;
};

Drawn drawnOf(const QChart* chart)
{
    Drawn drawn;
    for (QAbstractSeries* series : chart->series()) {
        if (auto* bars = qobject_cast<QBarSeries*>(series)) {
            for (const QBarSet* set : bars->barSets()) {
                QList<double> values;
                for (int i = 0; i < set->count(); ++i)
                    values.append(set->at(i));
                drawn.bars[set->label()] = values;
            }
        } else if (auto* line = qobject_cast<QLineSeries*>(series)) {
            QList<int> months;
            for (const QPointF& point : line->points()) {
                drawn.balances[int(point.x())] = point.y();
                months.append(int(point.x()));
            }
            drawn.runs.append(months);
        }
    }
    for (const QLegendMarker* marker : chart->legend()->markers())
        if (marker->isVisible())
            drawn.legend.append(marker->label());
    return drawn;
}

using Points = QMap<int, double>; // month (0 for January) to balance
using Runs = QList<QList<int>>;

double amountOf(const Text& cell) { return double(readAmount(cell)->raw()) / 10000.0; }

} // namespace

class ChartFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        book = OpenBook();
        QVERIFY(fixture.setUp());
    }

    void cleanup()
    {
        fixture.tearDown({form.get()});
        chart.reset();
        form.reset();
    }

    // The item opens the window on the main window's card and year.
    void opensOnTheMainWindowsCardAndYear()
    {
        startWithBook();
        form->findChild<ComboList*>(u"lstCard"_s)->setListIndex(1);
        form->findChild<ComboList*>(u"lstYear"_s)->setListIndex(3); // 2025
        QCOMPARE(form->selection().card(), 2);
        QCOMPARE(form->selection().year(), 2025);

        auto shown = whenModal(u"ChartForm"_s, [](QWidget* window) {
            QCOMPARE(window->windowTitle(), u"Chart of the Year"_s);
            VARNET_FIND(ComboList, cards, window, u"lstCard"_s);
            VARNET_FIND(ComboList, years, window, u"lstYear"_s);
            QCOMPARE(cards->count(), 2);
            QCOMPARE(cards->itemText(0), QString::fromUtf8("Caf\u00E9 Bank - Visa"));
            QCOMPARE(cards->itemText(1), u"Discover"_s);
            QCOMPARE(cards->text(), u"Discover"_s);
            QCOMPARE(years->count(), 5);
            QCOMPARE(years->itemText(0), u"2022"_s);
            QCOMPARE(years->text(), u"2025"_s);
            VARNET_FIND(QChartView, view, window, u"ChartView"_s);
            QCOMPARE(view->chart()->title(), u"Discover, 2025"_s);
            QTest::keyClick(window, Qt::Key_Escape);
        });
        QTest::keyClick(form.get(), Qt::Key_6, Qt::ControlModifier);
        QVERIFY(shown.ran());
    }

    void barsAreTheYearlyTablesFiguresAndTheLineTheFirstStatements_data()
    {
        QTest::addColumn<int>("card");
        QTest::addColumn<int>("year");
        QTest::addColumn<Points>("balances");
        QTest::addColumn<Runs>("runs");

        // March has no statement: the line breaks there.
        QTest::newRow("card 1, 2026")
            << 1 << 2026 << Points{{0, 1000}, {1, 1800}, {3, -50}, {4, 1500}}
            << Runs{{0, 1}, {3, 4}};
        QTest::newRow("card 2, 2026") << 2 << 2026 << Points{{2, 300}} << Runs{{2}};
        // Without statements the legend still names the line.
        QTest::newRow("card 1, 2025") << 1 << 2025 << Points{} << Runs{{}};
    }

    void barsAreTheYearlyTablesFiguresAndTheLineTheFirstStatements()
    {
        QFETCH(int, card);
        QFETCH(int, year);
        QFETCH(Points, balances);
        QFETCH(Runs, runs);

        openChart();
        Drawn drawn;
        double lowest = 0;
        double highest = 0;
        auto shown = whenModal(u"ChartForm"_s, [&](QWidget* window) {
            drawn = drawnOf(chart->chart());
            const auto axes = chart->chart()->axes(Qt::Vertical);
            QCOMPARE(axes.size(), 1);
            lowest = qobject_cast<QValueAxis*>(axes.first())->min();
            highest = qobject_cast<QValueAxis*>(axes.first())->max();
            clickButton(window, u"CloseBtn"_s);
        });
        chart->setChart(card, year);
        chart->showModal();
        QVERIFY(shown.ran());

        const GridView table = yearTable(book.book(), book.figureIndex(), year, card);
        const QStringList names = {u"Payments"_s, u"Purchases"_s, u"Advances"_s};
        for (int set = 0; set < 3; ++set) {
            QList<double> expected;
            for (const auto& row : table.Rows)
                expected.append(amountOf(row[std::size_t(set + 1)]));
            QCOMPARE(drawn.bars.value(names[set]), expected);
        }
        QCOMPARE(drawn.balances, balances);
        QCOMPARE(drawn.runs, runs);
        // One legend entry for the line, however many runs it has.
        QCOMPARE(drawn.legend, (QStringList{u"Payments"_s, u"Purchases"_s, u"Advances"_s,
                                            u"Statement balance"_s}));
        // Every bar and point is on the axis's scale.
        for (const QList<double>& values : drawn.bars)
            for (const double value : values)
                QVERIFY(value >= lowest && value <= highest);
        for (const double value : balances)
            QVERIFY(value >= lowest && value <= highest);
    }

    // The two lists redraw the chart; the numbers on the figures' scale.
    void itsOwnListsChooseTheCardAndYear()
    {
        openChart();
        chart->setChart(1, 2026);
        auto* cards = chart->findChild<ComboList*>(u"lstCard"_s);
        auto* years = chart->findChild<ComboList*>(u"lstYear"_s);
        QVERIFY(cards && years);

        cards->setListIndex(1);
        QCOMPARE(chart->card(), 2);
        QCOMPARE(chart->chart()->title(), u"Discover, 2026"_s);
        QCOMPARE(drawnOf(chart->chart()).bars.value(u"Payments"_s).at(2), 7777.0);

        years->setListIndex(3);
        QCOMPARE(chart->year(), 2025);
        QCOMPARE(chart->chart()->title(), u"Discover, 2025"_s);
        QCOMPARE(drawnOf(chart->chart()).bars.value(u"Payments"_s).at(2), 0.0);

        cards->setListIndex(0);
        QCOMPARE(drawnOf(chart->chart()).bars.value(u"Payments"_s).at(2), 555.0);
        // The main window's book is not touched.
        QVERIFY(!book.changed());
    }

    // Pointing at a bar or a point shows its amount as the grid writes it.
    void pointingShowsTheAmountInTheGridsFormat()
    {
        openChart();
        chart->setChart(1, 2026);
        auto* label = chart->findChild<platform::Label*>(u"lblAmount"_s);
        QVERIFY(label);
        const QString hint = label->text();

        QBarSet* purchases = nullptr;
        for (QAbstractSeries* series : chart->chart()->series())
            if (auto* bars = qobject_cast<QBarSeries*>(series))
                purchases = bars->barSets().at(1);
        QVERIFY(purchases);
        Q_EMIT purchases->hovered(true, 1);
        QCOMPARE(label->text(), u"Purchases, February 2026: 1,234.56"_s);
        Q_EMIT purchases->hovered(false, 1);
        QCOMPARE(label->text(), hint);

        QCOMPARE(chart->barText(0, 2), u"Payments, March 2026: 2.01"_s);
        QCOMPARE(chart->barText(2, 3), u"Advances, April 2026: -20.00"_s);
        QCOMPARE(chart->balanceText(4), u"Statement balance, May 2026: 1,500.00"_s);
        QCOMPARE(chart->balanceText(2), u"Statement balance, March 2026: no statement"_s);

        QLineSeries* second = nullptr;
        for (QAbstractSeries* series : chart->chart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(series);
                line && line->count() == 2 && line->at(0).x() == 3)
                second = line;
        QVERIFY(second);
        Q_EMIT second->hovered(QPointF(3.9, 1490), true);
        QCOMPARE(label->text(), u"Statement balance, May 2026: 1,500.00"_s);
    }

    // With the focus on the chart the arrow keys step through the months.
    void arrowKeysStepThroughTheMonths()
    {
        openChart();
        auto stepped = whenModal(u"ChartForm"_s, [](QWidget* window) {
            VARNET_FIND(QChartView, view, window, u"ChartView"_s);
            VARNET_FIND(platform::Label, label, window, u"lblAmount"_s);
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Right);
            QCOMPARE(label->text(), u"January 2026: payments 2,500.00, purchases 0.00, advances "
                                    "0.00, statement balance 1,000.00."_s);
            QTest::keyClick(view, Qt::Key_Right);
            QTest::keyClick(view, Qt::Key_Right);
            QCOMPARE(label->text(), u"March 2026: payments 2.01, purchases 0.00, advances 0.00, "
                                    "statement balance none."_s);
            QTest::keyClick(view, Qt::Key_End);
            QVERIFY(label->text().startsWith(u"December 2026:"_s));
            QTest::keyClick(view, Qt::Key_Right); // stays on December
            QVERIFY(label->text().startsWith(u"December 2026:"_s));
            QTest::keyClick(view, Qt::Key_Home);
            QVERIFY(label->text().startsWith(u"January 2026:"_s));
            clickButton(window, u"CloseBtn"_s);
        });
        chart->setChart(1, 2026);
        chart->showModal();
        QVERIFY(stepped.ran());
    }

    void savesAsPngOrSvg_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // The mode of the book's file, 0 for a book without one, and the
        // picture's mode (the umask 022): a private book's is private.
        QTest::addColumn<int>("bookMode");
        QTest::addColumn<int>("pictureMode");
        QTest::newRow("PNG") << 0 << u"year"_s << u"year.png"_s << 0 << 0644;
        QTest::newRow("SVG") << 1 << u"year"_s << u"year.svg"_s << 0 << 0644;
        // The type chosen decides: another type's extension is replaced.
        QTest::newRow("SVG named .png") << 1 << u"year.png"_s << u"year.svg"_s << 0 << 0644;
        QTest::newRow("PNG of a private book") << 0 << u"year"_s << u"year.png"_s << 0600 << 0600;
        QTest::newRow("SVG of a private book") << 1 << u"year"_s << u"year.svg"_s << 0600 << 0600;
        QTest::newRow("PNG of a book anyone may read")
            << 0 << u"year"_s << u"year.png"_s << 0644 << 0644;
    }

    void savesAsPngOrSvg()
    {
        QFETCH(int, type);
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(int, bookMode);
        QFETCH(int, pictureMode);

        const mode_t umask = ::umask(022);
        const auto restore = qScopeGuard([umask] { ::umask(umask); });
        if (bookMode != 0) {
            const QString bookPath = writeBook(chartBook());
            QCOMPARE(::chmod(QFile::encodeName(bookPath).constData(), mode_t(bookMode)), 0);
            book = OpenBook(chartBook(), encodeBookPath(bookPath), "CHART.VNT");
            chart = std::make_unique<ChartForm>(book, fixture.messenger(), [] { return June15; });
        } else {
            openChart();
        }
        const QString path = fixture.filePath(written);
        auto saved = whenModal(u"ChartForm"_s, [&](QWidget* window) {
            auto named = chooseFile(u"ChartSaveDialog"_s, fixture.filePath(typed), type);
            clickButton(window, u"SaveBtn"_s);
            QVERIFY(named.ran());
            clickButton(window, u"CloseBtn"_s);
        });
        chart->setChart(1, 2026);
        chart->showModal();
        QVERIFY(saved.ran());

        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray bytes = file.readAll();
        if (type == 0) {
            const QImage image = QImage::fromData(bytes, "PNG");
            QVERIFY(!image.isNull());
            // Twice the chart's size on the screen.
            const QSize onScreen = chart->findChild<QChartView*>()->viewport()->size();
            QCOMPARE(image.size(), onScreen * 2);
        } else {
            QVERIFY(bytes.contains("<svg"));
            QVERIFY(bytes.contains("Chart of the Year"));
            QVERIFY(bytes.contains("Caf\xC3\xA9 Bank - Visa, 2026"));
        }
        struct stat info = {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 07777), pictureMode);
        QStringList files = QDir(fixture.path()).entryList(QDir::Files);
        files.removeOne(u"CHART.VNT"_s);
        QCOMPARE(files, QStringList{written});
    }

    // A chart that cannot be written is told; no file is left.
    void aFailedSaveIsTold()
    {
        openChart();
        const QString path = fixture.filePath(u"missing/year.png"_s);
        ModalStep told;
        auto failed = whenModal(u"ChartForm"_s, [&](QWidget* window) {
            auto named = chooseFile(u"ChartSaveDialog"_s, path, 0, [&told, path] {
                told = whenModal(u"FormDialog"_s, [path](QWidget* dialog) {
                    VARNET_FIND(platform::Label, label, dialog, u"MsgLabel"_s);
                    QVERIFY2(label->text().startsWith(u"The chart could not be written to "_s +
                                                      path + u":"_s),
                             qPrintable(label->text()));
                    QCOMPARE(visibleOf(dialog, {u"QImage"_s, u"ExImage"_s, u"InfoImage"_s}),
                             QStringList{u"ExImage"_s});
                    clickButton(dialog, u"OKBtn"_s);
                });
            });
            clickButton(window, u"SaveBtn"_s);
            QVERIFY(named.ran());
            clickButton(window, u"CloseBtn"_s);
        });
        chart->setChart(1, 2026);
        chart->showModal();
        QVERIFY(failed.ran());
        QVERIFY(told.ran());
        QVERIFY(!QFile::exists(path));
    }

    // A book without cards has nothing to chart: a message instead.
    void aBookWithoutCardsIsTold()
    {
        form =
            std::make_unique<MainForm>(book, fixture.messenger(), QString(), [] { return June15; });
        form->showModeless();
        openBookFile(CardBook());
        QVERIFY(form->findChild<QAction*>(u"ChartItem"_s)->isEnabled());
        auto told = answerMessage(u"    This book has no cards to chart yet."_s, u"InfoImage"_s,
                                  u"OKBtn"_s);
        form->findChild<QAction*>(u"ChartItem"_s)->trigger();
        QVERIFY(told.ran());
    }

private:
    void startWithBook()
    {
        const QString path = writeBook(chartBook());
        form = std::make_unique<MainForm>(book, fixture.messenger(), path, [] { return June15; });
        form->showModeless();
        // The book named on the command line is opened once the window is up,
        // as the start-up does (forms/startup.h).
        form->openCommandLineBook();
        // The window takes the keyboard (its shortcuts) once it is active.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(form->findChild<QAction*>(u"ChartItem"_s)->isEnabled());
    }

    // The window on its own, as the main window makes it.
    void openChart()
    {
        book = OpenBook(chartBook(), "CHART.VNT", "CHART.VNT");
        chart = std::make_unique<ChartForm>(book, fixture.messenger(), [] { return June15; });
    }

    void openBookFile(const CardBook& content)
    {
        const QString path = writeBook(content);
        auto chosen = whenModal(u"OpenDialog"_s, [path](QWidget* window) {
            VARNET_FIND(QLineEdit, name, window, u"fileNameEdit"_s);
            name->setText(path);
            static_cast<QDialog*>(window)->accept();
        });
        form->findChild<QAction*>(u"OpenItem"_s)->trigger();
        QVERIFY(chosen.ran());
    }

    QString writeBook(const CardBook& content)
    {
        const QString path = fixture.filePath(u"CHART.VNT"_s);
        if (const Status saved = saveCardBook(content, path); !saved)
            qFatal("cannot write the fixture book %s", qPrintable(saved.error()));
        return path;
    }

    // Arranges choosing file type `type` and then typing `path` in the Save
    // dialog named `name`, as the user does.
    ModalStep chooseFile(const QString& name, const QString& path, int type,
                         std::function<void()> afterAccept = {}, CallSite where = {})
    {
        return whenModal(
            name,
            [=](QWidget* window) {
                auto* dialog = qobject_cast<QFileDialog*>(window);
                QVERIFY(dialog);
                QCOMPARE(dialog->nameFilters(),
                         (QStringList{u"PNG picture (*.png)"_s, u"SVG drawing (*.svg)"_s}));
                dialog->selectNameFilter(dialog->nameFilters().at(type));
                VARNET_FIND(QLineEdit, edit, dialog, u"fileNameEdit"_s);
                edit->setText(path);
                static_cast<QDialog*>(dialog)->accept();
                if (afterAccept)
                    afterAccept();
            },
            DefaultModalTimeoutMs, where);
    }

    OpenBook book;
    FormWindowTest fixture;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<ChartForm> chart;
};

QTEST_MAIN(ChartFormTest)
#include "chartform_test.moc"
