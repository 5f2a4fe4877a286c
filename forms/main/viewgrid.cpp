#include "forms/main/viewgrid.h"

#include "book/figures/views.h"
#include "book/records/ansi.h"
#include "platform/grid.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QTableView>

#include <array>
#include <cmath>

namespace varnet::forms {

using namespace platform;

namespace {

QString text(const Text& bytes) { return fromAnsi(bytes); }

// A cell for appendRow: tabs inside a text would split it into two cells.
QString cellText(const Text& bytes)
{
    QString cell = fromAnsi(bytes);
    cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return cell;
}

// Column widths in twips.
constexpr std::array<int, 7> OverviewWidths = {2700, 1200, 1200, 1200, 1000, 1050, 1100};
constexpr std::array<int, 4> DetailsWidths = {1200, 3600, 3600, 1200};

// The room a vertical scroll bar takes, left free beside the columns.
constexpr int ScrollBarRoom = 255;

// Both grids are white with black text, whatever the desktop's colours.
void paintWhite(Grid* grid)
{
    setBackColor(grid->view(), colorFromBgr(FieldWhite));
    setForeColor(grid->view(), colorFromBgr(GridText));
}

// The grids are for looking, not for entering cells: Tab moves on to the next
// control of the window rather than to the next cell (the arrow keys still
// move in the grid).
void tabLeaves(Grid* grid) { grid->view()->setTabKeyNavigation(false); }

} // namespace

ViewGrid::ViewGrid(QWidget* parent)
    : m_grid(new Grid(parent, 1))
    , m_totals(new Grid(parent, 0))
{
    m_grid->setObjectName(QStringLiteral("Grid"));
    placeTwips(m_grid, 90, 990, 9825, 4215);
    m_grid->setFont(uiFont(9.75));
    m_grid->setCols(7);
    paintWhite(m_grid);
    tabLeaves(m_grid);

    m_totals->setObjectName(QStringLiteral("gridTotals"));
    placeTwips(m_totals, 105, 5310, 9795, 285);
    m_totals->setFont(uiFont(9.75));
    m_totals->setRows(1);
    m_totals->setCols(7);
    m_totals->setScrollBarsShown(false);
    paintWhite(m_totals);
    tabLeaves(m_totals);
}

void ViewGrid::showEmptyOverview()
{
    setupOverviewGrid();
    clearTotals();
}

void ViewGrid::show(ViewKind kind, const GridView& view)
{
    m_grid->setUpdatesEnabled(false);
    switch (kind) {
    case ViewKind::Overview:
        showOverview(view);
        break;
    case ViewKind::YearTable:
        showYearTable(view);
        break;
    case ViewKind::CardDetails:
        showCardDetails(view);
        break;
    case ViewKind::PaymentDetails:
    case ViewKind::PurchaseDetails:
    case ViewKind::AdvanceDetails:
        showDetails(view);
        break;
    }
    m_grid->setUpdatesEnabled(true);
}

void ViewGrid::setupGrid(int rows, int cols)
{
    // Dropping every data row first leaves the spacer row empty.
    m_grid->setRows(1);
    m_grid->setRows(rows);
    m_grid->setCols(cols);
    m_totals->setCols(cols);
    for (int col = 1; col < cols; ++col) {
        for (Grid* grid : {m_grid, m_totals}) {
            grid->setHeadingAlignment(col, Qt::AlignHCenter);
            grid->setColAlignment(col, Qt::AlignHCenter);
        }
    }
    m_grid->setRowHeight(0, 400);
    m_totals->setRowHeight(0, std::min(400, heightTwips(m_totals)));
    m_grid->setRowHeight(1, 50);
}

void ViewGrid::setupOverviewGrid()
{
    m_totals->setVisible(true);
    setupGrid(2, 7);
    const std::vector<Text> headings = overviewHeadings();
    for (int col = 0; col < 7; ++col) {
        const int width = OverviewWidths[std::size_t(col)];
        m_grid->setHeadingAlignment(col, Qt::AlignHCenter);
        m_totals->setHeadingAlignment(col, Qt::AlignHCenter);
        m_grid->setCellText(0, col, text(headings[std::size_t(col)]));
        m_grid->setColWidth(col, width);
        m_totals->setColWidth(col, width);
    }
    m_grid->setRowHeight(0, 500);
    // The totals line is only as high as its grid; a taller row would be cut.
    m_totals->setRowHeight(0, heightTwips(m_totals));
    m_totals->setCellText(0, 0, QStringLiteral("Totals"));
}

void ViewGrid::showOverview(const GridView& view)
{
    setupOverviewGrid();
    appendRows(view);
    if (!view.Rows.empty())
        m_grid->removeRow(1);
    for (int col = 1; col <= 6; ++col)
        m_grid->setColAlignment(col, Qt::AlignHCenter);
    showTotals(view);
}

void ViewGrid::showYearTable(const GridView& view)
{
    setupGrid(2, 5);
    // The month column keeps the width the previous view gave it.
    const int w = widthTwips(m_grid) - m_grid->colWidth(0) - ScrollBarRoom;
    for (int col = 1; col <= 4; ++col) {
        m_grid->setColWidth(col, w / 4);
        m_totals->setColWidth(col, w / 4);
    }
    setHeadings(view);
    m_totals->setVisible(true);
    appendRows(view);
    m_grid->removeRow(1);
    showTotals(view);
}

void ViewGrid::showCardDetails(const GridView& view)
{
    setupGrid(2, 13);
    const int rowHeight = (heightTwips(m_grid) - ScrollBarRoom) / 7;
    m_grid->setRowHeight(0, rowHeight);
    m_grid->setRowHeight(1, rowHeight);
    const double w = widthTwips(m_grid) - ScrollBarRoom;
    const int q = int(std::lround(w / 4));
    const int s = int(std::lround(w / 6));
    const int t = int(std::lround(w / 14));
    const std::array<int, 13> widths = {q + 1100, q + 400, s - 300,  s - 500,     s - 500,
                                        q - 500,  q - 500, q + 2000, 2 * t + 600, t,
                                        2 * t,    2 * t,   2 * t};
    for (int col = 0; col < 13; ++col)
        m_grid->setColWidth(col, widths[std::size_t(col)]);
    setHeadings(view);
    appendRows(view);
    m_totals->setVisible(false);
    if (!view.Rows.empty())
        m_grid->removeRow(1);
}

// A details view is drawn only when it has rows; the window shows a message
// instead of an empty one.
void ViewGrid::showDetails(const GridView& view)
{
    setupGrid(2, 4);
    appendRows(view);
    m_totals->setVisible(false);
    for (int col = 0; col < 4; ++col) {
        m_grid->setHeadingAlignment(col, Qt::AlignHCenter);
        m_grid->setColAlignment(col, Qt::AlignHCenter);
    }
    m_grid->setRowHeight(0, 400);
    for (int col = 0; col < 4; ++col)
        m_grid->setColWidth(col, DetailsWidths[std::size_t(col)]);
    setHeadings(view);
    if (!view.Rows.empty())
        m_grid->removeRow(1);
}

void ViewGrid::setHeadings(const GridView& view)
{
    for (int col = 0; col < int(view.Headings.size()); ++col)
        m_grid->setCellText(0, col, text(view.Headings[std::size_t(col)]));
}

// Notes stay with their rows when the spacer above them is removed.
void ViewGrid::appendRows(const GridView& view)
{
    for (std::size_t r = 0; r < view.Rows.size(); ++r) {
        const std::vector<Text>& row = view.Rows[r];
        QString line;
        for (std::size_t col = 0; col < row.size(); ++col) {
            if (col > 0)
                line += QLatin1Char('\t');
            line += cellText(row[col]);
        }
        m_grid->appendRow(line);
        if (r < view.Notes.size())
            for (const CellNote& note : view.Notes[r])
                m_grid->setCellNote(m_grid->rows() - 1, int(note.Column), text(note.Note));
    }
}

void ViewGrid::showTotals(const GridView& view)
{
    for (std::size_t col = 1; col < view.Totals.size(); ++col)
        m_totals->setCellText(0, int(col), text(view.Totals[col]));
}

void ViewGrid::clearTotals()
{
    for (int col = 1; col < m_totals->cols(); ++col)
        m_totals->setCellText(0, col, QString());
}

} // namespace varnet::forms
