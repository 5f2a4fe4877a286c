#include "book/import/csvstatement.h"

#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>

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

// How many of the file's rows the guesses look at: enough for any lines above
// the table and a fair sample of the transactions, few enough that a file of
// a million rows is guessed as fast as a small one.
constexpr qsizetype GuessRows = 200;

// The separator's cells in each of the first `lines` lines that are not
// blank, outside quotes.
std::vector<int> cellsOfFirstLines(const QString& text, QChar separator, std::size_t lines)
{
    std::vector<int> counts;
    int cells = 1;
    bool quoted = false;
    bool blank = true;
    for (const QChar c : text) {
        if (c == u'"') {
            quoted = !quoted;
            blank = false;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            if (!blank)
                counts.push_back(cells);
            if (counts.size() == lines)
                return counts;
            cells = 1;
            blank = true;
        } else if (!quoted && c == separator) {
            ++cells;
            blank = false;
        } else if (!c.isSpace()) {
            blank = false;
        }
    }
    if (!blank)
        counts.push_back(cells);
    return counts;
}

// How well the separator splits the first lines: the most a number of cells
// above one times the lines it splits into that many.
int separatorScore(const QString& text, QChar separator)
{
    const std::vector<int> counts = cellsOfFirstLines(text, separator, 50);
    std::map<int, int> lines;
    for (const int cells : counts)
        if (cells > 1)
            ++lines[cells];
    int best = 0;
    for (const auto& [cells, count] : lines)
        best = std::max(best, cells * count);
    return best;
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

// A row with a date in one cell and an amount in another.
bool holdsATransaction(const CsvTable& table, qsizetype row, QChar decimalMark)
{
    int dates = 0;
    int amounts = 0;
    int both = 0;
    const qsizetype cells = std::min(table.cellCount(row), qsizetype(MaxCsvColumns));
    for (qsizetype c = 0; c < cells; ++c) {
        const QStringView cell = table.cell(row, c).trimmed();
        if (cell.isEmpty())
            continue;
        const bool date = readsAsDate(cell);
        const bool amount = readsAsAmount(cell, decimalMark);
        dates += date;
        amounts += amount;
        both += date && amount;
    }
    return dates > 0 && amounts > 0 && !(dates == 1 && amounts == 1 && both == 1);
}

// A row that can name the columns of the transactions below it: two cells
// with text at least, and as many cells as the transaction's row, or one
// fewer (a separator at the end of the transactions' lines only). A line
// such as "Account:,XXXX4321" above the transactions names nothing.
bool canNameColumns(const CsvTable& table, qsizetype row, qsizetype transaction)
{
    int filled = 0;
    for (qsizetype c = 0; c < table.cellCount(row) && filled < 2; ++c)
        filled += !table.cell(row, c).trimmed().isEmpty();
    return filled >= 2 && table.cellCount(row) + 1 >= table.cellCount(transaction);
}

bool containsAny(const QString& text, std::initializer_list<const char16_t*> words)
{
    return std::any_of(words.begin(), words.end(), [&text](const char16_t* word) {
        return text.contains(QString::fromUtf16(word), Qt::CaseInsensitive);
    });
}

// Words of a type column that say a charge or a credit with no help from its
// header; single letters need a header that names such a column.
bool isPlainTypeWord(QStringView cell)
{
    const QString word = cell.trimmed().toString().toLower();
    return word == u"debit" || word == u"credit" || word == u"dr" || word == u"cr" ||
           word == u"db" || word == u"soll" || word == u"haben";
}

// What the guesses know of one column from the rows they look at.
struct ColumnCells {
    int filled = 0; // cells with text
    int dates = 0;
    int amounts = 0;
    int negatives = 0;
    int decimals = 0;    // amounts written with the decimal mark
    int plain = 0;       // texts that read as neither a date nor an amount
    int identifiers = 0; // texts without a blank and with a digit: an IBAN, a card number
    int typeWords = 0;
    int plainTypeWords = 0;
    qsizetype length = 0;
    bool same = true; // every row holds the same text
};

QString cellAt(const CsvTable& table, std::size_t row, int column)
{
    return table.cell(qsizetype(row), column).trimmed().toString();
}

} // namespace

