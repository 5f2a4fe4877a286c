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

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16:
        return QStringLiteral("UTF-16");
    case TextEncoding::Windows1252:
        return QStringLiteral("Windows-1252");
    case TextEncoding::Latin1:
        return QStringLiteral("ISO-8859-1");
    }
    return {};
}

namespace {

// The character set a declaration names, of those a statement is read in
// when it is not UTF-8: "1252", "windows-1252", "cp1252"; "ISO-8859-1",
// "latin1", "8859-1".
std::optional<TextEncoding> declaredEncoding(QStringView declared)
{
    QString name = declared.trimmed().toString().toUpper();
    name.remove(u'-');
    name.remove(u'_');
    if (name == u"1252" || name == u"WINDOWS1252" || name == u"CP1252")
        return TextEncoding::Windows1252;
    if (name == u"ISO88591" || name == u"88591" || name == u"LATIN1" || name == u"ISOLATIN1")
        return TextEncoding::Latin1;
    return std::nullopt;
}

} // namespace

DecodedText decodeStatement(QByteArrayView bytes, QStringView declared)
{
    const QByteArrayView withoutMark = bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(withoutMark);
    if (!utf8.hasError())
        return {std::move(text), TextEncoding::Utf8};
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
        return {utf16(bytes), TextEncoding::Utf16};
    }
    if (declaredEncoding(declared) == TextEncoding::Latin1)
        return {QString::fromLatin1(bytes), TextEncoding::Latin1};
    return {fromAnsi(std::string_view(bytes.data(), static_cast<std::size_t>(bytes.size()))),
            TextEncoding::Windows1252};
}

QString decodeStatementText(QByteArrayView bytes) { return decodeStatement(bytes).Text; }

