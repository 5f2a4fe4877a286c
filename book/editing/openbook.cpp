#include "book/editing/openbook.h"

#include "book/records/ansi.h"

#include <QFileInfo>

#include <tuple>
#include <utility>

namespace varnet {

namespace {

// The fields AccountData and InstitutionData share with CardRecord, which
// has them by the same names: one list serves the copy both ways.
template <typename Holder>
auto accountFields(Holder& holder)
{
    return std::tie(holder.CardKind, holder.AccountNumber, holder.CreditLimit, holder.InterestRate,
                    holder.PaymentDueDay, holder.MemberSince, holder.ExpirationDate);
}

template <typename Holder>
auto institutionFields(Holder& holder)
{
    return std::tie(holder.Institution, holder.Address, holder.City, holder.State, holder.Zip,
                    holder.InfoPhone, holder.LostPhone);
}

} // namespace

AccountData accountOf(const CardRecord& card)
{
    AccountData account;
    accountFields(account) = accountFields(card);
    return account;
}

InstitutionData institutionOf(const CardRecord& card)
{
    InstitutionData institution;
    institutionFields(institution) = institutionFields(card);
    return institution;
}

namespace {

void setAccount(CardRecord& card, const AccountData& account)
{
    accountFields(card) = accountFields(account);
}

void setInstitution(CardRecord& card, const InstitutionData& institution)
{
    institutionFields(card) = institutionFields(institution);
}

// Nearly every key has the form the program builds for the cards up to 999:
// nine digits, four for the year (not starting with 0), three for the card,
// two for the month. Such a key is a month key whatever its digits, and its
// card is read, and renumbered, in place.
bool isShortMonthKey(std::string_view key)
{
    if (key.size() != 9 || key[0] == '0')
        return false;
    for (const char c : key)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The card a record belongs to; 0, which no card has, for a key that is not a
// month key (see deleteCard).
int ownerOf(std::string_view key, bool shortKey)
{
    if (shortKey)
        return (key[4] - '0') * 100 + (key[5] - '0') * 10 + (key[6] - '0');
    const std::optional<MonthKeyParts> parts = readMonthKey(key);
    return parts ? parts->Card : 0;
}

// Gives a month key of card `owner` the number of the card one place up.
void moveUp(Text& key, bool shortKey, int owner)
{
    if (shortKey) {
        // The three card digits less one, borrowing as on paper; the owner
        // is at least 2, so the digits do not run out.
        std::size_t digit = 6;
        while (key[digit] == '0')
            key[digit--] = '9';
        --key[digit];
        return;
    }
    const std::optional<MonthKeyParts> parts = readMonthKey(key);
    key = monthKey(parts->Year, owner - 1, parts->Month);
}

// Removes the records of card `card` and gives those of every later card the
// key of the card one place up, keeping the table's order, in one pass.
template <typename Record>
void dropCard(Table<Record>& table, int card)
{
    table.editOrRemoveEach([card](Record& record) {
        const bool shortKey = isShortMonthKey(record.Key);
        const int owner = ownerOf(record.Key, shortKey);
        if (owner == card)
            return true;
        if (owner > card)
            moveUp(record.Key, shortKey, owner);
        return false;
    });
}

} // namespace

OpenBook::OpenBook() = default;

OpenBook::OpenBook(CardBook book, Text path, Text title, std::optional<FileStamp> stamp)
    : m_book(std::move(book))
    , m_path(std::move(path))
    , m_title(std::move(title))
    , m_stamp(std::move(stamp))
{}

OpenBook OpenBook::withUnsavedChanges(CardBook book, Text path, Text title,
                                      std::optional<FileStamp> stamp)
{
    OpenBook open(std::move(book), std::move(path), std::move(title), std::move(stamp));
    open.markChanged();
    return open;
}

OpenBook::~OpenBook() = default;
OpenBook::OpenBook(OpenBook&&) noexcept = default;
OpenBook& OpenBook::operator=(OpenBook&&) noexcept = default;

MonthFigures OpenBook::monthFigures(int year, int card, int month) const
{
    return m_figures.figures(m_book, year, card, month);
}

void OpenBook::setFile(Text path, Text title, std::optional<FileStamp> stamp)
{
    m_path = std::move(path);
    m_title = std::move(title);
    m_stamp = std::move(stamp);
}

void OpenBook::markSaved(std::optional<FileStamp> stamp)
{
    m_changed = false;
    m_stamp = std::move(stamp);
}

void OpenBook::clear()
{
    m_book.clear();
    m_path.clear();
    m_title.clear();
    m_stamp.reset();
    m_changed = false;
}

int OpenBook::addCard(const AccountData& account, const InstitutionData& institution)
{
    CardRecord card;
    setAccount(card, account);
    setInstitution(card, institution);
    m_book.Cards.append(std::move(card));
    if (!balanceTableFull())
        m_book.Balances.append(BalanceRecord{});
    markChanged();
    return m_book.Cards.count();
}

bool OpenBook::deleteCard(int card)
{
    if (!hasCard(card))
        return false;
    m_book.Cards.removeAt(card);
    dropCard(m_book.Payments, card);
    dropCard(m_book.Purchases, card);
    dropCard(m_book.Advances, card);
    dropCard(m_book.Balances, card);
    markChanged();
    return true;
}

bool OpenBook::setAccountData(int card, const AccountData& account)
{
    if (!hasCard(card))
        return false;
    setAccount(m_book.Cards.edit(card), account);
    markChanged();
    return true;
}

bool OpenBook::setInstitutionData(int card, const InstitutionData& institution)
{
    if (!hasCard(card))
        return false;
    setInstitution(m_book.Cards.edit(card), institution);
    markChanged();
    return true;
}

template <typename Record>
int OpenBook::append(Table<Record>& table, const Record& record)
{
    const TableRevision before = table.revision();
    table.append(record);
    m_figures.appended(table, before);
    return table.count();
}

template <typename Record>
bool OpenBook::replace(Table<Record>& table, int position, const Record& record)
{
    if (!table.contains(position))
        return false;
    const TableRevision before = table.revision();
    const Record old = std::exchange(table.edit(position), record);
    m_figures.replaced(table, before, old, position);
    return true;
}

template <typename Record>
bool OpenBook::remove(Table<Record>& table, int position)
{
    if (!table.contains(position))
        return false;
    const TableRevision before = table.revision();
    const Record old = table.at(position);
    table.removeAt(position);
    m_figures.removed(table, before, old, position);
    return true;
}

int OpenBook::addPayment(const PaymentRecord& payment)
{
    markChanged();
    return append(m_book.Payments, payment);
}

int OpenBook::addPurchase(const PurchaseRecord& purchase)
{
    markChanged();
    return append(m_book.Purchases, purchase);
}

int OpenBook::addAdvance(const AdvanceRecord& advance)
{
    markChanged();
    return append(m_book.Advances, advance);
}

bool OpenBook::replacePayment(int position, const PaymentRecord& payment)
{
    return markChangedIf(replace(m_book.Payments, position, payment));
}

bool OpenBook::replacePurchase(int position, const PurchaseRecord& purchase)
{
    return markChangedIf(replace(m_book.Purchases, position, purchase));
}

bool OpenBook::replaceAdvance(int position, const AdvanceRecord& advance)
{
    return markChangedIf(replace(m_book.Advances, position, advance));
}

bool OpenBook::removePayment(int position)
{
    return markChangedIf(remove(m_book.Payments, position));
}

bool OpenBook::removePurchase(int position)
{
    return markChangedIf(remove(m_book.Purchases, position));
}

bool OpenBook::removeAdvance(int position)
{
    return markChangedIf(remove(m_book.Advances, position));
}

std::vector<int> OpenBook::paymentsOf(std::string_view key) const
{
    return m_figures.paymentsOf(m_book, key);
}

std::vector<int> OpenBook::purchasesOf(std::string_view key) const
{
    return m_figures.purchasesOf(m_book, key);
}

std::vector<int> OpenBook::advancesOf(std::string_view key) const
{
    return m_figures.advancesOf(m_book, key);
}

int OpenBook::addPlaceholders(std::string_view key, std::string_view entryDate)
{
    int added = 0;
    if (m_book.Payments.isEmpty()) {
        append(m_book.Payments, PaymentRecord{{}, {}, {}, Text(key), Text(entryDate)});
        ++added;
    }
    if (m_book.Purchases.isEmpty()) {
        append(m_book.Purchases, PurchaseRecord{{}, {}, {}, Text(key), Text(entryDate)});
        ++added;
    }
    if (m_book.Advances.isEmpty()) {
        append(m_book.Advances, AdvanceRecord{{}, {}, Text(key), Text(entryDate)});
        ++added;
    }
    return added;
}

int OpenBook::findBalance(std::string_view key) const
{
    int position = 0;
    for (const BalanceRecord& balance : m_book.Balances) {
        ++position;
        if (balance.Key == key)
            return position;
    }
    return 0;
}

int OpenBook::findOrCreateBalance(std::string_view key)
{
    if (const int position = findBalance(key))
        return position;
    if (balanceTableFull())
        return 0;
    m_book.Balances.append(BalanceRecord{Currency(), Currency(), Text(key)});
    return m_book.Balances.count();
}

bool OpenBook::setMonthFigures(int position, std::string_view key, Currency interestPaid,
                               Currency balance)
{
    if (!m_book.Balances.contains(position))
        return false;
    BalanceRecord& record = m_book.Balances.edit(position);
    record.InterestPaid = interestPaid;
    record.Balance = balance;
    record.Key = Text(key);
    markChanged();
    return true;
}

Result<OpenBook> loadBookFile(const QString& path)
{
    removeLeftTemporaries(path);
    removeLeftTemporaries(backupPath(path));
    Result<BookFileRead> read = readBookFile(path);
    if (!read)
        return Result<OpenBook>::failure(read.error());
    return OpenBook(std::move(read.value().book), encodeBookPath(path),
                    toAnsi(QFileInfo(path).fileName()), read.value().stamp);
}

QString backupPath(const QString& bookPath) { return bookPath + QStringLiteral(".bak"); }

namespace {

// What a save wrote: its report and, when it succeeded, the file as written.
struct Written {
    SaveReport report;
    std::optional<FileStamp> stamp;
};

// Writes the book to `path` without touching the book itself; a save in
// place keeps its copy in `copy` first (saveBookFile).
Written writeBookTo(const OpenBook& book, const QString& path, SaveInPlaceCopy* copy)
{
    using Outcome = SaveReport::Outcome;
    const auto failed = [&path](const QString& reason) {
        return Written{
            SaveReport(Outcome::Failed, QStringLiteral("cannot save %1: %2").arg(path, reason)),
            std::nullopt};
    };
    // A book that cannot be stored is refused before the file system is touched.
    const Result<QByteArray> bytes = writeCardBook(book.book());
    if (!bytes)
        return failed(bytes.error());
    if (const Status replaceable = checkReplaceable(path); !replaceable)
        return failed(replaceable.error());
    removeLeftTemporaries(path);
    removeLeftTemporaries(backupPath(path));

    if (onlyInPlace(path)) {
        const Status kept = copy ? copy->keep(book, bytes.value())
                                 : Status::failure(QStringLiteral("there is no place for it"));
        if (!kept)
            return failed(QStringLiteral("its folder cannot hold a new file, and no copy of the "
                                         "book could be kept before it is written in place: ") +
                          kept.error());
        const Result<FileStamp> written = writeInPlace(path, bytes.value());
        if (!written)
            return failed(written.error());
        copy->drop();
        return Written{SaveReport(Outcome::InPlace), written.value()};
    }
    const BackedUpReplace replaced = replaceWithBackup(path, bytes.value(), backupPath(path));
    if (!replaced.ok()) {
        if (replaced.backupFailed())
            return Written{SaveReport(Outcome::BackupFailed, replaced.error()), std::nullopt};
        return failed(replaced.error());
    }
    return Written{SaveReport(Outcome::Replaced), replaced.stamp()};
}

// The copy of a save in place of `book` to `path`, another file than its
// own, kept as the copy of that file: a copy restored after the save was
// killed is the book of the file it was being written to, and saves there.
class CopyOfSaveAs final : public SaveInPlaceCopy {
public:
    CopyOfSaveAs(SaveInPlaceCopy& copy, OpenBook& book, const QString& path)
        : m_copy(copy)
        , m_book(book)
        , m_path(path)
    {}