QChar guessCsvSeparator(const QString& text)
{
    const QStringView first = QStringView(text).left(16).trimmed();
    if (first.size() >= 5 && first.startsWith(u"sep=", Qt::CaseInsensitive) &&
        (first[4] == u';' || first[4] == u',') &&
        (first.size() == 5 || first[5] == u'\n' || first[5] == u'\r'))
        return first[4];
    return separatorScore(text, u';') > separatorScore(text, u',') ? QChar(u';') : QChar(u',');
}

int csvFirstTransactionRow(const CsvTable& table, QChar decimalMark)
{
    const qsizetype rows = std::min(table.rowCount(), GuessRows);
    std::vector<char> transaction(std::size_t(rows), 0);
    for (qsizetype r = 0; r < rows; ++r)
        transaction[std::size_t(r)] = holdsATransaction(table, r, decimalMark);
    // Each run of such rows after another row is a candidate; the next rows
    // count for it when they hold a transaction in as many cells, against it
    // when they hold none. A line of the balance above the header loses
    // against the table below it.
    constexpr qsizetype Window = 20;
    qsizetype best = 0;
    qsizetype bestScore = 0;
    for (qsizetype r = 0; r < rows; ++r) {
        if (!transaction[std::size_t(r)] || (r > 0 && transaction[std::size_t(r - 1)]))
            continue;
        qsizetype score = 0;
        for (qsizetype w = r; w < std::min(rows, r + Window); ++w) {
            if (!transaction[std::size_t(w)])
                --score;
            else if (table.cellCount(w) == table.cellCount(r))
                ++score;
        }
        if (score > bestScore) {
            best = r;
            bestScore = score;
        }
    }
    return int(best);
}