namespace {

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Two-digit years: the apostrophe form is always 2000 and later. Three
// digits count from 1900 (099 is 1999, 103 is 2003).
int fullYear(int year, int digits, bool apostrophe)
{
    if (digits == 3)
        return 1900 + year;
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
    // A year of one digit, or a day or month of more than two, is no date
    // anyone writes; a year of three digits in front is none either.
    const std::size_t yearPart = order == DateOrder::YMD ? 0 : 2;
    if (digits[yearPart] == 1 || (digits[yearPart] == 3 && yearPart == 0))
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

QString dateOrderPattern(DateOrder order)
{
    switch (order) {
    case DateOrder::MDY:
        return QStringLiteral("MM/DD/YY");
    case DateOrder::DMY:
        return QStringLiteral("DD/MM/YY");
    case DateOrder::YMD:
        return QStringLiteral("YYYY/MM/DD");
    }
    return {};
}

namespace {

// The numbers of a date written with numbers and what separates them; false
// for any other text and for eight digits in a row, which name their order.
struct DateFields {
    std::array<int, 3> value{};
    std::array<int, 3> digits{};
    bool dots = false;
    bool slashes = false;
};

bool splitDate(QStringView text, DateFields& fields)
{
    int part = 0;
    bool inNumber = false;
    for (const QChar c : text.trimmed()) {
        if (isAsciiDigit(c)) {
            if (!inNumber) {
                if (part == 3)
                    return false;
                inNumber = true;
                ++part;
            }
            const auto i = static_cast<std::size_t>(part - 1);
            if (++fields.digits[i] > 4)
                return false;
            fields.value[i] = fields.value[i] * 10 + (c.unicode() - u'0');
            continue;
        }
        if (part == 3) // a time after the date
            break;
        inNumber = false;
        if (c == u'.')
            fields.dots = true;
        else if (c == u'/')
            fields.slashes = true;
        else if (c != u'-' && c != u' ' && c != u'\'')
            return false;
    }
    return part == 3;
}

} // namespace

DateOrderGuess guessDateOrder(const std::vector<QStringView>& dates, bool decimalComma)
{
    // The first date that tells each order, and how many tell it.
    std::array<int, 3> votes{};
    std::array<QString, 3> examples;
    QString dotted;
    QString slashed;
    for (const QStringView date : dates) {
        DateFields f;
        if (!splitDate(date, f))
            continue;
        if (f.dots && dotted.isEmpty())
            dotted = date.trimmed().toString();
        if (f.slashes && slashed.isEmpty())
            slashed = date.trimmed().toString();
        std::optional<DateOrder> told;
        if (f.digits[0] >= 3)
            told = DateOrder::YMD;
        else if (f.value[0] > 12)
            told = DateOrder::DMY;
        else if (f.value[1] > 12)
            told = DateOrder::MDY;
        if (!told)
            continue;
        const auto i = static_cast<std::size_t>(*told);
        if (votes[i]++ == 0)
            examples[i] = date.trimmed().toString();
    }

    const int telling = int(votes[0] > 0) + int(votes[1] > 0) + int(votes[2] > 0);
    if (telling > 1) {
        // The order most dates read in; month first, then day first on a tie.
        DateOrderGuess best{DateOrder::MDY, DateOrderReason::Mixed, {}};
        int bestCount = -1;
        for (const DateOrder order : {DateOrder::MDY, DateOrder::DMY, DateOrder::YMD}) {
            const int count = int(std::count_if(dates.begin(), dates.end(), [order](QStringView d) {
                return readNumericDate(d, order).has_value();
            }));
            if (count > bestCount) {
                bestCount = count;
                best.Order = order;
                best.Example = examples[static_cast<std::size_t>(order)];
            }
        }
        return best;
    }
    if (votes[2] > 0)
        return {DateOrder::YMD, DateOrderReason::YearFirst, examples[2]};
    if (votes[1] > 0)
        return {DateOrder::DMY, DateOrderReason::FirstAbove12, examples[1]};
    if (votes[0] > 0)
        return {DateOrder::MDY, DateOrderReason::SecondAbove12, examples[0]};
    if (!dotted.isEmpty())
        return {DateOrder::DMY, DateOrderReason::Dots, dotted};
    if (decimalComma)
        return {DateOrder::DMY, DateOrderReason::DecimalComma, {}};
    if (!slashed.isEmpty())
        return {DateOrder::MDY, DateOrderReason::Slashes, slashed};
    return {};
}

QString datesReadIn(DateOrder order)
{
    QString first;
    switch (order) {
    case DateOrder::MDY:
        first = QStringLiteral("month first");
        break;
    case DateOrder::DMY:
        first = QStringLiteral("day first");
        break;
    case DateOrder::YMD:
        first = QStringLiteral("year first");
        break;
    }
    return QStringLiteral("Dates are read %1 (%2)").arg(first, dateOrderPattern(order));
}

QString dateOrderText(const DateOrderGuess& guess)
{
    const QString read = datesReadIn(guess.Order);
    switch (guess.Reason) {
    case DateOrderReason::Default:
        return read + QStringLiteral(": nothing in the file tells otherwise.");
    case DateOrderReason::FirstAbove12:
    case DateOrderReason::SecondAbove12:
    case DateOrderReason::YearFirst:
        return read + QStringLiteral(", as %1 in the file shows.").arg(guess.Example);
    case DateOrderReason::Dots:
        return read + QStringLiteral(", as dates written with dots are (%1).").arg(guess.Example);
    case DateOrderReason::DecimalComma:
        return read + QStringLiteral(", as in files whose amounts have a decimal comma.");
    case DateOrderReason::Slashes:
        return read +
               QStringLiteral(", as dates written with slashes are (%1).").arg(guess.Example);
    case DateOrderReason::Mixed:
        return read + QStringLiteral(", the order most of the file's dates fit; the others "
                                     "are refused.");
    }
    return read + u'.';
}

QString notADateIn(DateOrder order)
{
    return QStringLiteral("not a date in the order %1").arg(dateOrderPattern(order));
}

QString Statement::accountNumber(int account) const
{
    return account >= 0 && account < int(Accounts.size()) ? Accounts[std::size_t(account)]
                                                          : QString();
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
