#include "book/figures/viewtext.h"

#include "book/file/savefile.h"
#include "book/records/ansi.h"

#include <QByteArray>

#include <string_view>

namespace varnet {

namespace {

void appendCell(std::string& out, std::string_view cell, TableFormat format)
{
    const QByteArray utf8 = fromAnsi(cell).toUtf8();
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

Status saveTable(const GridView& view, TableFormat format, const QString& path, Readers readers)
{
    const std::string text = writeTable(view, format);
    return saveFileBytes(path, QByteArrayView(text.data(), qsizetype(text.size())), readers);
}

} // namespace varnet
