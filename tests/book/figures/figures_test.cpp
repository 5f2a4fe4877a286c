#include "book/figures/figures.h"
#include "book/records/cardbook.h"
#include "tests/book/bookscan.h"
#include "tools/samplebook.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using namespace varnet;

namespace {

constexpr int FirstYear = 1994;
constexpr int LastYear = 1995;
constexpr int CardCount = 6;

// Odd keys that a damaged or hand-made file may carry, beside the proper ones.
const std::vector<Text> Odd = oddKeys(LastYear);

class FigureIndexTest : public ::testing::Test {
protected:
    std::mt19937 random{20240501};

    Text randomKey()
    {
        if (random() % 20 == 0)
            return Odd[random() % Odd.size()];
        const int year = FirstYear + static_cast<int>(random() % (LastYear - FirstYear + 1));
        const int card = 1 + static_cast<int>(random() % (CardCount + 1)); // one past the cards too
        const int month = 1 + static_cast<int>(random() % 12);
        return monthKey(year, card, month);
    }
    Currency randomAmount()
    {
        // Ten-thousandths, so that sub-cent amounts and negatives occur.
        return Currency::fromRaw(static_cast<std::int64_t>(random() % 2000000) - 100000);
    }

    void fill(CardBook& book, int transactions)
    {
        for (int n = 0; n < CardCount; ++n)
            book.Cards.append().CreditLimit = Currency::fromUnits(500 * (n + 1));
        for (int i = 0; i < transactions; ++i) {
            switch (random() % 4) {
            case 0:
                book.Payments.append({randomAmount(), "check", "mail", randomKey(), "03/01/95"});
                break;
            case 1:
                book.Purchases.append({randomAmount(), "shoes", "mall", randomKey(), "03/02/95"});
                break;
            case 2:
                book.Advances.append({randomAmount(), "bank", randomKey(), "03/03/95"});
                break;
            default:
                // Some of zeros, as the statement window adds them: no statement.
                if (random() % 3 == 0)
                    book.Balances.append({Currency(), Currency(), randomKey()});
                else
                    book.Balances.append({randomAmount(), randomAmount(), randomKey()});
                break;
            }
        }
        addOddRecords(book, LastYear);
    }