    Status keep(const OpenBook&, const QByteArray& bytes) override
    {
        Text path = m_book.path();
        Text title = m_book.title();
        std::optional<FileStamp> stamp = m_book.fileStamp();
        const Result<FileStamp> target = stampOfFile(m_path);
        m_book.setFile(encodeBookPath(m_path), toAnsi(QFileInfo(m_path).fileName()),
                       target ? std::optional<FileStamp>(target.value()) : std::nullopt);
        const Status kept = m_copy.keep(m_book, bytes);
        m_book.setFile(std::move(path), std::move(title), std::move(stamp));
        return kept;
    }
    void drop() override { m_copy.drop(); }

private:
    SaveInPlaceCopy& m_copy;
    OpenBook& m_book;
    QString m_path;
};

} // namespace

SaveReport saveBookFile(OpenBook& book, SaveInPlaceCopy* copy)
{
    if (book.path().empty())
        return SaveReport(SaveReport::Outcome::Failed,
                          QStringLiteral("the book has no file name yet"));
    Written written = writeBookTo(book, decodeBookPath(book.path()), copy);
    if (written.report.ok())
        book.markSaved(written.stamp);
    return std::move(written.report);
}

SaveReport saveBookFileAs(OpenBook& book, const QString& path, SaveInPlaceCopy* copy)
{
    if (path.isEmpty())
        return SaveReport(SaveReport::Outcome::Failed, QStringLiteral("no file name was given"));
    std::optional<CopyOfSaveAs> copyAs;
    if (copy)
        copyAs.emplace(*copy, book, path);
    Written written = writeBookTo(book, path, copyAs ? &*copyAs : nullptr);
    if (written.report.ok()) {
        book.setFile(encodeBookPath(path), toAnsi(QFileInfo(path).fileName()), written.stamp);
        book.markSaved(written.stamp);
    }
    return std::move(written.report);
}

} // namespace varnet
