#include "book/import/ofxstatement.h"

#include "book/records/format.h"

#include <QFile>
#include <QTemporaryDir>

#include <libofx/libofx.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace varnet {

namespace {

// Deeper than any OFX document nests (a card statement needs 7 levels); bounds
// libofx's parser, which slows to minutes on thousands of levels.
constexpr int MaxDepth = 32;
constexpr std::size_t MaxNameLength = 64;

const QString OfxFormat = QStringLiteral("OFX");

// A leaf element of a transaction or an account, as the file writes it.
struct Field {
    std::string value;
    int line = 0;
    bool present = false;
};

// One <STMTTRN> as the structure check read it.
struct RawTransaction {
    int line = 0;
    std::size_t begin = 0; // the '<' of <STMTTRN>
    std::size_t end = 0;   // after the '>' of </STMTTRN>
    Field type;
    Field posted;
    Field amount;
    Field fitid;
    Field name;
    Field memo;
    Field payeeName; // NAME inside a PAYEE aggregate
    Currency value;
    QDate date;
};

struct ScanResult {
    std::size_t root = 0; // the '<' of <OFX>
    std::vector<RawTransaction> transactions;
    std::string account;
    int transactionLists = 0;
};

// The OFX transaction types (TRNTYPE).
constexpr std::array<std::string_view, 18> TransactionTypes = {
    "CREDIT", "DEBIT",     "INT",  "DIV",         "FEE",       "SRVCHG",
    "DEP",    "ATM",       "POS",  "XFER",        "CHECK",     "PAYMENT",
    "CASH",   "DIRECTDEP", "HOLD", "DIRECTDEBIT", "REPEATPMT", "OTHER"};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// The five entities of SGML and XML and numeric character references, for the
// values compared with libofx's (FITID, ACCTID).
std::string decodeEntities(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out.push_back(text[i]);
            continue;
        }
        const std::size_t semicolon = text.find(';', i);
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out.push_back('&');
            continue;
        }
        const std::string_view entity = text.substr(i + 1, semicolon - i - 1);
        char c = 0;
        if (entity == "amp")
            c = '&';
        else if (entity == "lt")
            c = '<';
        else if (entity == "gt")
            c = '>';
        else if (entity == "quot")
            c = '"';
        else if (entity == "apos")
            c = '\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string digits(entity.substr(hex ? 2 : 1));
            char* end = nullptr;
            const long code = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
            if (!digits.empty() && end && *end == 0 && code > 0 && code < 128)
                c = static_cast<char>(code);
        }
        if (c == 0) {
            out.push_back('&');
            continue;
        }
        out.push_back(c);
        i = semicolon;
    }
    return out;
}

// A piece of the file for a reason: up to 40 bytes, not past its line.
QString shownText(std::string_view text)
{
    std::string_view shown = text.substr(0, 40);
    shown = shown.substr(0, shown.find_first_of("\r\n"));
    return u'"' + QString::fromLatin1(shown.data(), static_cast<qsizetype>(shown.size())) + u'"';
}

QString element(std::string_view name)
{
    return u'<' + QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())) + u'>';
}

// An OFX amount: a sign, digits and one decimal mark, a point or a comma (OFX
// allows either); no grouping.
std::optional<Currency> readOfxAmount(std::string_view text)
{
    std::string plain(text);
    std::size_t marks = 0;
    for (char& c : plain) {
        if (c == ',' || c == '.') {
            c = '.';
            ++marks;
        } else if (!(c >= '0' && c <= '9') && c != '-' && c != '+') {
            return std::nullopt;
        }
    }
    if (marks > 1 || plain.find(',') != std::string::npos)
        return std::nullopt;
    return readAmount(plain);
}

