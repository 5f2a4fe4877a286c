#include "book/import/csvstatement.h"

#include <algorithm>
#include <array>
#include <limits>

namespace varnet {

qsizetype CsvTable::cellCount(qsizetype row) const
{
    return qsizetype(m_rowEnds[std::size_t(row)]) - firstCell(row);
}

QStringView CsvTable::cell(qsizetype row, qsizetype column) const
{
    if (column < 0 || column >= cellCount(row))
        return {};
    const std::size_t index = std::size_t(firstCell(row) + column);
    const qsizetype start = index == 0 ? 0 : qsizetype(m_cellEnds[index - 1]);
    return QStringView(m_text).sliced(start, qsizetype(m_cellEnds[index]) - start);
}

QStringList CsvTable::cells(qsizetype row, qsizetype max) const
{
    const qsizetype count = std::min(cellCount(row), max);
    QStringList texts;
    texts.reserve(count);
    for (qsizetype c = 0; c < count; ++c)
        texts.append(cell(row, c).toString());
    return texts;
}

Result<CsvTable> splitCsv(const QString& text, QChar separator)
{
    // The places in the table are 32-bit; a statement file is far smaller.
    if (text.size() > qsizetype(std::numeric_limits<quint32>::max()))
        return Result<CsvTable>::failure(QStringLiteral("The file is too large."));
    CsvTable table;
    // Room for as many cells and rows as the text could hold, so that the
    // table never grows by copying itself; only the part that is written
    // takes memory.
    std::size_t breaks = 1;
    std::size_t separators = 0;
    for (const QChar c : text) {
        breaks += c == u'\n' || c == u'\r';
        separators += c == separator;
    }
    table.m_cellEnds.reserve(breaks + separators);
    table.m_rowEnds.reserve(breaks);
    table.m_lines.reserve(breaks);
    QString& out = table.m_text;
    out.reserve(text.size()); // the cells never hold more than the text
    int line = 1;
    int rowLine = 1;
    bool quoted = false;     // inside a quoted cell
    bool afterQuote = false; // a quoted cell just closed
    bool rowHasText = false;
    bool cellBlank = true; // the cell so far holds blanks only
    int quoteLine = 0;
    qsizetype cellStart = 0;      // in out
    std::size_t rowFirstCell = 0; // in m_cellEnds

    const auto endCell = [&] {
        table.m_cellEnds.push_back(quint32(out.size()));
        cellStart = out.size();
        cellBlank = true;
    };
    const auto endRow = [&] {
        // A line of blanks alone is no row.
        const bool empty = table.m_cellEnds.size() == rowFirstCell && cellBlank && !rowHasText;
        if (empty) {
            out.truncate(cellStart);
        } else {
            endCell();
            table.m_rowEnds.push_back(quint32(table.m_cellEnds.size()));
            table.m_lines.push_back(rowLine);
            rowFirstCell = table.m_cellEnds.size();
        }
        cellBlank = true;
        rowHasText = false;
    };

    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < size && text[i + 1] == u'"') {
                    out.append(u'"');
                    ++i;
                } else {
                    quoted = false;
                    afterQuote = true;
                }
            } else {
                if (c == u'\n')
                    ++line;
                if (c != u'\r')
                    out.append(c);
            }
            continue;
        }
        if (c == separator) {
            endCell();
            afterQuote = false;
            rowHasText = true;
            continue;
        }
        if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n')
                ++i;
            endRow();
            afterQuote = false;
            ++line;
            rowLine = line;
            continue;
        }
        if (afterQuote) {
            if (c == u' ' || c == u'\t')
                continue;
            return Result<CsvTable>::failure(
                lineReason(line, QStringLiteral("text follows the closing quote of a cell.")));
        }
        if (c == u'"' && cellBlank) {
            out.truncate(cellStart);
            quoted = true;
            quoteLine = line;
            rowHasText = true;
            continue;
        }
        out.append(c);
        cellBlank = cellBlank && c.isSpace();
    }
    if (quoted)
        return Result<CsvTable>::failure(
            lineReason(quoteLine, QStringLiteral("a quoted cell opens here and never closes.")));
    if (out.size() > cellStart || table.m_cellEnds.size() > rowFirstCell || rowHasText)
        endRow();
    out.squeeze(); // quotes and separators took room that the cells do not
    return table;
}

