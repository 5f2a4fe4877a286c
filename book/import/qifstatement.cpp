#include "book/import/qifstatement.h"

#include <QStringList>

#include <array>

namespace varnet {

namespace {

enum class Section { None, Transactions, Other };

// One record as its lines give it.
struct QifRecord {
    int line = 0;
    int dateLine = 0;
    int amountLine = 0;
    QString date;
    QString amount;
    int otherAmountLine = 0; // U: the amount again, with more decimals in some files
    QString otherAmount;
    QString payee;
    QString memo;
    QString category;
};

// The sections of transactions: a card's, a bank account's, cash, and other
// assets and liabilities, which some programs export a card as.
Section sectionOf(QStringView header)
{
    if (!header.startsWith(u"!Type:", Qt::CaseInsensitive))
        return Section::Other;
    QString type = header.sliced(6).trimmed().toString();
    type.remove(u' ');
    for (const char16_t* name : {u"CCard", u"Bank", u"Cash", u"OthA", u"OthL"})
        if (type.compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return Section::Transactions;
    return Section::Other;
}

// The fields a Bank or CCard record may carry besides those read.
constexpr std::array<DateOrder, 3> Orders = {DateOrder::MDY, DateOrder::DMY, DateOrder::YMD};

bool isKnownField(QChar code)
{
    static constexpr std::array<char16_t, 9> Known = {u'N', u'C', u'A', u'S', u'E',
                                                      u'$', u'%', u'F', u'K'};
    return std::find(Known.begin(), Known.end(), code.unicode()) != Known.end();
}

// An amount written with a decimal comma: a comma and one or two digits at
// its end, and no point after the comma (-12,50, 1.234,5).
bool hasDecimalComma(QStringView amount)
{
    amount = amount.trimmed();
    const qsizetype comma = amount.lastIndexOf(u',');
    if (comma < 0)
        return false;
    const QStringView decimals = amount.sliced(comma + 1);
    return (decimals.size() == 1 || decimals.size() == 2) &&
           std::all_of(decimals.begin(), decimals.end(),
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

Result<Statement> readQif(QByteArrayView bytes, std::optional<DateOrder> order)
{
    const auto failure = [](int line, const QString& problem) {
        return Result<Statement>::failure(lineReason(line, problem));
    };

    const DecodedText decoded = decodeStatement(bytes);
    const QString& text = decoded.Text;
    std::vector<QifRecord> records;
    Section section = Section::None;
    bool sawTransactions = false;
    QifRecord record;
    bool inRecord = false;

    int lineNumber = 0;
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype to = text.indexOf(u'\n', from);
        if (to < 0)
            to = text.size();
        QStringView line = QStringView(text).sliced(from, to - from);
        from = to + 1;
        ++lineNumber;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty()) {
            if (to == text.size())
                break;
            continue;
        }

        if (line.front() == u'!') {
            // A list (of categories, classes, accounts) may leave its last
            // record open; a transaction may not.
            if (inRecord && section == Section::Transactions)
                return failure(record.line, QStringLiteral("the record that starts here does "
                                                           "not end with a line \"^\"."));
            record = QifRecord();
            inRecord = false;
            const QStringView header = line.trimmed();
            if (header.startsWith(u"!Option:", Qt::CaseInsensitive) ||
                header.startsWith(u"!Clear:", Qt::CaseInsensitive))
                continue;
            section = sectionOf(header);
            sawTransactions = sawTransactions || section == Section::Transactions;
            continue;
        }
        // Before the first section: comments, as some exporters write them.
        if (section == Section::None)
            continue;

        const QChar code = line.front();
        const QString value = line.sliced(1).trimmed().toString();
        if (code == u'^') {
            if (section == Section::Transactions && inRecord) {
                if (record.amountLine == 0) {
                    record.amount = record.otherAmount;
                    record.amountLine = record.otherAmountLine;
                }
                records.push_back(record);
            }
            record = QifRecord();
            inRecord = false;
            continue;
        }
        if (!inRecord) {
            inRecord = true;
            record.line = lineNumber;
        }
        if (section != Section::Transactions)
            continue;

        // A field that is checked later keeps the line it came from.
        const auto keep = [&value, lineNumber](QString& field, int& fieldLine) {
            field = value;
            fieldLine = lineNumber;
        };
        switch (code.unicode()) {
        case u'D':
            keep(record.date, record.dateLine);
            break;
        case u'T':
            keep(record.amount, record.amountLine);
            break;
        case u'U':
            keep(record.otherAmount, record.otherAmountLine);
            break;
        case u'P':
            record.payee = value;
            break;
        case u'M':
            record.memo = value;
            break;
        case u'L':
            record.category = value;
            break;
        default:
            if (!isKnownField(code))
                return failure(lineNumber,
                               QStringLiteral("\"%1\" is not a field of a QIF transaction.")
                                   .arg(line.left(40).toString()));
            break;
        }
    }
    if (inRecord && section == Section::Transactions)
        return failure(record.line,
                       QStringLiteral("the record that starts here does not end with a line "
                                      "\"^\"."));
    if (!sawTransactions)
        return Result<Statement>::failure(QStringLiteral(
            "The file has no !Type:CCard, !Type:Bank, !Type:Cash or !Type:Oth section."));

    // A file that writes one amount with a decimal comma writes them all so.
    const bool decimalComma = std::any_of(records.begin(), records.end(), [](const QifRecord& r) {
        return hasDecimalComma(r.amount);
    });
    std::vector<QStringView> dates;
    dates.reserve(records.size());
    for (const QifRecord& r : records)
        dates.push_back(r.date);
    const DateOrderGuess guess = guessDateOrder(dates, decimalComma);
    const DateOrder used = order.value_or(guess.Order);

    Statement statement;
    statement.Format = QStringLiteral("QIF");
    statement.Encoding = encodingName(decoded.Encoding);
    statement.Dates = guess;
    statement.Lines.reserve(records.size());
    const auto at = [](int line, const QString& problem) {
        return QStringLiteral("line %1: %2").arg(line).arg(problem);
    };
    for (const QifRecord& r : records) {
        StatementLine out;
        out.Line = r.line;
        const std::optional<QDate> date = readNumericDate(r.date, used);
        std::optional<Currency> amount = readStatementAmount(r.amount, decimalComma ? u',' : u'.');
        if (r.dateLine == 0) {
            out.Problem = at(r.line, QStringLiteral("the transaction has no date (D)"));
        } else if (r.amountLine == 0) {
            out.Problem = at(r.line, QStringLiteral("the transaction has no amount (T)"));
        } else if (!date) {
            const bool readsOtherwise =
                std::any_of(Orders.begin(), Orders.end(),
                            [&r](DateOrder o) { return readNumericDate(r.date, o).has_value(); });
            out.Problem =
                at(r.dateLine, readsOtherwise ? notADateIn(used)
                                              : QStringLiteral("\"%1\" is not a date").arg(r.date));
        } else if (!amount) {
            out.Problem = at(r.amountLine, QStringLiteral("\"%1\" is not an amount").arg(r.amount));
        } else {
            out.Date = *date;
            out.Amount = *amount;
        }
        out.Description = r.payee;
        out.Memo = r.memo;
        out.Hint = hintFromText(r.category);
        if (out.Hint == StatementHint::None)
            out.Hint = hintFromText(r.payee + u' ' + r.memo);
        statement.Lines.push_back(std::move(out));
    }
    return statement;
}

} // namespace varnet
