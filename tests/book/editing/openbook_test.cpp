// The open book's editing functions: what each does to the tables, that each
// marks the book changed, and that the figures the views read follow every
// edit exactly; and the open book's file.

#include "book/editing/openbook.h"
#include "book/records/ansi.h"
#include "tests/book/bookscan.h"
#include "tests/support/filebytes.h"
#include "tools/samplebook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace varnet;

namespace {

constexpr int FirstYear = 1994;
constexpr int LastYear = 1995;

Currency units(int value) { return Currency::fromUnits(value); }

AccountData someAccount(int limit)
{
    AccountData account;
    account.CardKind = KindMasterCard;
    account.AccountNumber = "5123 4567 8901 2345";
    account.CreditLimit = units(limit);
    account.InterestRate = Currency::fromRaw(189000);
    account.PaymentDueDay = 12;
    account.MemberSince = "04/88";
    account.ExpirationDate = "04/97";
    return account;
}

InstitutionData someInstitution(const char* name)
{
    return {name, "1 Main St", "Reno", "NV", "89501", "555-0100", "555-0199"};
}

// A sample book with its oddities, open and without unsaved changes.
OpenBook sampleOpenBook()
{
    CardBook book = generateSampleBook(4, 2, 2000, 17, FirstYear);
    addOddRecords(book, FirstYear);
    return OpenBook(std::move(book), {}, {});
}

// The figures and the statement's records of `key` as the open book gives
// them, against a plain scan of its tables; the number of differences.
int mismatchesOf(const OpenBook& open, const Text& key, int card)
{
    const CardBook& book = open.book();
    return int(open.figureIndex().figures(book, key, card) != scannedFigures(book, key, card)) +
           int(open.paymentsOf(key) != scannedPositions(book.Payments, key)) +
           int(open.purchasesOf(key) != scannedPositions(book.Purchases, key)) +
           int(open.advancesOf(key) != scannedPositions(book.Advances, key));
}

// Every figure the views can ask for and every month's records the statement
// lists, read from the open book, against a plain scan of its tables: every
// card (and the ones around them) in every month (and the ones around them)
// of the book's years, and the odd keys.
void expectFiguresMatchScan(const OpenBook& open, const std::string& step)
{
    SCOPED_TRACE(step);
    int mismatches = 0;
    const CardBook& book = open.book();
    for (int year = FirstYear; year <= LastYear; ++year)
        for (int card = 0; card <= book.Cards.count() + 1; ++card)
            for (int month = 0; month <= 13; ++month) {
                if (open.monthFigures(year, card, month) !=
                    scannedFigures(book, monthKey(year, card, month), card))
                    ++mismatches;
                mismatches += mismatchesOf(open, monthKey(year, card, month), card);
            }
    for (const Text& key : oddKeys(FirstYear))
        mismatches += mismatchesOf(open, key, 1);
    EXPECT_EQ(mismatches, 0);
}

struct Edit {
    const char* name;
    std::function<bool(OpenBook&)> apply; // what the edit function returned
};

// Edits of every kind, in the order a user might make them; each succeeds.
const std::vector<Edit>& edits()
{
    static const std::vector<Edit> all = {
        {"add a payment",
         [](OpenBook& b) {
             return b.addPayment({units(7), "cash", "here", monthKey(1995, 1, 3), "03/04/95"}) ==
                    b.book().Payments.count();
         }},
        {"add a purchase",
         [](OpenBook& b) {
             return b.addPurchase({units(8), "shoes", "mall", monthKey(1995, 2, 3), "03/05/95"}) ==
                    b.book().Purchases.count();
         }},
        {"add an advance",
         [](OpenBook& b) {
             return b.addAdvance({units(9), "bank", monthKey(1994, 3, 12), "12/01/94"}) ==
                    b.book().Advances.count();
         }},
        {"replace a payment, moving it to another month",
         [](OpenBook& b) {
             return b.replacePayment(1, {units(70), "check", "", monthKey(1995, 4, 6), "06/01/95"});
         }},
        {"replace a purchase",
         [](OpenBook& b) {
             return b.replacePurchase(b.book().Purchases.count(),
                                      {units(80), "coat", "mall", monthKey(1995, 1, 3), ""});
         }},
        {"replace an advance",
         [](OpenBook& b) {
             return b.replaceAdvance(2, {units(-5), "", monthKey(1994, 1, 1), ""});
         }},
        {"remove the first payment", [](OpenBook& b) { return b.removePayment(1); }},
        {"remove the last purchase",
         [](OpenBook& b) { return b.removePurchase(b.book().Purchases.count()); }},
        {"remove an advance", [](OpenBook& b) { return b.removeAdvance(3); }},
        {"set the figures of the first balance record of a key",
         [](OpenBook& b) {
             const Text key = monthKey(1995, 2, 7);
             return b.setMonthFigures(b.findBalance(key), key, units(3), units(4000));
         }},
        {"give a balance record another key",
         [](OpenBook& b) {
             return b.setMonthFigures(1, monthKey(1995, 3, 8), units(1), units(2));
         }},
        {"lower a credit limit", [](OpenBook& b) { return b.setAccountData(2, someAccount(100)); }},
        {"rename an institution",
         [](OpenBook& b) { return b.setInstitutionData(3, someInstitution("Other Bank")); }},
        {"add a card",
         [](OpenBook& b) { return b.addCard(someAccount(900), someInstitution("New")) == 5; }},
        {"delete a card in the middle", [](OpenBook& b) { return b.deleteCard(2); }},
        {"delete the first card", [](OpenBook& b) { return b.deleteCard(1); }},
        {"delete the last card", [](OpenBook& b) { return b.deleteCard(b.book().Cards.count()); }},
    };
    return all;
}

TEST(OpenBook, EveryEditMarksTheBookChangedAndTheFiguresFollowIt)
{
    OpenBook open = sampleOpenBook();
    expectFiguresMatchScan(open, "as opened");
    for (const Edit& edit : edits()) {
        SCOPED_TRACE(edit.name);
        ASSERT_FALSE(open.changed());
        EXPECT_TRUE(edit.apply(open));
        EXPECT_TRUE(open.changed());
        expectFiguresMatchScan(open, edit.name);
        open.markSaved();
    }
}

// Amounts near the ends of Currency's range, as only a damaged file holds
// them: partial sums pass the ends of the range, yet every figure stays the
// exact sum, through each edit.
TEST(OpenBook, FiguresFollowEditsOfAmountsAtTheEndsOfTheRange)
{
    const Currency huge = Currency::fromRaw(std::numeric_limits<std::int64_t>::max() - 5);
    const Text key = monthKey(1995, 1, 3);
    CardBook book;
    book.Cards.append().CreditLimit = units(100);
    // huge + 10 passes the end of the range; the sum is still 10 + 2 - 1.
    for (const Currency amount : {huge, units(10), -huge, units(2), units(-1)}) {
        book.Payments.append({amount, "", "", key, ""});
        book.Purchases.append({amount, "", "", key, ""});
        book.Advances.append({amount, "", key, ""});
    }
    OpenBook open(std::move(book), {}, {});
    const auto expectMatch = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(mismatchesOf(open, key, 1), 0);
        EXPECT_EQ(mismatchesOf(open, monthKey(1995, 1, 4), 1), 0);
    };
    expectMatch("as opened");
    // A sum that saturated on the way used to give 5 + 2 - 1 here.
    EXPECT_EQ(open.monthFigures(1995, 1, 3).Payments, Figure(units(11)));
    ASSERT_TRUE(open.removePayment(2));
    expectMatch("a payment removed");
    ASSERT_TRUE(open.replacePurchase(2, {units(7), "", "", key, ""}));
    expectMatch("a purchase replaced");
    ASSERT_TRUE(open.replaceAdvance(4, {units(7), "", monthKey(1995, 1, 4), ""}));
    expectMatch("an advance moved to another month");
    open.addPayment({huge, "", "", key, ""});
    expectMatch("a huge payment added");
    ASSERT_TRUE(open.removePayment(1));
    expectMatch("the first payment removed");
}