namespace {

// Counts the separator's cells in the first line, outside quotes.
int cellsOfFirstLine(const QString& text, QChar separator)
{
    int cells = 1;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && (c == u'\n' || c == u'\r'))
            break;
        else if (!quoted && c == separator)
            ++cells;
    }
    return cells;
}

bool readsAsDate(QStringView cell)
{
    for (const DateOrder order : {DateOrder::MDY, DateOrder::DMY, DateOrder::YMD})
        if (readNumericDate(cell, order))
            return true;
    return false;
}

bool readsAsAmount(QStringView cell, QChar decimalMark)
{
    return !cell.trimmed().isEmpty() && readStatementAmount(cell, decimalMark).has_value();
}

// The first column whose header holds one of `names`, -1 when none does.
int columnNamed(const QStringList& header, std::initializer_list<const char16_t*> names,
                const std::vector<int>& taken)
{
    for (const char16_t* name : names) {
        for (int c = 0; c < header.size(); ++c) {
            if (std::find(taken.begin(), taken.end(), c) != taken.end())
                continue;
            if (header[c].contains(QString::fromUtf16(name), Qt::CaseInsensitive))
                return c;
        }
    }
    return -1;
}

QString cellAt(const CsvTable& table, std::size_t row, int column)
{
    return table.cell(qsizetype(row), column).trimmed().toString();
}

// The columns of a row a layout may name.
int columnsOf(const CsvTable& table, std::size_t row)
{
    return int(std::min<qsizetype>(table.cellCount(qsizetype(row)), MaxCsvColumns));
}

} // namespace

QChar guessCsvSeparator(const QString& text)
{
    return cellsOfFirstLine(text, u';') > cellsOfFirstLine(text, u',') ? QChar(u';') : QChar(u',');
}

CsvLayout guessCsvLayout(const QString& text)
{
    CsvLayout layout;
    layout.Separator = guessCsvSeparator(text);
    layout.DecimalMark = layout.Separator == u';' ? QChar(u',') : QChar(u'.');
    const Result<CsvTable> split = splitCsv(text, layout.Separator);
    if (!split || split.value().rowCount() == 0)
        return layout;
    const CsvTable& table = split.value();
    const QStringList first = table.cells(0);

    layout.HeaderRow = std::none_of(first.begin(), first.end(), [&](const QString& cell) {
        return readsAsDate(cell) || readsAsAmount(cell, layout.DecimalMark);
    });

    std::vector<int> taken;
    const auto take = [&taken](int column) {
        if (column >= 0)
            taken.push_back(column);
        return column;
    };
    if (layout.HeaderRow) {
        layout.DateColumn = take(columnNamed(
            first, {u"transaction date", u"trans. date", u"trans date", u"date"}, taken));
        layout.AmountColumn = take(columnNamed(first, {u"amount", u"betrag", u"montant"}, taken));
        if (layout.AmountColumn < 0) {
            layout.DebitColumn =
                take(columnNamed(first, {u"debit", u"withdrawal", u"charge"}, taken));
            layout.CreditColumn =
                take(columnNamed(first, {u"credit", u"deposit", u"payment"}, taken));
        }
        layout.DescriptionColumn = take(columnNamed(
            first, {u"description", u"payee", u"merchant", u"name", u"details", u"memo"}, taken));
    }
    // Columns the header did not name: by what the first data row holds.
    const std::size_t dataRow = layout.HeaderRow ? 1 : 0;
    if (dataRow < std::size_t(table.rowCount())) {
        const auto cell = [&table, dataRow](int c) { return table.cell(qsizetype(dataRow), c); };
        const int columns = columnsOf(table, dataRow);
        if (layout.DateColumn < 0) {
            for (int c = 0; c < columns && layout.DateColumn < 0; ++c)
                if (std::find(taken.begin(), taken.end(), c) == taken.end() && readsAsDate(cell(c)))
                    layout.DateColumn = take(c);
        }
        if (layout.AmountColumn < 0 && layout.DebitColumn < 0 && layout.CreditColumn < 0) {
            for (int c = 0; c < columns && layout.AmountColumn < 0; ++c)
                if (std::find(taken.begin(), taken.end(), c) == taken.end() &&
                    readsAsAmount(cell(c), layout.DecimalMark))
                    layout.AmountColumn = take(c);
        }
        if (layout.DescriptionColumn < 0) {
            qsizetype longest = 0;
            for (int c = 0; c < columns; ++c) {
                if (std::find(taken.begin(), taken.end(), c) != taken.end())
                    continue;
                if (cell(c).trimmed().size() > longest) {
                    longest = cell(c).trimmed().size();
                    layout.DescriptionColumn = c;
                }
            }
        }
    }
    if (layout.DateColumn >= 0) {
        std::vector<QStringView> dates;
        for (std::size_t r = dataRow; r < std::size_t(table.rowCount()); ++r)
            dates.push_back(table.cell(qsizetype(r), layout.DateColumn));
        layout.Order = guessDateOrder(dates, layout.DecimalMark == u',').Order;
    }
    return layout;
}

