#include "platform/grid.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <algorithm>

using namespace varnet::platform;
using namespace Qt::Literals::StringLiterals;

class GridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void appendedRowFillsFromColumnZero_data()
    {
        QTest::addColumn<QString>("line");
        // The expected cells are written with bars and split, so "a|b||" stands for "a", "b" and
        // two empty cells, always four in all to match the grid's columns.
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("all cells")
            << QStringLiteral("a\tb\tc\td") << QStringLiteral("a|b|c|d").split(u'|');
        QTest::newRow("fewer cells")
            << QStringLiteral("a\tb") << QStringLiteral("a|b||").split(u'|');
        QTest::newRow("empty cells inside")
            << QStringLiteral("\tb\t\td") << QStringLiteral("|b||d").split(u'|');
        // An empty line still adds a row, with four empty cells.
        QTest::newRow("empty line") << QString() << QStringLiteral("|||").split(u'|');
        // The fifth cell, "e", has no column and is dropped.
        QTest::newRow("more cells than columns")
            << QStringLiteral("a\tb\tc\td\te") << QStringLiteral("a|b|c|d").split(u'|');
        // Only a tab separates cells. Blanks at the front and runs of blanks inside belong to the
        // text.
        QTest::newRow("blanks kept") << QStringLiteral("  First Bank  Visa\t1,234.50")
                                     << QStringLiteral("  First Bank  Visa|1,234.50||").split(u'|');
    }

    void appendedRowFillsFromColumnZero()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, cells);
        Grid grid;
        grid.setCols(4);
        // Two rows are the heading and row 1, so the appended line becomes row 2 and the count 3.
        grid.setRows(2);
        grid.appendRow(line);
        QCOMPARE(grid.rows(), 3);
        for (int col = 0; col < 4; ++col)
            QCOMPARE(grid.cellText(2, col), cells[col]);
        // View row 1 is grid row 2, because the heading is not a row of the model.
        QCOMPARE(grid.view()->model()->index(1, 1).data().toString(), cells[1]);
    }

    // The views: headings, a thin spacer row, data rows after it, then the
    // spacer removed so that the data rows start at row 1.
    void removingRowOneMovesTheLaterRowsUp()
    {
        Grid grid;
        grid.setCols(2);
        grid.setRows(2);
        grid.setCellText(0, 0, QStringLiteral("Amount"));
        grid.setCellText(0, 1, QStringLiteral("Method"));
        // Row 1 is the spacer, so the appended lines become rows 2 and 3. After the removal they
        // are rows 1 and 2.
        grid.setRowHeight(1, 50);
        grid.appendRow(u"1.00\tCheck");
        grid.appendRow(u"2.00\tCash");
        grid.setRowHeight(3, 600);

        QVERIFY(grid.removeRow(1));
        QCOMPARE(grid.rows(), 3);
        QCOMPARE(grid.cellText(1, 1), QStringLiteral("Check"));
        QCOMPARE(grid.cellText(2, 1), QStringLiteral("Cash"));
        // The height set on row 3 has moved up with "Cash" to row 2. In the view that is row 1, at
        // 600 / 15 = 40 pixels.
        QCOMPARE(grid.rowHeight(2), 600);
        QCOMPARE(grid.view()->rowHeight(1), twips(600));

        // The heading cannot be removed, and with three rows left row 3 is past the end. Both
        // calls report false and leave the texts alone.
        QVERIFY(!grid.removeRow(0));
        QVERIFY(!grid.removeRow(3));
        QCOMPARE(grid.cellText(0, 1), QStringLiteral("Method"));
        QCOMPARE(grid.view()->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Method"));
        // Reading outside the grid gives an empty string.
        QCOMPARE(grid.cellText(7, 7), QString());
    }

    void settingTheRowCountKeepsTheRowsThatStay()
    {
        Grid grid;
        grid.setCols(3);
        grid.setRows(5);
        grid.setCellText(0, 0, QStringLiteral("Month"));
        grid.setCellText(1, 0, QStringLiteral("January"));
        grid.setCellText(4, 0, QStringLiteral("April"));
        // Shrinking drops rows 2 to 4, "April" among them, and keeps the first two. Growing again
        // adds blank rows.
        grid.setRows(2);
        QCOMPARE(grid.rows(), 2);
        QCOMPARE(grid.cellText(0, 0), QStringLiteral("Month"));
        QCOMPARE(grid.cellText(1, 0), QStringLiteral("January"));
        grid.setRows(4);
        QCOMPARE(grid.cellText(3, 0), QString());
        grid.setRows(0);
        QCOMPARE(grid.rows(), 1); // the heading row stays
        // New columns start empty and the texts of the old ones stay.
        grid.setCols(5);
        QCOMPARE(grid.cellText(0, 4), QString());
        QCOMPARE(grid.cellText(0, 0), QStringLiteral("Month"));
    }

    void sizesReadBackInTwips()
    {
        QWidget window;
        auto* grid = addControl<Grid>(&window, QStringLiteral("Grid"), 90, 990, 9825, 4215);
        grid->setCols(3);
        grid->setColWidth(0, 2700);
        // 1234 / 15 is about 82.3, so a width worked back from the view's whole pixels could not
        // give 1234. Reading the same number back means that the grid keeps the twips it was
        // given.
        grid->setColWidth(1, 1234); // not a whole number of pixels
        grid->setRowHeight(0, 500);
        QCOMPARE(grid->colWidth(0), 2700);
        QCOMPARE(grid->colWidth(1), 1234);
        QCOMPARE(grid->view()->columnWidth(0), 180);
        QCOMPARE(grid->view()->columnWidth(1), twips(1234));
        QCOMPARE(grid->rowHeight(0), 500);
        // Row 0 has no row in the view, so its height has to go to the horizontal header.
        QCOMPARE(grid->view()->horizontalHeader()->height(), twips(500));
        QCOMPARE(widthTwips(grid), 9825);
        QCOMPARE(heightTwips(grid), 4215);
    }

    void alignmentPerColumnForHeadingAndData()
    {
        Grid grid;
        grid.setCols(2);
        grid.setRows(2);
        // Column 1 centres its data but not its heading, and column 0 the other way round, so a
        // setting that leaked from one to the other would show.
        grid.setColAlignment(1, Qt::AlignHCenter);
        grid.setHeadingAlignment(0, Qt::AlignHCenter);
        const QAbstractItemModel* model = grid.view()->model();
        // The role may carry a vertical flag as well. The mask leaves only the horizontal part to
        // compare.
        const auto alignment = [](const QVariant& value) {
            return Qt::Alignment(value.toInt()) & Qt::AlignHorizontal_Mask;
        };
        QCOMPARE(alignment(model->index(0, 0).data(Qt::TextAlignmentRole)), Qt::AlignLeft);
        QCOMPARE(alignment(model->index(0, 1).data(Qt::TextAlignmentRole)), Qt::AlignHCenter);
        QCOMPARE(alignment(model->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole)),
                 Qt::AlignHCenter);
        QCOMPARE(alignment(model->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole)),
                 Qt::AlignLeft);
    }

    // The totals line has no heading: its row 0 is a row of figures.
    void gridWithoutHeadingShowsRowZero()
    {
        // The second argument is the number of heading rows. With 0 the header is hidden and grid
        // row 0 is view row 0.
        Grid totals(nullptr, 0);
        totals.setCols(3);
        totals.setRows(1);
        totals.setCellText(0, 0, QStringLiteral("Totals"));
        totals.setCellText(0, 2, QStringLiteral("1234.5"));
        QCOMPARE(totals.rows(), 1);
        QVERIFY(totals.view()->horizontalHeader()->isHidden());
        QCOMPARE(totals.view()->model()->rowCount(), 1);
        QCOMPARE(totals.view()->model()->index(0, 2).data().toString(), QStringLiteral("1234.5"));
        QCOMPARE(totals.cellText(0, 0), QStringLiteral("Totals"));

        // A line of 285 twips with a row of 500: the row fits the line, and
        // reads back as set.
        QWidget window;
        auto* line = addControl<Grid>(&window, QStringLiteral("gridTotals"), 105, 5310, 9795, 285);
        // The same state is reached here after construction, through setFixedRows().
        line->setFixedRows(0);
        line->setScrollBarsShown(false);
        // The row asks for about 33 pixels in a line only 19 high. The view must show it no higher
        // than the viewport, while rowHeight() still answers 500.
        line->setRowHeight(0, 500);
        window.show();
        QVERIFY(line->view()->rowHeight(0) <= line->view()->viewport()->height());
        QCOMPARE(line->rowHeight(0), 500);
    }

    // A row's colour, boldness and bars are the row's: they move up with it
    // when a row above goes, go with it when it is removed, and a new row has
    // none.
    void looksStayWithTheirRows()
    {
        Grid grid;
        grid.setCols(3);
        grid.setRows(2);
        grid.appendRow(u"a");
        grid.appendRow(u"b");
        const QColor red(0xF4, 0xC7, 0xC3);
        const QColor blue(0x9F, 0xC5, 0xE8);
        grid.setRowBackColor(3, red);
        grid.setRowBold(3, true);
        grid.setCellBar(3, 2, 1.7, blue); // beyond the whole cell: full
        grid.setCellBar(2, 1, -0.5, blue);
        grid.setRowBackColor(0, red);     // the heading does not stand out
        grid.setCellBar(3, 5, 0.5, blue); // no such column
        grid.setCellNote(3, 1, u"No statement entered for May 2026"_s);
        grid.setCellNote(0, 1, u"heading"_s); // the heading takes no note
        grid.setCellNote(3, 5, u"nowhere"_s);

        QVERIFY(grid.removeRow(1));
        QCOMPARE(grid.cellText(2, 0), QStringLiteral("b"));
        QCOMPARE(grid.rowBackColor(2), red);
        QVERIFY(grid.rowBold(2));
        QCOMPARE(grid.cellBar(2, 2), (Grid::CellBar{1.0, blue}));
        QCOMPARE(grid.cellBar(1, 1), (Grid::CellBar{0.0, blue}));
        QCOMPARE(grid.cellBar(2, 1), std::nullopt);
        QCOMPARE(grid.cellNote(2, 1), u"No statement entered for May 2026"_s);
        QCOMPARE(grid.cellNote(2, 0), QString());
        QCOMPARE(grid.cellNote(0, 1), QString());
        QVERIFY(!grid.rowBackColor(0).isValid());
        QVERIFY(!grid.rowBackColor(1).isValid());
        QCOMPARE(grid.view()->model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>(),
                 QBrush(red));

        grid.clearCellBar(2, 2);
        QCOMPARE(grid.cellBar(2, 2), std::nullopt);
        grid.appendRow(u"c");
        QCOMPARE(grid.cellNote(3, 1), QString());
        QVERIFY(!grid.rowBackColor(3).isValid());
        QVERIFY(!grid.rowBold(3));
        QVERIFY(grid.removeRow(2));
        QVERIFY(!grid.rowBackColor(2).isValid());
        grid.setRows(1);
        grid.setRows(3);
        QVERIFY(!grid.rowBold(1) && !grid.rowBold(2));
        QCOMPARE(grid.cellBar(1, 1), std::nullopt);
    }

    // The bar fills its part of the cell from the left, and the text beside it
    // stays readable.
    void drawsTheBarBesideTheText_data()
    {
        QTest::addColumn<qreal>("fraction");
        QTest::addColumn<bool>("selected");
        QTest::newRow("empty") << 0.0 << false;
        QTest::newRow("half") << 0.5 << false;
        QTest::newRow("full") << 1.0 << false;
        QTest::newRow("half, selected") << 0.5 << true;
    }

    void drawsTheBarBesideTheText()
    {
        QFETCH(qreal, fraction);
        QFETCH(bool, selected);
        QWidget window;
        window.resize(400, 200);
        auto* grid = addControl<Grid>(&window, QStringLiteral("Grid"), 0, 0, 6000, 3000);
        grid->setCols(1);
        grid->setColWidth(0, 4500); // 300 pixels
        grid->setRowHeight(0, 300);
        grid->setRows(1);
        // The appended line is grid row 1 and view row 0, under the heading.
        grid->appendRow(u"45.2 %");
        grid->setRowHeight(1, 450);
        const QColor bar(0x20, 0x60, 0xC0);
        // In the "empty" row this sets a bar of 0, not no bar, and nothing of its colour may be
        // drawn.
        grid->setCellBar(1, 0, fraction, bar);
        if (selected)
            grid->view()->selectRow(0);
        window.show();
        // The view has to be laid out and exposed before its cells are measured and its picture
        // taken.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The picture is of the viewport alone, whose coordinates are also those of visualRect().
        const QImage image = grid->view()->viewport()->grab().toImage();
        const QRect cell = grid->view()->visualRect(grid->view()->model()->index(0, 0));
        const int y = cell.center().y();
        // The exact colour is compared, so in the selected row the highlight must not tint or
        // replace the bar.
        const auto isBar = [&](int x) { return image.pixelColor(x, y) == bar; };
        // The text takes the right of the cell; the bar's track the rest.
        const int textWidth = grid->fontMetrics().horizontalAdvance(QStringLiteral("45.2 %"));
        // The 20 pixels are an allowance for margins, so the track is an estimate and the probes
        // keep 10 pixels away from its middle. With a track of 240 they sit at 110 and 130: a half
        // bar ends near 120, covering the first and not the second.
        const int track = cell.width() - textWidth - 20;
        QCOMPARE(isBar(cell.left() + 10), fraction > 0);
        QCOMPARE(isBar(cell.left() + track / 2 - 10), fraction >= 0.5);
        QCOMPARE(isBar(cell.left() + track / 2 + 10), fraction > 0.5);
        // Each pixel column across the text's width is tried, so even a full bar has to stop
        // before the text.
        for (int x = cell.right() - textWidth; x < cell.right(); ++x)
            QVERIFY2(!isBar(x), "the bar runs under the text");
    }

    // A text too wide for its cell even in the smaller font shows where it
    // is cut rather than a middle part (a number would read as another) and
    // its whole text on a tooltip; one that fits has no tooltip.
    void aTextTooWideShowsItsCutAndItsWholeOnATooltip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << u"1,234.50"_s << false;
        QTest::newRow("too wide") << u"922,337,203,685,477.58"_s << true;
    }

    void aTextTooWideShowsItsCutAndItsWholeOnATooltip()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QWidget window;
        window.resize(400, 200);
        auto* grid = addControl<Grid>(&window, QStringLiteral("Grid"), 0, 0, 6000, 3000);
        grid->setCols(1);
        // 1200 twips are 80 pixels, which the first text fits and the second exceeds even when
        // drawn smaller.
        grid->setColWidth(0, 1200);
        grid->setRows(1);
        grid->appendRow(text);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // A tooltip still showing from the row before would be taken for this one's.
        QToolTip::hideText();
        QWidget* viewport = grid->view()->viewport();
        const QPoint at = grid->view()->visualRect(grid->view()->model()->index(0, 0)).center();
        // Sending the help event directly avoids waiting for the pointer to rest. It carries the
        // spot twice, in the viewport's coordinates and in the screen's.
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        // A tooltip that is not visible counts as an empty text, so one comparison serves both
        // rows.
        QCOMPARE(QToolTip::isVisible() ? QToolTip::text() : QString(), cut ? text : QString());
        QToolTip::hideText();
    }

    // A noted cell keeps its text, draws it in the grid's grey and shows its
    // note on a tooltip and as its accessible description; the cell beside it
    // stays black, and an empty note takes the note away.
    void aNotedCellIsGreyWithItsNote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("fits") << u"1,234.50"_s << false;
        QTest::newRow("too wide") << u"922,337,203,685,477.58"_s << true;
    }

    void aNotedCellIsGreyWithItsNote()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QWidget window;
        window.resize(400, 200);
        auto* grid = addControl<Grid>(&window, QStringLiteral("Grid"), 0, 0, 6000, 3000);
        setBackColor(grid->view(), QColor(Qt::white));
        setForeColor(grid->view(), QColor(Qt::black));
        grid->setCols(2);
        grid->setColWidth(0, 1200);
        grid->setColWidth(1, 1200);
        grid->setRows(1);
        grid->appendRow(text + u'\t' + text);
        const QString note = u"No statement entered for March 2026"_s;
        grid->setCellNote(1, 1, note);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QAbstractItemModel* model = grid->view()->model();
        const QModelIndex plain = model->index(0, 0);
        const QModelIndex noted = model->index(0, 1);
        QCOMPARE(noted.data().toString(), text);
        QCOMPARE(noted.data(Qt::ToolTipRole).toString(), note);
        QCOMPARE(noted.data(Qt::AccessibleDescriptionRole).toString(), note);
        QCOMPARE(noted.data(Qt::ForegroundRole).value<QBrush>().color(), Grid::notedTextColor());
        QVERIFY(!plain.data(Qt::ForegroundRole).isValid());
        QVERIFY(!plain.data(Qt::ToolTipRole).isValid());

        // The darkest pixel of each cell's text: black beside grey.
        const QImage image = grid->view()->viewport()->grab().toImage();
        const auto darkest = [&](const QModelIndex& index) {
            const QRect cell = grid->view()->visualRect(index).adjusted(2, 2, -2, -2);
            int value = 255;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    value = std::min(value, qGray(image.pixel(x, y)));
            return value;
        };
        QVERIFY2(darkest(plain) < 0x40, "the plain cell is black");
        const int grey = darkest(noted);
        QVERIFY2(grey >= 0x60 && grey <= 0x80, qPrintable(QString::number(grey)));

        QToolTip::hideText();
        QWidget* viewport = grid->view()->viewport();
        const QPoint at = grid->view()->visualRect(noted).center();
        QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &help);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), cut ? text + u'\n' + note : note);
        QToolTip::hideText();

        grid->setCellNote(1, 1, QString());
        QVERIFY(!noted.data(Qt::ToolTipRole).isValid());
        QVERIFY(!noted.data(Qt::ForegroundRole).isValid());
    }

    void reportsActivatedRows()
    {
        QWidget window;
        auto* grid = addControl<Grid>(&window, QStringLiteral("Grid"), 0, 0, 6000, 3000);
        grid->setCols(2);
        grid->setRows(1);
        grid->appendRow(u"a\t1");
        grid->appendRow(u"b\t2");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy activated(grid, &Grid::rowActivated);

        // View row 1 is grid row 2, the number the signal must report.
        const QRect second = grid->view()->visualRect(grid->view()->model()->index(1, 1));
        // A double click is a click, then a press the desktop reports as the second.
        QTest::mouseClick(grid->view()->viewport(), Qt::LeftButton, {}, second.center());
        QTest::mouseDClick(grid->view()->viewport(), Qt::LeftButton, {}, second.center());
        // The click and the double click together activate the row once. takeFirst() then empties
        // the spy, so the later counts start from 0.
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.takeFirst().at(0).toInt(), 2);

        // Enter belongs to the window's default button until the grid asks for it.
        grid->setFocus();
        grid->setCurrentRow(1);
        QCOMPARE(grid->currentRow(), 1);
        // Making a row current from the program does not select it, whereas moving with the arrow
        // key below does.
        QVERIFY(!grid->view()->selectionModel()->hasSelection());
        QTest::keyClick(grid->view(), Qt::Key_Return);
        QCOMPARE(activated.count(), 0);
        grid->setActivatesRows(true);
        QTest::keyClick(grid->view(), Qt::Key_Down);
        QCOMPARE(grid->currentRow(), 2);
        QVERIFY(grid->view()->selectionModel()->isRowSelected(1, {}));
        QTest::keyClick(grid->view(), Qt::Key_Return);
        // The main Enter key and the one on the keypad have different key codes, and both must
        // activate the row.
        QTest::keyClick(grid->view(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(activated.count(), 2);
        QCOMPARE(activated.at(0).at(0).toInt(), 2);
        // With Ctrl held, Return is not an activation, so the count stays at 2.
        QTest::keyClick(grid->view(), Qt::Key_Return, Qt::ControlModifier);
        // -1 means no current row, and Return then has no row to report.
        grid->setCurrentRow(-1);
        QCOMPARE(grid->currentRow(), -1);
        QTest::keyClick(grid->view(), Qt::Key_Return);
        QCOMPARE(activated.count(), 2);
    }
};

QTEST_MAIN(GridTest)
#include "grid_test.moc"
