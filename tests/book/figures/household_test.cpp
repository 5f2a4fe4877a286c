#include "book/figures/figures.h"
#include "book/figures/household.h"
#include "book/records/cardbook.h"
#include "tests/support/cents.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

using namespace varnet;
using varnet::testing::cents;

// Dates print as dates when a comparison fails.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QDate& date, std::ostream* os)
{
    *os << date.toString(Qt::ISODate).toStdString();
}
QT_END_NAMESPACE

namespace {

using Row = std::vector<Text>;

CardRecord card(Integer kind, const char* institution)
{
    CardRecord c;
    c.CardKind = kind;
    c.Institution = institution;
    return c;
}

std::vector<Row> cellsOf(const HouseholdView& view)
{
    std::vector<Row> cells;
    for (const HouseholdRow& row : view.Rows)
        cells.push_back(row.Cells);
    return cells;
}

std::vector<RowMark> marksOf(const HouseholdView& view)
{
    std::vector<RowMark> marks;
    for (const HouseholdRow& row : view.Rows)
        marks.push_back(row.Mark);
    return marks;
}

// --- Due dates -------------------------------------------------------------

struct DueDayCase {
    const char* name;
    int dueDay;
    int year;
    int month;
    std::optional<QDate> expected;
};

void PrintTo(const DueDayCase& c, std::ostream* os) { *os << c.name; }

class DueDateIn : public ::testing::TestWithParam<DueDayCase> {};

TEST_P(DueDateIn, FallsOnTheMonthsLastDayAtTheLatest)
{
    const DueDayCase& c = GetParam();
    EXPECT_EQ(dueDateIn(c.dueDay, c.year, c.month), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Days, DueDateIn,
    ::testing::Values(DueDayCase{"fifteenth", 15, 2026, 6, QDate(2026, 6, 15)},
                      DueDayCase{"31InFebruary", 31, 2026, 2, QDate(2026, 2, 28)},
                      DueDayCase{"31InALeapFebruary", 31, 2028, 2, QDate(2028, 2, 29)},
                      DueDayCase{"29InFebruary2100", 29, 2100, 2, QDate(2100, 2, 28)},
                      DueDayCase{"31InApril", 31, 2026, 4, QDate(2026, 4, 30)},
                      DueDayCase{"beyondAnyMonth", 45, 2026, 1, QDate(2026, 1, 31)},
                      DueDayCase{"firstOfDecember", 1, 2026, 12, QDate(2026, 12, 1)},
                      DueDayCase{"empty", 0, 2026, 6, std::nullopt},
                      DueDayCase{"negative", -3, 2026, 6, std::nullopt},
                      DueDayCase{"noSuchMonth", 5, 2026, 13, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct DueCase {
    const char* name;
    QDate today;
    Integer dueDay;
    // Months (year, month) that hold a payment of the card.
    std::vector<std::pair<int, int>> paidMonths;
    DueDate expected;
};

void PrintTo(const DueCase& c, std::ostream* os) { *os << c.name; }

class DueDateOf : public ::testing::TestWithParam<DueCase> {};

TEST_P(DueDateOf, GivesTheDatesTheDaysLeftAndTheState)
{
    const DueCase& c = GetParam();
    CardBook book;
    CardRecord visa = card(KindVisa, "First Bank");
    visa.PaymentDueDay = c.dueDay;
    book.Cards.append(visa);
    book.Cards.append(card(KindDiscover, ""));
    for (const auto& [year, month] : c.paidMonths)
        book.Payments.append(
            PaymentRecord{cents(2500), "Check", "Mail", monthKey(year, 1, month), "01/01/26"});
    // A payment of the other card in every month counts for nothing here.
    for (int month = 1; month <= 12; ++month)
        book.Payments.append(PaymentRecord{cents(100), "Check", "Mail",
                                           monthKey(c.today.year(), 2, month), "01/01/26"});
    FigureIndex index;
    const DueDate due = dueDateOf(book, index, 1, c.today);
    EXPECT_EQ(due.ThisMonth, c.expected.ThisMonth);
    EXPECT_EQ(due.Next, c.expected.Next);
    if (c.expected.Next) {
        EXPECT_EQ(due.DaysLeft, c.expected.DaysLeft);
    }
    EXPECT_EQ(due.PaidThisMonth, c.expected.PaidThisMonth);
    EXPECT_EQ(due.State, c.expected.State);
}

const QDate June15(2026, 6, 15);

INSTANTIATE_TEST_SUITE_P(
    Cases, DueDateOf,
    ::testing::Values(
        DueCase{"aheadUnpaid",
                QDate(2026, 6, 1),
                20,
                {},
                {QDate(2026, 6, 20), QDate(2026, 6, 20), 19, false, DueState::Open}},
        DueCase{"eightDaysAheadIsNotSoon",
                QDate(2026, 6, 7),
                15,
                {},
                {June15, June15, 8, false, DueState::Open}},
        DueCase{"sevenDaysAheadIsSoon",
                QDate(2026, 6, 8),
                15,
                {},
                {June15, June15, 7, false, DueState::DueSoon}},
        DueCase{"dueToday", June15, 15, {}, {June15, June15, 0, false, DueState::DueSoon}},
        DueCase{"dueSoonButPaid",
                QDate(2026, 6, 10),
                15,
                {{2026, 6}},
                {June15, June15, 5, true, DueState::Paid}},
        DueCase{"passedUnpaid",
                QDate(2026, 6, 16),
                15,
                {{2026, 5}},
                {June15, QDate(2026, 7, 15), 29, false, DueState::Overdue}},
        DueCase{"passedPaid",
                QDate(2026, 6, 16),
                15,
                {{2026, 6}},
                {June15, QDate(2026, 7, 15), 29, true, DueState::Paid}},
        DueCase{"31InFebruary",
                QDate(2026, 2, 10),
                31,
                {},
                {QDate(2026, 2, 28), QDate(2026, 2, 28), 18, false, DueState::Open}},
        DueCase{"31InALeapFebruary",
                QDate(2028, 2, 25),
                31,
                {},
                {QDate(2028, 2, 29), QDate(2028, 2, 29), 4, false, DueState::DueSoon}},
        DueCase{"marchFirstLooksAtMarch",
                QDate(2026, 3, 1),
                31,
                {},
                {QDate(2026, 3, 31), QDate(2026, 3, 31), 30, false, DueState::Open}},
        DueCase{"30InFebruaryIsTodayAndPaid",
                QDate(2026, 2, 28),
                30,
                {{2026, 2}},
                {QDate(2026, 2, 28), QDate(2026, 2, 28), 0, true, DueState::Paid}},
        DueCase{"decemberTowardsJanuary",
                QDate(2026, 12, 29),
                3,
                {{2026, 12}},
                {QDate(2026, 12, 3), QDate(2027, 1, 3), 5, true, DueState::DueSoon}},
        DueCase{"decemberTowardsAPaidJanuary",
                QDate(2026, 12, 29),
                3,
                {{2026, 12}, {2027, 1}},
                {QDate(2026, 12, 3), QDate(2027, 1, 3), 5, true, DueState::Paid}},
        DueCase{"decemberOverdue",
                QDate(2026, 12, 29),
                3,
                {{2027, 1}},
                {QDate(2026, 12, 3), QDate(2027, 1, 3), 5, false, DueState::Overdue}},
        DueCase{"dueOnNewYearsEve",
                QDate(2026, 12, 31),
                31,
                {},
                {QDate(2026, 12, 31), QDate(2026, 12, 31), 0, false, DueState::DueSoon}},
        DueCase{
            "emptyDueDay", June15, 0, {}, {std::nullopt, std::nullopt, 0, false, DueState::NotSet}},
        DueCase{"negativeDueDay",
                June15,
                -4,
                {},
                {std::nullopt, std::nullopt, 0, false, DueState::NotSet}},
        DueCase{"negativeDueDayPaid",
                June15,
                -4,
                {{2026, 6}},
                {std::nullopt, std::nullopt, 0, true, DueState::Paid}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DueDates, ListsEveryCardWithItsStateInWords)
{
    CardBook book;
    CardRecord visa = card(KindVisa, "First Bank  ");
    visa.PaymentDueDay = 10;
    book.Cards.append(visa);
    CardRecord discover = card(KindDiscover, "Greenwood");
    discover.PaymentDueDay = 20;
    book.Cards.append(discover);
    CardRecord store = card(KindStore, "Macy's");
    store.PaymentDueDay = 0;
    book.Cards.append(store);
    CardRecord amex = card(KindAmericanExpress, "");
    amex.PaymentDueDay = 31;
    book.Cards.append(amex);
    // A payment of 0.00 is a payment all the same.
    book.Payments.append(PaymentRecord{Currency(), "Check", "Mail", monthKey(2026, 4, 6), ""});
    book.Payments.append(PaymentRecord{cents(100), "Check", "Mail", monthKey(2026, 3, 5), ""});

    FigureIndex index;
    const HouseholdView view = dueDates(book, index, June15);
    EXPECT_EQ(view.Headings, (Row{"Credit Card", "Due Day", "Due This Month", "Next Due Date",
                                  "Days Left", "Paid This Month", "State"}));
    EXPECT_EQ(cellsOf(view),
              (std::vector<Row>{
                  {"First Bank  Visa", "10", "06/10/2026", "07/10/2026", "25", "no", "overdue"},
                  {"Discover", "20", "06/20/2026", "06/20/2026", "5", "no", "due soon"},
                  {"Macy's", "not set", "not set", "not set", "", "no", ""},
                  {"American Express", "31", "06/30/2026", "06/30/2026", "15", "yes", "paid"}}));
    EXPECT_EQ(marksOf(view), (std::vector<RowMark>{RowMark::Alert, RowMark::Warning, RowMark::None,
                                                   RowMark::None}));
    EXPECT_EQ(view.Rows[1].Statement, (StatementMonth{2, 2026, 6}));
    EXPECT_EQ(view.Summary, "Overdue: 1 card. Due within 7 days: 1 card.");
    EXPECT_FALSE(view.Total);
    EXPECT_EQ(view.BarColumn, -1);

    EXPECT_EQ(dueDates(CardBook(), index, June15).Summary, "The book has no cards.");
    book.Payments.append(PaymentRecord{cents(100), "Check", "Mail", monthKey(2026, 1, 6), ""});
    book.Payments.append(PaymentRecord{cents(100), "Check", "Mail", monthKey(2026, 2, 6), ""});
    EXPECT_EQ(dueDates(book, index, June15).Summary, "No payment is overdue or due within 7 days.");
}

// --- Credit use ------------------------------------------------------------

struct PercentCase {
    const char* name;
    std::int64_t balanceRaw;
    std::int64_t limitRaw;
    std::optional<std::int64_t> tenths;
};

void PrintTo(const PercentCase& c, std::ostream* os) { *os << c.name; }

class UsedTenthsOfPercent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(UsedTenthsOfPercent, RoundsToTheNearestTenthWithoutDividingByZero)
{
    const PercentCase& c = GetParam();
    EXPECT_EQ(usedTenthsOfPercent(Currency::fromRaw(c.balanceRaw), Currency::fromRaw(c.limitRaw)),
              c.tenths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsedTenthsOfPercent,
    ::testing::Values(PercentCase{"third", 10000000, 30000000, 333},
                      PercentCase{"twoThirds", 20000, 30000, 667},
                      PercentCase{"halfDownToEven", 1, 2000, 0},
                      PercentCase{"halfUpToEven", 3, 2000, 2}, PercentCase{"belowHalf", 1, 8000, 0},
                      PercentCase{"full", 50000, 50000, 1000},
                      PercentCase{"negativeBalance", -10000, 40000, -250},
                      PercentCase{"zeroLimit", 10000, 0, std::nullopt},
                      PercentCase{"negativeLimit", 10000, -10000, std::nullopt},
                      PercentCase{"hugeBalanceSaturates", std::numeric_limits<std::int64_t>::max(),
                                  1, std::numeric_limits<std::int64_t>::max()}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(CreditUse, MarksHighUseAndSaysNoLimitWithoutDividingByZero)
{
    CardBook book;
    const auto add = [&book](Integer kind, const char* name, std::int64_t limitCents,
                             std::int64_t balanceCents) {
        CardRecord c = card(kind, name);
        c.CreditLimit = cents(limitCents);
        book.Cards.append(c);
        book.Balances.append(
            BalanceRecord{cents(500), cents(balanceCents), monthKey(2026, book.Cards.count(), 5)});
    };
    add(KindVisa, "First Bank", 500000, 150000); // 30.0 %: not above 30
    add(KindMasterCard, "Chase", 100000, 30100); // 30.1 %
    add(KindDiscover, "", 200000, 181000);       // 90.5 %
    add(KindAmericanExpress, "", 0, 42000);      // no limit
    add(KindStore, "Macy's", 50000, 75000);      // over the limit
    add(KindStore, "Sears", -100, 0);            // a negative limit is none
    book.Balances.append(BalanceRecord{{}, cents(999999), monthKey(2026, 1, 6)}); // another month

    FigureIndex index;
    const HouseholdView view = creditUse(book, index, 2026, 5);
    EXPECT_EQ(view.Headings,
              (Row{"Credit Card", "Credit Limit", "Balance", "Credit Available", "Used", "State"}));
    EXPECT_EQ(
        cellsOf(view),
        (std::vector<Row>{{"First Bank  Visa", "5,000.00", "1,500.00", "3,500.00", "30.0 %", ""},
                          {"Chase  MC", "1,000.00", "301.00", "699.00", "30.1 %", "above 30 %"},
                          {"Discover", "2,000.00", "1,810.00", "190.00", "90.5 %", "above 90 %"},
                          {"American Express", "no limit", "420.00", "", "no limit", ""},
                          {"Macy's", "500.00", "750.00", "-250.00", "150.0 %", "over the limit"},
                          {"Sears", "no limit", "0.00", "", "no limit", ""}}));
    EXPECT_EQ(marksOf(view), (std::vector<RowMark>{RowMark::None, RowMark::Warning, RowMark::Alert,
                                                   RowMark::None, RowMark::Alert, RowMark::None}));
    std::vector<int> bars;
    for (const HouseholdRow& row : view.Rows)
        bars.push_back(row.Bar);
    EXPECT_EQ(bars, (std::vector<int>{300, 301, 905, -1, 1000, -1}));
    EXPECT_EQ(view.BarColumn, 4);
    EXPECT_EQ(view.Rows[2].Statement, (StatementMonth{3, 2026, 5}));

    // The household: every balance, but the percentage of the cards with a
    // limit only: 4,361.00 of 8,500.00.
    ASSERT_TRUE(view.Total);
    EXPECT_EQ(view.Total->Cells,
              (Row{"Household", "8,500.00", "4,781.00", "4,139.00", "51.3 %", "above 30 %"}));
    EXPECT_EQ(view.Total->Mark, RowMark::Warning);
    EXPECT_EQ(view.Total->Bar, 513);
    EXPECT_FALSE(view.Total->Statement);
    EXPECT_EQ(view.Summary, "The household uses 51.3 % of its credit limits. Cards without a limit "
                            "are left out of that percentage.");

    const GridView report = gridViewOf(view);
    EXPECT_EQ(report.Rows.size(), 6U);
    EXPECT_EQ(report.Totals, view.Total->Cells);
}

TEST(CreditUse, ABookWithoutLimits)
{
    CardBook book;
    book.Cards.append(card(KindVisa, "First Bank"));
    FigureIndex index;
    const HouseholdView view = creditUse(book, index, 2026, 5);
    ASSERT_TRUE(view.Total);
    EXPECT_EQ(view.Total->Cells, (Row{"Household", "no limit", "0.00", "", "no limit", ""}));
    EXPECT_EQ(view.Total->Bar, -1);
    // Nothing entered for May either.
    EXPECT_EQ(view.Summary, "No card has a credit limit. No statement entered for 1 of 1 cards "
                            "this month.");

    const HouseholdView empty = creditUse(CardBook(), index, 2026, 5);
    EXPECT_TRUE(empty.Rows.empty());
    EXPECT_EQ(empty.Summary, "The book has no cards.");
}

TEST(CreditUse, NotesTheCardsWithoutAStatementAndCountsThem)
{
    CardBook book;
    for (const char* name : {"First Bank", "Chase", "Sears"}) {
        CardRecord c = card(KindVisa, name);
        c.CreditLimit = cents(100000);
        book.Cards.append(c);
    }
    // First Bank entered May; Chase only looked at it (a record of zeros);
    // Sears has nothing for May, only for April.
    book.Balances.append({cents(0), cents(40000), monthKey(2026, 1, 5)});
    book.Balances.append({cents(0), cents(0), monthKey(2026, 2, 5)});
    book.Balances.append({cents(100), cents(20000), monthKey(2026, 3, 4)});

    FigureIndex index;
    const HouseholdView view = creditUse(book, index, 2026, 5);
    EXPECT_EQ(cellsOf(view),
              (std::vector<Row>{
                  {"First Bank  Visa", "1,000.00", "400.00", "600.00", "40.0 %", "above 30 %"},
                  {"Chase  Visa", "1,000.00", "0.00", "1,000.00", "0.0 %", ""},
                  {"Sears  Visa", "1,000.00", "0.00", "1,000.00", "0.0 %", ""}}));
    const std::vector<CellNote> noted = {{2, "No statement entered for May 2026"},
                                         {3, "No statement entered for May 2026"}};
    EXPECT_TRUE(view.Rows[0].Notes.empty());
    EXPECT_EQ(view.Rows[1].Notes, noted);
    EXPECT_EQ(view.Rows[2].Notes, noted);
    ASSERT_TRUE(view.Total);
    EXPECT_TRUE(view.Total->Notes.empty());
    EXPECT_EQ(view.Total->Cells,
              (Row{"Household", "3,000.00", "400.00", "2,600.00", "13.3 %", ""}));
    EXPECT_EQ(view.Summary, "The household uses 13.3 % of its credit limits. No statement entered "
                            "for 2 of 3 cards this month.");
    // The report prints the cells alone.
    EXPECT_EQ(gridViewOf(view).Rows, cellsOf(view));

    // April: only Sears has one.
    EXPECT_EQ(creditUse(book, index, 2026, 4).Summary,
              "The household uses 6.7 % of its credit limits. No statement entered for 2 of 3 "
              "cards this month.");
    // Every card entered: the summary says nothing more.
    book.Balances.edit(2).InterestPaid = cents(1);
    book.Balances.append({cents(0), cents(-500), monthKey(2026, 3, 5)}); // a credit
    EXPECT_EQ(creditUse(book, index, 2026, 5).Summary,
              "The household uses 13.2 % of its credit limits.");
}

// --- Statement check -------------------------------------------------------

// A year of statements of card 1, made up so that every month adds up, then
// spoilt where a case says: each month has a purchase, an advance, interest and
// a payment, and the balance is last month's plus those.
class StatementCheckTest : public ::testing::Test {
protected:
    CardBook book;
    FigureIndex index;

    void SetUp() override
    {
        book.Cards.append(card(KindVisa, "First Bank"));
        book.Cards.append(card(KindDiscover, ""));
        // The other card's records in the same months must not count.
        for (int m = 1; m <= 12; ++m)
            book.Purchases.append(PurchaseRecord{cents(777), "x", "y", monthKey(1996, 2, m), ""});
    }

    void addMonth(int year, int month, std::int64_t purchase, std::int64_t advance,
                  std::int64_t interest, std::int64_t payment, std::optional<std::int64_t> balance)
    {
        const Text key = monthKey(year, 1, month);
        if (purchase != 0)
            book.Purchases.append(PurchaseRecord{cents(purchase), "Item", "Store", key, ""});
        if (advance != 0)
            book.Advances.append(AdvanceRecord{cents(advance), "ATM", key, ""});
        if (payment != 0)
            book.Payments.append(PaymentRecord{cents(payment), "Check", "Mail", key, ""});
        if (balance)
            book.Balances.append(BalanceRecord{cents(interest), cents(*balance), key});
    }

    std::vector<Text> column(const HouseholdView& view, std::size_t col) const
    {
        std::vector<Text> cells;
        for (const HouseholdRow& row : view.Rows)
            cells.push_back(row.Cells.at(col));
        return cells;
    }
};

TEST_F(StatementCheckTest, FlagsATypedDigitButNotACent)
{
    addMonth(1995, 12, 0, 0, 0, 0, 100000); // 1,000.00 before the year
    // January: 1,000.00 + 200.00 + 50.00 + 12.34 - 300.00 = 962.34.
    addMonth(1996, 1, 20000, 5000, 1234, 30000, 96234);
    // February: off by one cent, 962.34 + 100.00 - 50.00 = 1,012.34, entered as 1,012.35.
    addMonth(1996, 2, 10000, 0, 0, 5000, 101235);
    // March from the balance entered, 1,012.35: + 40.00 = 1,052.35, typed as
    // 1,025.35 (two digits swapped).
    addMonth(1996, 3, 4000, 0, 0, 0, 102535);
    // April from 1,025.35 again: + 10.00 = 1,035.35.
    addMonth(1996, 4, 1000, 0, 0, 0, 103535);

    const HouseholdView view = statementCheck(book, index, 1, 1996);
    EXPECT_EQ(view.Headings,
              (Row{"Month", "Previous Balance", "Purchases", "Advances", "Interest Paid",
                   "Payments", "Expected Balance", "Balance", "Difference", "Check"}));
    ASSERT_EQ(view.Rows.size(), 12U);
    EXPECT_EQ(view.Rows[0].Cells, (Row{"January", "1,000.00", "200.00", "50.00", "12.34", "300.00",
                                       "962.34", "962.34", "0.00", "ok"}));
    EXPECT_EQ(view.Rows[1].Cells, (Row{"February", "962.34", "100.00", "0.00", "0.00", "50.00",
                                       "1,012.34", "1,012.35", "0.01", "ok"}));
    EXPECT_EQ(view.Rows[2].Cells, (Row{"March", "1,012.35", "40.00", "0.00", "0.00", "0.00",
                                       "1,052.35", "1,025.35", "-27.00", "mismatch"}));
    EXPECT_EQ(view.Rows[3].Cells, (Row{"April", "1,025.35", "10.00", "0.00", "0.00", "0.00",
                                       "1,035.35", "1,035.35", "0.00", "ok"}));
    EXPECT_EQ(view.Rows[4].Cells, (Row{"May", "1,035.35", "0.00", "0.00", "0.00", "0.00",
                                       "1,035.35", "", "", "not entered"}));
    const std::vector<RowMark> marks = marksOf(view);
    EXPECT_EQ(marks[2], RowMark::Alert);
    EXPECT_EQ(std::count(marks.begin(), marks.end(), RowMark::Alert), 1);
    EXPECT_EQ(view.Rows[2].Statement, (StatementMonth{1, 1996, 3}));
    EXPECT_EQ(view.Summary, "1 month does not add up to the balance entered.");
}

TEST_F(StatementCheckTest, JustOverACentIsAMismatch)
{
    addMonth(1996, 1, 0, 0, 0, 0, 100000);
    book.Purchases.append(PurchaseRecord{Currency::fromRaw(1000000 - 101), "Item", "Store",
                                         monthKey(1996, 1, 2), ""}); // 99.9899
    book.Balances.append(BalanceRecord{{}, cents(110000), monthKey(1996, 1, 2)});
    const HouseholdView view = statementCheck(book, index, 1, 1996);
    EXPECT_EQ(view.Rows[0].Cells.back(), "opening balance");
    EXPECT_EQ(view.Rows[1].Cells.back(), "mismatch");
}

TEST_F(StatementCheckTest, ChecksAcrossMonthsNotEnteredFromTheLastEnteredBalance)
{
    addMonth(1995, 10, 0, 0, 0, 0, 50000); // the last balance entered before 1996
    addMonth(1995, 11, 2000, 0, 0, 0, std::nullopt);
    // Showing a month in the statement window leaves a record of zeros.
    addMonth(1995, 12, 3000, 0, 0, 0, 0);
    // January: 500.00 + 20.00 + 30.00 + 10.00 = 560.00.
    addMonth(1996, 1, 1000, 0, 0, 0, 56000);
    addMonth(1996, 2, 4000, 0, 0, 1000, std::nullopt); // no record: not entered
    addMonth(1996, 3, 0, 0, 0, 0, 0);                  // zeros: not entered
    // April from January's 560.00 with February's 30.00 and April's own 5.00 interest.
    addMonth(1996, 4, 0, 0, 500, 0, 59500);
    // A second record of April's key is not the one that counts.
    book.Balances.append(BalanceRecord{{}, cents(1), monthKey(1996, 1, 4)});

    const HouseholdView view = statementCheck(book, index, 1, 1996);
    EXPECT_EQ(column(view, 1),
              (std::vector<Text>{"550.00", "560.00", "590.00", "590.00", "595.00", "595.00",
                                 "595.00", "595.00", "595.00", "595.00", "595.00", "595.00"}));
    EXPECT_EQ(column(view, 9),
              (std::vector<Text>{"ok", "not entered", "not entered", "ok", "not entered",
                                 "not entered", "not entered", "not entered", "not entered",
                                 "not entered", "not entered", "not entered"}));
    EXPECT_EQ(view.Rows[0].Cells[6], "560.00");
    EXPECT_EQ(view.Rows[2].Cells[7], "");
    EXPECT_EQ(view.Summary, "Every entered month adds up.");
}

TEST_F(StatementCheckTest, TheFirstBalanceOfACardOpensTheCheck)
{
    addMonth(1996, 2, 1000, 0, 0, 0, std::nullopt); // before any balance: not checked
    addMonth(1996, 3, 5000, 0, 0, 0, 70000);
    addMonth(1996, 4, 1000, 0, 0, 2000, 69000);
    // A record of a later year does not open 1996.
    addMonth(1997, 1, 0, 0, 0, 0, 1);

    const HouseholdView view = statementCheck(book, index, 1, 1996);
    EXPECT_EQ(view.Rows[1].Cells,
              (Row{"February", "", "10.00", "0.00", "0.00", "0.00", "", "", "", "not entered"}));
    EXPECT_EQ(view.Rows[2].Cells, (Row{"March", "", "50.00", "0.00", "0.00", "0.00", "", "700.00",
                                       "", "opening balance"}));
    EXPECT_EQ(view.Rows[3].Cells, (Row{"April", "700.00", "10.00", "0.00", "0.00", "20.00",
                                       "690.00", "690.00", "0.00", "ok"}));
    EXPECT_EQ(view.Summary, "Every entered month adds up.");

    EXPECT_EQ(statementCheck(book, index, 1, 1995).Summary,
              "No balance of 1995 is entered for this card.");
    // A card the book does not have has nothing entered.
    EXPECT_EQ(statementCheck(book, index, 9, 1996).Summary,
              "No balance of 1996 is entered for this card.");
}

// --- Expiry ----------------------------------------------------------------

struct ExpiryCase {
    const char* text;
    std::optional<QDate> date;
};

void PrintTo(const ExpiryCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ReadExpiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(ReadExpiry, ReadsTheThreeFormsAndGuessesNothing)
{
    EXPECT_EQ(readExpiry(GetParam().text, June15), GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ReadExpiry,
    ::testing::Values(
        // MM/YY and MM/YYYY run to the month's last day.
        ExpiryCase{"03/98", QDate(1998, 3, 31)}, ExpiryCase{"02/28", QDate(2028, 2, 29)},
        ExpiryCase{"02/27", QDate(2027, 2, 28)}, ExpiryCase{"12/2026", QDate(2026, 12, 31)},
        ExpiryCase{"7/30", QDate(2030, 7, 31)}, ExpiryCase{"  08/26 ", QDate(2026, 8, 31)},
        // Two-digit years lie from 50 years before to 49 after this year (2026).
        ExpiryCase{"01/75", QDate(2075, 1, 31)}, ExpiryCase{"01/76", QDate(1976, 1, 31)},
        ExpiryCase{"01/00", QDate(2000, 1, 31)},
        // MM/DD/YY and MM/DD/YYYY are that day.
        ExpiryCase{"06/30/26", QDate(2026, 6, 30)}, ExpiryCase{"2/29/28", QDate(2028, 2, 29)},
        ExpiryCase{"11/05/2027", QDate(2027, 11, 5)},
        // What does not read is not guessed.
        ExpiryCase{"", std::nullopt}, ExpiryCase{"   ", std::nullopt},
        ExpiryCase{"13/26", std::nullopt}, ExpiryCase{"00/26", std::nullopt},
        ExpiryCase{"02/29/27", std::nullopt}, ExpiryCase{"04/31/26", std::nullopt},
        ExpiryCase{"06/00/26", std::nullopt}, ExpiryCase{"06/026", std::nullopt},
        ExpiryCase{"6/2", std::nullopt}, ExpiryCase{"0626", std::nullopt},
        ExpiryCase{"06-26", std::nullopt}, ExpiryCase{"06/26/", std::nullopt},
        ExpiryCase{"/06/26", std::nullopt}, ExpiryCase{"06//26", std::nullopt},
        ExpiryCase{"1/2/3/4", std::nullopt}, ExpiryCase{"June 2026", std::nullopt},
        ExpiryCase{"06/2x", std::nullopt}, ExpiryCase{"+6/26", std::nullopt},
        ExpiryCase{"006/26", std::nullopt}, ExpiryCase{"06/0000", std::nullopt}),
    [](const auto& testCase) {
        std::string name;
        for (const char c : std::string(testCase.param.text))
            name += (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                        ? std::string(1, c)
                    : c == '/' ? std::string("_")
                               : std::string("x");
        return "t" + std::to_string(testCase.index) + "_" + name;
    });

TEST(Expiry, ListsCardsDueWithin60DaysPassedOrUnreadable)
{
    CardBook book;
    const auto add = [&book](Integer kind, const char* name, const char* expires) {
        CardRecord c = card(kind, name);
        c.ExpirationDate = expires;
        book.Cards.append(c);
    };
    add(KindVisa, "First Bank", "03/98");       // long gone
    add(KindMasterCard, "Chase", "08/26 ");     // 31 August: 77 days, not listed
    add(KindDiscover, "", "08/14/26");          // 60 days: listed
    add(KindAmericanExpress, "", "08/15/2026"); // 61 days: not listed
    add(KindStore, "Macy's", "June");           // not readable
    add(KindStore, "Sears", "   ");             // not entered
    add(KindVisa, "Citi", "06/26");             // this month: 15 days
    add(KindVisa, "Wells", "06/14/26");         // yesterday

    const HouseholdView view = expiry(book, June15);
    EXPECT_EQ(view.Headings,
              (Row{"Credit Card", "Expiration Date", "Expires On", "Days Left", "State"}));
    EXPECT_EQ(cellsOf(view),
              (std::vector<Row>{{"First Bank  Visa", "03/98", "03/31/1998", "-10303", "expired"},
                                {"Discover", "08/14/26", "08/14/2026", "60", "expires soon"},
                                {"Macy's", "June", "", "", "not readable"},
                                {"Sears", "", "", "", "not entered"},
                                {"Citi  Visa", "06/26", "06/30/2026", "15", "expires soon"},
                                {"Wells  Visa", "06/14/26", "06/14/2026", "-1", "expired"}}));
    EXPECT_EQ(marksOf(view),
              (std::vector<RowMark>{RowMark::Alert, RowMark::Warning, RowMark::None, RowMark::None,
                                    RowMark::Warning, RowMark::Alert}));
    EXPECT_EQ(view.Summary, "6 of 8 cards listed; the others expire more than 60 days from today.");

    EXPECT_EQ(expiryStateOf("08/26", June15), ExpiryState::Later);
    EXPECT_EQ(expiryStateOf("06/15/26", June15), ExpiryState::Soon);
    EXPECT_EQ(expiry(CardBook(), June15).Summary, "The book has no cards.");
    CardBook later;
    later.Cards.append(book.Cards.at(2));
    EXPECT_EQ(expiry(later, June15).Summary, "No card expires within 60 days.");
}

// --- Lost-card sheet -------------------------------------------------------

struct MaskCase {
    const char* name;
    const char* number;
    const char* masked;
};

void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

class MaskedAccountNumber : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskedAccountNumber, ShowsOnlyTheLastFour)
{
    EXPECT_EQ(maskedAccountNumber(GetParam().number), GetParam().masked);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, MaskedAccountNumber,
    ::testing::Values(MaskCase{"grouped", "4000 1234 5678 9010  ", "**** **** **** 9010"},
                      MaskCase{"amex", "3714-496353-98431", "****-******-*8431"},
                      MaskCase{"plain", "6011000990139424", "************9424"},
                      MaskCase{"lettersCount", "MACY 77AB-12", "**** **AB-12"},
                      MaskCase{"fiveDigits", "12345", "*2345"},
                      MaskCase{"fourDigitsAllMasked", "1234", "****"},
                      MaskCase{"shortAllMasked", " 12-3 ", "**-*"}, MaskCase{"blank", "    ", ""},
                      MaskCase{"empty", "", ""}, MaskCase{"onlyPunctuation", "--", "--"},
                      MaskCase{"windows1252Letters", "\xC9\xC9\xC9\xC9 1", "*\xC9\xC9\xC9 1"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(LostCardSheet, ListsEveryCardWithItsNumbersMasked)
{
    CardBook book;
    CardRecord visa = card(KindVisa, "First Bank  ");
    visa.AccountNumber = "4000 1234 5678 9010";
    visa.LostPhone = "(800) 555-0199 ";
    visa.InfoPhone = "(800) 555-0100";
    visa.ExpirationDate = " 03/98";
    book.Cards.append(visa);
    book.Cards.append(card(KindStore, "Macy's"));

    const GridView sheet = lostCardSheet(book);
    EXPECT_EQ(sheet.Headings, (Row{"Card", "Account Number", "Institution", "Lost-Card Phone",
                                   "Information Phone", "Expires"}));
    EXPECT_EQ(sheet.Rows,
              (std::vector<Row>{{"First Bank  Visa", "**** **** **** 9010", "First Bank",
                                 "(800) 555-0199", "(800) 555-0100", "03/98"},
                                {"Macy's", "", "Macy's", "", "", ""}}));
    EXPECT_TRUE(sheet.Totals.empty());
}

} // namespace
