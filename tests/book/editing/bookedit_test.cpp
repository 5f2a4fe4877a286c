// Edits as values: each kind applied and taken back leaves the book byte for
// byte as its file would hold it; a seeded run of edits undone and redone;
// the figure index through all of it; the changed mark; what the notifier
// tells; and the edits' encoding.

#include "book/editing/bookedit.h"
#include "book/editing/openbook.h"
#include "book/file/bookfile.h"
#include "tests/book/bookscan.h"
#include "tools/samplebook.h"

#include <QObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace varnet;

namespace {

constexpr int FirstYear = 1994;
constexpr int LastYear = 1995;

Currency units(int value) { return Currency::fromUnits(value); }

// A sample book with its oddities, open and without unsaved changes.
OpenBook sampleOpenBook(std::uint64_t seed = 17)
{
    CardBook book = generateSampleBook(4, 2, 600, seed, FirstYear);
    addOddRecords(book, FirstYear);
    return OpenBook(std::move(book), {}, {});
}

// The book as its file holds it.
QByteArray bytesOf(const OpenBook& open)
{
    const Result<QByteArray> bytes = writeCardBook(open.book());
    EXPECT_TRUE(bytes.ok()) << bytes.error().toStdString();
    return bytes ? bytes.value() : QByteArray();
}

// Every key of the book's records, and the month keys of every card (and the
// ones around them) in the book's years.
std::set<Text> keysOf(const CardBook& book)
{
    std::set<Text> keys;
    const auto take = [&keys](const auto& table) {
        for (const auto& record : table)
            keys.insert(record.Key);
    };
    take(book.Payments);
    take(book.Purchases);
    take(book.Advances);
    take(book.Balances);
    for (int year = FirstYear; year <= LastYear; ++year)
        for (int card = 0; card <= book.Cards.count() + 1; ++card)
            for (int month = 1; month <= 12; ++month)
                keys.insert(monthKey(year, card, month));
    return keys;
}

// What the open book's index answers for every key, against an index built
// afresh from the same records; the number of differences.
int indexMismatches(const OpenBook& open)
{
    const CardBook& book = open.book();
    FigureIndex& index = open.figureIndex();
    FigureIndex fresh;
    int mismatches = 0;
    for (const Text& key : keysOf(book)) {
        const int card = cardOfKey(key);
        mismatches += int(index.figures(book, key, card) != fresh.figures(book, key, card)) +
                      int(index.paymentsOf(book, key) != fresh.paymentsOf(book, key)) +
                      int(index.purchasesOf(book, key) != fresh.purchasesOf(book, key)) +
                      int(index.advancesOf(book, key) != fresh.advancesOf(book, key)) +
                      int(index.hasStatement(book, key) != fresh.hasStatement(book, key)) +
                      int(index.hasPayment(book, key) != fresh.hasPayment(book, key));
    }
    return mismatches;
}

// The fresh index itself against the figures' definition, for a few keys.
int scanMismatches(const OpenBook& open)
{
    const CardBook& book = open.book();
    int mismatches = 0;
    for (int card = 1; card <= book.Cards.count() + 1; ++card)
        for (int month = 1; month <= 12; month += 5) {
            const Text key = monthKey(LastYear, card, month);
            mismatches +=
                int(open.monthFigures(LastYear, card, month) != scannedFigures(book, key, card)) +
                int(open.paymentsOf(key) != scannedPositions(book.Payments, key));
        }
    return mismatches;
}

// Everything the book's notifier sends.
class Heard {
public:
    explicit Heard(const OpenBook& open)
    {
        QObject::connect(&open.notifier(), &BookNotifier::changed, &m_context,
                         [this](const BookChange& change) { changes.push_back(change); });
    }