namespace {

CsvLayout guessColumns(const CsvTable& table, CsvLayout layout)
{
    layout.DateColumn = -1;
    layout.AmountColumn = -1;
    layout.DebitColumn = -1;
    layout.CreditColumn = -1;
    layout.DescriptionColumn = -1;
    layout.TypeColumn = -1;
    const qsizetype rows = table.rowCount();
    if (rows == 0) {
        layout.StartRow = 0;
        return layout;
    }
    layout.StartRow = int(std::clamp<qsizetype>(layout.StartRow, 0, rows - 1));
    const qsizetype startRow = layout.StartRow;
    const QStringList start = table.cells(startRow);
    layout.HeaderRow = std::none_of(start.begin(), start.end(), [&](const QString& cell) {
        return readsAsDate(cell) || readsAsAmount(cell, layout.DecimalMark);
    });
    const QStringList header = layout.HeaderRow ? start : QStringList();
    const qsizetype firstData = startRow + (layout.HeaderRow ? 1 : 0);
    const qsizetype endData = std::min(rows, firstData + GuessRows);

    int columns = int(header.size());
    for (qsizetype r = firstData; r < endData; ++r)
        columns = std::max(columns, int(std::min(table.cellCount(r), qsizetype(MaxCsvColumns))));
    std::vector<ColumnCells> cells(static_cast<std::size_t>(columns));
    for (qsizetype r = firstData; r < endData; ++r) {
        for (int c = 0; c < columns; ++c) {
            ColumnCells& column = cells[std::size_t(c)];
            const QStringView cell = table.cell(r, c).trimmed();
            if (r > firstData && cell != table.cell(firstData, c).trimmed())
                column.same = false;
            if (cell.isEmpty())
                continue;
            ++column.filled;
            column.length += cell.size();
            const bool date = readsAsDate(cell);
            const std::optional<Currency> amount = readStatementAmount(cell, layout.DecimalMark);
            column.dates += date;
            if (amount) {
                ++column.amounts;
                column.negatives += amount->isNegative();
                column.decimals += cell.contains(layout.DecimalMark);
            }
            if (!date && !amount) {
                ++column.plain;
                column.identifiers +=
                    !cell.contains(u' ') &&
                    std::any_of(cell.begin(), cell.end(), [](QChar ch) { return ch.isDigit(); });
            }
            column.typeWords += readCsvCharge(cell).has_value();
            column.plainTypeWords += isPlainTypeWord(cell);
        }
    }
    const bool sample = endData - firstData >= 2; // a column can be seen to stay the same

    std::vector<int> taken;
    const auto isTaken = [&taken](int c) {
        return std::find(taken.begin(), taken.end(), c) != taken.end();
    };
    const auto take = [&taken](int column) {
        if (column >= 0)
            taken.push_back(column);
        return column;
    };
    const auto cellsOf = [&cells](int c) -> const ColumnCells& { return cells[std::size_t(c)]; };
    const auto constant = [&](int c) { return sample && cellsOf(c).same; };
    const auto headerOf = [&header](int c) { return c < header.size() ? header[c] : QString(); };

    // The first column, by the first of `names` its header holds, that holds
    // none of `unlike` and whose cells `fit`; never a column that is the same
    // in every row.
    using Fit = std::function<bool(const ColumnCells&)>;
    const auto named = [&](std::initializer_list<const char16_t*> names,
                           std::initializer_list<const char16_t*> unlike, const Fit& fit) {
        for (const char16_t* name : names)
            for (int c = 0; c < int(header.size()) && c < columns; ++c)
                if (!isTaken(c) && !constant(c) && fit(cellsOf(c)) &&
                    header[c].contains(QString::fromUtf16(name), Qt::CaseInsensitive) &&
                    !containsAny(header[c], unlike))
                    return c;
        return -1;
    };
    // Without a name: the first column whose cells fit, one that changes from
    // row to row before one that does not.
    const auto byCells = [&](std::initializer_list<const char16_t*> unlike, const Fit& fit) {
        for (const bool allowConstant : {false, true})
            for (int c = 0; c < columns; ++c)
                if (!isTaken(c) && (allowConstant || !constant(c)) && fit(cellsOf(c)) &&
                    !containsAny(headerOf(c), unlike))
                    return c;
        return -1;
    };

    const Fit dates = [](const ColumnCells& c) { return c.filled > 0 && c.dates == c.filled; };
    const Fit amounts = [](const ColumnCells& c) { return c.filled > 0 && c.amounts == c.filled; };
    const Fit writtenAmounts = [](const ColumnCells& c) {
        return c.filled > 0 && c.amounts == c.filled && c.decimals + c.negatives > 0;
    };
    const Fit texts = [](const ColumnCells& c) { return c.plain > 0; };
    const Fit any = [](const ColumnCells&) { return true; };

    const auto notDates = {u"value",     u"valuta",  u"wertstellung", u"start", u"end",   u"period",
                           u"statement", u"opening", u"closing",      u"due",   u"birth", u"expir"};
    const auto notAmounts = {u"original",     u"foreign", u"balance",   u"saldo", u"currency",
                             u"w\u00e4hrung", u"limit",   u"available", u"fee"};
    const auto notDebits = {u"card", u"number",    u"limit",   u"credit", u"flag",
                            u"type", u"indicator", u"balance", u"saldo"};
    const auto notCredits = {u"card", u"number",    u"limit",   u"debit", u"flag",
                             u"type", u"indicator", u"balance", u"saldo"};
    const auto notTexts = {u"bank",         u"iban", u"bic",      u"account",
                           u"konto",        u"card", u"number",   u"currency",
                           u"w\u00e4hrung", u"blz",  u"category", u"city",
                           u"state",        u"zip",  u"type",     u"status"};

    layout.DateColumn =
        take(named({u"booking date", u"buchungsdatum", u"buchungstag", u"transaction date",
                    u"trans. date", u"trans date", u"transaktionsdatum", u"posting date",
                    u"post date", u"posted date", u"date", u"datum", u"fecha"},
                   notDates, dates));
    if (layout.DateColumn < 0)
        layout.DateColumn = take(byCells(notDates, dates));

    layout.AmountColumn = take(named(
        {u"billing amount", u"amount", u"betrag", u"montant", u"importe", u"bedrag", u"umsatz"},
        notAmounts, amounts));
    if (layout.AmountColumn < 0) {
        layout.DebitColumn = take(named(
            {u"debit", u"paid out", u"money out", u"withdrawal", u"charge", u"soll", u"belastung"},
            notDebits, amounts));
        layout.CreditColumn = take(named(
            {u"credit", u"paid in", u"money in", u"deposit", u"payment", u"haben", u"gutschrift"},
            notCredits, amounts));
    }
    if (layout.AmountColumn < 0 && layout.DebitColumn < 0 && layout.CreditColumn < 0) {
        layout.AmountColumn = take(byCells(notAmounts, writtenAmounts));
        if (layout.AmountColumn < 0)
            layout.AmountColumn = take(byCells(notAmounts, amounts));
    }

    // A type column makes sense of amounts that are all positive.
    if (layout.AmountColumn >= 0 && cellsOf(layout.AmountColumn).negatives == 0) {
        const auto typeWords = [&](const ColumnCells& c) {
            return c.filled > 0 && c.typeWords == c.filled;
        };
        const auto hinted = {u"debit/credit", u"credit/debit", u"dr/cr", u"cr/dr",
                             u"d/c",          u"c/d",          u"s/h",   u"soll/haben",
                             u"type",         u"indicator",    u"flag",  u"sign"};
        for (int c = 0; c < columns && layout.TypeColumn < 0; ++c) {
            const ColumnCells& column = cellsOf(c);
            if (isTaken(c) || !typeWords(column))
                continue;
            if (containsAny(headerOf(c), hinted) || column.plainTypeWords == column.filled)
                layout.TypeColumn = take(c);
        }
    }

    layout.DescriptionColumn = take(named(
        {u"payee", u"merchant", u"description", u"beneficiary", u"counterparty", u"empf\u00e4nger",
         u"auftraggeber", u"beg\u00fcnstigter", u"name", u"verwendungszweck", u"buchungstext",
         u"details", u"memo", u"narrative", u"libell\u00e9", u"concepto", u"text"},
        notTexts, any));
    if (layout.DescriptionColumn < 0) {
        // The column of the longest texts, but a column of IBANs or card
        // numbers, or one that is the same in every row, only when no other
        // has texts.
        for (const bool strict : {true, false}) {
            qsizetype longest = 0;
            for (int c = 0; c < columns; ++c) {
                const ColumnCells& column = cellsOf(c);
                if (isTaken(c) || !texts(column))
                    continue;
                if (strict && (constant(c) || column.identifiers == column.plain ||
                               containsAny(headerOf(c), notTexts)))
                    continue;
                if (column.length > longest) {
                    longest = column.length;
                    layout.DescriptionColumn = c;
                }
            }
            if (layout.DescriptionColumn >= 0)
                break;
        }
    }

    if (const std::optional<DateOrderGuess> order = csvDateOrder(table, layout))
        layout.Order = order->Order;
    return layout;
}

} // namespace

