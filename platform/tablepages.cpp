#include "platform/tablepages.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <numeric>

namespace varnet::platform {

namespace {

// Texts of the book may hold line breaks of any kind and tabs; on paper a
// break is a break and a tab a blank.
QString paperText(QString text)
{
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QStringLiteral("\n\r"), QString(QChar::LineSeparator));
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\t', u' ');
    return text;
}

QFont paperFont(qreal points, bool bold)
{
    QFont font(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// Lays `text` out in lines no wider than `width`, breaking at word boundaries
// where it can and inside a word only where it must.
qreal layOut(QTextLayout& layout, qreal width, Qt::Alignment alignment)
{
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max<qreal>(width, 1));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

qreal wrappedHeight(const QString& text, const QFont& font, qreal width, QPaintDevice* device)
{
    QTextLayout layout(paperText(text), font, device);
    return layOut(layout, width, Qt::AlignLeft);
}

// Draws `text` wrapped to the width of `box` and centred in its height.
void drawWrapped(QPainter& painter, const QRectF& box, const QString& text, const QFont& font,
                 Qt::Alignment alignment)
{
    QTextLayout layout(paperText(text), font, painter.device());
    const qreal height = layOut(layout, box.width(), alignment);
    painter.save();
    painter.setClipRect(box);
    layout.draw(&painter,
                QPointF(box.left(), box.top() + std::max<qreal>(0, (box.height() - height) / 2)));
    painter.restore();
}

// Everything's size on one device, in its pixels.
struct Layout {
    QFont titleFont = paperFont(13, true);
    QFont lineFont = paperFont(10, false);
    QFont cellFont = paperFont(9, false);
    QFont boldFont = paperFont(9, true);
    QFont footFont = paperFont(8, false);

    qreal millimetre = 1;
    qreal width = 0; // of the area inside the margins
    qreal height = 0;
    qreal headHeight = 0; // the title, the lines and the gap under them
    qreal footHeight = 0;
    qreal padX = 0;
    qreal padY = 0;
    QList<qreal> columns;    // widths
    qreal headingHeight = 0; // of the heading row
    QList<qreal> rowHeights;
    qreal totalsHeight = 0;
    qreal tallestRow = 0; // what a page holds under the heading row
    QList<TablePage> pages;

    Layout(const PaperTable& table, QPaintDevice& device);

    int columnCount() const { return int(columns.size()); }
    qreal tableHeight() const { return height - headHeight - footHeight; }
};

QStringList words(const QString& text)
{
    return paperText(text).split(QRegularExpression(QStringLiteral("[ \\x{2028}]")),
                                 Qt::SkipEmptyParts);
}

Layout::Layout(const PaperTable& table, QPaintDevice& device)
{
    millimetre = device.logicalDpiX() / 25.4;
    width = device.width();
    height = device.height();
    padX = 1.2 * millimetre;
    padY = 0.8 * millimetre;

    const QFontMetricsF title(titleFont, &device);
    const QFontMetricsF line(lineFont, &device);
    const QFontMetricsF foot(footFont, &device);
    headHeight = title.height() + line.height() * qreal(table.lines.size()) + 4 * millimetre;
    footHeight = foot.height() + 3 * millimetre;

    // Each column's widest text on one line, and its widest word, which it
    // keeps whole unless the page is too narrow even for the words. Where the
    // page is too narrow for every text on one line, the headings wrap first:
    // a heading of three words on three lines reads better than an amount or a
    // telephone number on two.
    const int count =
        int(std::max({table.headings.size(), table.totals.size(),
                      std::accumulate(table.rows.begin(), table.rows.end(), qsizetype(0),
                                      [](qsizetype most, const QStringList& row) {
                                          return std::max(most, row.size());
                                      })}));
    QList<qreal> whole; // every text on one line
    QList<qreal> cells; // the cells on one line, the headings' words
    QList<qreal> least; // the widest word
    const auto measure = [&](const QStringList& texts, const QFontMetricsF& metrics, bool heading) {
        for (int c = 0; c < texts.size(); ++c) {
            for (const QString& piece : paperText(texts[c]).split(QChar::LineSeparator)) {
                whole[c] = std::max(whole[c], metrics.horizontalAdvance(piece));
                if (!heading)
                    cells[c] = std::max(cells[c], metrics.horizontalAdvance(piece));
            }
            for (const QString& word : words(texts[c])) {
                least[c] = std::max(least[c], metrics.horizontalAdvance(word));
                cells[c] = std::max(cells[c], least[c]);
            }
        }
    };
    const auto sum = [](const QList<qreal>& widths) {
        return std::accumulate(widths.begin(), widths.end(), qreal(0));
    };
    // A table too wide for the page in the usual size (thirteen columns of
    // card data) takes a smaller one, down to what can still be read.
    for (const qreal points : {9.0, 8.5, 8.0, 7.5, 7.0}) {
        cellFont = paperFont(points, false);
        boldFont = paperFont(points, true);
        whole.fill(0, count);
        cells.fill(0, count);
        least.fill(0, count);
        const QFontMetricsF cell(cellFont, &device);
        const QFontMetricsF bold(boldFont, &device);
        measure(table.headings, bold, true);
        for (const QStringList& row : table.rows)
            measure(row, cell, false);
        measure(table.totals, bold, false);
        for (int c = 0; c < count; ++c) {
            whole[c] += 2 * padX;
            cells[c] += 2 * padX;
            least[c] += 2 * padX;
        }
        if (sum(cells) <= width)
            break;
    }

    // Spreads `wide` over the page in proportion, or, when it does not fit,
    // gives every column its `narrow` width and shares what is left in
    // proportion to what each would still want.
    const auto share = [&](const QList<qreal>& wide, const QList<qreal>& narrow) {
        const qreal wideSum = sum(wide);
        const qreal narrowSum = sum(narrow);
        for (int c = 0; c < count; ++c)
            columns[c] = wideSum <= width
                             ? wide[c] * width / wideSum
                             : narrow[c] + (wide[c] - narrow[c]) * (width - narrowSum) /
                                               std::max<qreal>(wideSum - narrowSum, 1);
    };
    columns.resize(count);
    if (sum(whole) <= width || sum(cells) > width) {
        if (sum(least) <= width)
            share(sum(whole) <= width ? whole : cells, least);
        else
            for (int c = 0; c < count; ++c)
                columns[c] = least[c] * width / sum(least);
    } else {
        share(whole, cells);
    }

    const auto rowHeight = [&](const QStringList& texts, const QFont& font) {
        qreal tallest = QFontMetricsF(font, &device).height();
        for (int c = 0; c < texts.size() && c < count; ++c)
            tallest =
                std::max(tallest, wrappedHeight(texts[c], font, columns[c] - 2 * padX, &device));
        return tallest + 2 * padY;
    };
    headingHeight = rowHeight(table.headings, boldFont);
    // A heading taller than half the page would leave no room for rows.
    headingHeight = std::min(headingHeight, tableHeight() / 2);
    tallestRow = tableHeight() - headingHeight;
    for (const QStringList& row : table.rows)
        rowHeights.append(std::min(rowHeight(row, cellFont), tallestRow));
    totalsHeight =
        table.totals.isEmpty() ? 0 : std::min(rowHeight(table.totals, boldFont), tallestRow);

    TablePage page;
    qreal y = headingHeight;
    for (int r = 0; r < rowHeights.size(); ++r) {
        if (page.rowCount > 0 && y + rowHeights[r] > tableHeight()) {
            pages.append(page);
            page = TablePage{r, 0, false};
            y = headingHeight;
        }
        ++page.rowCount;
        y += rowHeights[r];
    }
    if (!table.totals.isEmpty()) {
        if (page.rowCount > 0 && y + totalsHeight > tableHeight()) {
            pages.append(page);
            page = TablePage{int(rowHeights.size()), 0, false};
        }
        page.totals = true;
    }
    pages.append(page);
}

Qt::Alignment alignmentOf(const PaperTable& table, int column)
{
    return column < table.alignments.size() ? table.alignments[column] : Qt::AlignLeft;
}

// One row of cells from the top-left corner `top`.
void drawRow(QPainter& painter, const Layout& layout, const PaperTable& table, qreal top,
             qreal height, const QStringList& cells, const QFont& font)
{
    qreal x = 0;
    for (int c = 0; c < layout.columnCount(); ++c) {
        const QRectF box(x + layout.padX, top + layout.padY, layout.columns[c] - 2 * layout.padX,
                         height - 2 * layout.padY);
        if (c < cells.size())
            drawWrapped(painter, box, cells[c], font, alignmentOf(table, c));
        x += layout.columns[c];
    }
}

void drawPage(QPainter& painter, const Layout& layout, const PaperTable& table,
              const TablePage& page, int number)
{
    const qreal mm = layout.millimetre;
    const QPen thin(QColor(0x90, 0x90, 0x90), 0.2 * mm);
    const QPen strong(Qt::black, 0.35 * mm);
    painter.setPen(Qt::black);

    // The head: the title, the date at its right, the lines under it.
    const QFontMetricsF titleMetrics(layout.titleFont, painter.device());
    const QFontMetricsF lineMetrics(layout.lineFont, painter.device());
    painter.setFont(layout.lineFont);
    const qreal dateWidth = lineMetrics.horizontalAdvance(table.date);
    painter.drawText(QRectF(0, 0, layout.width, titleMetrics.height()),
                     Qt::AlignRight | Qt::AlignVCenter, table.date);
    painter.setFont(layout.titleFont);
    painter.drawText(
        QRectF(0, 0, layout.width - dateWidth - 4 * mm, titleMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(table.title, Qt::ElideRight, layout.width - dateWidth - 4 * mm));
    painter.setFont(layout.lineFont);
    qreal y = titleMetrics.height();
    for (const QString& line : table.lines) {
        painter.drawText(QRectF(0, y, layout.width, lineMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         lineMetrics.elidedText(line, Qt::ElideRight, layout.width));
        y += lineMetrics.height();
    }

    // The table: the heading row on a grey ground, the rows, the totals.
    const qreal top = layout.headHeight;
    qreal bottom = top + layout.headingHeight;
    painter.fillRect(QRectF(0, top, layout.width, layout.headingHeight), QColor(0xE4, 0xE4, 0xE4));
    drawRow(painter, layout, table, top, layout.headingHeight, table.headings, layout.boldFont);
    painter.setPen(thin);
    for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
        const qreal height = layout.rowHeights[r];
        painter.setPen(Qt::black);
        drawRow(painter, layout, table, bottom, height, table.rows[r], layout.cellFont);
        bottom += height;
        painter.setPen(thin);
        painter.drawLine(QPointF(0, bottom), QPointF(layout.width, bottom));
    }
    if (page.totals) {
        painter.setPen(strong);
        painter.drawLine(QPointF(0, bottom), QPointF(layout.width, bottom));
        painter.setPen(Qt::black);
        drawRow(painter, layout, table, bottom, layout.totalsHeight, table.totals, layout.boldFont);
        bottom += layout.totalsHeight;
    }
    painter.setPen(thin);
    qreal x = 0;
    for (int c = 0; c + 1 < layout.columnCount(); ++c) {
        x += layout.columns[c];
        painter.drawLine(QPointF(x, top), QPointF(x, bottom));
    }
    painter.setPen(strong);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0, top, layout.width, bottom - top));
    painter.drawLine(QPointF(0, top + layout.headingHeight),
                     QPointF(layout.width, top + layout.headingHeight));

    painter.setPen(Qt::black);
    painter.setFont(layout.footFont);
    const QFontMetricsF footMetrics(layout.footFont, painter.device());
    painter.drawText(
        QRectF(0, layout.height - footMetrics.height(), layout.width, footMetrics.height()),
        Qt::AlignHCenter | Qt::AlignVCenter,
        QStringLiteral("Page %1 of %2").arg(number).arg(layout.pages.size()));
}

} // namespace

QList<TablePage> tablePages(const PaperTable& table, QPagedPaintDevice& device)
{
    return Layout(table, device).pages;
}

int printTable(const PaperTable& table, QPagedPaintDevice& device)
{
    const Layout layout(table, device);
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    for (int p = 0; p < layout.pages.size(); ++p) {
        if (p > 0)
            device.newPage();
        drawPage(painter, layout, table, layout.pages[p], p + 1);
    }
    painter.end();
    return int(layout.pages.size());
}

} // namespace varnet::platform