    std::vector<BookChange> changes;

private:
    QObject m_context;
};

AccountData someAccount(int limit)
{
    AccountData account;
    account.CardKind = KindDiscover;
    account.AccountNumber = "6011 0000 1111 2222";
    account.CreditLimit = units(limit);
    account.InterestRate = Currency::fromRaw(179900);
    account.PaymentDueDay = 21;
    account.MemberSince = "02/91";
    account.ExpirationDate = "02/99";
    return account;
}

InstitutionData someInstitution(const char* name)
{
    return {name, "7 Elm Rd", "Ames", "IA", "50010", "555-0142", "555-0143"};
}

BookChange toldOf(unsigned tables, int card, std::vector<std::string> keys = {},
                  bool renumbered = false)
{
    BookChange change;
    change.tables = tables;
    change.card = card;
    change.keys = std::move(keys);
    change.renumbered = renumbered;
    return change;
}

// Both keys, sorted, each once, as a change tells them.
std::vector<std::string> keysTold(std::vector<std::string> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

struct EditCase {
    const char* what;
    QString name;
    // The edit, made for the book as opened, and what it tells.
    std::function<std::pair<BookEdit, BookChange>(const CardBook&)> make;
};

const std::vector<EditCase>& editCases()
{
    using C = BookChange;
    static const std::vector<EditCase> all = {
        {"add a card", QStringLiteral("Add Card"),
         [](const CardBook& b) {
             return std::pair<BookEdit, C>{
                 AddCard{cardOf(someAccount(900), someInstitution("New"))},
                 toldOf(C::Cards | C::Balances, b.Cards.count() + 1)};
         }},
        {"delete a card in the middle", QStringLiteral("Delete Card"),
         [](const CardBook&) {
             return std::pair<BookEdit, C>{DeleteCard{2}, toldOf(C::AllTables, 2, {}, true)};
         }},
        {"delete the first card", QStringLiteral("Delete Card"),
         [](const CardBook&) {
             return std::pair<BookEdit, C>{DeleteCard{1}, toldOf(C::AllTables, 1, {}, true)};
         }},
        {"delete the last card", QStringLiteral("Delete Card"),
         [](const CardBook& b) {
             const int last = b.Cards.count();
             return std::pair<BookEdit, C>{DeleteCard{last}, toldOf(C::AllTables, last, {}, true)};
         }},
        {"edit a card's account data", QStringLiteral("Edit Account Data"),
         [](const CardBook&) {
             return std::pair<BookEdit, C>{SetAccountData{3, someAccount(100)},
                                           toldOf(C::Cards, 3)};
         }},
        {"edit a card's bank data", QStringLiteral("Edit Bank Data"),
         [](const CardBook&) {
             return std::pair<BookEdit, C>{SetInstitutionData{1, someInstitution("Other Bank")},
                                           toldOf(C::Cards, 1)};
         }},
        {"add a payment", QStringLiteral("Add Payment"),
         [](const CardBook&) {
             const Text key = monthKey(1995, 1, 3);
             return std::pair<BookEdit, C>{AddPayment{{units(7), "cash", "here", key, "03/04/95"}},
                                           toldOf(C::Payments, 1, {key})};
         }},
        {"add a purchase", QStringLiteral("Add Purchase"),
         [](const CardBook&) {
             const Text key = monthKey(1995, 2, 3);
             return std::pair<BookEdit, C>{AddPurchase{{units(8), "shoes", "mall", key, ""}},
                                           toldOf(C::Purchases, 2, {key})};
         }},
        {"add an advance under an odd key", QStringLiteral("Add Advance"),
         [](const CardBook&) {
             const Text key = oddKeys(FirstYear).back();
             return std::pair<BookEdit, C>{AddAdvance{{units(9), "bank", key, "12/01/94"}},
                                           toldOf(C::Advances, 0, {key})};
         }},
        {"edit a payment, moving it to another card's month", QStringLiteral("Edit Payment"),
         [](const CardBook& b) {
             const Text key = monthKey(1995, 4, 6);
             return std::pair<BookEdit, C>{
                 ReplacePayment{1, {units(70), "check", "", key, "06/01/95"}},
                 toldOf(C::Payments, cardOfKey(b.Payments.at(1).Key) == 4 ? 4 : 0,
                        keysTold({b.Payments.at(1).Key, key}))};
         }},
        {"edit the last purchase in its month", QStringLiteral("Edit Purchase"),
         [](const CardBook& b) {
             const int last = b.Purchases.count();
             PurchaseRecord purchase = b.Purchases.at(last);
             purchase.Amount = units(80);
             return std::pair<BookEdit, C>{
                 ReplacePurchase{last, purchase},
                 toldOf(C::Purchases, cardOfKey(purchase.Key), {purchase.Key})};
         }},
        {"edit an advance", QStringLiteral("Edit Advance"),
         [](const CardBook& b) {
             AdvanceRecord advance = b.Advances.at(2);
             advance.Place = "\xe9t\xe9";
             return std::pair<BookEdit, C>{
                 ReplaceAdvance{2, advance},
                 toldOf(C::Advances, cardOfKey(advance.Key), {advance.Key})};
         }},
        {"delete the first payment", QStringLiteral("Delete Payment"),
         [](const CardBook& b) {
             const Text& key = b.Payments.at(1).Key;
             return std::pair<BookEdit, C>{RemovePayment{1},
                                           toldOf(C::Payments, cardOfKey(key), {key})};
         }},
        {"delete the last purchase", QStringLiteral("Delete Purchase"),
         [](const CardBook& b) {
             const int last = b.Purchases.count();
             const Text& key = b.Purchases.at(last).Key;
             return std::pair<BookEdit, C>{RemovePurchase{last},
                                           toldOf(C::Purchases, cardOfKey(key), {key})};
         }},
        {"delete an advance in the middle", QStringLiteral("Delete Advance"),
         [](const CardBook& b) {
             const int middle = b.Advances.count() / 2;
             const Text& key = b.Advances.at(middle).Key;
             return std::pair<BookEdit, C>{RemoveAdvance{middle},
                                           toldOf(C::Advances, cardOfKey(key), {key})};
         }},
        {"a month's interest and balance", QStringLiteral("Interest and Balance"),
         [](const CardBook& b) {
             const Text key = monthKey(1995, 2, 7);
             int position = 1;
             while (b.Balances.at(position).Key != key)
                 ++position;
             return std::pair<BookEdit, C>{SetMonthFigures{position, key, units(3), units(4000)},
                                           toldOf(C::Balances, 2, {key})};
         }},
        {"the figures of a balance record under another key",
         QStringLiteral("Interest and Balance"),
         [](const CardBook& b) {
             const Text key = monthKey(1995, 3, 8);
             return std::pair<BookEdit, C>{SetMonthFigures{1, key, units(1), units(2)},
                                           toldOf(C::Balances,
                                                  cardOfKey(b.Balances.at(1).Key) == 3 ? 3 : 0,
                                                  keysTold({b.Balances.at(1).Key, key}))};
         }},
        {"an import of rows", QStringLiteral("Import of 3 Rows"),
         [](const CardBook&) {
             const Text may = monthKey(1995, 3, 5);
             const Text june = monthKey(1995, 3, 6);
             ImportRows rows;
             rows.Payments = {{units(-20), "", "Bank", june, "06/02/95"},
                              {units(15), "", "Bank", may, "05/30/95"}};
             rows.Purchases = {{units(12), "Lamp", "Store", may, "05/03/95"}};
             return std::pair<BookEdit, C>{rows,
                                           toldOf(C::Payments | C::Purchases, 3, {may, june})};
         }},
        {"an import of one row", QStringLiteral("Import of 1 Row"),
         [](const CardBook&) {
             const Text key = monthKey(1994, 1, 12);
             ImportRows rows;
             rows.Advances = {{units(40), "ATM", key, "12/24/94"}};
             return std::pair<BookEdit, C>{rows, toldOf(C::Advances, 1, {key})};
         }},
    };
    return all;
}

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.what; }

class EachEdit : public testing::TestWithParam<EditCase> {};

// Applying an edit and then the edit it returned gives the book byte for byte
// as it was; that one returns the first edit again, which redoes it byte for
// byte. The figure index is exact at every step, an edit and its inverse
// carry the command's name, and both tell the same change.
TEST_P(EachEdit, IsTakenBackByteForByteAndRedone)
{
    const EditCase& c = GetParam();
    OpenBook open = sampleOpenBook();
    const QByteArray opened = bytesOf(open);
    ASSERT_EQ(indexMismatches(open), 0);
    const auto [edit, told] = c.make(open.book());
    Heard heard(open);

    const BookEdit undo = open.apply(edit);
    ASSERT_FALSE(changesNothing(undo));
    EXPECT_TRUE(open.changed());
    const QByteArray edited = bytesOf(open);
    EXPECT_NE(edited, opened);
    EXPECT_EQ(indexMismatches(open), 0);
    EXPECT_EQ(scanMismatches(open), 0);
    EXPECT_EQ(editName(edit), c.name);
    EXPECT_EQ(editName(undo), c.name);
    ASSERT_EQ(heard.changes.size(), 1u);
    EXPECT_EQ(heard.changes[0], told);

    const BookEdit redo = open.apply(undo);
    EXPECT_EQ(redo, edit);
    EXPECT_EQ(bytesOf(open), opened);
    EXPECT_EQ(indexMismatches(open), 0);
    ASSERT_EQ(heard.changes.size(), 2u);
    EXPECT_EQ(heard.changes[1], told);

    EXPECT_EQ(open.apply(redo), undo);
    EXPECT_EQ(bytesOf(open), edited);
    EXPECT_EQ(indexMismatches(open), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachEdit, testing::ValuesIn(editCases()),
                         [](const testing::TestParamInfo<EditCase>& param) {
                             std::string name;
                             for (const char c : std::string(param.param.what))
                                 if (std::isalnum(static_cast<unsigned char>(c)))
                                     name += c;
                             return name;
                         });

// Edits naming what the book does not have change nothing, tell nothing and
// leave the book unchanged.
TEST(BookEdit, AnEditOfWhatTheBookHasNotChangesNothing)
{
    OpenBook open = sampleOpenBook();
    const CardBook& b = open.book();
    const int cards = b.Cards.count();
    RestoreCard outOfOrder{2, b.Cards.at(2), {}, {}, {}, {}};
    outOfOrder.Payments = {{5, {units(1), "", "", monthKey(1995, 2, 1), ""}},
                           {4, {units(1), "", "", monthKey(1995, 2, 1), ""}}};
    RestoreCard otherCard{2, b.Cards.at(2), {}, {}, {}, {}};
    otherCard.Payments = {{5, {units(1), "", "", monthKey(1995, 3, 1), ""}}};
    RestoreCard pastTheEnd{2, b.Cards.at(2), {}, {}, {}, {}};
    pastTheEnd.Balances = {{b.Balances.count() + 2, {units(1), units(1), monthKey(1995, 2, 1)}}};
    const std::vector<std::pair<const char*, BookEdit>> refused = {
        {"no edit", NoEdit{}},
        {"delete card 0", DeleteCard{0}},
        {"delete a card past the last", DeleteCard{cards + 1}},
        {"take back the adding of a card that is not the last", RemoveAddedCard{cards - 1, 0}},
        {"take back the adding of a balance record past the last",
         RemoveAddedCard{cards, b.Balances.count() + 1}},
        {"put back a card two places past the last", RestoreCard{cards + 2, {}, {}, {}, {}, {}}},
        {"put back records out of order", outOfOrder},
        {"put back records of another card", otherCard},
        {"put back a record past the end", pastTheEnd},
        {"account data of a card past the last", SetAccountData{cards + 1, someAccount(1)}},
        {"bank data of card 0", SetInstitutionData{0, someInstitution("None")}},
        {"edit payment 0", ReplacePayment{0, {}}},
        {"edit a purchase past the last", ReplacePurchase{b.Purchases.count() + 1, {}}},
        {"delete an advance past the last", RemoveAdvance{b.Advances.count() + 1}},
        {"put back a payment two places past the last",
         RestoreRecord<PaymentRecord>{b.Payments.count() + 2, {}}},
        {"put back a purchase at 0", RestoreRecord<PurchaseRecord>{0, {}}},
        {"figures of balance record 0", SetMonthFigures{0, "199500101", units(1), units(1)}},
        {"an import of no row", ImportRows{}},
        {"take back more imported rows than there are",
         RemoveImportedRows{b.Payments.count() + 1, 0, 0}},
        {"take back an import of no row", RemoveImportedRows{}},
    };
    const QByteArray opened = bytesOf(open);
    const OpenBook::Revision revision = open.revision();
    Heard heard(open);
    for (const auto& [what, edit] : refused) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(changesNothing(open.apply(edit)));
        EXPECT_EQ(bytesOf(open), opened);
        EXPECT_FALSE(open.changed());
        EXPECT_EQ(open.revision(), revision);
        EXPECT_TRUE(heard.changes.empty());
    }

    // The last record of an empty table is none either.
    OpenBook empty;
    EXPECT_TRUE(changesNothing(empty.apply(RemoveLastRecord<AdvanceRecord>{})));
    EXPECT_FALSE(empty.changed());
}

// --- A seeded run of edits ---------------------------------------------------

Text someText(std::mt19937& random)
{
    static const std::vector<Text> texts = {"",         "Cash",  "Grocer  ", "Caf\xe9",
                                            "Hardware", " Lead", "Gas",      "Books"};
    return texts[random() % texts.size()];
}

// A month key of a card of the book or the one past it, or an odd key.
Text someKey(const CardBook& book, std::mt19937& random)
{
    if (random() % 10 == 0) {
        const std::vector<Text> odd = oddKeys(FirstYear);
        return odd[random() % odd.size()];
    }
    return monthKey(FirstYear + int(random() % 2),
                    1 + int(random() % unsigned(book.Cards.count() + 1)), 1 + int(random() % 12));
}

Currency someAmount(std::mt19937& random)
{
    return Currency::fromRaw(std::int64_t(random() % 2000000) - 300000);
}

template <typename Record>
Record someRecord(const CardBook& book, std::mt19937& random)
{
    if constexpr (std::is_same_v<Record, AdvanceRecord>)
        return {someAmount(random), someText(random), someKey(book, random), "03/04/95"};
    else
        return {someAmount(random), someText(random), someText(random), someKey(book, random),
                "03/04/95"};
}

int somePosition(int count, std::mt19937& random) { return 1 + int(random() % unsigned(count)); }

template <typename Record>
BookEdit someRecordEdit(const Table<Record>& table, const CardBook& book, std::mt19937& random)
{
    switch (table.isEmpty() ? 0 : random() % 3) {
    case 0:
        return AddRecord<Record>{someRecord<Record>(book, random)};
    case 1:
        return ReplaceRecord<Record>{somePosition(table.count(), random),
                                     someRecord<Record>(book, random)};
    default:
        return RemoveRecord<Record>{somePosition(table.count(), random)};
    }
}

// An edit the book can take, of any kind.
BookEdit someEdit(const CardBook& book, std::mt19937& random)
{
    const int cards = book.Cards.count();
    switch (random() % 12) {
    case 0:
        if (cards < 7)
            return AddCard{
                cardOf(someAccount(int(random() % 5000)), someInstitution("Credit Union"))};
        [[fallthrough]];
    case 1:
        if (cards > 1)
            return DeleteCard{somePosition(cards, random)};
        return AddCard{cardOf(someAccount(100), someInstitution("First"))};
    case 2:
        return SetAccountData{somePosition(cards, random), someAccount(int(random() % 9000))};
    case 3:
        return SetInstitutionData{somePosition(cards, random), someInstitution("Savings")};
    case 4:
    case 5:
        return someRecordEdit(book.Payments, book, random);
    case 6:
    case 7:
        return someRecordEdit(book.Purchases, book, random);
    case 8:
        return someRecordEdit(book.Advances, book, random);
    case 9:
    case 10: {
        if (book.Balances.isEmpty())
            return AddCard{cardOf(someAccount(50), someInstitution("Thrift"))};
        const int position = somePosition(book.Balances.count(), random);
        const Text key =
            random() % 4 == 0 ? someKey(book, random) : Text(book.Balances.at(position).Key);
        return SetMonthFigures{position, key, someAmount(random), someAmount(random)};
    }
    default: {
        ImportRows rows;
        for (int i = int(random() % 4); i >= 0; --i)
            rows.Payments.push_back(someRecord<PaymentRecord>(book, random));
        for (int i = int(random() % 3); i > 0; --i)
            rows.Purchases.push_back(someRecord<PurchaseRecord>(book, random));
        for (int i = int(random() % 2); i > 0; --i)
            rows.Advances.push_back(someRecord<AdvanceRecord>(book, random));
        return rows;
    }
    }
}

struct Step {
    BookEdit edit;
    BookEdit undo;
    OpenBook::Revision before = 0;
    OpenBook::Revision after = 0;
};

class SeededRun : public testing::TestWithParam<unsigned> {};

// Undoing every edit of the run, last first, gives the book byte for byte as
// opened and without changes; redoing them gives it as edited. The index is
// exact after every step, and the edits replayed from their encoding on the
// book as opened give the book as edited, as a journal would.
TEST_P(SeededRun, UndoneGivesTheBookAsOpenedAndRedoneAsEdited)
{
    const unsigned seed = GetParam();
    OpenBook open = sampleOpenBook(seed);
    const QByteArray opened = bytesOf(open);
    const OpenBook::Revision openedRevision = open.revision();
    std::mt19937 random(seed);

    std::vector<Step> steps;
    for (int i = 0; i < 120; ++i) {
        Step step;
        step.edit = someEdit(open.book(), random);
        step.before = open.revision();
        step.undo = open.apply(step.edit);
        step.after = open.revision();
        SCOPED_TRACE(testing::Message()
                     << "edit " << i << ": " << editName(step.edit).toStdString());
        ASSERT_FALSE(changesNothing(step.undo));
        ASSERT_EQ(indexMismatches(open), 0);
        for (const BookEdit* edit : {&step.edit, &step.undo})
            ASSERT_EQ(decodeEdit(encodeEdit(*edit)), std::optional<BookEdit>(*edit));
        steps.push_back(std::move(step));
    }
    const QByteArray edited = bytesOf(open);
    EXPECT_EQ(scanMismatches(open), 0);

    OpenBook replayed = sampleOpenBook(seed);
    for (const Step& step : steps)
        replayed.apply(*decodeEdit(encodeEdit(step.edit)));
    EXPECT_EQ(bytesOf(replayed), edited);

    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        SCOPED_TRACE(testing::Message() << "undo " << editName(step->edit).toStdString());
        const BookEdit redo = open.apply(step->undo, step->before);
        ASSERT_EQ(redo, step->edit);
        ASSERT_EQ(indexMismatches(open), 0);
    }
    EXPECT_EQ(bytesOf(open), opened);
    EXPECT_EQ(open.revision(), openedRevision);
    EXPECT_FALSE(open.changed());
    EXPECT_EQ(scanMismatches(open), 0);

