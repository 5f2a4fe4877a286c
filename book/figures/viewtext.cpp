#include "book/figures/viewtext.h"

#include "book/file/savefile.h"
#include "book/records/ansi.h"
#include "book/records/format.h"

#include <QByteArray>

#include <string_view>

namespace varnet {

namespace {

// Whether a spreadsheet that opens the file would take the cell for a formula
// and run it (=HYPERLINK(...), =cmd|...): it begins with one of the characters
// that start one, and is not a number, as an amount ("-12.50", "+3") or a
// percentage ("-5.0 %") is, which the program's own reading decides.
bool readsAsFormula(std::string_view cell)
{
    if (cell.empty() || std::string_view("=+-@\t\r").find(cell.front()) == std::string_view::npos)
        return false;
    std::string_view number = cell;
    if (number.ends_with('%'))
        number.remove_suffix(1);
    return !readAmount(number).has_value();
}

void appendCell(std::string& out, std::string_view cell, TableFormat format)
{
    QByteArray utf8 = fromAnsi(cell).toUtf8();
    if (readsAsFormula(cell))
        utf8.prepend('\'');
    const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (format == TableFormat::Tabs) {
        for (const char c : text)
            out.push_back(c == '\t' || c == '\r' || c == '\n' ? ' ' : c);
        return;
    }
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out.push_back('"');
    for (const char c : text) {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
}

void appendRow(std::string& out, const std::vector<Text>& cells, TableFormat format)
{
    const char separator = format == TableFormat::Csv ? ',' : '\t';
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out.push_back(separator);
        appendCell(out, cells[i], format);
    }
    out += format == TableFormat::Csv ? "\r\n" : "\n";
}

} // namespace

std::string writeTable(const GridView& view, TableFormat format)
{
    std::string out;
    appendRow(out, view.Headings, format);
    for (const auto& row : view.Rows)
        appendRow(out, row, format);
    if (!view.Totals.empty())
        appendRow(out, view.Totals, format);
    return out;
}

Status saveTable(const GridView& view, TableFormat format, const QString& path)
{
    const std::string text = writeTable(view, format);
    return saveFileBytes(path, QByteArrayView(text.data(), qsizetype(text.size())));
}

} // namespace varnet
