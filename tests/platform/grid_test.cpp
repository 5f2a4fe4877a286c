#include "platform/grid.h"
#include "platform/twips.h"

#include <QHeaderView>
#include <QTableView>
#include <QTest>

using namespace varnet::platform;

class GridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void appendedRowFillsFromColumnZero_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("all cells")
            << QStringLiteral("a\tb\tc\td") << QStringLiteral("a|b|c|d").split(u'|');
        QTest::newRow("fewer cells")
            << QStringLiteral("a\tb") << QStringLiteral("a|b||").split(u'|');
        QTest::newRow("empty cells inside")
            << QStringLiteral("\tb\t\td") << QStringLiteral("|b||d").split(u'|');
        QTest::newRow("empty line") << QString() << QStringLiteral("|||").split(u'|');
        QTest::newRow("more cells than columns")
            << QStringLiteral("a\tb\tc\td\te") << QStringLiteral("a|b|c|d").split(u'|');
        QTest::newRow("blanks kept") << QStringLiteral("  First Bank  Visa\t1,234.50")
                                     << QStringLiteral("  First Bank  Visa|1,234.50||").split(u'|');
    }

    void appendedRowFillsFromColumnZero()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, cells);
        Grid grid;
        grid.setCols(4);
        grid.setRows(2);
        grid.appendRow(line);
        QCOMPARE(grid.rows(), 3);
        for (int col = 0; col < 4; ++col)
            QCOMPARE(grid.cellText(2, col), cells[col]);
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
        grid.setRowHeight(1, 50);
        grid.appendRow(u"1.00\tCheck");
        grid.appendRow(u"2.00\tCash");
        grid.setRowHeight(3, 600);

        QVERIFY(grid.removeRow(1));
        QCOMPARE(grid.rows(), 3);
        QCOMPARE(grid.cellText(1, 1), QStringLiteral("Check"));
        QCOMPARE(grid.cellText(2, 1), QStringLiteral("Cash"));
        QCOMPARE(grid.rowHeight(2), 600);
        QCOMPARE(grid.view()->rowHeight(1), twips(600));

        QVERIFY(!grid.removeRow(0));
        QVERIFY(!grid.removeRow(3));
        QCOMPARE(grid.cellText(0, 1), QStringLiteral("Method"));
        QCOMPARE(grid.view()->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Method"));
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
        grid.setRows(2);
        QCOMPARE(grid.rows(), 2);
        QCOMPARE(grid.cellText(0, 0), QStringLiteral("Month"));
        QCOMPARE(grid.cellText(1, 0), QStringLiteral("January"));
        grid.setRows(4);
        QCOMPARE(grid.cellText(3, 0), QString());
        grid.setRows(0);
        QCOMPARE(grid.rows(), 1); // the heading row stays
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
        grid->setColWidth(1, 1234); // not a whole number of pixels
        grid->setRowHeight(0, 500);
        QCOMPARE(grid->colWidth(0), 2700);
        QCOMPARE(grid->colWidth(1), 1234);
        QCOMPARE(grid->view()->columnWidth(0), 180);
        QCOMPARE(grid->view()->columnWidth(1), twips(1234));
        QCOMPARE(grid->rowHeight(0), 500);
        QCOMPARE(grid->view()->horizontalHeader()->height(), twips(500));
        QCOMPARE(widthTwips(grid), 9825);
        QCOMPARE(heightTwips(grid), 4215);
    }

    void alignmentPerColumnForHeadingAndData()
    {
        Grid grid;
        grid.setCols(2);
        grid.setRows(2);
        grid.setColAlignment(1, Qt::AlignHCenter);
        grid.setHeadingAlignment(0, Qt::AlignHCenter);
        const QAbstractItemModel* model = grid.view()->model();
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
        line->setFixedRows(0);
        line->setScrollBarsShown(false);
        line->setRowHeight(0, 500);
        window.show();
        QVERIFY(line->view()->rowHeight(0) <= line->view()->viewport()->height());
        QCOMPARE(line->rowHeight(0), 500);
    }
};

QTEST_MAIN(GridTest)
#include "grid_test.moc"