    for (Step& step : steps) {
        step.undo = open.apply(step.edit, step.after);
        ASSERT_FALSE(changesNothing(step.undo));
        ASSERT_EQ(indexMismatches(open), 0);
    }
    EXPECT_EQ(bytesOf(open), edited);
    EXPECT_TRUE(open.changed());
}

INSTANTIATE_TEST_SUITE_P(Seeds, SeededRun, testing::Values(1u, 2u, 3u, 4u));

// Deleting a card renumbers the keys of every later card, the keys of cards
// above 999 and of cards the book does not have among them; putting it back
// gives every key its bytes again, also where a key of card 1000 became the
// short key of card 999 and back.
TEST(BookEdit, DeletingACardAboveAndBelow999IsTakenBackByteForByte)
{
    CardBook book;
    for (int card = 1; card <= 1002; ++card)
        book.Cards.append().CreditLimit = units(card);
    const Text odd = oddKeys(1995).front();
    for (const int card : {1, 2, 998, 999, 1000, 1001, 1002, 1003, 2000}) {
        book.Payments.append({units(card), "", "", monthKey(1995, card, 3), ""});
        book.Balances.append({units(1), units(card), monthKey(1995, card, 3)});
        book.Purchases.append({units(2), "", "", odd, ""});
    }
    for (const Text& key : oddKeys(1995))
        book.Advances.append({units(3), "", key, ""});
    OpenBook open(std::move(book), {}, {});
    const QByteArray opened = bytesOf(open);

    for (const int card : {1, 500, 999, 1000, 1002}) {
        SCOPED_TRACE(card);
        const BookEdit undo = open.apply(DeleteCard{card});
        ASSERT_TRUE(std::holds_alternative<RestoreCard>(undo));
        EXPECT_EQ(open.book().Cards.count(), 1001);
        EXPECT_EQ(open.apply(undo), BookEdit(DeleteCard{card}));
        EXPECT_EQ(bytesOf(open), opened);
        EXPECT_EQ(open.monthFigures(1995, 1000, 3).Payments, Figure(units(1000)));
    }
    // Card 999 gone, the key of card 1000 is the nine-digit one of 999.
    open.apply(DeleteCard{999});
    EXPECT_EQ(open.book().Payments.at(4).Key, monthKey(1995, 999, 3));
    EXPECT_EQ(monthKey(1995, 999, 3).size(), 9u);
}