CsvLayout guessCsvLayout(const QString& text)
{
    CsvLayout layout;
    layout.Separator = guessCsvSeparator(text);
    layout.DecimalMark = layout.Separator == u';' ? QChar(u',') : QChar(u'.');
    const Result<CsvTable> split = splitCsv(text, layout.Separator);
    if (!split || split.value().rowCount() == 0)
        return layout;
    const CsvTable& table = split.value();
    const int first = csvFirstTransactionRow(table, layout.DecimalMark);
    layout.StartRow = first > 0 && canNameColumns(table, first - 1, first) ? first - 1 : first;
    return guessColumns(table, layout);
}

CsvLayout guessCsvColumns(const QString& text, CsvLayout layout)
{
    const Result<CsvTable> split = splitCsv(text, layout.Separator);
    if (!split)
        return layout;
    return guessColumns(split.value(), layout);
}

std::optional<DateOrderGuess> csvDateOrder(const CsvTable& table, const CsvLayout& layout)
{
    if (layout.DateColumn < 0)
        return std::nullopt;
    std::vector<QStringView> dates;
    for (qsizetype r = qsizetype(layout.StartRow) + (layout.HeaderRow ? 1 : 0);
         r < table.rowCount(); ++r)
        dates.push_back(table.cell(r, layout.DateColumn));
    return guessDateOrder(dates, layout.DecimalMark == u',');
}