    // Every key the book can hold, proper and odd, asked through the index and
    // compared with the walk: the figures, and whether a payment carries it.
    void expectIndexMatchesScan(FigureIndex& index, const CardBook& book, const char* step)
    {
        SCOPED_TRACE(step);
        int mismatches = 0;
        for (int year = FirstYear; year <= LastYear; ++year)
            for (int card = 0; card <= CardCount + 1; ++card)
                for (int month = 0; month <= 13; ++month) {
                    const Text key = monthKey(year, card, month);
                    if (index.figures(book, year, card, month) != scannedFigures(book, key, card))
                        ++mismatches;
                    if (index.hasPayment(book, key) != scannedHasPayment(book, key))
                        ++mismatches;
                    if (index.hasStatement(book, year, card, month) !=
                        scannedHasStatement(book, key))
                        ++mismatches;
                }
        for (const Text& key : Odd)
            if (index.figures(book, key, 1) != scannedFigures(book, key, 1) ||
                index.hasPayment(book, key) != scannedHasPayment(book, key) ||
                index.hasStatement(book, key) != scannedHasStatement(book, key))
                ++mismatches;
        EXPECT_EQ(mismatches, 0);
    }
};

TEST_F(FigureIndexTest, EqualsAPlainScanThroughASeriesOfChanges)
{
    CardBook book;
    fill(book, 4000);
    FigureIndex index;
    expectIndexMatchesScan(index, book, "fresh book");

    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"append a payment",
         [&] {
             book.Payments.append({Currency::fromUnits(7), "cash", "", monthKey(1995, 1, 3), ""});
         }},
        {"edit an amount in place", [&] { book.Payments.edit(1).Amount += Currency::fromRaw(1); }},
        {"edit a key in place", [&] { book.Purchases.edit(2).Key = monthKey(1994, 2, 5); }},
        {"edit every record",
         [&] { book.Advances.editEach([](AdvanceRecord& r) { r.Amount = r.Amount + r.Amount; }); }},
        {"edit a balance in place",
         [&] { book.Balances.edit(1).Balance = Currency::fromUnits(-3); }},
        {"delete a record", [&] { book.Purchases.removeAt(book.Purchases.count()); }},
        {"delete the first balance record of a key", [&] { book.Balances.removeAt(1); }},
        {"delete a card's records",
         [&] {
             auto ofCard2 = [](const auto& r) { return cardOfKey(r.Key) == 2; };
             book.Payments.removeIf(ofCard2);
             book.Purchases.removeIf(ofCard2);
             book.Advances.removeIf(ofCard2);
             book.Balances.removeIf(ofCard2);
         }},
        {"change a credit limit", [&] { book.Cards.edit(3).CreditLimit = Currency::fromUnits(1); }},
        {"delete a card", [&] { book.Cards.removeAt(1); }},
        {"clear the payments", [&] { book.Payments.clear(); }},
        {"replace the book by a copy of another",
         [&] {
             CardBook other;
             fill(other, 3000);
             book = other;
         }},
        {"replace the book by a moved one",
         [&] {
             CardBook other;
             fill(other, 3000);
             book = std::move(other);
         }},
        {"empty the book", [&] { book.clear(); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        expectIndexMatchesScan(index, book, name);
    }
}

TEST_F(FigureIndexTest, FollowsWhicheverBookItIsGiven)
{
    CardBook first;
    CardBook second;
    fill(first, 500);
    fill(second, 500);
    FigureIndex index;
    expectIndexMatchesScan(index, first, "first");
    expectIndexMatchesScan(index, second, "second");
    CardBook copy = first;
    expectIndexMatchesScan(index, copy, "copy of the first");
}

// Whether card 1 has a statement for March 1995, whose key holds these
// balance records (interest paid, balance in cents), in table order. Card 2's
// record of the same month, and card 1's of April, never count.
struct StatementCase {
    const char* name;
    std::vector<std::pair<std::int64_t, std::int64_t>> records;
    bool expected;
};

void PrintTo(const StatementCase& c, std::ostream* os) { *os << c.name; }

class HasStatement : public ::testing::TestWithParam<StatementCase> {};

TEST_P(HasStatement, CountsARecordThatHoldsFigures)
{
    const StatementCase& c = GetParam();
    CardBook book;
    book.Cards.append().CreditLimit = Currency::fromUnits(1000);
    book.Cards.append().CreditLimit = Currency::fromUnits(500);
    book.Balances.append({Currency::fromUnits(3), Currency::fromUnits(300), monthKey(1995, 2, 3)});
    book.Balances.append({Currency::fromUnits(4), Currency::fromUnits(400), monthKey(1995, 1, 4)});
    for (const auto& [interest, balance] : c.records)
        book.Balances.append({Currency::fromRaw(interest * 100), Currency::fromRaw(balance * 100),
                              monthKey(1995, 1, 3)});

    FigureIndex index;
    EXPECT_EQ(index.hasStatement(book, 1995, 1, 3), c.expected);
    EXPECT_EQ(index.hasStatement(book, monthKey(1995, 1, 3)), c.expected);
    EXPECT_TRUE(index.hasStatement(book, 1995, 2, 3));
    // Another month, a card the book does not have.
    EXPECT_FALSE(index.hasStatement(book, 1995, 1, 5));
    EXPECT_FALSE(index.hasStatement(book, 1995, 3, 3));
    // The figures stay as they are defined: those of the first record.
    const MonthFigures f = index.figures(book, 1995, 1, 3);
    const auto first =
        c.records.empty() ? std::pair<std::int64_t, std::int64_t>{0, 0} : c.records.front();
    EXPECT_EQ(f.InterestPaid, Currency::fromRaw(first.first * 100));
    EXPECT_EQ(f.Balance, Currency::fromRaw(first.second * 100));
}

INSTANTIATE_TEST_SUITE_P(
    Records, HasStatement,
    ::testing::Values(StatementCase{"noRecord", {}, false},
                      StatementCase{"onlyARecordOfZeros", {{0, 0}}, false},
                      StatementCase{"twoRecordsOfZeros", {{0, 0}, {0, 0}}, false},
                      StatementCase{"zerosThenARealRecord", {{0, 0}, {1250, 80000}}, true},
                      StatementCase{"aRealRecordThenZeros", {{1250, 80000}, {0, 0}}, true},
                      StatementCase{"interestOnly", {{1250, 0}}, true},
                      StatementCase{"balanceOnly", {{0, 80000}}, true},
                      StatementCase{"aNegativeBalance", {{0, -2500}}, true},
                      StatementCase{"aNegativeInterest", {{-1, 0}}, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(HasStatement, FollowsEditsOfTheBalances)
{
    CardBook book;
    book.Cards.append();
    FigureIndex index;
    const Text key = monthKey(1995, 1, 3);
    EXPECT_FALSE(index.hasStatement(book, key));
    book.Balances.append({Currency(), Currency(), key}); // shown in the statement window
    EXPECT_FALSE(index.hasStatement(book, key));
    book.Balances.edit(1).Balance = Currency::fromRaw(1); // a ten-thousandth is a balance
    EXPECT_TRUE(index.hasStatement(book, key));
    book.Balances.edit(1).Balance = Currency();
    EXPECT_FALSE(index.hasStatement(book, key));
    book.Balances.append({Currency::fromUnits(2), Currency(), key});
    EXPECT_TRUE(index.hasStatement(book, key));
    book.Balances.removeAt(2);
    EXPECT_FALSE(index.hasStatement(book, key));
}

TEST(TableRevision, ChangesWithEveryWriteAndWithNoRead)
{
    Table<PaymentRecord> table;
    table.append();
    table.append();

    TableRevision seen = table.revision();
    auto changed = [&] {
        const bool result = table.revision() != seen;
        seen = table.revision();
        return result;
    };

    // Reads of the table, which is not const here, as a window listing a
    // month's records makes them.
    Currency sum;
    sum += table.at(1).Amount;
    for (const auto& r : table)
        sum += r.Amount;
    (void)table.begin();
    (void)table.end();
    EXPECT_FALSE(changed()) << "reads";
    table.append();
    EXPECT_TRUE(changed()) << "append";
    table.append(PaymentRecord{});
    EXPECT_TRUE(changed()) << "append a record";
    table.edit(1).Amount = Currency::fromUnits(1);
    EXPECT_TRUE(changed()) << "edit";
    table.editEach([](PaymentRecord&) {});
    EXPECT_TRUE(changed()) << "editEach";
    table.removeAt(1);
    EXPECT_TRUE(changed()) << "removeAt";
    table.removeIf([](const PaymentRecord&) { return false; });
    EXPECT_TRUE(changed()) << "removeIf";
    table.editOrRemoveEach([](PaymentRecord&) { return false; });
    EXPECT_TRUE(changed()) << "editOrRemoveEach";
    table.clear();
    EXPECT_TRUE(changed()) << "clear";
}

TEST(TableRevision, CopiesCarryAStampOfTheirOwnButCompareByContent)
{
    Table<PaymentRecord> a;
    a.append().Amount = Currency::fromUnits(2);
    Table<PaymentRecord> b = a;
    EXPECT_NE(a.revision(), b.revision());
    EXPECT_EQ(a, b);

    Table<PaymentRecord> c;
    const TableRevision before = c.revision();
    c = b;
    EXPECT_NE(c.revision(), before);
    EXPECT_NE(c.revision(), b.revision());
    EXPECT_EQ(c, a);

    c.edit(1).Amount = Currency::fromUnits(3);
    EXPECT_NE(c, a);
}

} // namespace