// The changed mark follows the revisions an undo history gives: back at the
// records last saved the book has no changes, anywhere else it has.
TEST(BookEdit, UndoingBackToTheSavedRecordsClearsTheChangedMark)
{
    OpenBook open = sampleOpenBook();
    const OpenBook::Revision r0 = open.revision();
    const BookEdit undo1 = open.apply(AddPayment{{units(5), "", "", monthKey(1995, 1, 1), ""}});
    const OpenBook::Revision r1 = open.revision();
    const BookEdit undo2 = open.apply(RemovePurchase{1});
    const OpenBook::Revision r2 = open.revision();
    EXPECT_NE(r0, r1);
    EXPECT_NE(r1, r2);
    open.markSaved();
    EXPECT_FALSE(open.changed());

    const BookEdit redo2 = open.apply(undo2, r1);
    EXPECT_TRUE(open.changed());
    const BookEdit redo1 = open.apply(undo1, r0);
    EXPECT_TRUE(open.changed());
    open.apply(redo1, r1);
    EXPECT_TRUE(open.changed());
    const BookEdit undoAgain = open.apply(redo2, r2);
    EXPECT_FALSE(open.changed()) << "redone up to the save";

    // A new edit after an undo leaves the saved records behind for good.
    open.apply(undoAgain, r1);
    open.apply(AddAdvance{{units(1), "", monthKey(1995, 1, 1), ""}});
    EXPECT_TRUE(open.changed());
    EXPECT_NE(open.revision(), r2);

    // Changes restored after a crash stay changes, whatever is undone.
    OpenBook restored = OpenBook::withUnsavedChanges(open.book(), {}, {}, std::nullopt);
    const OpenBook::Revision start = restored.revision();
    const BookEdit back = restored.apply(RemovePayment{1});
    restored.apply(back, start);
    EXPECT_TRUE(restored.changed());
}