// The date part of an OFX date-time: YYYYMMDD, then perhaps the time and the
// zone ("20260503120000.000[-5:EST]").
std::optional<QDate> readOfxDate(std::string_view text)
{
    if (text.size() < 8)
        return std::nullopt;
    for (std::size_t i = 0; i < 8; ++i)
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
    if (text.size() > 8) {
        const char next = text[8];
        if (!(next >= '0' && next <= '9') && next != '.' && next != '[')
            return std::nullopt;
    }
    const auto number = [&text](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    const QDate date(number(0, 4), number(4, 2), number(6, 2));
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// The structure check: a single pass over the bytes that follows the elements
// the way an SGML parser with the OFX DTD would, without the DTD. An element
// followed by text is a leaf with that value (its end tag may follow or not);
// one followed by another tag is an aggregate, which must be closed. An
// aggregate that holds nothing when its parent closes was an empty leaf.
class OfxScanner {
public:
    explicit OfxScanner(QByteArrayView bytes)
        : m_text(bytes.data(), static_cast<std::size_t>(bytes.size()))
    {}

    Result<ScanResult> scan()
    {
        if (!readHeader())
            return failure();
        if (!readBody())
            return failure();
        return std::move(m_result);
    }

private:
    struct Open {
        std::string name;
        int line = 0;
        int children = 0;
        std::size_t begin = 0;
    };

    Result<ScanResult> failure() const { return Result<ScanResult>::failure(m_error); }

    bool fail(int line, const QString& problem)
    {
        m_error = lineReason(line, problem);
        return false;
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    void skipSpace()
    {
        while (!atEnd() && isSpace(m_text[m_pos])) {
            if (m_text[m_pos] == '\n')
                ++m_line;
            ++m_pos;
        }
    }

    // Moves past `count` bytes, counting the lines they end.
    void advance(std::size_t count)
    {
        const std::size_t to = std::min(m_text.size(), m_pos + count);
        m_line +=
            static_cast<int>(std::count(m_text.begin() + static_cast<std::ptrdiff_t>(m_pos),
                                        m_text.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
        m_pos = to;
    }

    bool startsWith(std::string_view prefix) const
    {
        return m_text.substr(m_pos, prefix.size()) == prefix;
    }

    // Passes over a comment or a processing instruction; false when it never
    // ends.
    bool skipMarkup(std::string_view close, const char* what)
    {
        const int line = m_line;
        const std::size_t end = m_text.find(close, m_pos);
        if (end == std::string_view::npos)
            return fail(
                line,
                QStringLiteral("the %1 that opens here never closes.").arg(QLatin1String(what)));
        advance(end + close.size() - m_pos);
        return true;
    }

    bool readHeader()
    {
        if (startsWith("\xEF\xBB\xBF"))
            m_pos += 3;
        skipSpace();
        if (startsWith("<?xml") || startsWith("<?XML")) {
            // Version 2: the XML declaration and the OFX processing instruction.
            while (true) {
                skipSpace();
                if (startsWith("<?")) {
                    if (!skipMarkup("?>", "processing instruction"))
                        return false;
                } else if (startsWith("<!--")) {
                    if (!skipMarkup("-->", "comment"))
                        return false;
                } else {
                    break;
                }
            }
            return true;
        }
        if (startsWith("<")) // no header, as some banks write it
            return true;
        // Version 1: lines NAME:VALUE up to the first element.
        if (!startsWith("OFXHEADER:"))
            return fail(m_line, QStringLiteral("the file does not start with an OFX header "
                                               "(OFXHEADER:100)."));
        while (!atEnd() && m_text[m_pos] != '<') {
            const int line = m_line;
            std::size_t end = m_text.find('\n', m_pos);
            if (end == std::string_view::npos)
                end = m_text.size();
            const std::string_view header = trimmed(m_text.substr(m_pos, end - m_pos));
            if (!header.empty() && header.find(':') == std::string_view::npos)
                return fail(
                    line,
                    QStringLiteral("%1 is not a header line NAME:VALUE.").arg(shownText(header)));
            if (header.substr(0, 5) == "DATA:" && trimmed(header.substr(5)) != "OFXSGML")
                return fail(line, QStringLiteral("the header names the data %1, not OFXSGML.")
                                      .arg(shownText(header.substr(5))));
            advance(end - m_pos);
            skipSpace();
        }
        return true;
    }

    // The tag at m_pos ('<' seen): its name and whether it closes or is
    // empty (<NAME/>).
    bool readTag(std::string& name, bool& closing, bool& empty)
    {
        const int line = m_line;
        const std::size_t end = m_text.find('>', m_pos);
        const std::size_t nextOpen = m_text.find('<', m_pos + 1);
        if (end == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < end))
            return fail(line, QStringLiteral("the tag %1 has no closing '>'.")
                                  .arg(shownText(m_text.substr(m_pos, 20))));
        std::string_view inside = m_text.substr(m_pos + 1, end - m_pos - 1);
        closing = !inside.empty() && inside.front() == '/';
        if (closing)
            inside.remove_prefix(1);
        empty = !closing && !inside.empty() && inside.back() == '/';
        if (empty)
            inside.remove_suffix(1);
        const bool valid = !inside.empty() && inside.size() <= MaxNameLength &&
                           std::all_of(inside.begin(), inside.end(), [](char c) {
                               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                                      (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
                           });
        if (!valid)
            return fail(line, QStringLiteral("%1 is not an OFX element.")
                                  .arg(shownText(m_text.substr(m_pos, end - m_pos + 1))));
        name = upper(inside);
        advance(end + 1 - m_pos);
        return true;
    }

    bool readBody()
    {
        bool rootSeen = false;
        bool rootClosed = false;
        while (true) {
            skipSpace();
            if (atEnd())
                break;
            const int line = m_line;
            const std::size_t begin = m_pos;
            if (m_text[m_pos] != '<')
                return fail(line, QStringLiteral("the text %1 stands outside any element.")
                                      .arg(shownText(m_text.substr(m_pos, 20))));
            if (startsWith("<!--")) {
                if (!skipMarkup("-->", "comment"))
                    return false;
                continue;
            }
            if (startsWith("<?")) {
                if (!skipMarkup("?>", "processing instruction"))
                    return false;
                continue;
            }
            if (rootClosed)
                return fail(line, QStringLiteral("an element follows the end of <OFX>."));

            std::string name;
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
                if (name != "OFX")
                    return fail(
                        line,
                        QStringLiteral("the first element is %1, not <OFX>.").arg(element(name)));
                rootSeen = true;
            } else if (m_stack.empty()) {
                return fail(line, QStringLiteral("%1 stands outside <OFX>.").arg(element(name)));
            }
            if (!m_stack.empty())
                ++m_stack.back().children;
            if (empty) {
                if (!leaf(name, {}, line))
                    return false;
                continue;
            }

            // Text up to the next tag: the value of a leaf.
            const std::size_t next = m_text.find('<', m_pos);
            const std::size_t valueEnd = next == std::string_view::npos ? m_text.size() : next;
            const std::string_view value = trimmed(m_text.substr(m_pos, valueEnd - m_pos));
            if (!value.empty()) {
                advance(valueEnd - m_pos);
                if (!leaf(name, value, line))
                    return false;
                // Its end tag, where the file writes one.
                skipSpace();
                const std::string endTag = "</" + name + ">";
                if (m_text.size() - m_pos >= endTag.size() &&
                    upper(m_text.substr(m_pos, endTag.size())) == endTag)
                    advance(endTag.size());
                continue;
            }
            if (static_cast<int>(m_stack.size()) >= MaxDepth)
                return fail(
                    line,
                    QStringLiteral("elements are nested deeper than %1 levels.").arg(MaxDepth));
            if (!opened(name, line, begin))
                return false;
            m_stack.push_back(Open{name, line, 0, begin});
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

    bool close(const std::string& name, int line)
    {
        // Childless elements above the one closed were empty leaves.
        std::size_t depth = m_stack.size();
        while (depth > 0 && m_stack[depth - 1].name != name && m_stack[depth - 1].children == 0)
            --depth;
        if (depth == 0 || m_stack[depth - 1].name != name) {
            if (m_stack.empty())
                return fail(line, QStringLiteral("</%1> closes no element.")
                                      .arg(QString::fromLatin1(name.data())));
            const Open& top = m_stack.back();
            return fail(line, QStringLiteral("</%1> does not close %2, opened on line %3.")
                                  .arg(QString::fromLatin1(name.data()), element(top.name))
                                  .arg(top.line));
        }
        while (m_stack.size() > depth) {
            const Open inner = m_stack.back();
            m_stack.pop_back();
            if (!leaf(inner.name, {}, inner.line))
                return false;
        }
        const Open closed = m_stack.back();
        m_stack.pop_back();
        return finished(closed);
    }

    // A parent of the element about to be pushed, by name.
    bool inside(std::string_view name) const
    {
        return !m_stack.empty() && m_stack.back().name == name;
    }

    bool opened(const std::string& name, int line, std::size_t begin)
    {
        if (name == "INVSTMTRS" || name == "INVTRANLIST")
            return fail(line, QStringLiteral("this is an investment statement; only card and "
                                             "bank statements can be imported."));
        if (name == "BANKTRANLIST")
            ++m_result.transactionLists;
        if (name == "STMTTRN") {
            if (!inside("BANKTRANLIST"))
                return fail(line, QStringLiteral("<STMTTRN> stands outside <BANKTRANLIST>."));
            m_transaction = RawTransaction();
            m_transaction.line = line;
            m_transaction.begin = begin;
            m_inTransaction = true;
        }
        return true;
    }

    bool setField(Field& field, std::string_view name, std::string_view value, int line)
    {
        if (field.present)
            return fail(line, QStringLiteral("the transaction that starts on line %1 has a "
                                             "second %2.")
                                  .arg(m_transaction.line)
                                  .arg(element(name)));
        field.value = std::string(value);
        field.line = line;
        field.present = true;
        return true;
    }

    bool leaf(const std::string& name, std::string_view value, int line)
    {
        if (m_stack.empty())
            return true;
        const std::string& parent = m_stack.back().name;
        if (parent == "STMTTRN" && m_inTransaction) {
            if (name == "TRNTYPE")
                return setField(m_transaction.type, name, value, line);
            if (name == "DTPOSTED")
                return setField(m_transaction.posted, name, value, line);
            if (name == "TRNAMT")
                return setField(m_transaction.amount, name, value, line);
            if (name == "FITID")
                return setField(m_transaction.fitid, name, value, line);
            if (name == "NAME")
                return setField(m_transaction.name, name, value, line);
            if (name == "MEMO")
                return setField(m_transaction.memo, name, value, line);
            return true;
        }
        if (parent == "PAYEE" && name == "NAME" && m_inTransaction)
            return setField(m_transaction.payeeName, name, value, line);
        if ((parent == "CCACCTFROM" || parent == "BANKACCTFROM") && name == "ACCTID") {
            const std::string account = decodeEntities(value);
            if (!m_result.account.empty() && m_result.account != account)
                return fail(line, QStringLiteral("the file holds the statements of more than "
                                                 "one account; import one at a time."));
            m_result.account = account;
        }
        return true;
    }

    bool finished(const Open& closed)
    {
        if (closed.name != "STMTTRN" || !m_inTransaction)
            return true;
        m_inTransaction = false;
        RawTransaction& t = m_transaction;
        t.end = m_pos;
        const auto missing = [&](const char* name) {
            return fail(t.line, QStringLiteral("the transaction that starts here has no <%1>.")
                                    .arg(QLatin1String(name)));
        };
        if (!t.type.present)
            return missing("TRNTYPE");
        if (!t.posted.present)
            return missing("DTPOSTED");
        if (!t.amount.present)
            return missing("TRNAMT");
        if (std::find(TransactionTypes.begin(), TransactionTypes.end(), upper(t.type.value)) ==
            TransactionTypes.end())
            return fail(t.type.line, QStringLiteral("<TRNTYPE> %1 is not an OFX transaction type.")
                                         .arg(shownText(t.type.value)));
        const std::optional<QDate> date = readOfxDate(t.posted.value);
        if (!date)
            return fail(
                t.posted.line,
                QStringLiteral("<DTPOSTED> %1 is not a date.").arg(shownText(t.posted.value)));
        const std::optional<Currency> amount = readOfxAmount(t.amount.value);
        if (!amount)
            return fail(
                t.amount.line,
                QStringLiteral("<TRNAMT> %1 is not an amount.").arg(shownText(t.amount.value)));
        t.date = *date;
        t.value = *amount;
        m_result.transactions.push_back(std::move(t));
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    std::vector<Open> m_stack;
    RawTransaction m_transaction;
    bool m_inTransaction = false;
    ScanResult m_result;
    QString m_error;
};

// --- libofx --------------------------------------------------------------

// What libofx read of one transaction.
struct LibofxTransaction {
    std::string fitid;
    bool fitidValid = false;
    double amount = 0;
    bool amountValid = false;
    int type = -1;
    QString name;
    bool nameValid = false;
    QString memo;
    bool memoValid = false;
};

struct LibofxRun {
    std::vector<LibofxTransaction> transactions;
    QString messages; // libofx's error messages
};

int onTransaction(const OfxTransactionData data, void* run)
{
    LibofxTransaction t;
    t.fitidValid = data.fi_id_valid != 0;
    if (t.fitidValid)
        t.fitid = std::string(data.fi_id, strnlen(data.fi_id, sizeof data.fi_id));
    t.amountValid = data.amount_valid != 0;
    t.amount = data.amount;
    t.type = data.transactiontype_valid ? static_cast<int>(data.transactiontype) : -1;
    t.nameValid = data.name_valid != 0;
    if (t.nameValid)
        t.name = QString::fromUtf8(data.name,
                                   static_cast<qsizetype>(strnlen(data.name, sizeof data.name)));
    t.memoValid = data.memo_valid != 0;
    if (t.memoValid)
        t.memo = QString::fromUtf8(data.memo,
                                   static_cast<qsizetype>(strnlen(data.memo, sizeof data.memo)));
    static_cast<LibofxRun*>(run)->transactions.push_back(std::move(t));
    return 0;
}

// libofx writes its messages to std::cerr; they are kept for the refusal's
// reason instead of reaching the terminal.
class CerrCapture {
public:
    CerrCapture()
        : m_previous(std::cerr.rdbuf(m_buffer.rdbuf()))
    {}
    ~CerrCapture() { std::cerr.rdbuf(m_previous); }
    CerrCapture(const CerrCapture&) = delete;
    CerrCapture& operator=(const CerrCapture&) = delete;

    std::string text() const { return m_buffer.str(); }

private:
    std::ostringstream m_buffer;
    std::streambuf* m_previous;
};

// The first message of the OpenSP parser inside libofx's messages, without
// the temporary file's name and position, which mean nothing to the user.
QString firstParserMessage(const std::string& messages)
{
    const std::size_t marker = messages.find(":E: ");
    if (marker == std::string::npos)
        return QString();
    const std::size_t end = messages.find('\n', marker);
    return QString::fromUtf8(messages.substr(marker + 4, end == std::string::npos
                                                             ? std::string::npos
                                                             : end - marker - 4))
        .trimmed();
}

Result<LibofxRun> runLibofx(const QByteArray& document, const QTemporaryDir& dir, int part)
{
    const QString path = dir.filePath(QStringLiteral("part%1.ofx").arg(part));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(document) != document.size())
            return Result<LibofxRun>::failure(
                QStringLiteral("A temporary file for the OFX library cannot be written (%1).")
                    .arg(file.errorString()));
    }
    ofx_PARSER_msg = 0;
    ofx_DEBUG_msg = 0;
    ofx_DEBUG1_msg = 0;
    ofx_DEBUG2_msg = 0;
    ofx_DEBUG3_msg = 0;
    ofx_DEBUG4_msg = 0;
    ofx_DEBUG5_msg = 0;
    ofx_STATUS_msg = 0;
    ofx_INFO_msg = 0;
    ofx_WARNING_msg = 0;
    ofx_ERROR_msg = 1;

    LibofxRun run;
    {
        CerrCapture capture;
        LibofxContextPtr context = libofx_get_new_context();
        ofx_set_transaction_cb(context, onTransaction, &run);
        libofx_proc_file(context, QFile::encodeName(path).constData(), OFX);
        libofx_free_context(context);
        run.messages = firstParserMessage(capture.text());
    }
    QFile::remove(path);
    return run;
}

// The libofx message, when there is one, as the end of a reason.
QString withLibofxMessage(const QString& reason, const QString& message)
{
    if (message.isEmpty())
        return reason;
    return reason + QStringLiteral(" (The OFX library says: %1)").arg(message);
}

StatementHint hintOfType(int type)
{
    switch (type) {
    case OFX_CASH:
    case OFX_ATM:
        return StatementHint::CashAdvance;
    case OFX_FEE:
    case OFX_SRVCHG:
        return StatementHint::Fee;
    case OFX_INT:
        return StatementHint::Interest;
    case OFX_PAYMENT:
        return StatementHint::Payment;
    default:
        return StatementHint::None;
    }
}

// Holds libofx's reading of a transaction against the structure check's.
Status compare(const RawTransaction& raw, const LibofxTransaction& read, const QString& message)
{
    const auto refuse = [&](const QString& what) {
        return Status::failure(withLibofxMessage(
            lineReason(raw.line, QStringLiteral("the OFX library %1 of the transaction that "
                                                "starts here.")
                                     .arg(what)),
            message));
    };
    if (!raw.fitid.value.empty()) {
        const std::string fitid = decodeEntities(raw.fitid.value).substr(0, OFX_FITID_LENGTH - 1);
        if (!read.fitidValid || read.fitid != fitid)
            return refuse(QStringLiteral("read another <FITID> than %1").arg(shownText(fitid)));
    }
    const double exact = static_cast<double>(raw.value.raw()) / Currency::Scale;
    if (!read.amountValid || std::fabs(read.amount - exact) > 0.00005 + std::fabs(exact) * 1e-12)
        return refuse(
            QStringLiteral("read another <TRNAMT> than %1").arg(shownText(raw.amount.value)));
    if (read.type < 0)
        return refuse(QStringLiteral("could not read the <TRNTYPE>"));
    if (!raw.name.value.empty() && !read.nameValid)
        return refuse(QStringLiteral("could not read the <NAME>"));
    if (!raw.memo.value.empty() && !read.memoValid)
        return refuse(QStringLiteral("could not read the <MEMO>"));
    return Status::success();
}

// Appends `part` with its line breaks made blanks. libofx copies a document
// to a temporary file one line at a time, with a system call for each line;
// between elements a line break is only white space, and inside a text it
// becomes a blank either way.
void appendOnOneLine(QByteArray& out, QByteArrayView part)
{
    const qsizetype from = out.size();
    out.append(part);
    for (char* c = out.data() + from; c != out.data() + out.size(); ++c)
        if (*c == '\r' || *c == '\n')
            *c = ' ';
}

// Whether only blanks stand between the transactions, so that any run of them
// can stand in the file's envelope on its own.
bool transactionsAdjoin(std::string_view text, const std::vector<RawTransaction>& transactions)
{
    for (std::size_t i = 1; i < transactions.size(); ++i) {
        const std::string_view gap =
            text.substr(transactions[i - 1].end, transactions[i].begin - transactions[i - 1].end);
        if (!trimmed(gap).empty())
            return false;
    }
    return true;
}

} // namespace

Result<Statement> readOfx(QByteArrayView bytes)
{
    OfxScanner scanner(bytes);
    Result<ScanResult> scanned = scanner.scan();
    if (!scanned)
        return Result<Statement>::failure(scanned.error());
    const ScanResult& scan = scanned.value();
    const std::vector<RawTransaction>& raw = scan.transactions;

    Statement statement;
    statement.Format = OfxFormat;
    statement.AccountNumber =
        QString::fromUtf8(scan.account.data(), static_cast<qsizetype>(scan.account.size()));
    if (raw.empty())
        return statement;

    const QTemporaryDir dir;
    if (!dir.isValid())
        return Result<Statement>::failure(
            QStringLiteral("A temporary folder for the OFX library cannot be made (%1).")
                .arg(dir.errorString()));

    // The parts: runs of OfxBatchSize transactions in the envelope, or the
    // whole file when the transactions do not stand side by side in one list.
    const std::string_view text(bytes.data(), static_cast<std::size_t>(bytes.size()));
    const bool parts = scan.transactionLists == 1 && transactionsAdjoin(text, raw);
    const std::size_t batch = parts ? static_cast<std::size_t>(OfxBatchSize) : raw.size();
    const QByteArrayView before = bytes.first(static_cast<qsizetype>(raw.front().begin));
    const QByteArrayView after = bytes.sliced(static_cast<qsizetype>(raw.back().end));

    std::vector<LibofxTransaction> read;
    read.reserve(raw.size());
    int part = 0;
    for (std::size_t first = 0; first < raw.size(); first += batch) {
        const std::size_t last = std::min(raw.size(), first + batch);
        // The header keeps its lines; the elements go on one.
        const auto root = static_cast<qsizetype>(scan.root);
        QByteArray document;
        document.reserve(bytes.size() / static_cast<qsizetype>(raw.size() / batch + 1) +
                         before.size() + after.size());
        document.append(bytes.first(root));
        if (batch == raw.size()) {
            appendOnOneLine(document, bytes.sliced(root));
        } else {
            const std::size_t span = raw[last - 1].end - raw[first].begin;
            appendOnOneLine(document, before.sliced(root));
            appendOnOneLine(document, bytes.sliced(static_cast<qsizetype>(raw[first].begin),
                                                   static_cast<qsizetype>(span)));
            appendOnOneLine(document, after);
        }
        Result<LibofxRun> run = runLibofx(document, dir, part++);
        if (!run)
            return Result<Statement>::failure(run.error());
        const LibofxRun& got = run.value();
        for (std::size_t i = first; i < last; ++i) {
            const std::size_t k = i - first;
            if (k >= got.transactions.size())
                return Result<Statement>::failure(withLibofxMessage(
                    lineReason(raw[i].line, QStringLiteral("the OFX library could not read the "
                                                           "transaction that starts here.")),
                    got.messages));
            if (Status same = compare(raw[i], got.transactions[k], got.messages); !same)
                return Result<Statement>::failure(same.error());
        }
        if (got.transactions.size() > last - first)
            return Result<Statement>::failure(withLibofxMessage(
                QStringLiteral("The OFX library read more transactions than the file holds."),
                got.messages));
        for (const LibofxTransaction& t : got.transactions)
            read.push_back(t);
    }

    statement.Lines.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        StatementLine line;
        line.Line = raw[i].line;
        line.Date = raw[i].date;
        line.Amount = raw[i].value;
        line.Description = read[i].nameValid ? read[i].name : QString();
        if (line.Description.isEmpty() && raw[i].payeeName.present)
            line.Description = decodeStatementText(
                QByteArray::fromStdString(decodeEntities(raw[i].payeeName.value)));
        line.Memo = read[i].memoValid ? read[i].memo : QString();
        line.Hint = hintOfType(read[i].type);
        if (line.Hint == StatementHint::None &&
            hintFromText(line.Description + u' ' + line.Memo) == StatementHint::CashAdvance)
            line.Hint = StatementHint::CashAdvance;
        statement.Lines.push_back(std::move(line));
    }
    return statement;
}

} // namespace varnet
