#include "book/editing/openbook.h"

#include "book/records/ansi.h"

#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <type_traits>
#include <utility>

namespace varnet {

namespace {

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

int ownerOf(std::string_view key) { return ownerOf(key, isShortMonthKey(key)); }

// Gives a month key of card `owner` the number of the card one place up.
void moveUp(SharedText& key, bool shortKey, int owner)
{
    if (shortKey) {
        // The three card digits less one, borrowing as on paper; the owner
        // is at least 2, so the digits do not run out.
        Text moved = key;
        std::size_t digit = 6;
        while (moved[digit] == '0')
            moved[digit--] = '9';
        --moved[digit];
        key = moved;
        return;
    }
    const std::optional<MonthKeyParts> parts = readMonthKey(key);
    key = monthKey(parts->Year, owner - 1, parts->Month);
}

// Gives a month key of card `owner` the number of the card one place down:
// the key moveUp took it from. A short key stays short up to card 999, and
// the key of card 999 becomes the long one of card 1000, as moveUp made 999
// of it; moveUp only ever makes keys monthKey builds, which it builds again.
void moveDown(SharedText& key, bool shortKey, int owner)
{
    if (shortKey && owner < 999) {
        Text moved = key;
        std::size_t digit = 6;
        while (moved[digit] == '9')
            moved[digit--] = '0';
        ++moved[digit];
        key = moved;
        return;
    }
    const std::optional<MonthKeyParts> parts = readMonthKey(key);
    key = monthKey(parts->Year, owner + 1, parts->Month);
}

// Removes the records of card `card` and gives those of every later card the
// key of the card one place up, keeping the table's order, in one pass.
// Returns the records removed, with the positions they had.
template <typename Record>
std::vector<Placed<Record>> dropCard(Table<Record>& table, int card)
{
    std::vector<Placed<Record>> removed;
    int position = 0;
    table.editOrRemoveEach([card, &position, &removed](Record& record) {
        ++position;
        const bool shortKey = isShortMonthKey(record.Key);
        const int owner = ownerOf(record.Key, shortKey);
        if (owner == card) {
            removed.push_back({position, std::move(record)});
            return true;
        }
        if (owner > card)
            moveUp(record.Key, shortKey, owner);
        return false;
    });
    return removed;
}

// Takes back dropCard: the records of card `card` and later move a place
// down, and the records it removed are put back where they were.
template <typename Record>
void putBackCard(Table<Record>& table, int card, const std::vector<Placed<Record>>& removed)
{
    table.editEachAndInsert(
        [card](Record& record) {
            const bool shortKey = isShortMonthKey(record.Key);
            const int owner = ownerOf(record.Key, shortKey);
            if (owner >= card)
                moveDown(record.Key, shortKey, owner);
        },
        removed);
}

// True when `removed` can be put back into `table` as records of card
// `card`: ascending positions that fit, and keys of that card.
template <typename Record>
bool fitsBack(const Table<Record>& table, int card, const std::vector<Placed<Record>>& removed)
{
    int last = 0;
    for (const Placed<Record>& placed : removed) {
        if (placed.Position <= last || ownerOf(placed.Value.Key) != card)
            return false;
        last = placed.Position;
    }
    return last <= table.count() + int(removed.size());
}

template <typename Record>
constexpr unsigned tableOfRecord()
{
    if constexpr (std::is_same_v<Record, PaymentRecord>)
        return BookChange::Payments;
    else if constexpr (std::is_same_v<Record, PurchaseRecord>)
        return BookChange::Purchases;
    else if constexpr (std::is_same_v<Record, AdvanceRecord>)
        return BookChange::Advances;
    else
        return BookChange::Balances;
}

// Tells `told` of the records of `keys` in `tables`: the keys sorted, each
// once, and their card when they all name the same.
void tellKeys(BookChange& told, unsigned tables, std::vector<Text> keys)
{
    told.tables = tables;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    told.card = keys.empty() ? 0 : cardOfKey(keys.front());
    for (const Text& key : keys)
        if (cardOfKey(key) != told.card)
            told.card = 0;
    told.keys = std::move(keys);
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
    open.m_savedRevision.reset();
    return open;
}

OpenBook::~OpenBook() = default;

OpenBook::OpenBook(OpenBook&& other) noexcept
    : m_book(std::move(other.m_book))
    , m_path(std::move(other.m_path))
    , m_title(std::move(other.m_title))
    , m_stamp(std::move(other.m_stamp))
    , m_lastRevision(other.m_lastRevision)
    , m_revision(other.m_revision)
    , m_savedRevision(other.m_savedRevision)
    , m_figures(std::move(other.m_figures))
{}

OpenBook& OpenBook::operator=(OpenBook&& other) noexcept
{
    if (this == &other)
        return *this;
    m_book = std::move(other.m_book);
    m_path = std::move(other.m_path);
    m_title = std::move(other.m_title);
    m_stamp = std::move(other.m_stamp);
    m_lastRevision = other.m_lastRevision;
    m_revision = other.m_revision;
    m_savedRevision = other.m_savedRevision;
    m_figures = std::move(other.m_figures);
    Q_EMIT m_notifier->changed(BookChange::everything());
    return *this;
}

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
    m_savedRevision = m_revision;
    m_stamp = std::move(stamp);
}

void OpenBook::markRestored(Text path, Text title, std::optional<FileStamp> stamp)
{
    setFile(std::move(path), std::move(title), std::move(stamp));
    m_savedRevision.reset();
}

void OpenBook::clear()
{
    m_book.clear();
    m_path.clear();
    m_title.clear();
    m_stamp.reset();
    m_revision = newRevision();
    m_savedRevision = m_revision;
    Q_EMIT m_notifier->changed(BookChange::everything());
}

BookEdit OpenBook::apply(const BookEdit& edit, std::optional<Revision> returnsTo)
{
    BookChange told;
    BookEdit inverse =
        std::visit([this, &told](const auto& each) { return carryOut(each, told); }, edit);
    if (changesNothing(inverse))
        return inverse;
    m_revision = returnsTo ? *returnsTo : newRevision();
    if (m_log)
        m_log->applied(*this, edit);
    Q_EMIT m_notifier->changed(told);
    return inverse;
}

BookEdit OpenBook::carryOut(const AddCard& edit, BookChange& told)
{
    m_book.Cards.append(edit.Card);
    int balance = 0;
    if (!balanceTableFull()) {
        m_book.Balances.append(BalanceRecord{});
        balance = m_book.Balances.count();
    }
    told.tables = BookChange::Cards | (balance != 0 ? BookChange::Balances : 0u);
    told.card = m_book.Cards.count();
    return RemoveAddedCard{m_book.Cards.count(), balance};
}

BookEdit OpenBook::carryOut(const RemoveAddedCard& edit, BookChange& told)
{
    if (edit.Card != m_book.Cards.count() || !hasCard(edit.Card) ||
        (edit.Balance != 0 && !m_book.Balances.contains(edit.Balance)))
        return NoEdit{};
    AddCard inverse{m_book.Cards.at(edit.Card)};
    m_book.Cards.removeAt(edit.Card);
    if (edit.Balance != 0)
        m_book.Balances.removeAt(edit.Balance);
    told.tables = BookChange::Cards | (edit.Balance != 0 ? BookChange::Balances : 0u);
    told.card = edit.Card;
    return inverse;
}

BookEdit OpenBook::carryOut(const DeleteCard& edit, BookChange& told)
{
    if (!hasCard(edit.Card))
        return NoEdit{};
    RestoreCard inverse{edit.Card, m_book.Cards.at(edit.Card), {}, {}, {}, {}};
    m_book.Cards.removeAt(edit.Card);
    inverse.Payments = dropCard(m_book.Payments, edit.Card);
    inverse.Purchases = dropCard(m_book.Purchases, edit.Card);
    inverse.Advances = dropCard(m_book.Advances, edit.Card);
    inverse.Balances = dropCard(m_book.Balances, edit.Card);
    told.tables = BookChange::AllTables;
    told.card = edit.Card;
    told.renumbered = true;
    return inverse;
}

BookEdit OpenBook::carryOut(const RestoreCard& edit, BookChange& told)
{
    if (edit.Card < 1 || edit.Card > m_book.Cards.count() + 1 ||
        !fitsBack(m_book.Payments, edit.Card, edit.Payments) ||
        !fitsBack(m_book.Purchases, edit.Card, edit.Purchases) ||
        !fitsBack(m_book.Advances, edit.Card, edit.Advances) ||
        !fitsBack(m_book.Balances, edit.Card, edit.Balances))
        return NoEdit{};
    m_book.Cards.insertAt(edit.Card, edit.Record);
    putBackCard(m_book.Payments, edit.Card, edit.Payments);
    putBackCard(m_book.Purchases, edit.Card, edit.Purchases);
    putBackCard(m_book.Advances, edit.Card, edit.Advances);
    putBackCard(m_book.Balances, edit.Card, edit.Balances);
    told.tables = BookChange::AllTables;
    told.card = edit.Card;
    told.renumbered = true;
    return DeleteCard{edit.Card};
}

BookEdit OpenBook::carryOut(const SetAccountData& edit, BookChange& told)
{
    if (!hasCard(edit.Card))
        return NoEdit{};
    SetAccountData inverse{edit.Card, accountOf(m_book.Cards.at(edit.Card))};
    setAccount(m_book.Cards.edit(edit.Card), edit.Account);
    told.tables = BookChange::Cards;
    told.card = edit.Card;
    return inverse;
}

BookEdit OpenBook::carryOut(const SetInstitutionData& edit, BookChange& told)
{
    if (!hasCard(edit.Card))
        return NoEdit{};
    SetInstitutionData inverse{edit.Card, institutionOf(m_book.Cards.at(edit.Card))};
    setInstitution(m_book.Cards.edit(edit.Card), edit.Institution);
    told.tables = BookChange::Cards;
    told.card = edit.Card;
    return inverse;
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

template <typename Record>
bool OpenBook::insert(Table<Record>& table, int position, const Record& record)
{
    if (position < 1 || position > table.count() + 1)
        return false;
    const TableRevision before = table.revision();
    table.insertAt(position, record);
    m_figures.inserted(table, before, position);
    return true;
}

template <typename Record>
BookEdit OpenBook::carryOut(const AddRecord<Record>& edit, BookChange& told)
{
    append(tableOf(&edit.Value), edit.Value);
    tellKeys(told, tableOfRecord<Record>(), {edit.Value.Key});
    return RemoveLastRecord<Record>{};
}

template <typename Record>
BookEdit OpenBook::carryOut(const RemoveLastRecord<Record>&, BookChange& told)
{
    Table<Record>& table = tableOf(static_cast<const Record*>(nullptr));
    if (table.isEmpty())
        return NoEdit{};
    AddRecord<Record> inverse{table.at(table.count())};
    remove(table, table.count());
    tellKeys(told, tableOfRecord<Record>(), {inverse.Value.Key});
    return inverse;
}

template <typename Record>
BookEdit OpenBook::carryOut(const ReplaceRecord<Record>& edit, BookChange& told)
{
    Table<Record>& table = tableOf(&edit.Value);
    if (!table.contains(edit.Position))
        return NoEdit{};
    ReplaceRecord<Record> inverse{edit.Position, table.at(edit.Position)};
    replace(table, edit.Position, edit.Value);
    tellKeys(told, tableOfRecord<Record>(), {inverse.Value.Key, edit.Value.Key});
    return inverse;
}

template <typename Record>
BookEdit OpenBook::carryOut(const RemoveRecord<Record>& edit, BookChange& told)
{
    Table<Record>& table = tableOf(static_cast<const Record*>(nullptr));
    if (!table.contains(edit.Position))
        return NoEdit{};
    RestoreRecord<Record> inverse{edit.Position, table.at(edit.Position)};
    remove(table, edit.Position);
    tellKeys(told, tableOfRecord<Record>(), {inverse.Value.Key});
    return inverse;
}

template <typename Record>
BookEdit OpenBook::carryOut(const RestoreRecord<Record>& edit, BookChange& told)
{
    if (!insert(tableOf(&edit.Value), edit.Position, edit.Value))
        return NoEdit{};
    tellKeys(told, tableOfRecord<Record>(), {edit.Value.Key});
    return RemoveRecord<Record>{edit.Position};
}

BookEdit OpenBook::carryOut(const SetMonthFigures& edit, BookChange& told)
{
    if (!m_book.Balances.contains(edit.Position))
        return NoEdit{};
    const BalanceRecord& old = m_book.Balances.at(edit.Position);
    SetMonthFigures inverse{edit.Position, old.Key, old.InterestPaid, old.Balance};
    BalanceRecord& record = m_book.Balances.edit(edit.Position);
    record.InterestPaid = edit.InterestPaid;
    record.Balance = edit.Balance;
    record.Key = edit.Key;
    tellKeys(told, BookChange::Balances, {inverse.Key, edit.Key});
    return inverse;
}

BookEdit OpenBook::carryOut(const ImportRows& edit, BookChange& told)
{
    if (edit.rowCount() == 0)
        return NoEdit{};
    std::vector<Text> keys;
    unsigned tables = 0;
    const auto appendAll = [this, &keys, &tables](const auto& records) {
        using Record = typename std::decay_t<decltype(records)>::value_type;
        for (const Record& record : records) {
            append(tableOf(&record), record);
            keys.push_back(record.Key);
        }
        if (!records.empty())
            tables |= tableOfRecord<Record>();
    };
    appendAll(edit.Payments);
    appendAll(edit.Purchases);
    appendAll(edit.Advances);
    tellKeys(told, tables, std::move(keys));
    return RemoveImportedRows{int(edit.Payments.size()), int(edit.Purchases.size()),
                              int(edit.Advances.size())};
}

BookEdit OpenBook::carryOut(const RemoveImportedRows& edit, BookChange& told)
{
    const auto fits = [](const auto& table, int count) {
        return count >= 0 && count <= table.count();
    };
    if (edit.rowCount() == 0 || !fits(m_book.Payments, edit.Payments) ||
        !fits(m_book.Purchases, edit.Purchases) || !fits(m_book.Advances, edit.Advances))
        return NoEdit{};
    std::vector<Text> keys;
    unsigned tables = 0;
    // The last `count` records of `table`, in table order, removed.
    const auto removeLast = [this, &keys, &tables](auto& table, int count) {
        using Record = typename std::decay_t<decltype(table)>::value_type;
        std::vector<Record> removed(table.end() - count, table.end());
        for (int i = 0; i < count; ++i)
            remove(table, table.count());
        for (const Record& record : removed)
            keys.push_back(record.Key);
        if (count > 0)
            tables |= tableOfRecord<Record>();
        return removed;
    };
    ImportRows inverse;
    inverse.Payments = removeLast(m_book.Payments, edit.Payments);
    inverse.Purchases = removeLast(m_book.Purchases, edit.Purchases);
    inverse.Advances = removeLast(m_book.Advances, edit.Advances);
    tellKeys(told, tables, std::move(keys));
    return inverse;
}

int OpenBook::addCard(const AccountData& account, const InstitutionData& institution)
{
    apply(AddCard{cardOf(account, institution)});
    return m_book.Cards.count();
}

bool OpenBook::deleteCard(int card) { return !changesNothing(apply(DeleteCard{card})); }

bool OpenBook::setAccountData(int card, const AccountData& account)
{
    return !changesNothing(apply(SetAccountData{card, account}));
}

bool OpenBook::setInstitutionData(int card, const InstitutionData& institution)
{
    return !changesNothing(apply(SetInstitutionData{card, institution}));
}

int OpenBook::addPayment(const PaymentRecord& payment)
{
    apply(AddPayment{payment});
    return m_book.Payments.count();
}

int OpenBook::addPurchase(const PurchaseRecord& purchase)
{
    apply(AddPurchase{purchase});
    return m_book.Purchases.count();
}

int OpenBook::addAdvance(const AdvanceRecord& advance)
{
    apply(AddAdvance{advance});
    return m_book.Advances.count();
}

bool OpenBook::replacePayment(int position, const PaymentRecord& payment)
{
    return !changesNothing(apply(ReplacePayment{position, payment}));
}

bool OpenBook::replacePurchase(int position, const PurchaseRecord& purchase)
{
    return !changesNothing(apply(ReplacePurchase{position, purchase}));
}

bool OpenBook::replaceAdvance(int position, const AdvanceRecord& advance)
{
    return !changesNothing(apply(ReplaceAdvance{position, advance}));
}

bool OpenBook::removePayment(int position)
{
    return !changesNothing(apply(RemovePayment{position}));
}

bool OpenBook::removePurchase(int position)
{
    return !changesNothing(apply(RemovePurchase{position}));
}

bool OpenBook::removeAdvance(int position)
{
    return !changesNothing(apply(RemoveAdvance{position}));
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
    unsigned tables = 0;
    if (m_book.Payments.isEmpty()) {
        append(m_book.Payments, PaymentRecord{{}, {}, {}, Text(key), Text(entryDate)});
        tables |= BookChange::Payments;
    }
    if (m_book.Purchases.isEmpty()) {
        append(m_book.Purchases, PurchaseRecord{{}, {}, {}, Text(key), Text(entryDate)});
        tables |= BookChange::Purchases;
    }
    if (m_book.Advances.isEmpty()) {
        append(m_book.Advances, AdvanceRecord{{}, {}, Text(key), Text(entryDate)});
        tables |= BookChange::Advances;
    }
    if (tables == 0)
        return 0;
    if (m_log)
        m_log->addedPlaceholders(*this, key, entryDate);
    BookChange told;
    tellKeys(told, tables, {Text(key)});
    Q_EMIT m_notifier->changed(told);
    return std::popcount(tables);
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
    if (m_log)
        m_log->addedEmptyBalance(*this, key);
    return m_book.Balances.count();
}

bool OpenBook::setMonthFigures(int position, std::string_view key, Currency interestPaid,
                               Currency balance)
{
    return !changesNothing(apply(SetMonthFigures{position, Text(key), interestPaid, balance}));
}

Result<OpenBook> loadBookFile(const QString& path) { return loadBookFile(path, nullptr); }

Result<OpenBook> loadBookFile(const QString& path, BookReadAhead* ahead)
{
    removeLeftTemporaries(path);
    removeLeftTemporaries(backupPath(path));
    Result<BookFileRead> read = ahead && ahead->path() == path ? ahead->take() : readBookFile(path);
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
    // A book that cannot be stored is refused before the file system is
    // touched (a text too long for the format as it is written: the new file
    // then goes, and the old one and its backup stay as they were).
    if (const Status storable = checkStorable(book.book()); !storable)
        return failed(storable.error());
    if (const Status replaceable = checkReplaceable(path); !replaceable)
        return failed(replaceable.error());
    removeLeftTemporaries(path);
    removeLeftTemporaries(backupPath(path));

    if (onlyInPlace(path)) {
        // The whole book goes to the copy first, and over the file after.
        const Result<QByteArray> bytes = writeCardBook(book.book());
        if (!bytes)
            return failed(bytes.error());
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
    const BackedUpReplace replaced = replaceWithBackup(path, book.book(), backupPath(path));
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