// --- What the book tells besides its edits -------------------------------------

TEST(BookChange, TheBookTellsOfItsOwnRecordsAndOfAWholeNewBook)
{
    OpenBook open = sampleOpenBook();
    Heard heard(open);

    // A month's empty balance record shows as none does: nothing to tell.
    ASSERT_NE(open.findOrCreateBalance(monthKey(1995, 1, 11) + "x"), 0);
    open.markSaved();
    EXPECT_TRUE(heard.changes.empty());

    // The placeholders on closing are in the month's lists.
    OpenBook empty;
    Heard heardEmpty(empty);
    empty.addCard(someAccount(10), someInstitution("One"));
    const Text key = monthKey(1995, 1, 4);
    EXPECT_EQ(empty.addPlaceholders(key, "04/30/95"), 3);
    EXPECT_EQ(empty.addPlaceholders(key, "04/30/95"), 0);
    ASSERT_EQ(heardEmpty.changes.size(), 2u);
    EXPECT_EQ(
        heardEmpty.changes[1],
        toldOf(BookChange::Payments | BookChange::Purchases | BookChange::Advances, 1, {key}));

    // The book is replaced by another one, or emptied: the notifier stays
    // with the book those listening hold.
    open = sampleOpenBook(5);
    ASSERT_EQ(heard.changes.size(), 1u);
    EXPECT_EQ(heard.changes[0], BookChange::everything());
    open.addPayment({units(1), "", "", key, ""});
    ASSERT_EQ(heard.changes.size(), 2u);
    EXPECT_EQ(heard.changes[1], toldOf(BookChange::Payments, 1, {key}));
    open.clear();
    ASSERT_EQ(heard.changes.size(), 3u);
    EXPECT_TRUE(heard.changes[2].wholeBook);
    EXPECT_FALSE(open.changed());
}