// The month's records of the statement, as the statement window edits them
// one at a time, interleaved with other months' records.
TEST(OpenBook, AMonthsRecordsFollowEachEditInTableOrder)
{
    const Text march = monthKey(1995, 1, 3);
    const Text april = monthKey(1995, 1, 4);
    OpenBook open;
    open.addCard(someAccount(1000), someInstitution("First"));
    for (const Text& key : {march, april, march, april, march})
        open.addPurchase({units(1), "item", "place", key, "03/01/95"});
    EXPECT_EQ(open.purchasesOf(march), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(open.purchasesOf(april), (std::vector<int>{2, 4}));
    EXPECT_EQ(open.monthFigures(1995, 1, 3).Purchases, units(3));

    open.addPurchase({units(10), "item", "place", april, "04/01/95"});
    EXPECT_EQ(open.purchasesOf(april), (std::vector<int>{2, 4, 6}));
    ASSERT_TRUE(open.removePurchase(2));
    EXPECT_EQ(open.purchasesOf(march), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(open.purchasesOf(april), (std::vector<int>{3, 5}));
    EXPECT_EQ(open.monthFigures(1995, 1, 4).Purchases, units(11));
    ASSERT_TRUE(open.replacePurchase(2, {units(5), "coat", "mall", march, "03/09/95"}));
    EXPECT_EQ(open.purchasesOf(march), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(open.monthFigures(1995, 1, 3).Purchases, units(7));
    ASSERT_TRUE(open.replacePurchase(1, {units(2), "coat", "mall", april, "04/09/95"}));
    EXPECT_EQ(open.purchasesOf(march), (std::vector<int>{2, 4}));
    EXPECT_EQ(open.purchasesOf(april), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(open.monthFigures(1995, 1, 3).Purchases, units(6));
    EXPECT_EQ(open.monthFigures(1995, 1, 4).Purchases, units(13));
    EXPECT_TRUE(open.paymentsOf(march).empty());
    EXPECT_TRUE(open.advancesOf(april).empty());
}

TEST(OpenBook, PlaceholdersFillOnlyTheEmptyTablesAndLeaveTheBookUnchanged)
{
    const Text key = monthKey(1995, 1, 7);
    OpenBook open;
    open.addCard(someAccount(1000), someInstitution("First"));
    open.addPurchase({units(4), "item", "place", monthKey(1995, 1, 6), "06/01/95"});
    open.markSaved();

    EXPECT_EQ(open.addPlaceholders(key, "07/  /95"), 2);
    EXPECT_FALSE(open.changed());
    ASSERT_EQ(open.book().Payments.count(), 1);
    EXPECT_EQ(open.book().Payments.at(1), (PaymentRecord{{}, "", "", key, "07/  /95"}));
    EXPECT_EQ(open.book().Purchases.count(), 1);
    ASSERT_EQ(open.book().Advances.count(), 1);
    EXPECT_EQ(open.book().Advances.at(1), (AdvanceRecord{{}, "", key, "07/  /95"}));
    EXPECT_EQ(open.paymentsOf(key), std::vector<int>{1});
    EXPECT_EQ(open.monthFigures(1995, 1, 7), scannedFigures(open.book(), key, 1));
    EXPECT_TRUE(open.monthFigures(1995, 1, 7).Payments.isZero());

    // Every table holds a record now: closing again adds none.
    EXPECT_EQ(open.addPlaceholders(monthKey(1995, 1, 8), ""), 0);
    EXPECT_EQ(open.book().Payments.count(), 1);
    EXPECT_FALSE(open.changed());
}

TEST(OpenBook, PositionsAndCardsOutOfRangeChangeNothing)
{
    const std::vector<Edit> refused = {
        {"replace payment 0", [](OpenBook& b) { return b.replacePayment(0, {}); }},
        {"replace the payment after the last",
         [](OpenBook& b) { return b.replacePayment(b.book().Payments.count() + 1, {}); }},
        {"replace purchase -1", [](OpenBook& b) { return b.replacePurchase(-1, {}); }},
        {"replace the advance after the last",
         [](OpenBook& b) { return b.replaceAdvance(b.book().Advances.count() + 1, {}); }},
        {"remove payment 0", [](OpenBook& b) { return b.removePayment(0); }},
        {"remove the purchase after the last",
         [](OpenBook& b) { return b.removePurchase(b.book().Purchases.count() + 1); }},
        {"remove advance -3", [](OpenBook& b) { return b.removeAdvance(-3); }},
        {"set the figures of balance record 0",
         [](OpenBook& b) { return b.setMonthFigures(0, "199401201", units(1), units(1)); }},
        {"set the figures after the last balance record",
         [](OpenBook& b) {
             return b.setMonthFigures(b.book().Balances.count() + 1, "199401201", units(1),
                                      units(1));
         }},
        {"set the account data of card 0", [](OpenBook& b) { return b.setAccountData(0, {}); }},
        {"set the institution of the card after the last",
         [](OpenBook& b) { return b.setInstitutionData(b.cardCount() + 1, {}); }},
        {"delete card 0", [](OpenBook& b) { return b.deleteCard(0); }},
        {"delete the card after the last",
         [](OpenBook& b) { return b.deleteCard(b.cardCount() + 1); }},
    };
    OpenBook open = sampleOpenBook();
    const CardBook before = open.book();
    for (const Edit& edit : refused) {
        SCOPED_TRACE(edit.name);
        EXPECT_FALSE(edit.apply(open));
        EXPECT_FALSE(open.changed());
        EXPECT_EQ(open.book(), before);
    }
}

TEST(OpenBook, FindOrCreateBalanceAddsOneRecordOfZerosAndLeavesTheBookUnchanged)
{
    OpenBook open = sampleOpenBook();
    const Text march = monthKey(FirstYear, 1, 3);
    const int first = open.findBalance(march);
    ASSERT_GT(first, 0);
    EXPECT_EQ(open.findOrCreateBalance(march), first); // the first of the key's two records
    const int count = open.book().Balances.count();

    const Text future = monthKey(LastYear + 1, 2, 1);
    EXPECT_EQ(open.findBalance(future), 0);
    const MonthFigures none = open.monthFigures(LastYear + 1, 2, 1);
    EXPECT_EQ(open.findOrCreateBalance(future), count + 1);
    EXPECT_EQ(open.findOrCreateBalance(future), count + 1);
    EXPECT_EQ(open.book().Balances.count(), count + 1);
    EXPECT_EQ(open.book().Balances.at(count + 1), (BalanceRecord{{}, {}, future}));
    EXPECT_EQ(open.monthFigures(LastYear + 1, 2, 1), none);
    EXPECT_FALSE(open.changed());

    ASSERT_TRUE(open.setMonthFigures(count + 1, future, units(5), units(600)));
    EXPECT_TRUE(open.changed());
    EXPECT_EQ(open.monthFigures(LastYear + 1, 2, 1).Balance, units(600));
    EXPECT_EQ(open.monthFigures(LastYear + 1, 2, 1).InterestPaid, units(5));
}

TEST(OpenBook, AddingTheFirstCardAddsABalanceRecordWithAnEmptyKey)
{
    OpenBook open;
    EXPECT_FALSE(open.changed());
    EXPECT_EQ(open.addCard(someAccount(1500), someInstitution("First Bank")), 1);
    EXPECT_TRUE(open.changed());
    ASSERT_EQ(open.cardCount(), 1);
    EXPECT_TRUE(open.hasCard(1));
    EXPECT_EQ(accountOf(open.book().Cards.at(1)), someAccount(1500));
    EXPECT_EQ(institutionOf(open.book().Cards.at(1)), someInstitution("First Bank"));
    ASSERT_EQ(open.book().Balances.count(), 1);
    EXPECT_EQ(open.book().Balances.at(1), BalanceRecord{});
    EXPECT_TRUE(open.book().Payments.isEmpty());
    EXPECT_TRUE(open.book().Purchases.isEmpty());
    EXPECT_TRUE(open.book().Advances.isEmpty());
    EXPECT_EQ(open.monthFigures(1995, 1, 3).CreditAvailable, units(1500));
}

TEST(OpenBook, AccountAndInstitutionDataChangeOnlyTheirOwnFields)
{
    OpenBook open;
    open.addCard(someAccount(1500), someInstitution("First Bank"));
    AccountData account = someAccount(2500);
    account.CardKind = KindStore;
    account.MemberSince = "01/90";
    ASSERT_TRUE(open.setAccountData(1, account));
    EXPECT_EQ(accountOf(open.book().Cards.at(1)), account);
    EXPECT_EQ(institutionOf(open.book().Cards.at(1)), someInstitution("First Bank"));

    ASSERT_TRUE(open.setInstitutionData(1, someInstitution("Second Bank")));
    EXPECT_EQ(accountOf(open.book().Cards.at(1)), account);
    EXPECT_EQ(institutionOf(open.book().Cards.at(1)), someInstitution("Second Bank"));
}

TEST(OpenBook, MarkSavedAndClearDropTheChanges)
{
    OpenBook open = sampleOpenBook();
    open.setFile("/books/SAMPLE.VNT", "SAMPLE.VNT");
    EXPECT_FALSE(open.changed()); // naming the file is no change of the book
    ASSERT_TRUE(open.removePayment(1));
    open.markSaved();
    EXPECT_FALSE(open.changed());
    EXPECT_EQ(open.path(), "/books/SAMPLE.VNT");

    ASSERT_TRUE(open.removePayment(1));
    open.clear();
    EXPECT_FALSE(open.changed());
    EXPECT_EQ(open.book(), CardBook());
    EXPECT_EQ(open.path(), "");
    EXPECT_EQ(open.title(), "");
    EXPECT_EQ(open.monthFigures(FirstYear, 1, 3), MonthFigures());
}

// Three cards whose records interleave in every table, card 2 deleted.
class DeleteCard : public testing::Test {
protected:
    static constexpr int Year = 1995;

    void SetUp() override
    {
        CardBook book;
        for (int card = 1; card <= 3; ++card)
            book.Cards.append().CreditLimit = units(1000 * card);
        book.Payments.append({units(10), "m", "p", key(1, 1), "01/01/95"});
        book.Payments.append({units(20), "m", "p", key(2, 1), "01/02/95"});
        book.Payments.append({units(30), "m", "p", key(3, 1), "01/03/95"});
        book.Payments.append({units(21), "m", "p", key(2, 2), "02/01/95"});
        book.Payments.append({units(11), "m", "p", key(1, 2), "02/02/95"});
        book.Payments.append({units(31), "m", "p", key(3, 2), "02/03/95"});
        book.Purchases.append({units(300), "i", "p", key(3, 1), "01/04/95"});
        book.Purchases.append({units(200), "i", "p", key(2, 1), "01/05/95"});
        book.Purchases.append({units(201), "i", "p", key(2, 1), "01/06/95"});
        book.Purchases.append({units(100), "i", "p", key(1, 1), "01/07/95"});
        book.Purchases.append({units(302), "i", "p", key(3, 3), "03/01/95"});
        book.Advances.append({units(2000), "p", key(2, 3), "03/02/95"});
        book.Advances.append({units(3000), "p", key(3, 3), "03/03/95"});
        book.Advances.append({units(1000), "p", key(1, 3), "03/04/95"});
        // The records addCard appends, then card 3 with two records for January
        // (the figures take the first).
        for (int card = 1; card <= 3; ++card)
            book.Balances.append({});
        book.Balances.append({units(1), units(5), key(1, 1)});
        book.Balances.append({units(1), units(6), key(2, 1)});
        book.Balances.append({units(1), units(7), key(3, 1)});
        book.Balances.append({units(2), units(8), key(3, 1)});
        book.Balances.append({units(1), units(9), key(2, 2)});
        book.Balances.append({units(1), units(4), key(3, 2)});
        open = OpenBook(std::move(book), {}, {});
    }

    static Text key(int card, int month) { return monthKey(Year, card, month); }

    OpenBook open;
};

TEST_F(DeleteCard, TheLaterCardsKeepTheirRecordsAndFigures)
{
    std::vector<MonthFigures> card1;
    std::vector<MonthFigures> card3;
    for (int month = 1; month <= 12; ++month) {
        card1.push_back(open.monthFigures(Year, 1, month));
        card3.push_back(open.monthFigures(Year, 3, month));
    }
    ASSERT_EQ(card3[0].Balance, units(7));
    ASSERT_EQ(card3[0].Payments, units(30));

    ASSERT_TRUE(open.deleteCard(2));
    EXPECT_TRUE(open.changed());
    ASSERT_EQ(open.cardCount(), 2);
    EXPECT_EQ(open.book().Cards.at(2).CreditLimit, units(3000));
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(open.monthFigures(Year, 1, month), card1[month - 1]);
        EXPECT_EQ(open.monthFigures(Year, 2, month), card3[month - 1]);
        EXPECT_EQ(open.monthFigures(Year, 3, month), scannedFigures(open.book(), key(3, month), 3));
        EXPECT_TRUE(open.monthFigures(Year, 3, month).Payments.isZero());
    }

    // The records of cards 1 and 3 in their order, card 3's with card 2's keys.
    const auto keysOf = [](const auto& table) {
        std::vector<std::pair<Text, Currency>> keys;
        for (const auto& record : table)
            keys.emplace_back(record.Key, record.Amount);
        return keys;
    };
    using Keys = std::vector<std::pair<Text, Currency>>;
    EXPECT_EQ(keysOf(open.book().Payments), (Keys{{key(1, 1), units(10)},
                                                  {key(2, 1), units(30)},
                                                  {key(1, 2), units(11)},
                                                  {key(2, 2), units(31)}}));
    EXPECT_EQ(keysOf(open.book().Purchases),
              (Keys{{key(2, 1), units(300)}, {key(1, 1), units(100)}, {key(2, 3), units(302)}}));
    EXPECT_EQ(keysOf(open.book().Advances),
              (Keys{{key(2, 3), units(3000)}, {key(1, 3), units(1000)}}));
    std::vector<std::pair<Text, Currency>> balances;
    for (const BalanceRecord& record : open.book().Balances)
        balances.emplace_back(record.Key, record.Balance);
    EXPECT_EQ(balances, (Keys{{"", {}},
                              {"", {}},
                              {"", {}},
                              {key(1, 1), units(5)},
                              {key(2, 1), units(7)},
                              {key(2, 1), units(8)},
                              {key(2, 2), units(4)}}));
}

TEST_F(DeleteCard, TheOnlyCardLeavesAnEmptyBook)
{
    OpenBook single;
    single.addCard(someAccount(500), someInstitution("Only"));
    single.addPayment({units(1), "m", "p", key(1, 1), ""});
    single.addAdvance({units(2), "p", key(1, 2), ""});
    single.setMonthFigures(single.findOrCreateBalance(key(1, 3)), key(1, 3), units(1), units(9));
    single.markSaved();

    ASSERT_TRUE(single.deleteCard(1));
    EXPECT_TRUE(single.changed());
    EXPECT_EQ(single.cardCount(), 0);
    EXPECT_TRUE(single.book().Payments.isEmpty());
    EXPECT_TRUE(single.book().Advances.isEmpty());
    // addCard's balance record has no card's key and stays.
    ASSERT_EQ(single.book().Balances.count(), 1);
    EXPECT_EQ(single.book().Balances.at(1).Key, "");
    EXPECT_EQ(single.monthFigures(Year, 1, 3), MonthFigures());
    EXPECT_FALSE(single.deleteCard(1));
}

// What deleting card 2 of three does to a record with each key: removed
// (nothing) or the key it keeps.
struct KeyCase {
    const char* name;
    Text key;
    std::optional<Text> after;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name << " \"" << c.key << "\""; }

class DeleteCardKey : public testing::TestWithParam<KeyCase> {};

TEST_P(DeleteCardKey, RemovesRenumbersOrKeepsTheRecord)
{
    OpenBook open;
    for (int card = 1; card <= 3; ++card)
        open.addCard({}, {});
    // The record between two of card 1, to show that the order stays.
    open.addPayment({units(1), "", "", monthKey(1995, 1, 1), ""});
    open.addPayment({units(2), "", "", GetParam().key, ""});
    open.addPayment({units(3), "", "", monthKey(1995, 1, 2), ""});

    ASSERT_TRUE(open.deleteCard(2));
    std::vector<Text> keys;
    for (const PaymentRecord& payment : open.book().Payments)
        keys.push_back(payment.Key);
    std::vector<Text> expected = {monthKey(1995, 1, 1), monthKey(1995, 1, 2)};
    if (GetParam().after)
        expected.insert(expected.begin() + 1, *GetParam().after);
    EXPECT_EQ(keys, expected);
}

INSTANTIATE_TEST_SUITE_P(
    OpenBook, DeleteCardKey,
    testing::Values(KeyCase{"ofTheDeletedCard", "199500203", std::nullopt},
                    KeyCase{"ofTheDeletedCardInAnotherYear", "199100211", std::nullopt},
                    KeyCase{"ofTheDeletedCardInMonth99", "199500299", std::nullopt},
                    KeyCase{"ofAnEarlierCard", "199500103", "199500103"},
                    KeyCase{"ofCard0", "199500003", "199500003"},
                    KeyCase{"ofTheNextCard", "199500312", "199500212"},
                    // One past the last card: it stays that many places after the cards.
                    KeyCase{"ofACardTheBookLacks", "199500403", "199500303"},
                    // The card digits less one, with a borrow across one and two digits.
                    KeyCase{"ofCard10", "199501007", "199500907"},
                    KeyCase{"ofCard200", "199520005", "199519905"},
                    // The whole number is read: card 1000, not card 100.
                    KeyCase{"ofCard1000", "1995100003", "199599903"},
                    KeyCase{"ofCard2000", "1995200003", "1995199903"},
                    // Not keys the program builds; they belong to no card and keep every byte.
                    KeyCase{"empty", "", ""}, KeyCase{"tooShort", "19950020", "19950020"},
                    KeyCase{"aLetterForADigit", "1995002x3", "1995002x3"},
                    KeyCase{"aTrailingBlank", "199500303 ", "199500303 "},
                    KeyCase{"aLeadingZero", "0199500303", "0199500303"},
                    KeyCase{"fourCardDigitsWithALeadingZero", "1995000303", "1995000303"},
                    KeyCase{"aThreeDigitYear", "99500303", "99500303"},
                    KeyCase{"tooManyDigits", "19950030301234567890", "19950030301234567890"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(OpenBook, DeletingACardKeepsTheOddRecordsByteForByte)
{
    OpenBook open = sampleOpenBook();
    const std::vector<Text> odd = oddKeys(FirstYear);
    const auto oddRecords = [&odd](const CardBook& book) {
        std::vector<PurchaseRecord> records;
        for (const PurchaseRecord& purchase : book.Purchases)
            if (std::find(odd.begin(), odd.end(), purchase.Key) != odd.end())
                records.push_back(purchase);
        return records;
    };
    const std::vector<PurchaseRecord> before = oddRecords(open.book());
    ASSERT_EQ(before.size(), odd.size());
    ASSERT_TRUE(open.deleteCard(1));
    EXPECT_EQ(oddRecords(open.book()), before);
}

TEST(OpenBook, CardsAbove999AreDeletedAndRenumberedByTheirWholeNumber)
{
    OpenBook open;
    for (int card = 1; card <= 1001; ++card)
        open.addCard(someAccount(card), {});
    for (const int card : {99, 100, 101, 999, 1000, 1001}) {
        open.addPayment({units(card), "", "", monthKey(1995, card, 3), ""});
        open.setMonthFigures(open.findOrCreateBalance(monthKey(1995, card, 3)),
                             monthKey(1995, card, 3), {}, units(card));
    }
    std::vector<MonthFigures> before;
    for (int card = 1; card <= 1001; ++card)
        before.push_back(open.monthFigures(1995, card, 3));

    ASSERT_TRUE(open.deleteCard(100));
    EXPECT_EQ(open.cardCount(), 1000);
    for (int card = 1; card <= 1000; ++card) {
        SCOPED_TRACE(card);
        EXPECT_EQ(open.monthFigures(1995, card, 3), before[card < 100 ? card - 1 : card]);
    }
    std::vector<Text> keys;
    for (const PaymentRecord& payment : open.book().Payments)
        keys.push_back(payment.Key);
    EXPECT_EQ(keys, (std::vector<Text>{"199509903", "199510003", "199599803", "199599903",
                                       "1995100003"}));
}

// The open book's file.
class OpenBookFile : public testing::Test {
protected:
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
};

using varnet::testfiles::contents;

TEST_F(OpenBookFile, SavedAndLoadedGivesTheBookWithItsPathAndTitle)
{
    ASSERT_TRUE(m_dir.isValid());
    const QString file = path("Bücher 95.VNT");
    OpenBook open = sampleOpenBook();
    open.addPayment({units(12), "cash", "", monthKey(1995, 2, 2), "02/02/95"});
    open.deleteCard(3);
    open.setFile(encodeBookPath(file), toAnsi(u"Bücher 95.VNT"));
    ASSERT_TRUE(open.changed());
    const SaveReport saved = saveBookFile(open);
    ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
    EXPECT_FALSE(open.changed());

    Result<OpenBook> loaded = loadBookFile(file);
    ASSERT_TRUE(loaded.ok()) << loaded.error().toStdString();
    const OpenBook& book = loaded.value();
    EXPECT_EQ(book.book(), open.book());
    EXPECT_EQ(decodeBookPath(book.path()), file);
    EXPECT_EQ(book.title(), "B\xFC"
                            "cher 95.VNT");
    EXPECT_FALSE(book.changed());
    expectFiguresMatchScan(book, "loaded");

    // Saved again unchanged, the file keeps its bytes.
    const QByteArray before = contents(file);
    ASSERT_TRUE(saveBookFile(loaded.value()).ok());
    EXPECT_EQ(contents(file), before);
}

TEST_F(OpenBookFile, AFailedSaveLeavesTheBookChanged)
{
    ASSERT_TRUE(m_dir.isValid());
    OpenBook open = sampleOpenBook();
    ASSERT_TRUE(open.removeAdvance(1));

    const SaveReport withoutFile = saveBookFile(open);
    EXPECT_FALSE(withoutFile.ok());
    EXPECT_FALSE(withoutFile.error().isEmpty());
    EXPECT_TRUE(open.changed());

    open.setFile(encodeBookPath(m_dir.path()), "BOOKS");
    const SaveReport onADirectory = saveBookFile(open);
    EXPECT_FALSE(onADirectory.ok());
    EXPECT_FALSE(onADirectory.error().isEmpty());
    EXPECT_TRUE(open.changed());
}

// Save As: the book goes to another file and that file becomes the book's;
// a file it replaces becomes that file's backup, a new file gets none; a
// failure leaves the book under its own file, changed.
TEST_F(OpenBookFile, SavedAsAnotherFileTheBookTakesThatFile)
{
    ASSERT_TRUE(m_dir.isValid());
    const QString own = path("HOUSE.VNT");
    OpenBook open = sampleOpenBook();
    open.setFile(encodeBookPath(own), "HOUSE.VNT");
    ASSERT_TRUE(saveBookFile(open).ok());
    const QByteArray ownBytes = contents(own);
    ASSERT_TRUE(open.removeAdvance(1));

    struct Case {
        const char* name;
        const char* title;
        bool replaces;
    };
    for (const Case& c :
         {Case{"copy/Summer.vnt", "Summer.vnt", false}, Case{"OLD.VNT", "OLD.VNT", true}}) {
        SCOPED_TRACE(c.name);
        const QString target = path(c.name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).absolutePath()));
        const QByteArray replaced = "an older book";
        if (c.replaces) {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(replaced);
        }
        OpenBook book = sampleOpenBook();
        book.setFile(encodeBookPath(own), "HOUSE.VNT");
        ASSERT_TRUE(book.removeAdvance(1));
        const SaveReport saved = saveBookFileAs(book, target);
        ASSERT_TRUE(saved.ok()) << saved.error().toStdString();
        EXPECT_FALSE(book.changed());
        EXPECT_EQ(decodeBookPath(book.path()), target);
        EXPECT_EQ(book.title(), c.title);
        EXPECT_FALSE(changedSince(target, book.fileStamp()));
        const Result<OpenBook> loaded = loadBookFile(target);
        ASSERT_TRUE(loaded.ok()) << loaded.error().toStdString();
        EXPECT_EQ(loaded.value().book(), book.book());
        EXPECT_EQ(QFile::exists(backupPath(target)), c.replaces);
        if (c.replaces) {
            EXPECT_EQ(contents(backupPath(target)), replaced);
        }
        // The book's old file is left as it was.
        EXPECT_EQ(contents(own), ownBytes);
        EXPECT_FALSE(QFile::exists(backupPath(own)));
    }

    // A folder in the way: nothing changes.
    const std::optional<FileStamp> stamp = open.fileStamp();
    const SaveReport onADirectory = saveBookFileAs(open, m_dir.path());
    EXPECT_FALSE(onADirectory.ok());
    EXPECT_TRUE(onADirectory.error().contains(m_dir.path())) << onADirectory.error().toStdString();
    EXPECT_TRUE(open.changed());
    EXPECT_EQ(decodeBookPath(open.path()), own);
    EXPECT_EQ(open.title(), "HOUSE.VNT");
    EXPECT_EQ(open.fileStamp(), stamp);
    EXPECT_EQ(contents(own), ownBytes);
}

TEST_F(OpenBookFile, AnUnreadableFileGivesTheReason)
{
    ASSERT_TRUE(m_dir.isValid());
    const QString truncated = path("CUT.VNT");
    {
        QFile file(truncated);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(writeCardBook(sampleOpenBook().book()).value().left(100));
    }
    for (const QString& file : {truncated, path("MISSING.VNT"), m_dir.path()}) {
        SCOPED_TRACE(file.toStdString());
        const Result<OpenBook> loaded = loadBookFile(file);
        EXPECT_FALSE(loaded.ok());
        EXPECT_FALSE(loaded.error().isEmpty());
    }
}

} // namespace
