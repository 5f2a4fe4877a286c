#include "book/import/statementfile.h"

#include "book/file/bookio.h"
#include "book/records/ansi.h"
#include "book/records/format.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>

namespace varnet {

Result<QByteArray> readStatementFile(const QString& path)
{
    // Read as books are: anything but a regular file (a named pipe, which
    // would block the program, a device, which would feed it without end) is
    // refused before it is opened and again on what was opened.
    Result<QByteArray> bytes = readRegularFile(path, MaxStatementFileSize + 1);
    if (!bytes)
        return Result<QByteArray>::failure(
            QStringLiteral("The file cannot be opened (%1).").arg(bytes.error()));
    if (bytes.value().size() > MaxStatementFileSize)
        return Result<QByteArray>::failure(
            QStringLiteral("The file is larger than %1 MB, more than any statement holds.")
                .arg(MaxStatementFileSize / (1024 * 1024)));
    return bytes;
}

QString decodeStatementText(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return fromAnsi(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size())));
}

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Two-digit years: the apostrophe form is always 2000 and later.
int fullYear(int year, int digits, bool apostrophe)
{
    if (digits > 2)
        return year;
    if (apostrophe)
        return 2000 + year;
    return year < 80 ? 2000 + year : 1900 + year;
}

std::optional<QDate> readDateOnly(QStringView text, DateOrder order)
{
    if (text.size() == 8 && std::all_of(text.begin(), text.end(), isAsciiDigit)) {
        const QDate date(text.left(4).toInt(), text.mid(4, 2).toInt(), text.mid(6, 2).toInt());
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }

    std::array<int, 3> value{};
    std::array<int, 3> digits{};
    int part = 0;
    bool apostrophe = false;
    bool inNumber = false;
    for (const QChar c : text) {
        if (isAsciiDigit(c)) {
            if (!inNumber) {
                if (part == 3)
                    return std::nullopt;
                inNumber = true;
                ++part;
            }
            auto& v = value[static_cast<std::size_t>(part - 1)];
            auto& d = digits[static_cast<std::size_t>(part - 1)];
            if (++d > 4)
                return std::nullopt;
            v = v * 10 + (c.unicode() - u'0');
            continue;
        }
        if (c == u'/' || c == u'-' || c == u'.' || c == u' ' || c == u'\'') {
            if (!inNumber && c != u' ' && part > 0 && !(c == u'\'' && part == 2))
                return std::nullopt;
            if (c == u'\'') {
                if (part != 2)
                    return std::nullopt;
                apostrophe = true;
            }
            if (part == 0 && c != u' ')
                return std::nullopt;
            inNumber = false;
            continue;
        }
        return std::nullopt;
    }
    if (part != 3)
        return std::nullopt;

    int year = 0;
    int month = 0;
    int day = 0;
    switch (order) {
    case DateOrder::MDY:
        month = value[0];
        day = value[1];
        year = fullYear(value[2], digits[2], apostrophe);
        break;
    case DateOrder::DMY:
        day = value[0];
        month = value[1];
        year = fullYear(value[2], digits[2], apostrophe);
        break;
    case DateOrder::YMD:
        year = fullYear(value[0], digits[0], false);
        month = value[1];
        day = value[2];
        break;
    }
    // A year of three digits, or a day or month of more than two, is no date
    // anyone writes.
    const std::size_t yearPart = order == DateOrder::YMD ? 0 : 2;
    if (digits[yearPart] == 3 || digits[yearPart] == 1)
        return std::nullopt;
    for (std::size_t i = 0; i < 3; ++i)
        if (i != yearPart && digits[i] > 2)
            return std::nullopt;
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

} // namespace

std::optional<QDate> readNumericDate(QStringView text, DateOrder order)
{
    text = text.trimmed();
    if (std::optional<QDate> date = readDateOnly(text, order))
        return date;
    // A time after the date: the date is what comes before the first blank or
    // 'T' that leaves a date, when a time (with a colon) follows.
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i] != u' ' && text[i] != u'T')
            continue;
        if (!text.sliced(i + 1).contains(u':'))
            break;
        if (std::optional<QDate> date = readDateOnly(text.left(i).trimmed(), order))
            return date;
    }
    return std::nullopt;
}

std::optional<Currency> readStatementAmount(QStringView text, QChar decimalMark)
{
    text = text.trimmed();
    bool negative = false;
    bool signSeen = false;
    const auto takeSign = [&](QChar c) {
        if (signSeen)
            return false;
        signSeen = true;
        negative = c == u'-';
        return true;
    };
    if (text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        signSeen = true;
        text = text.sliced(1, text.size() - 2).trimmed();
    }
    // Signs and currency signs may stand on either side, in either order.
    for (int round = 0; round < 2; ++round) {
        if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
            if (!takeSign(text.front()))
                return std::nullopt;
            text = text.sliced(1).trimmed();
        }
        if (!text.isEmpty() && (text.back() == u'-' || text.back() == u'+')) {
            if (!takeSign(text.back()))
                return std::nullopt;
            text = text.chopped(1).trimmed();
        }
        for (const QChar sign : {QChar(u'$'), QChar(0x20AC), QChar(0x00A3)}) {
            if (text.startsWith(sign))
                text = text.sliced(1).trimmed();
            if (text.endsWith(sign))
                text = text.chopped(1).trimmed();
        }
    }
    if (text.isEmpty())
        return std::nullopt;

    // In the form readAmount takes: grouping commas, a decimal point.
    std::string plain;
    plain.reserve(static_cast<std::size_t>(text.size()) + 1);
    const QChar grouping = decimalMark == u',' ? QChar(u'.') : QChar(u',');
    for (const QChar c : text) {
        if (isAsciiDigit(c))
            plain.push_back(static_cast<char>(c.unicode()));
        else if (c == decimalMark)
            plain.push_back('.');
        else if (c == grouping)
            plain.push_back(',');
        else
            return std::nullopt;
    }
    std::optional<Currency> amount = readAmount(plain);
    if (!amount || amount->isNegative())
        return std::nullopt;
    return negative ? -*amount : *amount;
}

StatementHint hintFromText(const QString& text)
{
    const auto has = [&text](const char16_t* word) {
        return text.contains(QString::fromUtf16(word), Qt::CaseInsensitive);
    };
    if (has(u"cash advance") || has(u"cash adv"))
        return StatementHint::CashAdvance;
    if (has(u"interest"))
        return StatementHint::Interest;
    if (has(u"fee") || has(u"service charge"))
        return StatementHint::Fee;
    if (has(u"payment"))
        return StatementHint::Payment;
    return StatementHint::None;
}

QString lineReason(int line, const QString& problem)
{
    return QStringLiteral("Line %1: %2").arg(line).arg(problem);
}

} // namespace varnet
