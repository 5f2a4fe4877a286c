#pragma once

// A table on paper, for a printer or a PDF file: a head on every page (a bold
// title with the date at its right and a few lines under it), the table's
// heading row repeated at the top of each page's part of the table, the rows,
// a totals row after the last, and "Page n of m" under each page. Long tables
// break between rows; a row is never split (one taller than a page is cut at
// the page's end).
//
//   PaperTable table;
//   table.title = u"House.vnt"_s;
//   table.date = u"Printed on Monday, June 15, 2026"_s;
//   table.lines = {u"Monthly Statement, all cards, May 2026"_s};
//   table.headings = {...};  table.rows = {...};  table.totals = {...};
//   printTable(table, *printer);            // a QPrinter, or a QPdfWriter
//
// The columns share the page's width in proportion to their texts: a narrow
// table spreads over the page, a wide one (thirteen columns of card data)
// wraps its longer texts within their cells, at word boundaries where it can.
// Nothing here knows the book; the windows turn their views into a PaperTable.

#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

class QPagedPaintDevice;

namespace varnet::platform {

struct PaperTable {
    QString title;     // bold, at the top left of every page
    QString date;      // at the top right, beside the title
    QStringList lines; // under the title
    QStringList headings;
    QList<QStringList> rows;
    QStringList totals; // empty: no totals row
    // The horizontal alignment of each column's cells and heading; left for a
    // column without one.
    QList<Qt::Alignment> alignments;
};

// The part of the table one page holds.
struct TablePage {
    int firstRow = 0;    // index in PaperTable::rows of the page's first row
    int rowCount = 0;    // rows on the page, after the repeated heading row
    bool totals = false; // the totals row ends this page

    friend bool operator==(const TablePage&, const TablePage&) = default;
};

// How the table falls on the pages of `device`, with its page size, margins
// and resolution. Always at least one page, also for a table without rows.
QList<TablePage> tablePages(const PaperTable& table, QPagedPaintDevice& device);

// Draws the table on `device`, page after page. Returns the number of pages.
int printTable(const PaperTable& table, QPagedPaintDevice& device);

} // namespace varnet::platform
