// How a table falls on pages, on the pages of a PDF writer.

#include "platform/tablepages.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTest>

using namespace varnet::platform;
using namespace Qt::Literals::StringLiterals;

namespace {

PaperTable tableOf(int rows, bool totals)
{
    PaperTable table;
    table.title = u"House.vnt"_s;
    table.date = u"Printed on Monday, June 15, 2026"_s;
    table.lines = {u"Payment Details, First Bank - Visa, May 2026"_s};
    table.headings = {u"Amount"_s, u"Method"_s, u"Location"_s, u"Date"_s};
    for (int r = 0; r < rows; ++r)
        table.rows.append(
            {u"1,234.50"_s, u"Check %1"_s.arg(r), u"Mailed to bank"_s, u"05/03/26"_s});
    if (totals)
        table.totals = {u"Totals"_s, u"1234.5"_s, {}, {}};
    table.alignments = {Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignHCenter};
    return table;
}

// Every row on exactly one page, in order, the totals on the last page alone.
void verifyCovers(const QList<TablePage>& pages, const PaperTable& table)
{
    QVERIFY(!pages.isEmpty());
    int next = 0;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        QCOMPARE(pages[p].firstRow, next);
        next += pages[p].rowCount;
        QCOMPARE(pages[p].totals, !table.totals.isEmpty() && p == pages.size() - 1);
        // A page only exists for rows or the totals.
        QVERIFY(pages[p].rowCount > 0 || pages[p].totals || pages.size() == 1);
    }
    QCOMPARE(next, int(table.rows.size()));
}

} // namespace

class TablePagesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void breaksBetweenRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("totals");
        QTest::addColumn<bool>("across");
        QTest::newRow("no rows, totals") << 0 << true << false;
        QTest::newRow("no rows") << 0 << false << false;
        QTest::newRow("one page") << 12 << true << false;
        QTest::newRow("many pages") << 400 << true << false;
        QTest::newRow("many pages across") << 400 << false << true;
    }

    void breaksBetweenRows()
    {
        QFETCH(int, rows);
        QFETCH(bool, totals);
        QFETCH(bool, across);

        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QPdfWriter pdf(&buffer);
        pdf.setResolution(1200);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      across ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        const PaperTable table = tableOf(rows, totals);
        const QList<TablePage> pages = tablePages(table, pdf);
        verifyCovers(pages, table);
        if (rows >= 400) {
            QVERIFY(pages.size() > 4);
            // Full pages hold the same number of rows of one height.
            QCOMPARE(pages[1].rowCount, pages[0].rowCount);
        } else {
            QCOMPARE(pages.size(), 1);
        }
        QCOMPARE(printTable(table, pdf), int(pages.size()));
    }

    // A cell taller than a page gets a page of its own, cut at its end, and
    // the rows after it go on.
    void aRowTallerThanAPageIsCut()
    {
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QPdfWriter pdf(&buffer);
        PaperTable table = tableOf(5, true);
        QStringList lines;
        for (int i = 0; i < 400; ++i)
            lines.append(u"line %1"_s.arg(i));
        table.rows[2][2] = lines.join(u"\r\n"_s);
        const QList<TablePage> pages = tablePages(table, pdf);
        verifyCovers(pages, table);
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[0].rowCount, 2);
        QCOMPARE(pages[1], (TablePage{2, 1, false}));
        QCOMPARE(pages[2], (TablePage{3, 2, true}));
        QCOMPARE(printTable(table, pdf), 3);
    }

    // Thirteen columns of long texts on an upright page: every column keeps
    // some width and the table stays on its page.
    void aWideTableWrapsWithinItsPage()
    {
        QBuffer buffer;
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QPdfWriter pdf(&buffer);
        PaperTable table;
        for (int c = 0; c < 13; ++c)
            table.headings.append(u"Lost/other Phone Number %1"_s.arg(c));
        for (int r = 0; r < 30; ++r) {
            QStringList row;
            for (int c = 0; c < 13; ++c)
                row.append(u"Greenwood Trust American Express 4000123456789010"_s);
            table.rows.append(row);
        }
        const QList<TablePage> pages = tablePages(table, pdf);
        verifyCovers(pages, table);
        QVERIFY(pages.size() >= 2);
        QCOMPARE(printTable(table, pdf), int(pages.size()));
    }
};

QTEST_MAIN(TablePagesTest)
#include "tablepages_test.moc"