TEST(BookChange, ConcernsTheViewsOfItsCardsAndMonths)
{
    const Text march = monthKey(1995, 2, 3);
    const BookChange payment = toldOf(BookChange::Payments, 2, {march});
    EXPECT_TRUE(payment.concerns(0));
    EXPECT_TRUE(payment.concerns(2));
    EXPECT_TRUE(payment.concerns(2, march));
    EXPECT_FALSE(payment.concerns(2, monthKey(1995, 2, 4)));
    EXPECT_FALSE(payment.concerns(1));
    const BookChange deleted = toldOf(BookChange::AllTables, 2, {}, true);
    EXPECT_FALSE(deleted.concerns(1, monthKey(1995, 1, 3)));
    EXPECT_TRUE(deleted.concerns(3, monthKey(1995, 3, 3)));
    const BookChange account = toldOf(BookChange::Cards, 3);
    EXPECT_TRUE(account.concerns(3, monthKey(1995, 3, 3)));
    EXPECT_FALSE(account.concerns(4));
    EXPECT_TRUE(BookChange::everything().concerns(7, march));
    EXPECT_FALSE(BookChange().concerns(0));
}

// --- The encoding ------------------------------------------------------------

// One edit of every kind, with every field set.
std::vector<BookEdit> oneOfEachKind()
{
    CardRecord card = cardOf(someAccount(1234), someInstitution("Caf\xe9 Bank"));
    card.Zip = Text("0\0"
                    "1",
                    3);
    const PaymentRecord payment{Currency::fromRaw(-123456789012), "Check", "Main\xff", "199500103",
                                "03/04/95"};
    const PurchaseRecord purchase{units(12), "Lamp", "", "1995100007", ""};
    const AdvanceRecord advance{Currency::fromRaw(1), "ATM", "19950010x", "12/31/95"};
    const BalanceRecord balance{units(3), units(-4), "199500112"};
    return {
        NoEdit{},
        AddCard{card},
        RemoveAddedCard{3, 17},
        DeleteCard{2},
        RestoreCard{2, card, {{1, payment}, {7, payment}}, {{3, purchase}}, {}, {{2, balance}}},
        SetAccountData{4, someAccount(-1)},
        SetInstitutionData{1, someInstitution("")},
        AddRecord<PaymentRecord>{payment},
        AddRecord<PurchaseRecord>{purchase},
        AddRecord<AdvanceRecord>{advance},
        RemoveLastRecord<PaymentRecord>{},
        RemoveLastRecord<PurchaseRecord>{},
        RemoveLastRecord<AdvanceRecord>{},
        ReplaceRecord<PaymentRecord>{9, payment},
        ReplaceRecord<PurchaseRecord>{70000, purchase},
        ReplaceRecord<AdvanceRecord>{1, advance},
        RemoveRecord<PaymentRecord>{5},
        RemoveRecord<PurchaseRecord>{6},
        RemoveRecord<AdvanceRecord>{7},
        RestoreRecord<PaymentRecord>{8, payment},
        RestoreRecord<PurchaseRecord>{9, purchase},
        RestoreRecord<AdvanceRecord>{10, advance},
        SetMonthFigures{11, "199500112", units(-5), Currency::fromRaw(INT64_MIN)},
        ImportRows{{payment, payment}, {purchase}, {advance}},
        RemoveImportedRows{2, 1, 1},
    };
}

