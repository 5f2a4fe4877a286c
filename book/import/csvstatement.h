#pragma once

// Reading a CSV statement: rows of cells separated by commas or semicolons,
// cells perhaps in double quotes (a quoted cell may hold the separator, line
// breaks and doubled quotes), with the columns a CsvLayout names.
//
// CSV files name neither their columns' meaning nor their date order, so the
// layout is the user's choice in the import window; guessCsvLayout proposes one
// from the header row's names and the cells. Many banks write lines above the
// table (the account's name, the period, the card's number): the statement
// starts on the header row found above the transactions, and the rows before
// it are passed over. Each layout is remembered by the file's header row
// (csvLayoutKey), so the next statement from the same issuer opens with the
// columns the user chose before.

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
    // The row of the table (from 0) the statement starts on; the rows above
    // are passed over.
    int StartRow = 0;
    bool HeaderRow = true; // the start row names the columns
    int DateColumn = 0;    // columns count from 0; -1 for none
    int AmountColumn = -1; // one column for charges and credits alike
    int DebitColumn = -1;  // or charges and credits in columns of their own
    int CreditColumn = -1;
    int DescriptionColumn = -1;
    // A column that says whether AmountColumn's amount is a charge or a
    // credit (debit/credit, D/C, DR/CR, S/H, ...); -1 for none. Where it is
    // set, the amounts' own signs and ChargesPositive do not count.
    int TypeColumn = -1;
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

// The separator a first line "sep=;" or "sep=," names, as spreadsheets
// write it; otherwise the one that splits the file's first lines into the
// same number of cells most often, the more cells the better (quotes are
// minded); a comma when neither splits them.
QChar guessCsvSeparator(const QString& text);

// The row the transactions of the table start on: the first of the rows that
// consistently hold a date and an amount (in two cells) and as many cells as
// each other, looked for among the first rows; 0 when none does.
int csvFirstTransactionRow(const CsvTable& table, QChar decimalMark);

// A layout for the file: the separator, the decimal mark, the start row (the
// row above the first transaction, where it names columns, else that
// transaction's), the columns (guessCsvColumns) and the date order its dates
// tell (csvDateOrder).
CsvLayout guessCsvLayout(const QString& text);

// The columns of the statement that starts on `layout`'s start row, with its
// separator and decimal mark: whether that row is a header (none of its cells
// reads as a date or an amount); the columns by their header names, the date
// of booking or of the transaction, the amount, the payee or the
// description, before other dates, amounts and texts (a value date, an
// original amount or a balance, a bank's name, an IBAN); without such a name
// by what their cells hold; never a column whose cells are the same in every
// row while another will do. A type column is proposed where every amount is
// positive and a column holds debit/credit words; and the date order
// (csvDateOrder).
CsvLayout guessCsvColumns(const QString& text, CsvLayout layout);

// The order the dates of `layout`'s date column tell, and why
// (guessDateOrder): the dates of the rows under the start row and its header,
// the decimal comma counting for day first; nothing without a date column.
std::optional<DateOrderGuess> csvDateOrder(const CsvTable& table, const CsvLayout& layout);

// What a type column's cell says: true for a charge (debit, D, DR, S, Soll,
// charge, sale, purchase, withdrawal), false for a credit (credit, C, CR, H,
// Haben, payment, refund, return, deposit), in any case; nothing otherwise.
std::optional<bool> readCsvCharge(QStringView cell);

// The key the file's layout is remembered by: its start row as written (up to
// MaxCsvColumns cells), or, with no header row, the number of its columns.
QString csvLayoutKey(const CsvTable& table, const CsvLayout& layout);

// The layout as settings values, and back; nothing when the values do not
// make a layout. A layout saved before the start row and the type column
// were kept reads with the first row and no type column.
QVariantMap csvLayoutToSettings(const CsvLayout& layout);
std::optional<CsvLayout> csvLayoutFromSettings(const QVariantMap& values);

// The file's transactions under `layout`, or why they cannot be read, naming
// the line and the column.
Result<Statement> readCsv(const QString& text, const CsvLayout& layout);
Result<Statement> readCsv(QByteArrayView bytes, const CsvLayout& layout);

} // namespace varnet
