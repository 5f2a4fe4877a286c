#include "book/import/statementimport.h"

#include "book/import/ofxstatement.h"
#include "book/import/qifstatement.h"

#include <QFileInfo>

#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/records/ansi.h"

#include <string>
#include <unordered_map>

namespace varnet {

namespace {

bool isCredit(const StatementLine& line) { return !line.Amount.isNegative(); }

Currency magnitude(Currency amount) { return amount.isNegative() ? -amount : amount; }

QString digitsOf(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    return digits;
}

bool isMasked(const QString& accountNumber)
{
    return std::any_of(accountNumber.begin(), accountNumber.end(),
                       [](QChar c) { return !(c >= u'0' && c <= u'9') && c != u' ' && c != u'-'; });
}

Text stored(const QString& text) { return toDefinedAnsi(text.trimmed()); }

// One record's identity for the duplicate search: its kind, key, date and
// amount.
std::string signature(ImportKind kind, std::string_view key, std::string_view date, Currency amount)
{
    std::string out;
    out.reserve(key.size() + date.size() + 24);
    out.push_back(static_cast<char>('0' + static_cast<int>(kind)));
    out.append(key);
    out.push_back('|');
    out.append(date);
    out.push_back('|');
    out.append(std::to_string(amount.raw()));
    return out;
}

} // namespace

ImportKind defaultKind(const StatementLine& line)
{
    if (line.Hint == StatementHint::CashAdvance)
        return ImportKind::Advance;
    return isCredit(line) ? ImportKind::Payment : ImportKind::Purchase;
}

int cardForAccount(const CardBook& book, const QString& accountNumber, int fallback)
{
    const QString digits = digitsOf(accountNumber);
    if (digits.isEmpty())
        return fallback;
    const bool masked = isMasked(accountNumber);
    if (masked && digits.size() < 4)
        return fallback;
    int card = 0;
    for (const CardRecord& record : book.Cards) {
        ++card;
        const QString cardDigits = digitsOf(fromAnsi(record.AccountNumber));
        const bool same = masked ? cardDigits.size() >= 4 && cardDigits.right(4) == digits.right(4)
                                 : cardDigits == digits;
        if (same)
            return card;
    }
    return fallback;
}

QString kindName(ImportKind kind)
{
    switch (kind) {
    case ImportKind::Payment:
        return QStringLiteral("payment");
    case ImportKind::Purchase:
        return QStringLiteral("purchase");
    case ImportKind::Advance:
        return QStringLiteral("advance");
    }
    return {};
}

bool isRefused(const ImportRow& row)
{
    return row.Refusal != EntryRefusal::None || !row.Source.Problem.isEmpty();
}

QString statusText(const ImportRow& row)
{
    if (!row.Source.Problem.isEmpty())
        return QStringLiteral("refused: ") + row.Source.Problem;
    switch (row.Status) {
    case ImportStatus::New:
        switch (row.Note) {
        case ImportNote::BeforeViews:
            return QStringLiteral("before %1: no view shows it").arg(row.FirstShownYear);
        case ImportNote::ZeroAmount:
            return QStringLiteral("zero amount");
        case ImportNote::None:
            break;
        }
        return QStringLiteral("new");
    case ImportStatus::Duplicate:
        return QStringLiteral("already in the book");
    case ImportStatus::Refused:
        break;
    }
    switch (row.Refusal) {
    case EntryRefusal::FutureDate:
        return QStringLiteral("refused: date after today");
    case EntryRefusal::EarlyYear:
        return QStringLiteral("refused: date before the year 1000");
    case EntryRefusal::Amount:
        return QStringLiteral("refused: amount too large for an entry");
    case EntryRefusal::TextTooLong:
        return QStringLiteral("refused: text over %1 characters").arg(MaxEntryTextLength);
    case EntryRefusal::None:
        break;
    }
    return QStringLiteral("refused");
}

StatementImport::StatementImport(Statement statement, QDate today)
    : m_statement(std::move(statement))
    , m_today(today)
    , m_cards(std::size_t(m_statement.accountCount()), 0)
{
    m_rows.reserve(m_statement.Lines.size());
    for (const StatementLine& line : m_statement.Lines) {
        ImportRow row;
        row.Source = line;
        row.Kind = defaultKind(line);
        fill(row);
        m_rows.push_back(std::move(row));
    }
}

// The record's fields and the entry rules' verdict for the row's kind and the
// chosen card.
void StatementImport::fill(ImportRow& row) const
{
    const StatementLine& line = row.Source;
    row.Place = stored(line.Description);
    row.First = row.Kind == ImportKind::Advance ? Text() : stored(line.Memo);
    if (!line.Problem.isEmpty()) {
        // The file's text of it could not be read: no date, no amount.
        row.Status = ImportStatus::Refused;
        row.Taken = false;
        row.TakenChosen = false;
        return;
    }
    const bool natural = (row.Kind == ImportKind::Payment) == isCredit(line);
    row.Amount = natural ? magnitude(line.Amount) : -magnitude(line.Amount);
    row.Date = entryDate(line.Date);
    row.Key = monthKey(line.Date.year(), card(line.Account), line.Date.month());
    row.Refusal = checkEntry(line.Date, m_today, row.Amount, row.First, row.Place);
    // Stored, such a row would be in the book where no year list reaches it,
    // or change no figure.
    row.FirstShownYear = m_today.year() - YearsBack;
    row.Note = row.Amount.isZero()                     ? ImportNote::ZeroAmount
               : line.Date.year() < row.FirstShownYear ? ImportNote::BeforeViews
                                                       : ImportNote::None;
    if (row.Refusal != EntryRefusal::None) {
        row.Status = ImportStatus::Refused;
        row.Taken = false;
        row.TakenChosen = false;
    }
}

int StatementImport::card(int account) const
{
    return account >= 0 && account < int(m_cards.size()) ? m_cards[std::size_t(account)] : 0;
}

void StatementImport::setCard(const CardBook& book, int card, int account)
{
    if (account < 0 || account >= int(m_cards.size()))
        return;
    m_cards[std::size_t(account)] = card;
    for (ImportRow& row : m_rows)
        if (row.Source.Account == account)
            fill(row);
    markDuplicates(book);
}

void StatementImport::matchCards(const CardBook& book, int fallback)
{
    for (std::size_t account = 0; account < m_cards.size(); ++account)
        m_cards[account] = cardForAccount(book, m_statement.accountNumber(int(account)), fallback);
    for (ImportRow& row : m_rows)
        fill(row);
    markDuplicates(book);
}

void StatementImport::setKind(const CardBook& book, int row, ImportKind kind)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    m_rows[static_cast<std::size_t>(row)].Kind = kind;
    fill(m_rows[static_cast<std::size_t>(row)]);
    markDuplicates(book);
}

