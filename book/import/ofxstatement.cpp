#include "book/import/ofxstatement.h"

#include "book/records/format.h"

#include <algorithm>
#include <array>
#include <string>

namespace varnet {

namespace {

// Deeper than any OFX document nests (a card statement needs 7 levels).
constexpr int MaxDepth = 32;
constexpr qsizetype MaxNameLength = 64;

// The OFX transaction types (TRNTYPE).
constexpr std::array<const char16_t*, 18> TransactionTypes = {
    u"CREDIT", u"DEBIT",     u"INT",  u"DIV",         u"FEE",       u"SRVCHG",
    u"DEP",    u"ATM",       u"POS",  u"XFER",        u"CHECK",     u"PAYMENT",
    u"CASH",   u"DIRECTDEP", u"HOLD", u"DIRECTDEBIT", u"REPEATPMT", u"OTHER"};

// Leaves that a file may leave empty (<MEMO></MEMO>, <NAME>): without the DTD
// an empty element could be an aggregate, and what follows it its children.
constexpr std::array<const char16_t*, 20> KnownLeaves = {
    u"TRNTYPE", u"DTPOSTED", u"DTUSER",   u"DTAVAIL",  u"TRNAMT",       u"FITID",        u"SRVRTID",
    u"NAME",    u"MEMO",     u"PAYEEID",  u"CHECKNUM", u"REFNUM",       u"SIC",          u"ACCTID",
    u"BANKID",  u"BRANCHID", u"ACCTTYPE", u"MESSAGE",  u"CORRECTFITID", u"CORRECTACTION"};

bool isSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

bool isNameCharacter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
           c == u'.' || c == u'_' || c == u'-';
}

template <std::size_t N>
bool oneOf(const QString& name, const std::array<const char16_t*, N>& names)
{
    return std::any_of(names.begin(), names.end(),
                       [&name](const char16_t* n) { return name == QStringView(n); });
}

// The five entities of SGML and XML and numeric character references; a '&'
// that starts none of them stays.
QString decodeEntities(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out.append(text[i]);
            continue;
        }
        const qsizetype semicolon = text.indexOf(u';', i);
        if (semicolon < 0 || semicolon - i > 10) {
            out.append(u'&');
            continue;
        }
        const QStringView entity = text.sliced(i + 1, semicolon - i - 1);
        char32_t c = 0;
        if (entity == u"amp")
            c = u'&';
        else if (entity == u"lt")
            c = u'<';
        else if (entity == u"gt")
            c = u'>';
        else if (entity == u"quot")
            c = u'"';
        else if (entity == u"apos")
            c = u'\'';
        else if (entity.size() > 1 && entity[0] == u'#') {
            const bool hex = entity[1] == u'x' || entity[1] == u'X';
            bool ok = false;
            const uint code = entity.sliced(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
            if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
                c = char32_t(code);
        }
        if (c == 0) {
            out.append(u'&');
            continue;
        }
        out.append(QString::fromUcs4(&c, 1));
        i = semicolon;
    }
    return out;
}

// A piece of the file for a reason: up to 40 characters, not past its line.
QString shownText(QStringView text)
{
    QStringView shown = text.left(40);
    for (const QChar end : {QChar(u'\r'), QChar(u'\n')})
        if (const qsizetype at = shown.indexOf(end); at >= 0)
            shown = shown.left(at);
    return u'"' + shown.toString() + u'"';
}

QString element(const QString& name) { return u'<' + name + u'>'; }

// An OFX amount: a sign, digits and one decimal mark, a point or a comma (OFX
// allows either); no grouping.
std::optional<Currency> readOfxAmount(QStringView text)
{
    std::string plain;
    plain.reserve(std::size_t(text.size()));
    int marks = 0;
    for (const QChar c : text) {
        if (c == u',' || c == u'.') {
            plain.push_back('.');
            ++marks;
        } else if ((c >= u'0' && c <= u'9') || c == u'-' || c == u'+') {
            plain.push_back(char(c.unicode()));
        } else {
            return std::nullopt;
        }
    }
    if (marks > 1)
        return std::nullopt;
    return readAmount(plain);
}

