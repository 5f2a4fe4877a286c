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

Section sectionOf(QStringView header)
{
    if (!header.startsWith(u"!Type:", Qt::CaseInsensitive))
        return Section::Other;
    const QStringView type = header.sliced(6).trimmed();
    if (type.compare(u"CCard", Qt::CaseInsensitive) == 0 ||
        type.compare(u"Bank", Qt::CaseInsensitive) == 0)
        return Section::Transactions;
    return Section::Other;
}

// The fields a Bank or CCard record may carry besides those read.
bool isKnownField(QChar code)
{
    static constexpr std::array<char16_t, 9> Known = {u'N', u'C', u'A', u'S', u'E',
                                                      u'$', u'%', u'F', u'K'};
    return std::find(Known.begin(), Known.end(), code.unicode()) != Known.end();
}

// The date order under which every record's date reads; MDY first.
std::optional<DateOrder> orderOfDates(const std::vector<QifRecord>& records)
{
    for (const DateOrder order : {DateOrder::MDY, DateOrder::DMY, DateOrder::YMD}) {
        const bool all = std::all_of(records.begin(), records.end(), [order](const QifRecord& r) {
            return readNumericDate(r.date, order).has_value();
        });
        if (all)
            return order;
    }
    return std::nullopt;
}

} // namespace

Result<Statement> readQif(QByteArrayView bytes)
{
    const auto failure = [](int line, const QString& problem) {
        return Result<Statement>::failure(lineReason(line, problem));
    };

    const QString text = decodeStatementText(bytes);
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
            if (inRecord)
                return failure(record.line, QStringLiteral("the record that starts here does "
                                                           "not end with a line \"^\"."));
            const QStringView header = line.trimmed();
            if (header.startsWith(u"!Option:", Qt::CaseInsensitive) ||
                header.startsWith(u"!Clear:", Qt::CaseInsensitive))
                continue;
            section = sectionOf(header);
            sawTransactions = sawTransactions || section == Section::Transactions;
            continue;
        }
        if (section == Section::None)
            return failure(
                lineNumber,
                QStringLiteral("a QIF file starts with a line such as \"!Type:CCard\"."));

        const QChar code = line.front();
        const QString value = line.sliced(1).trimmed().toString();
        if (code == u'^') {
            if (section == Section::Transactions && inRecord) {
                if (record.dateLine == 0)
                    return failure(record.line,
                                   QStringLiteral("the transaction that starts here has no "
                                                  "date (D)."));
                if (record.amountLine == 0 && record.otherAmountLine == 0)
                    return failure(record.line,
                                   QStringLiteral("the transaction that starts here has no "
                                                  "amount (T)."));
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
    if (inRecord)
        return failure(record.line,
                       QStringLiteral("the record that starts here does not end with a line "
                                      "\"^\"."));
    if (!sawTransactions)
        return Result<Statement>::failure(
            QStringLiteral("The file has no !Type:CCard or !Type:Bank section."));

    const std::optional<DateOrder> order = orderOfDates(records);
    Statement statement;
    statement.Format = QStringLiteral("QIF");
    statement.Lines.reserve(records.size());
    for (const QifRecord& r : records) {
        // With no order that fits every date, the first date that is no
        // month-first date is the one to name.
        const std::optional<QDate> date = readNumericDate(r.date, order.value_or(DateOrder::MDY));
        if (!date)
            return failure(r.dateLine, QStringLiteral("\"%1\" is not a date.").arg(r.date));
        std::optional<Currency> amount = readStatementAmount(r.amount, u'.');
        if (!amount)
            amount = readStatementAmount(r.amount, u',');
        if (!amount)
            return failure(r.amountLine, QStringLiteral("\"%1\" is not an amount.").arg(r.amount));

        StatementLine out;
        out.Line = r.line;
        out.Date = *date;
        out.Amount = *amount;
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