bool StatementImport::setTaken(int row, bool taken)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return false;
    ImportRow& r = m_rows[static_cast<std::size_t>(row)];
    if (isRefused(r))
        return false;
    r.Taken = taken;
    r.TakenChosen = true;
    return true;
}

// Each record of the book answers for one row with its signature, the
// earliest first, so that two equal purchases on a day, both in the book,
// mark both rows and one in the book marks one.
void StatementImport::markDuplicates(const CardBook& book)
{
    std::unordered_map<std::string, int> inBook;
    inBook.reserve(static_cast<std::size_t>(book.Payments.count() + book.Purchases.count() +
                                            book.Advances.count()));
    for (const PaymentRecord& r : book.Payments)
        ++inBook[signature(ImportKind::Payment, r.Key, r.EntryDate, r.Amount)];
    for (const PurchaseRecord& r : book.Purchases)
        ++inBook[signature(ImportKind::Purchase, r.Key, r.EntryDate, r.Amount)];
    for (const AdvanceRecord& r : book.Advances)
        ++inBook[signature(ImportKind::Advance, r.Key, r.EntryDate, r.Amount)];

    for (ImportRow& row : m_rows) {
        if (isRefused(row))
            continue;
        const auto found = inBook.find(signature(row.Kind, row.Key, row.Date, row.Amount));
        const bool duplicate = found != inBook.end() && found->second > 0;
        if (duplicate)
            --found->second;
        row.Status = duplicate ? ImportStatus::Duplicate : ImportStatus::New;
        if (!row.TakenChosen)
            row.Taken = !duplicate && row.Note == ImportNote::None;
    }
}