// The date part of an OFX date-time: YYYYMMDD, then perhaps the time and the
// zone ("20260503120000.000[-5:EST]").
std::optional<QDate> readOfxDate(QStringView text)
{
    if (text.size() < 8)
        return std::nullopt;
    for (qsizetype i = 0; i < 8; ++i)
        if (text[i] < u'0' || text[i] > u'9')
            return std::nullopt;
    if (text.size() > 8) {
        const QChar next = text[8];
        if (!(next >= u'0' && next <= u'9') && next != u'.' && next != u'[')
            return std::nullopt;
    }
    const auto number = [&text](qsizetype from, qsizetype count) {
        int value = 0;
        for (qsizetype i = from; i < from + count; ++i)
            value = value * 10 + (text[i].unicode() - u'0');
        return value;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

StatementHint hintOfType(const QString& type)
{
    if (type == u"CASH" || type == u"ATM")
        return StatementHint::CashAdvance;
    if (type == u"FEE" || type == u"SRVCHG")
        return StatementHint::Fee;
    if (type == u"INT")
        return StatementHint::Interest;
    if (type == u"PAYMENT")
        return StatementHint::Payment;
    return StatementHint::None;
}

// The character set the header names: an OFX 1 header's CHARSET (or its
// ENCODING where CHARSET says NONE), an XML declaration's encoding.
QString declaredCharset(QByteArrayView bytes)
{
    const QByteArrayView start = bytes.first(std::min<qsizetype>(bytes.size(), 2048));
    const qsizetype body = start.indexOf("<OFX");
    const QByteArrayView header = body < 0 ? start : start.first(body);
    const auto value = [&header](QByteArrayView name) {
        const qsizetype at = header.indexOf(name);
        if (at < 0)
            return QByteArray();
        qsizetype end = at + name.size();
        while (end < header.size() && header[end] != '\r' && header[end] != '\n' &&
               header[end] != ' ' && header[end] != '"' && header[end] != '\'' &&
               header[end] != '?')
            ++end;
        return header.sliced(at + name.size(), end - at - name.size()).trimmed().toByteArray();
    };
    QByteArray name = value("CHARSET:");
    if (name.isEmpty() || name.toUpper() == "NONE")
        name = value("ENCODING:");
    if (name.isEmpty()) {
        name = value("encoding=\"");
        if (name.isEmpty())
            name = value("encoding='");
    }
    return QString::fromLatin1(name);
}

// A leaf element of a transaction, as the file writes it.
struct Field {
    QString value;
    int line = 0;
    int count = 0;
};

struct Transaction {
    int line = 0;
    int account = 0;
    Field type;
    Field posted;
    Field amount;
    Field name;
    Field memo;
    Field payeeName; // NAME inside a PAYEE aggregate
};

class OfxReader {
public:
    explicit OfxReader(QStringView text)
        : m_text(text)
    {}

    Result<Statement> read()
    {
        if (!readHeader() || !readBody())
            return Result<Statement>::failure(m_error);
        return std::move(m_statement);
    }

private:
    struct Open {
        QString name;
        int line = 0;
        int children = 0;
    };

    bool fail(int line, const QString& problem)
    {
        m_error = lineReason(line, problem);
        return false;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipSpace()
    {
        while (!atEnd() && isSpace(m_text[m_pos])) {
            if (m_text[m_pos] == u'\n')
                ++m_line;
            ++m_pos;
        }
    }

    // Moves to `to`, counting the lines it passes.
    void advanceTo(qsizetype to)
    {
        to = std::min(to, m_text.size());
        m_line += int(m_text.sliced(m_pos, to - m_pos).count(u'\n'));
        m_pos = to;
    }

    bool startsWith(QStringView prefix, Qt::CaseSensitivity cs = Qt::CaseSensitive) const
    {
        return m_text.sliced(m_pos).startsWith(prefix, cs);
    }

    // Passes over a comment, a processing instruction or a declaration; false
    // when it never ends.
    bool skipMarkup(QStringView close, const char* what)
    {
        const int line = m_line;
        const qsizetype end = m_text.indexOf(close, m_pos);
        if (end < 0)
            return fail(
                line,
                QStringLiteral("the %1 that opens here never closes.").arg(QLatin1String(what)));
        advanceTo(end + close.size());
        return true;
    }

    bool readHeader()
    {
        if (startsWith(u"\uFEFF"))
            ++m_pos;
        skipSpace();
        if (startsWith(u"<?xml", Qt::CaseInsensitive)) {
            // Version 2: the XML declaration and the OFX processing instruction.
            while (true) {
                skipSpace();
                if (startsWith(u"<?")) {
                    if (!skipMarkup(u"?>", "processing instruction"))
                        return false;
                } else if (startsWith(u"<!--")) {
                    if (!skipMarkup(u"-->", "comment"))
                        return false;
                } else {
                    break;
                }
            }
            return true;
        }
        if (startsWith(u"<")) // no header, as some banks write it
            return true;
        // Version 1: lines NAME:VALUE up to the first element.
        if (!startsWith(u"OFXHEADER:"))
            return fail(m_line, QStringLiteral("the file does not start with an OFX header "
                                               "(OFXHEADER:100)."));
        while (!atEnd() && m_text[m_pos] != u'<') {
            const int line = m_line;
            qsizetype end = m_text.indexOf(u'\n', m_pos);
            if (end < 0)
                end = m_text.size();
            const QStringView header = m_text.sliced(m_pos, end - m_pos).trimmed();
            if (!header.isEmpty() && !header.contains(u':'))
                return fail(
                    line,
                    QStringLiteral("%1 is not a header line NAME:VALUE.").arg(shownText(header)));
            if (header.startsWith(u"DATA:") && header.sliced(5).trimmed() != u"OFXSGML")
                return fail(line, QStringLiteral("the header names the data %1, not OFXSGML.")
                                      .arg(shownText(header.sliced(5))));
            advanceTo(end);
            skipSpace();
        }
        return true;
    }

    // The tag at m_pos ('<' seen): its name in capitals and whether it closes
    // or is empty (<NAME/>).
    bool readTag(QString& name, bool& closing, bool& empty)
    {
        const int line = m_line;
        const qsizetype end = m_text.indexOf(u'>', m_pos);
        const qsizetype nextOpen = m_text.indexOf(u'<', m_pos + 1);
        if (end < 0 || (nextOpen >= 0 && nextOpen < end))
            return fail(line, QStringLiteral("the tag %1 has no closing '>'.")
                                  .arg(shownText(m_text.sliced(m_pos).left(20))));
        QStringView inside = m_text.sliced(m_pos + 1, end - m_pos - 1);
        closing = inside.startsWith(u'/');
        if (closing)
            inside = inside.sliced(1);
        empty = !closing && inside.endsWith(u'/');
        if (empty)
            inside.chop(1);
        inside = inside.trimmed();
        const bool valid = !inside.isEmpty() && inside.size() <= MaxNameLength &&
                           std::all_of(inside.begin(), inside.end(), isNameCharacter);
        if (!valid)
            return fail(line, QStringLiteral("%1 is not an OFX element.")
                                  .arg(shownText(m_text.sliced(m_pos, end - m_pos + 1))));
        name = inside.toString().toUpper();
        advanceTo(end + 1);
        return true;
    }

    // The text after a start tag up to the next tag, with its CDATA sections;
    // false when it holds nothing but blanks.
    bool readValue(QString& value)
    {
        value.clear();
        bool cdata = false;
        while (!atEnd()) {
            qsizetype next = m_text.indexOf(u'<', m_pos);
            if (next < 0)
                next = m_text.size();
            value.append(decodeEntities(m_text.sliced(m_pos, next - m_pos)));
            advanceTo(next);
            if (!startsWith(u"<![CDATA["))
                break;
            const qsizetype close = m_text.indexOf(u"]]>", m_pos);
            if (close < 0) {
                fail(m_line, QStringLiteral("the CDATA section that opens here never closes."));
                return false;
            }
            value.append(m_text.sliced(m_pos + 9, close - m_pos - 9));
            advanceTo(close + 3);
            cdata = true;
        }
        value = value.trimmed();
        return cdata || !value.isEmpty();
    }

    // Passes over the end tag of the leaf just read, where the file writes one.
    void skipEndTag(const QString& name)
    {
        const qsizetype save = m_pos;
        const int saveLine = m_line;
        skipSpace();
        if (startsWith(u"</") && m_text.sliced(m_pos + 2).startsWith(name, Qt::CaseInsensitive)) {
            qsizetype end = m_pos + 2 + name.size();
            while (end < m_text.size() && isSpace(m_text[end]))
                ++end;
            if (end < m_text.size() && m_text[end] == u'>') {
                advanceTo(end + 1);
                return;
            }
        }
        m_pos = save;
        m_line = saveLine;
    }

    bool readBody()
    {
        bool rootSeen = false;
        bool rootClosed = false;
        QString name;
        QString value;
        while (true) {
            skipSpace();
            if (atEnd())
                break;
            const int line = m_line;
            if (m_text[m_pos] != u'<')
                return fail(line, QStringLiteral("the text %1 stands outside any element.")
                                      .arg(shownText(m_text.sliced(m_pos).left(20))));
            if (startsWith(u"<!--")) {
                if (!skipMarkup(u"-->", "comment"))
                    return false;
                continue;
            }
            if (startsWith(u"<?")) {
                if (!skipMarkup(u"?>", "processing instruction"))
                    return false;
                continue;
            }
            if (startsWith(u"<!") && !startsWith(u"<![CDATA[")) {
                if (!skipMarkup(u">", "declaration"))
                    return false;
                continue;
            }
            if (rootClosed)
                return fail(line, QStringLiteral("an element follows the end of <OFX>."));

            bool closing = false;
            bool empty = false;
            if (!readTag(name, closing, empty))
                return false;
            if (closing) {
                if (!close(name, line))
                    return false;
                rootClosed = m_stack.empty();
                continue;
            }
            if (!rootSeen) {
                if (name != u"OFX")
                    return fail(
                        line,
                        QStringLiteral("the first element is %1, not <OFX>.").arg(element(name)));
                rootSeen = true;
            } else if (m_stack.empty()) {
                return fail(line, QStringLiteral("%1 stands outside <OFX>.").arg(element(name)));
            }
            if (empty) {
                countChild();
                leaf(name, {}, line);
                continue;
            }
            const bool hasValue = readValue(value);
            if (!m_error.isEmpty())
                return false;
            if (hasValue || oneOf(name, KnownLeaves)) {
                countChild();
                leaf(name, value, line);
                skipEndTag(name);
                continue;
            }

            // An aggregate. One of its kind still open ends here: no OFX
            // aggregate holds another of its own.
            if (std::any_of(m_stack.begin(), m_stack.end(),
                            [&name](const Open& o) { return o.name == name; })) {
                if (!close(name, line))
                    return false;
            }
            if (int(m_stack.size()) >= MaxDepth)
                return fail(
                    line,
                    QStringLiteral("elements are nested deeper than %1 levels.").arg(MaxDepth));
            countChild();
            if (!opened(name, line))
                return false;
            m_stack.push_back(Open{name, line, 0});
        }
        if (!rootSeen)
            return fail(m_line, QStringLiteral("the file holds no <OFX> element."));
        if (!m_stack.empty()) {
            // The innermost element that holds others is the one left open; the
            // childless ones inside it were empty leaves.
            auto open = std::find_if(m_stack.rbegin(), m_stack.rend(),
                                     [](const Open& o) { return o.children > 0; });
            const Open& unclosed = open == m_stack.rend() ? m_stack.front() : *open;
            return fail(unclosed.line,
                        QStringLiteral("%1 is never closed.").arg(element(unclosed.name)));
        }
        return true;
    }

    void countChild()
    {
        if (!m_stack.empty())
            ++m_stack.back().children;
    }

    // The end tag of `name`: it closes that element and whatever is still
    // open inside it.
    bool close(const QString& name, int line)
    {
        auto found = std::find_if(m_stack.rbegin(), m_stack.rend(),
                                  [&name](const Open& o) { return o.name == name; });
        if (found == m_stack.rend())
            return fail(line, QStringLiteral("</%1> closes no element that is open.").arg(name));
        const std::size_t depth = std::size_t(m_stack.rend() - found) - 1;
        while (m_stack.size() > depth) {
            const Open inner = std::move(m_stack.back());
            m_stack.pop_back();
            if (inner.children == 0 && m_stack.size() > depth)
                leaf(inner.name, {}, inner.line); // an empty leaf, not an aggregate
            else
                finished(inner);
        }
        return true;
    }

    bool inside(QStringView name) const { return !m_stack.empty() && m_stack.back().name == name; }

    // The account of the statement being read, by its number; one with no
    // number for a statement that gives none.
    int accountOf(const QString& number)
    {
        auto found = std::find(m_statement.Accounts.begin(), m_statement.Accounts.end(), number);
        if (found != m_statement.Accounts.end())
            return int(found - m_statement.Accounts.begin());
        m_statement.Accounts.push_back(number);
        return int(m_statement.Accounts.size()) - 1;
    }

    bool opened(const QString& name, int line)
    {
        if (name == u"INVSTMTRS" || name == u"INVTRANLIST")
            return fail(line, QStringLiteral("this is an investment statement; only card and "
                                             "bank statements can be imported."));
        if (name == u"STMTRS" || name == u"CCSTMTRS")
            m_account = -1;
        if (name == u"STMTTRN") {
            if (!inside(u"BANKTRANLIST"))
                return fail(line, QStringLiteral("<STMTTRN> stands outside <BANKTRANLIST>."));
            if (m_account < 0)
                m_account = accountOf(QString());
            m_transaction = Transaction();
            m_transaction.line = line;
            m_transaction.account = m_account;
            m_inTransaction = true;
        }
        return true;
    }

    static void setField(Field& field, const QString& value, int line)
    {
        if (field.count++ > 0)
            return;
        field.value = value;
        field.line = line;
    }

    void leaf(const QString& name, const QString& value, int line)
    {
        if (m_stack.empty())
            return;
        const QString& parent = m_stack.back().name;
        if (parent == u"STMTTRN" && m_inTransaction) {
            if (name == u"TRNTYPE")
                setField(m_transaction.type, value, line);
            else if (name == u"DTPOSTED")
                setField(m_transaction.posted, value, line);
            else if (name == u"TRNAMT")
                setField(m_transaction.amount, value, line);
            else if (name == u"NAME")
                setField(m_transaction.name, value, line);
            else if (name == u"MEMO")
                setField(m_transaction.memo, value, line);
            return;
        }
        if (parent == u"PAYEE" && name == u"NAME" && m_inTransaction) {
            setField(m_transaction.payeeName, value, line);
            return;
        }
        if ((parent == u"CCACCTFROM" || parent == u"BANKACCTFROM") && name == u"ACCTID")
            m_account = accountOf(value);
    }

    // Why the transaction cannot be read; empty when it can.
    static QString problemOf(const Transaction& t, std::optional<QDate>& date,
                             std::optional<Currency>& amount)
    {
        const auto at = [](int line, const QString& problem) {
            return QStringLiteral("line %1: %2").arg(line).arg(problem);
        };
        const auto missing = [&](const char* name) {
            return at(t.line,
                      QStringLiteral("the transaction has no <%1>").arg(QLatin1String(name)));
        };
        const auto second = [&](const Field& field, const char* name) {
            return at(field.line,
                      QStringLiteral("the transaction has a second <%1>").arg(QLatin1String(name)));
        };
        if (t.type.count == 0)
            return missing("TRNTYPE");
        if (t.posted.count == 0)
            return missing("DTPOSTED");
        if (t.amount.count == 0)
            return missing("TRNAMT");
        if (t.type.count > 1)
            return second(t.type, "TRNTYPE");
        if (t.posted.count > 1)
            return second(t.posted, "DTPOSTED");
        if (t.amount.count > 1)
            return second(t.amount, "TRNAMT");
        if (!oneOf(t.type.value.toUpper(), TransactionTypes))
            return at(t.type.line, QStringLiteral("<TRNTYPE> %1 is not an OFX transaction type")
                                       .arg(shownText(t.type.value)));
        date = readOfxDate(t.posted.value);
        if (!date)
            return at(t.posted.line,
                      QStringLiteral("<DTPOSTED> %1 is not a date").arg(shownText(t.posted.value)));
        amount = readOfxAmount(t.amount.value);
        if (!amount)
            return at(
                t.amount.line,
                QStringLiteral("<TRNAMT> %1 is not an amount").arg(shownText(t.amount.value)));
        return {};
    }

    void finished(const Open& closed)
    {
        if (closed.name != u"STMTTRN" || !m_inTransaction)
            return;
        m_inTransaction = false;
        const Transaction& t = m_transaction;
        StatementLine line;
        line.Line = t.line;
        line.Account = t.account;
        std::optional<QDate> date;
        std::optional<Currency> amount;
        line.Problem = problemOf(t, date, amount);
        line.Description = t.name.count > 0 ? t.name.value : t.payeeName.value;
        line.Memo = t.memo.value;
        if (line.Problem.isEmpty()) {
            line.Date = *date;
            line.Amount = *amount;
            line.Hint = hintOfType(t.type.value.toUpper());
        }
        if (line.Hint == StatementHint::None &&
            hintFromText(line.Description + u' ' + line.Memo) == StatementHint::CashAdvance)
            line.Hint = StatementHint::CashAdvance;
        m_statement.Lines.push_back(std::move(line));
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    std::vector<Open> m_stack;
    Transaction m_transaction;
    bool m_inTransaction = false;
    int m_account = -1;
    Statement m_statement;
    QString m_error;
};

} // namespace

Result<Statement> readOfx(QByteArrayView bytes)
{
    const DecodedText text = decodeStatement(bytes, declaredCharset(bytes));
    Result<Statement> read = OfxReader(text.Text).read();
    if (!read)
        return read;
    Statement statement = std::move(read).value();
    statement.Format = QStringLiteral("OFX");
    statement.Encoding = encodingName(text.Encoding);
    // Only the accounts with transactions: a file may list an account whose
    // statement holds none.
    std::vector<int> renumbered(statement.Accounts.size(), -1);
    std::vector<QString> accounts;
    for (StatementLine& line : statement.Lines) {
        int& to = renumbered[std::size_t(line.Account)];
        if (to < 0) {
            to = int(accounts.size());
            accounts.push_back(statement.Accounts[std::size_t(line.Account)]);
        }
        line.Account = to;
    }
    statement.Accounts = std::move(accounts);
    return statement;
}

} // namespace varnet
