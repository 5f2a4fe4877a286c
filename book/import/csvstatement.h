#pragma once

// Reading a CSV statement: rows of cells separated by commas or semicolons,
// cells perhaps in double quotes (a quoted cell may hold the separator, line
// breaks and doubled quotes), with the columns a CsvLayout names.
//
// CSV files name neither their columns' meaning nor their date order, so the
// layout is the user's choice in the import window; guessCsvLayout proposes one
// from the header row's names and the cells. Each layout is remembered by the
// file's header row (csvLayoutKey), so the next statement from the same issuer
// opens with the columns the user chose before.

#include "book/import/statementfile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace varnet {

struct CsvLayout {
    QChar Separator = u','; // ',' or ';'
    bool HeaderRow = true;  // the first row names the columns
    int DateColumn = 0;     // columns count from 0; -1 for none
    int AmountColumn = -1;  // one column for charges and credits alike
    int DebitColumn = -1;   // or charges and credits in columns of their own
    int CreditColumn = -1;
    int DescriptionColumn = -1;
    DateOrder Order = DateOrder::MDY;
    bool ChargesPositive = false; // AmountColumn writes charges without a minus sign
    QChar DecimalMark = u'.';     // ',' where the point groups the thousands

    friend bool operator==(const CsvLayout&, const CsvLayout&) = default;
};

// The columns a layout can name: the first 1,000 of a row, many more than any
// statement has. The window's column lists offer no more, and a layout that
// names a later one is no layout.
inline constexpr int MaxCsvColumns = 1000;

class CsvTable;

// Splits the text into rows; empty lines are passed over. Refused when a
// quoted cell never closes or a closing quote is followed by other text.
Result<CsvTable> splitCsv(const QString& text, QChar separator);

// The file's rows of cells, each with the line it starts on. The cells' texts
// are held one after another in one string, with where each cell and each row
// ends, so that a file of a million one-letter cells costs a few times its
// size rather than a string object per cell.
class CsvTable {
public:
    qsizetype rowCount() const { return qsizetype(m_rowEnds.size()); }
    qsizetype cellCount(qsizetype row) const;
    // The text of a cell; empty for a cell beyond the row's last.
    QStringView cell(qsizetype row, qsizetype column) const;
    // The row's first `max` cells.
    QStringList cells(qsizetype row, qsizetype max = MaxCsvColumns) const;
    // The line of the file the row starts on, from 1.
    int line(qsizetype row) const { return m_lines[std::size_t(row)]; }

private:
    friend Result<CsvTable> splitCsv(const QString& text, QChar separator);

    qsizetype firstCell(qsizetype row) const
    {
        return row == 0 ? 0 : qsizetype(m_rowEnds[std::size_t(row - 1)]);
    }

    QString m_text;
    std::vector<quint32> m_cellEnds; // in m_text
    std::vector<quint32> m_rowEnds;  // in m_cellEnds
    std::vector<int> m_lines;
};

// The separator that splits the first line into more cells (outside quotes);
// a comma when neither does.
QChar guessCsvSeparator(const QString& text);

// A layout for the file: the separator, whether the first row is a header
// (none of its cells reads as a date or an amount), the columns by their
// header names (Date, Amount, Debit, Credit, Description, Payee, ...) or, with
// no header, by what their cells hold, and the first date order that reads
// every date.
CsvLayout guessCsvLayout(const QString& text);

// The key the file's layout is remembered by: its first row as written (up to
// MaxCsvColumns cells), or, with no header row, the number of its columns.
QString csvLayoutKey(const CsvTable& table, const CsvLayout& layout);

// The layout as settings values, and back; nothing when the values do not
// make a layout.
QVariantMap csvLayoutToSettings(const CsvLayout& layout);
std::optional<CsvLayout> csvLayoutFromSettings(const QVariantMap& values);

// The file's transactions under `layout`, or why they cannot be read, naming
// the line and the column.
Result<Statement> readCsv(const QString& text, const CsvLayout& layout);
Result<Statement> readCsv(QByteArrayView bytes, const CsvLayout& layout);

} // namespace varnet