QString csvLayoutKey(const CsvTable& table, const CsvLayout& layout)
{
    if (table.rowCount() == 0)
        return QString();
    if (layout.HeaderRow)
        return table.cells(0).join(layout.Separator);
    return QStringLiteral("(no header, %1 columns)").arg(table.cellCount(0));
}

namespace {

const QString SeparatorKey = QStringLiteral("separator");
const QString HeaderKey = QStringLiteral("header");
const QString DateKey = QStringLiteral("date");
const QString AmountKey = QStringLiteral("amount");
const QString DebitKey = QStringLiteral("debit");
const QString CreditKey = QStringLiteral("credit");
const QString DescriptionKey = QStringLiteral("description");
const QString OrderKey = QStringLiteral("order");
const QString ChargesKey = QStringLiteral("chargesPositive");
const QString DecimalKey = QStringLiteral("decimal");

constexpr std::array<DateOrder, 3> Orders = {DateOrder::MDY, DateOrder::DMY, DateOrder::YMD};
const std::array<QString, 3> OrderNames = {QStringLiteral("MDY"), QStringLiteral("DMY"),
                                           QStringLiteral("YMD")};

} // namespace

QVariantMap csvLayoutToSettings(const CsvLayout& layout)
{
    QVariantMap values;
    values[SeparatorKey] = QString(layout.Separator);
    values[HeaderKey] = layout.HeaderRow;
    values[DateKey] = layout.DateColumn;
    values[AmountKey] = layout.AmountColumn;
    values[DebitKey] = layout.DebitColumn;
    values[CreditKey] = layout.CreditColumn;
    values[DescriptionKey] = layout.DescriptionColumn;
    values[OrderKey] = OrderNames[static_cast<std::size_t>(layout.Order)];
    values[ChargesKey] = layout.ChargesPositive;
    values[DecimalKey] = QString(layout.DecimalMark);
    return values;
}

std::optional<CsvLayout> csvLayoutFromSettings(const QVariantMap& values)
{
    CsvLayout layout;
    const QString separator = values.value(SeparatorKey).toString();
    const QString decimal = values.value(DecimalKey).toString();
    if ((separator != u"," && separator != u";") || (decimal != u"." && decimal != u","))
        return std::nullopt;
    layout.Separator = separator.front();
    layout.DecimalMark = decimal.front();
    layout.HeaderRow = values.value(HeaderKey).toBool();
    layout.ChargesPositive = values.value(ChargesKey).toBool();
    const auto column = [&values](const QString& key, int& out) {
        bool ok = false;
        out = values.value(key, -1).toInt(&ok);
        return ok && out >= -1 && out < MaxCsvColumns;
    };
    if (!column(DateKey, layout.DateColumn) || !column(AmountKey, layout.AmountColumn) ||
        !column(DebitKey, layout.DebitColumn) || !column(CreditKey, layout.CreditColumn) ||
        !column(DescriptionKey, layout.DescriptionColumn))
        return std::nullopt;
    const auto order =
        std::find(OrderNames.begin(), OrderNames.end(), values.value(OrderKey).toString());
    if (order == OrderNames.end())
        return std::nullopt;
    layout.Order = Orders[static_cast<std::size_t>(order - OrderNames.begin())];
    return layout;
}