int StatementImport::count(ImportStatus status) const
{
    return static_cast<int>(std::count_if(
        m_rows.begin(), m_rows.end(), [status](const ImportRow& r) { return r.Status == status; }));
}

int StatementImport::takenCount() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(), [](const ImportRow& r) {
        return r.Taken && r.Status != ImportStatus::Refused;
    }));
}

ImportRows StatementImport::importEdit(const OpenBook& book) const
{
    ImportRows rows;
    for (const ImportRow& row : m_rows) {
        if (!row.Taken || row.Status == ImportStatus::Refused ||
            !book.hasCard(card(row.Source.Account)))
            continue;
        switch (row.Kind) {
        case ImportKind::Payment:
            rows.Payments.push_back({row.Amount, row.First, row.Place, row.Key, row.Date});
            break;
        case ImportKind::Purchase:
            rows.Purchases.push_back({row.Amount, row.First, row.Place, row.Key, row.Date});
            break;
        case ImportKind::Advance:
            rows.Advances.push_back({row.Amount, row.Place, row.Key, row.Date});
            break;
        }
    }
    return rows;
}

int StatementImport::storeInto(OpenBook& book) const
{
    const ImportRows rows = importEdit(book);
    if (rows.rowCount() == 0)
        return 0;
    book.apply(rows);
    return rows.rowCount();
}

namespace {

// What a statement file holds, by its extension, or by its first bytes when
// the extension names none of the formats.
enum class StatementFormat { Ofx, Qif, Csv };

StatementFormat formatOf(const QString& path, const QByteArray& bytes)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"ofx" || suffix == u"qfx")
        return StatementFormat::Ofx;
    if (suffix == u"qif")
        return StatementFormat::Qif;
    if (suffix == u"csv")
        return StatementFormat::Csv;
    const QByteArray start = bytes.left(64).trimmed();
    if (start.startsWith("OFXHEADER") || start.startsWith("<?xml") || start.startsWith("<OFX"))
        return StatementFormat::Ofx;
    if (start.startsWith("!"))
        return StatementFormat::Qif;
    return StatementFormat::Csv;
}

} // namespace

bool ImportSource::isEmpty() const
{
    return statement ? statement->Lines.empty() : csvText.trimmed().isEmpty();
}

Result<ImportSource> readImportSource(const QString& path)
{
    Result<QByteArray> bytes = readStatementFile(path);
    if (!bytes)
        return Result<ImportSource>::failure(bytes.error());
    ImportSource source;
    source.fileName = path;
    switch (formatOf(path, bytes.value())) {
    case StatementFormat::Ofx: {
        Result<Statement> read = readOfx(bytes.value());
        if (!read)
            return Result<ImportSource>::failure(read.error());
        source.statement = std::move(read).value();
        if (QFileInfo(path).suffix().toLower() == u"qfx")
            source.statement->Format = QStringLiteral("QFX");
        source.encoding = source.statement->Encoding;
        break;
    }
    case StatementFormat::Qif: {
        Result<Statement> read = readQif(bytes.value());
        if (!read)
            return Result<ImportSource>::failure(read.error());
        source.statement = std::move(read).value();
        source.encoding = source.statement->Encoding;
        source.qifBytes = std::move(bytes).value();
        break;
    }
    case StatementFormat::Csv: {
        DecodedText text = decodeStatement(bytes.value());
        source.csvText = std::move(text.Text);
        source.encoding = encodingName(text.Encoding);
        break;
    }
    }
    return source;
}

} // namespace varnet
