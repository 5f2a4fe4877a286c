#pragma once

// A view of the main window as text: its heading row, its data rows and, for
// the overview and the yearly table, its totals row, each cell as the grid
// shows it, converted from the book's Windows-1252 to UTF-8.
//
// varnet-report prints views with writeTable and the main window's File >
// Export View writes them with saveTable, so a view exported from the window
// holds the same bytes as the report of that view.
//
//   const GridView view = buildView(book, index, ViewKind::Overview, 2026, 5, 0);
//   out += writeTable(view, TableFormat::Tabs);                     // varnet-report
//   if (Status saved = saveTable(view, TableFormat::Csv, path); !saved)  // Export View
//       ... saved.error() ...

#include "book/figures/views.h"
#include "book/file/bookfile.h"

#include <QString>

#include <string>

namespace varnet {

enum class TableFormat {
    Tabs, // one line per row, cells separated by tabs, LF line ends
    Csv,  // RFC 4180: quoted where needed, CRLF line ends
};

// The rows of a view in UTF-8, without a byte order mark: headings, data rows,
// then the totals row when the view has one. In tab-separated output a tab, CR
// or LF inside a cell is written as a blank so that every line keeps its
// columns; CSV quotes such a cell and keeps it whole. A text cell that begins
// with =, +, -, @, a tab or a CR and is no number (readAmount, or a number
// and '%') is written after an apostrophe, in both formats, so that a
// spreadsheet opening the file shows it as text rather than run it as a
// formula; amounts ("-12.50") are written as they are.
std::string writeTable(const GridView& view, TableFormat format);

// Writes writeTable's text to the file at `path`, replacing it only once the
// whole text is written (saveFileBytes). On failure the file at `path` is left
// as it was and the reason is returned.
Status saveTable(const GridView& view, TableFormat format, const QString& path);

} // namespace varnet