TEST(BookEditEncoding, EveryKindComesBackAsItWas)
{
    const std::vector<BookEdit> edits = oneOfEachKind();
    ASSERT_EQ(edits.size(), std::variant_size_v<BookEdit>);
    for (std::size_t kind = 0; kind < edits.size(); ++kind) {
        SCOPED_TRACE(kind);
        const BookEdit& edit = edits[kind];
        ASSERT_EQ(edit.index(), kind);
        const QByteArray bytes = encodeEdit(edit);
        EXPECT_EQ(decodeEdit(bytes), std::optional<BookEdit>(edit));
        // Cut short anywhere, or followed by anything, the bytes hold no edit.
        for (qsizetype size = 0; size < bytes.size(); ++size)
            EXPECT_EQ(decodeEdit(bytes.first(size)), std::nullopt) << size;
        EXPECT_EQ(decodeEdit(bytes + '\0'), std::nullopt);
    }
}

TEST(BookEditEncoding, IsLittleEndianWithTheKindFirst)
{
    EXPECT_EQ(encodeEdit(RemovePayment{3}), QByteArray("\x10\x03\x00\x00\x00", 5));
    EXPECT_EQ(encodeEdit(SetMonthFigures{258, "19", Currency::fromRaw(-1), Currency::fromRaw(2)}),
              QByteArray("\x16"
                         "\x02\x01\x00\x00"
                         "\x02\x00\x00\x00"
                         "19"
                         "\xff\xff\xff\xff\xff\xff\xff\xff"
                         "\x02\x00\x00\x00\x00\x00\x00\x00",
                         1 + 4 + 4 + 2 + 8 + 8));
    EXPECT_EQ(decodeEdit(QByteArray(1, char(std::variant_size_v<BookEdit>))), std::nullopt);
    EXPECT_EQ(decodeEdit(QByteArray()), std::nullopt);
    // A list longer than the bytes left is damage, not a reason to reserve.
    EXPECT_EQ(decodeEdit(QByteArray("\x17\xff\xff\xff\xff", 5)), std::nullopt);
}

} // namespace
