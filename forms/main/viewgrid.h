#pragma once

// The main window's view grid: the large grid that shows one view of the book
// and the one-row totals grid under it.
//
// The cell texts of a view come from book/views.h as a GridView; this class
// gives the two grids the view's shape (columns, widths, row heights,
// alignment, which grid shows) and puts the cells in. Each view is built the
// same way: a heading row and a thin spacer row, the data rows appended after
// the spacer, and the spacer removed when at least one row was appended, so
// that an empty overview shows its headings over an empty row.

#include <QString>

namespace varnet {
struct GridView;
enum class ViewKind;
} // namespace varnet

namespace varnet::platform {
class Grid;
}

class QWidget;

namespace varnet::forms {

class ViewGrid {
public:
    // Creates `Grid` and `gridTotals` in `parent`, the main window's client
    // area.
    explicit ViewGrid(QWidget* parent);

    platform::Grid* grid() const { return m_grid; }
    platform::Grid* totals() const { return m_totals; }

    // The overview's headings over an empty row, "Totals" and no sums.
    void showEmptyOverview();
    // Draws `view`, built for the view `kind`.
    void show(ViewKind kind, const GridView& view);

private:
    void setupGrid(int rows, int cols);
    void setupOverviewGrid();
    void showOverview(const GridView& view);
    void showYearTable(const GridView& view);
    void showCardDetails(const GridView& view);
    void showDetails(const GridView& view);
    void setHeadings(const GridView& view);
    void appendRows(const GridView& view);
    void showTotals(const GridView& view);
    void clearTotals();

    platform::Grid* m_grid;
    platform::Grid* m_totals;
};

} // namespace varnet::forms