Result<Statement> readCsv(const QString& text, const CsvLayout& layout)
{
    if (layout.Separator != u',' && layout.Separator != u';')
        return Result<Statement>::failure(QStringLiteral("Choose a comma or a semicolon."));
    if (layout.DateColumn < 0)
        return Result<Statement>::failure(QStringLiteral("Choose the column of the dates."));
    if (layout.AmountColumn < 0 && layout.DebitColumn < 0 && layout.CreditColumn < 0)
        return Result<Statement>::failure(QStringLiteral("Choose the column of the amounts."));

    const Result<CsvTable> split = splitCsv(text, layout.Separator);
    if (!split)
        return Result<Statement>::failure(split.error());
    const CsvTable& table = split.value();

    const bool header = layout.HeaderRow && table.rowCount() > 0;
    const auto columnName = [header, &table](int column) {
        const QStringView name = header ? table.cell(0, column).trimmed() : QStringView();
        if (!name.isEmpty())
            return QStringLiteral("\"%1\"").arg(name.left(40));
        return QString::number(column + 1);
    };

    Statement statement;
    statement.Format = QStringLiteral("CSV");
    statement.Lines.reserve(std::size_t(table.rowCount()));
    for (std::size_t r = layout.HeaderRow ? 1 : 0; r < std::size_t(table.rowCount()); ++r) {
        const auto cellOf = [&table, r](int column) { return cellAt(table, r, column); };
        const int line = table.line(qsizetype(r));
        const int needed = std::max({layout.DateColumn, layout.AmountColumn, layout.DebitColumn,
                                     layout.CreditColumn, layout.DescriptionColumn}) +
                           1;
        if (table.cellCount(qsizetype(r)) < needed)
            return Result<Statement>::failure(
                lineReason(line, QStringLiteral("the row has %1 cells; the layout reads column %2.")
                                     .arg(table.cellCount(qsizetype(r)))
                                     .arg(needed)));

        const QString dateText = cellOf(layout.DateColumn);
        const std::optional<QDate> date = readNumericDate(dateText, layout.Order);
        if (!date)
            return Result<Statement>::failure(
                lineReason(line, QStringLiteral("\"%1\" in column %2 is not a date.")
                                     .arg(dateText.left(40), columnName(layout.DateColumn))));

        const auto amountIn = [&](int column) -> Result<std::optional<Currency>> {
            const QString cell = cellOf(column);
            if (cell.isEmpty())
                return std::optional<Currency>();
            const std::optional<Currency> amount = readStatementAmount(cell, layout.DecimalMark);
            if (!amount)
                return Result<std::optional<Currency>>::failure(
                    lineReason(line, QStringLiteral("\"%1\" in column %2 is not an amount.")
                                         .arg(cell.left(40), columnName(column))));
            return amount;
        };

        Currency amount;
        if (layout.AmountColumn >= 0) {
            const Result<std::optional<Currency>> read = amountIn(layout.AmountColumn);
            if (!read)
                return Result<Statement>::failure(read.error());
            if (!read.value())
                return Result<Statement>::failure(
                    lineReason(line, QStringLiteral("column %1 holds no amount.")
                                         .arg(columnName(layout.AmountColumn))));
            amount = layout.ChargesPositive ? -*read.value() : *read.value();
        } else {
            const Result<std::optional<Currency>> debit =
                layout.DebitColumn >= 0 ? amountIn(layout.DebitColumn)
                                        : Result<std::optional<Currency>>(std::nullopt);
            if (!debit)
                return Result<Statement>::failure(debit.error());
            const Result<std::optional<Currency>> credit =
                layout.CreditColumn >= 0 ? amountIn(layout.CreditColumn)
                                         : Result<std::optional<Currency>>(std::nullopt);
            if (!credit)
                return Result<Statement>::failure(credit.error());
            const auto magnitude = [](Currency value) {
                return value.isNegative() ? -value : value;
            };
            const bool hasDebit = debit.value() && !debit.value()->isZero();
            const bool hasCredit = credit.value() && !credit.value()->isZero();
            if (hasDebit && hasCredit)
                return Result<Statement>::failure(
                    lineReason(line, QStringLiteral("the row has both a charge and a credit.")));
            if (!debit.value() && !credit.value())
                return Result<Statement>::failure(
                    lineReason(line, QStringLiteral("the row has neither a charge nor a credit.")));
            amount = hasDebit ? -magnitude(*debit.value())
                              : (hasCredit ? magnitude(*credit.value()) : Currency());
        }

        StatementLine out;
        out.Line = line;
        out.Date = *date;
        out.Amount = amount;
        out.Description = cellOf(layout.DescriptionColumn);
        out.Hint = hintFromText(out.Description);
        statement.Lines.push_back(std::move(out));
    }
    return statement;
}

Result<Statement> readCsv(QByteArrayView bytes, const CsvLayout& layout)
{
    return readCsv(decodeStatementText(bytes), layout);
}

} // namespace varnet
