#pragma once

// The texts the controls of platform/ show, read out for comparison in the
// window tests: a grid's rows and cells, the entries of a list.

#include "platform/controls.h"
#include "platform/grid.h"

#include <QList>
#include <QStringList>

namespace varnet::testing {

inline QStringList rowOf(const platform::Grid* grid, int row)
{
    QStringList cells;
    for (int col = 0; col < grid->cols(); ++col)
        cells.append(grid->cellText(row, col));
    return cells;
}

// Every row, the heading row 0 too.
inline QList<QStringList> cellsOf(const platform::Grid* grid)
{
    QList<QStringList> cells;
    for (int row = 0; row < grid->rows(); ++row)
        cells.append(rowOf(grid, row));
    return cells;
}

inline QStringList entriesOf(const platform::ComboList* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries.append(list->itemText(i));
    return entries;
}

inline QStringList linesOf(const platform::ListBox* list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines.append(list->itemText(i));
    return lines;
}

} // namespace varnet::testing