std::optional<bool> readCsvCharge(QStringView cell)
{
    const QString word = cell.trimmed().toString().toLower();
    for (const char16_t* charge : {u"debit", u"d", u"dr", u"db", u"s", u"soll", u"charge", u"sale",
                                   u"purchase", u"withdrawal"})
        if (word == QStringView(charge))
            return true;
    for (const char16_t* credit :
         {u"credit", u"c", u"cr", u"h", u"haben", u"payment", u"refund", u"return", u"deposit"})
        if (word == QStringView(credit))
            return false;
    return std::nullopt;
}

QString csvLayoutKey(const CsvTable& table, const CsvLayout& layout)
{
    if (table.rowCount() == 0)
        return QString();
    const qsizetype row = std::clamp<qsizetype>(layout.StartRow, 0, table.rowCount() - 1);
    if (layout.HeaderRow)
        return table.cells(row).join(layout.Separator);
    return QStringLiteral("(no header, %1 columns)").arg(table.cellCount(row));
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
// Kept since the start row and the type column were chosen; a layout saved
// before has neither.
const QString StartKey = QStringLiteral("start");
const QString TypeKey = QStringLiteral("type");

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
    values[StartKey] = layout.StartRow;
    values[TypeKey] = layout.TypeColumn;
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
        !column(DescriptionKey, layout.DescriptionColumn) || !column(TypeKey, layout.TypeColumn))
        return std::nullopt;
    bool startRead = false;
    layout.StartRow = values.value(StartKey, 0).toInt(&startRead);
    if (!startRead || layout.StartRow < 0)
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

    // The rows above the start row are no part of the statement.
    const std::size_t startRow = std::size_t(std::max(0, layout.StartRow));
    const bool header = layout.HeaderRow && startRow < std::size_t(table.rowCount());
    const auto columnName = [header, startRow, &table](int column) {
        const QStringView name =
            header ? table.cell(qsizetype(startRow), column).trimmed() : QStringView();
        if (!name.isEmpty())
            return QStringLiteral("\"%1\"").arg(name.left(40));
        return QString::number(column + 1);
    };
    // The type column tells the sign of a single amount column only.
    const int typeColumn = layout.AmountColumn >= 0 ? layout.TypeColumn : -1;

    Statement statement;
    statement.Format = QStringLiteral("CSV");
    statement.Lines.reserve(std::size_t(table.rowCount()));
    for (std::size_t r = startRow + (layout.HeaderRow ? 1 : 0); r < std::size_t(table.rowCount());
         ++r) {
        const auto cellOf = [&table, r](int column) { return cellAt(table, r, column); };
        const int line = table.line(qsizetype(r));
        const int needed = std::max({layout.DateColumn, layout.AmountColumn, layout.DebitColumn,
                                     layout.CreditColumn, layout.DescriptionColumn, typeColumn}) +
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
            if (typeColumn >= 0) {
                const QString type = cellOf(typeColumn);
                const std::optional<bool> charge = readCsvCharge(type);
                if (!charge)
                    return Result<Statement>::failure(lineReason(
                        line, QStringLiteral("\"%1\" in column %2 says neither debit nor credit.")
                                  .arg(type.left(40), columnName(typeColumn))));
                const Currency written = *read.value();
                const Currency magnitude = written.isNegative() ? -written : written;
                amount = *charge ? -magnitude : magnitude;
            } else {
                amount = layout.ChargesPositive ? -*read.value() : *read.value();
            }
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
