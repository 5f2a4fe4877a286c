// The grid must keep up with the views: a book's rows appended from
// tab-separated lines, the spacer row removed, the cells read back (the
// totals), and, in the second case, the grid drawn.

#include "platform/grid.h"

#include <QApplication>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

using varnet::platform::Grid;

QStringList sampleLines(int rows)
{
    QStringList lines;
    for (int row = 0; row < rows; ++row)
        lines.append(
            QStringLiteral("First Bank  Visa %1\t120.00\t1,234.50\t.00\t12.40\t1,500.00\t3,500.00")
                .arg(row));
    return lines;
}

// Row 0 is the header and row 1 the spacer. Cutting the grid back to two rows drops the rows of
// the previous iteration, and removing row 1 moves the appended lines up to start right under the
// header. With 12 lines the grid ends with 13 rows.
void fill(Grid& grid, const QStringList& lines)
{
    grid.setRows(2);
    grid.setRowHeight(1, 50);
    for (const QString& line : lines)
        grid.appendRow(line);
    grid.removeRow(1);
}

// Skips the header row. The character total exists so that the cell reads have a result the
// benchmark can consume.
qsizetype readBack(const Grid& grid)
{
    qsizetype characters = 0;
    for (int row = 1; row < grid.rows(); ++row) {
        for (int col = 0; col < grid.cols(); ++col)
            characters += grid.cellText(row, col).size();
    }
    return characters;
}

void BM_GridAppendRemoveReadBack(benchmark::State& state)
{
    // Built before the loop, so that formatting the lines is not timed.
    const QStringList lines = sampleLines(int(state.range(0)));
    Grid grid;
    grid.setCols(7);
    grid.resize(655, 281);
    grid.show();
    for (auto _ : state) {
        fill(grid, lines);
        benchmark::DoNotOptimize(readBack(grid));
    }
    // The rate reported is in rows, not in whole fills.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridAppendRemoveReadBack)->Arg(12)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_GridFillAndDraw(benchmark::State& state)
{
    const QStringList lines = sampleLines(int(state.range(0)));
    Grid grid;
    grid.setCols(7);
    grid.resize(655, 281);
    grid.show();
    for (auto _ : state) {
        fill(grid, lines);
        // grab() renders the widget at once into a pixmap, so the drawing falls inside the
        // iteration and needs no event loop.
        benchmark::DoNotOptimize(grid.grab());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GridFillAndDraw)->Arg(12)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
