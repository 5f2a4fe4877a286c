// The payoff plans: worked examples computed by hand, the rules that must
// hold for any book, and the texts the window and the report show.

#include "book/figures/figures.h"
#include "book/figures/payoff.h"
#include "book/records/cardbook.h"
#include "book/records/format.h"
#include "tests/support/cents.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace varnet {
// Amounts print as amounts when a comparison fails.
inline void PrintTo(const Currency& value, std::ostream* out)
{
    *out << formatNumber(value, "0.0000");
}
} // namespace varnet

using namespace varnet;
using varnet::testing::cents;

namespace {

using Row = std::vector<Text>;
using Amounts = std::vector<Currency>;

// A yearly rate in hundredths of a percent: rate(1890) is 18.90 %.
Currency rate(std::int64_t hundredths) { return Currency::fromRaw(hundredths * 100); }

CardRecord card(Integer kind, const char* institution, Currency interestRate)
{
    CardRecord c;
    c.CardKind = kind;
    c.Institution = institution;
    c.InterestRate = interestRate;
    return c;
}

PayoffStart startOf(std::vector<std::pair<std::int64_t, std::int64_t>> balancesAndRates)
{
    PayoffStart start;
    start.Year = 2026;
    start.Month = 5;
    int n = 0;
    for (const auto& [balance, hundredths] : balancesAndRates) {
        ++n;
        start.Cards.push_back({n, "Card " + std::to_string(n), cents(balance), rate(hundredths)});
    }
    return start;
}

// The two cards of the help's example, in May 2026: a First Bank Visa owing
// 100.00 at 24 %, a Discover owing 50.00 at 12 %.
CardBook exampleBook()
{
    CardBook book;
    book.Cards.append(card(KindVisa, "First Bank", rate(2400)));
    book.Cards.append(card(KindDiscover, "Greenwood Trust", rate(1200)));
    book.Balances.append(BalanceRecord{cents(0), cents(10000), monthKey(2026, 1, 5)});
    book.Balances.append(BalanceRecord{cents(0), cents(5000), monthKey(2026, 2, 5)});
    return book;
}

PayoffStart exampleStart()
{
    const CardBook book = exampleBook();
    FigureIndex index;
    return payoffStart(book, index, 2026, 5);
}

// --- Worked examples --------------------------------------------------------

// Paying 60.00 a month on the example's two cards. Month 1: the Visa's
// interest is 100.00 × 24 ÷ 1200 = 2.00 and 1 % is 1.00, so its minimum is
// 25.00 (the floor); the Discover's is 0.50 + 0.50, also 25.00; the 10.00 left
// goes to the Visa (the higher rate), or to the Discover (the smaller balance).
TEST(PayoffPlan, TwoCardsByHandInBothOrders)
{
    const PayoffStart start = exampleStart();
    ASSERT_EQ(start.Cards.size(), 2u);
    ASSERT_TRUE(start.LeftOut.empty());

    const PayoffPlan byRate = planPayoff(start, cents(6000), PayoffOrder::HighestRate);
    ASSERT_EQ(byRate.Months.size(), 3u);
    // Month 1: Visa 102.00 - 35.00 = 67.00, Discover 50.50 - 25.00 = 25.50.
    // Month 2: Visa 67.00 + 1.34, minimum 25.00, and the 10.00 left: 33.34;
    //          Discover 25.50 + 0.26 (0.255 rounded away from zero) - 25.00 = 0.76.
    // Month 3: Visa 33.34 + 0.67 = 34.01, paid off; Discover 0.76 + 0.01, paid off.
    const std::vector<Amounts> ratePayments = {
        {cents(3500), cents(2500)}, {cents(3500), cents(2500)}, {cents(3401), cents(77)}};
    const std::vector<Amounts> rateBalances = {
        {cents(6700), cents(2550)}, {cents(3334), cents(76)}, {cents(0), cents(0)}};
    const std::vector<Amounts> rateInterest = {
        {cents(200), cents(50)}, {cents(134), cents(26)}, {cents(67), cents(1)}};
    for (std::size_t m = 0; m < 3; ++m) {
        SCOPED_TRACE(m + 1);
        EXPECT_EQ(byRate.Months[m].Payments, ratePayments[m]);
        EXPECT_EQ(byRate.Months[m].Balances, rateBalances[m]);
        EXPECT_EQ(byRate.Months[m].Interest, rateInterest[m]);
    }
    EXPECT_EQ(byRate.Months[0].Month, 6);
    EXPECT_EQ(byRate.Months[2].Month, 8);
    EXPECT_EQ(byRate.PaidOffIn, (std::vector<int>{3, 3}));
    EXPECT_EQ(byRate.Interest, (Amounts{cents(401), cents(77)}));
    EXPECT_EQ(byRate.TotalInterest, cents(478));
    EXPECT_TRUE(byRate.Finished);

    const PayoffPlan byBalance = planPayoff(start, cents(6000), PayoffOrder::SmallestBalance);
    ASSERT_EQ(byBalance.Months.size(), 3u);
    // Month 1: the 10.00 to the Discover: Visa 77.00, Discover 15.50.
    // Month 2: Visa 77.00 + 1.54 - 25.00 - 19.34 = 34.20; the Discover's
    //          minimum is all it owes, 15.50 + 0.16 = 15.66: paid off mid-plan.
    // Month 3: Visa 34.20 + 0.68 = 34.88, paid off.
    const std::vector<Amounts> balancePayments = {
        {cents(2500), cents(3500)}, {cents(4434), cents(1566)}, {cents(3488), cents(0)}};
    const std::vector<Amounts> balanceBalances = {
        {cents(7700), cents(1550)}, {cents(3420), cents(0)}, {cents(0), cents(0)}};
    for (std::size_t m = 0; m < 3; ++m) {
        SCOPED_TRACE(m + 1);
        EXPECT_EQ(byBalance.Months[m].Payments, balancePayments[m]);
        EXPECT_EQ(byBalance.Months[m].Balances, balanceBalances[m]);
    }
    EXPECT_EQ(byBalance.PaidOffIn, (std::vector<int>{3, 2}));
    EXPECT_EQ(byBalance.Interest, (Amounts{cents(422), cents(66)}));
    EXPECT_EQ(byBalance.TotalInterest, cents(488));
}

TEST(PayoffPlan, TheAnswerSaysWhatTheWindowAndTheReportShow)
{
    const PayoffAnswer answer = payoffAnswer(exampleStart(), cents(6000));
    ASSERT_FALSE(answer.Refusal);
    EXPECT_EQ(
        answer.Summary.Headings,
        (Row{"Credit Card", "Balance", "Rate", "Highest Rate: Paid Off", "Highest Rate: Interest",
             "Smallest Balance: Paid Off", "Smallest Balance: Interest"}));
    EXPECT_EQ(answer.Summary.Rows,
              (std::vector<Row>{
                  {"First Bank  Visa", "100.00", "24.00", "08/2026", "4.01", "08/2026", "4.22"},
                  {"Discover", "50.00", "12.00", "08/2026", "0.77", "07/2026", "0.66"}}));
    EXPECT_EQ(answer.Summary.Totals,
              (Row{"All cards", "150.00", "", "08/2026", "4.78", "08/2026", "4.88"}));
    EXPECT_EQ(answer.Compare, "Highest rate first saves 0.10 in interest.");

    EXPECT_EQ(answer.Months.Headings,
              (Row{"Plan", "Month", "First Bank  Visa Payment", "First Bank  Visa Balance",
                   "Discover Payment", "Discover Balance", "Paid", "Owed"}));
    ASSERT_EQ(answer.Months.Rows.size(), 6u);
    EXPECT_EQ(answer.Months.Rows[0], (Row{"Highest rate first", "06/2026", "35.00", "67.00",
                                          "25.00", "25.50", "60.00", "92.50"}));
    EXPECT_EQ(answer.Months.Rows[4], (Row{"Smallest balance first", "07/2026", "44.34", "34.20",
                                          "15.66", "0.00", "60.00", "34.20"}));
    EXPECT_EQ(answer.Months.Rows[5], (Row{"Smallest balance first", "08/2026", "34.88", "0.00",
                                          "0.00", "0.00", "34.88", "0.00"}));
}

// 1,000.00 at 18 % and 500.00 at 24 %, 200.00 a month: the Discover, both the
// smaller balance and the higher rate, takes what the minimums leave until it
// is paid off in the third month, and what it does not need goes to the Visa.
TEST(PayoffPlan, ACardPaidOffMidPlanPassesTheRestOn)
{
    const PayoffStart start = startOf({{100000, 1800}, {50000, 2400}});
    for (const PayoffOrder order : {PayoffOrder::HighestRate, PayoffOrder::SmallestBalance}) {
        SCOPED_TRACE(int(order));
        const PayoffPlan plan = planPayoff(start, cents(20000), order);
        ASSERT_GE(plan.Months.size(), 4u);
        // Month 1: 1,015.00 - 25.00 = 990.00; 510.00 - 25.00 - 150.00 = 335.00.
        // Month 2: 990.00 + 14.85 - 25.00 = 979.85; 335.00 + 6.70 - 175.00 = 166.70.
        // Month 3: 979.85 + 14.70 = 994.55, less 25.00 and the 4.97 the
        //          Discover's 166.70 + 3.33 = 170.03 left over: 964.58.
        EXPECT_EQ(plan.Months[0].Balances, (Amounts{cents(99000), cents(33500)}));
        EXPECT_EQ(plan.Months[1].Balances, (Amounts{cents(97985), cents(16670)}));
        EXPECT_EQ(plan.Months[2].Interest, (Amounts{cents(1470), cents(333)}));
        EXPECT_EQ(plan.Months[2].Payments, (Amounts{cents(2997), cents(17003)}));
        EXPECT_EQ(plan.Months[2].Balances, (Amounts{cents(96458), cents(0)}));
        // Month 4: the Visa alone: 964.58 + 14.47 (14.4687) and the rest of the 200.00.
        EXPECT_EQ(plan.Months[3].Payments, (Amounts{cents(20000), cents(0)}));
        EXPECT_EQ(plan.Months[3].Balances, (Amounts{cents(77905), cents(0)}));
        EXPECT_EQ(plan.PaidOffIn[1], 3);
    }
}

// --- Minimums and rounding --------------------------------------------------

struct MinimumCase {
    const char* name;
    std::int64_t balance; // cents
    std::int64_t rate;    // hundredths of a percent
    std::int64_t minimum; // cents
};

void PrintTo(const MinimumCase& c, std::ostream* os) { *os << c.name; }

class PayoffMinimum : public ::testing::TestWithParam<MinimumCase> {};

TEST_P(PayoffMinimum, IsTheLargerOfTheFloorAndOnePercentWithInterest)
{
    const MinimumCase& c = GetParam();
    EXPECT_EQ(firstMonthMinimums(startOf({{c.balance, c.rate}})), cents(c.minimum));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PayoffMinimum,
    ::testing::Values(MinimumCase{"floor", 100000, 1800, 2500},           // 10.00 + 15.00
                      MinimumCase{"above the floor", 300000, 1800, 7500}, // 30.00 + 45.00
                      // 2,000.50 at 12 %: interest and 1 % are both 20.005, rounded away
                      // from zero to 20.01 each (halves to even would give 40.00).
                      MinimumCase{"halves away from zero", 200050, 1200, 4002},
                      // 3,234.50 at 0 %: 32.345 is 32.35.
                      MinimumCase{"one percent rounded", 323450, 0, 3235},
                      MinimumCase{"all it owes, with interest", 1000, 2400, 1020}, // 10.00 + 0.20
                      MinimumCase{"small at no rate", 2499, 0, 2499},
                      MinimumCase{"interest rounds down", 300049, 1200, 6000}),
    [](const ::testing::TestParamInfo<MinimumCase>& param) {
        std::string name = param.param.name;
        for (char& c : name)
            if (c == ' ' || c == ',' || c == '%')
                c = '_';
        return name;
    });

TEST(PayoffPlan, AnAmountBelowTheMinimumsIsRefused)
{
    const PayoffAnswer refused = payoffAnswer(exampleStart(), cents(4999));
    ASSERT_TRUE(refused.Refusal);
    EXPECT_EQ(*refused.Refusal,
              "The monthly amount must be at least 50.00, the cards' minimum payments this month.");
    EXPECT_TRUE(refused.Summary.Rows.empty());
    EXPECT_FALSE(payoffAnswer(exampleStart(), cents(5000)).Refusal);
    // 49.995 is taken to the cent, 50.00.
    EXPECT_FALSE(payoffAnswer(exampleStart(), Currency::fromRaw(499950)).Refusal);
}

// --- The orders and their ties ------------------------------------------------

struct OrderCase {
    const char* name;
    PayoffOrder order;
    std::vector<std::pair<std::int64_t, std::int64_t>> cards;
    std::int64_t monthly;
    Amounts firstPayments;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class PayoffOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PayoffOrderTest, TheRestGoesToTheFirstInOrder)
{
    const OrderCase& c = GetParam();
    const PayoffPlan plan = planPayoff(startOf(c.cards), cents(c.monthly), c.order);
    ASSERT_FALSE(plan.Months.empty());
    EXPECT_EQ(plan.Months[0].Payments, c.firstPayments);
}

// After the minimums: 500.00 at 18 % leaves 482.50, 300.00 at 18 % 279.50;
// 504.95 at 12 % and 500.00 at 24 % both leave 485.00.
INSTANTIATE_TEST_SUITE_P(Cases, PayoffOrderTest,
                         ::testing::Values(OrderCase{"highest rate before a smaller balance",
                                                     PayoffOrder::HighestRate,
                                                     {{30000, 1200}, {100000, 2400}},
                                                     15000,
                                                     {cents(2500), cents(12500)}},
                                           OrderCase{"smallest balance before a higher rate",
                                                     PayoffOrder::SmallestBalance,
                                                     {{100000, 2400}, {30000, 1200}},
                                                     15000,
                                                     {cents(3000), cents(12000)}},
                                           OrderCase{"same rate: the smaller balance",
                                                     PayoffOrder::HighestRate,
                                                     {{50000, 1800}, {30000, 1800}},
                                                     10000,
                                                     {cents(2500), cents(7500)}},
                                           OrderCase{"same balance: the higher rate",
                                                     PayoffOrder::SmallestBalance,
                                                     {{50495, 1200}, {50000, 2400}},
                                                     10000,
                                                     {cents(2500), cents(7500)}},
                                           OrderCase{"the rest passes on to the next",
                                                     PayoffOrder::HighestRate,
                                                     {{10000, 1200}, {4000, 2400}},
                                                     15000,
                                                     {cents(10100), cents(4080)}}),
                         [](const ::testing::TestParamInfo<OrderCase>& param) {
                             std::string name = param.param.name;
                             for (char& c : name)
                                 if (c == ' ' || c == ':')
                                     c = '_';
                             return name;
                         });

// --- What always holds --------------------------------------------------------

// Halves away from zero, in whole cents.
std::int64_t dividedAway(std::int64_t numerator, std::int64_t denominator)
{
    const std::int64_t quotient = numerator / denominator;
    return (numerator % denominator) * 2 >= denominator ? quotient + 1 : quotient;
}

TEST(PayoffPlan, EveryMonthPaysTheAmountOrAllOwedAndEveryMinimum)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto between = [&random](std::int64_t low, std::int64_t high) {
            return std::uniform_int_distribution<std::int64_t>(low, high)(random);
        };
        std::vector<std::pair<std::int64_t, std::int64_t>> cards;
        const auto count = between(1, 5);
        for (std::int64_t i = 0; i < count; ++i)
            cards.emplace_back(between(1, 2000000), between(0, 3) == 0 ? 0 : between(0, 3000));
        const PayoffStart start = startOf(cards);
        const Currency monthly = firstMonthMinimums(start) +
                                 cents(between(0, 1) == 0 ? between(0, 100) : between(0, 300000));

        for (const PayoffOrder order : {PayoffOrder::HighestRate, PayoffOrder::SmallestBalance}) {
            const PayoffPlan plan = planPayoff(start, monthly, order);
            ASSERT_TRUE(plan.Finished);
            ASSERT_FALSE(plan.Months.empty());
            std::vector<std::int64_t> balances;
            for (const auto& [balance, hundredths] : cards)
                balances.push_back(balance);
            std::int64_t interestInAll = 0;
            for (std::size_t m = 0; m < plan.Months.size(); ++m) {
                const PayoffMonth& month = plan.Months[m];
                std::int64_t owed = 0;
                std::int64_t paid = 0;
                for (std::size_t i = 0; i < cards.size(); ++i) {
                    const std::int64_t before = balances[i];
                    const std::int64_t payment = month.Payments[i].raw() / 100;
                    ASSERT_EQ(month.Payments[i].raw() % 100, 0);
                    paid += payment;
                    if (before == 0) {
                        ASSERT_EQ(payment, 0);
                        continue;
                    }
                    const std::int64_t interest = dividedAway(before * cards[i].second, 120000);
                    ASSERT_EQ(month.Interest[i], cents(interest));
                    interestInAll += interest;
                    const std::int64_t minimum =
                        std::min(std::max<std::int64_t>(2500, dividedAway(before, 100) + interest),
                                 before + interest);
                    ASSERT_GE(payment, minimum) << "card " << i << " month " << m + 1;
                    owed += before + interest;
                    balances[i] = before + interest - payment;
                    ASSERT_GE(balances[i], 0);
                    ASSERT_EQ(month.Balances[i], cents(balances[i]));
                }
                ASSERT_EQ(paid, std::min(monthly.raw() / 100, owed)) << "month " << m + 1;
            }
            for (const std::int64_t balance : balances)
                EXPECT_EQ(balance, 0);
            EXPECT_EQ(plan.TotalInterest, cents(interestInAll));
            for (const int paidOffIn : plan.PaidOffIn)
                EXPECT_GE(paidOffIn, 1);
        }
    }
}

// --- The texts ------------------------------------------------------------------

PayoffPlan planOf(PayoffOrder order, std::int64_t interest, std::size_t months,
                  bool finished = true)
{
    PayoffPlan plan;
    plan.Order = order;
    plan.TotalInterest = cents(interest);
    plan.Months.resize(months);
    plan.Months.back() = PayoffMonth{2027, 3, {}, {}, {}};
    plan.Finished = finished;
    return plan;
}

TEST(PayoffPlan, TheComparisonSaysWhatEachOrderSaves)
{
    struct Case {
        std::int64_t rateInterest;
        std::size_t rateMonths;
        bool rateFinished;
        std::int64_t balanceInterest;
        std::size_t balanceMonths;
        bool balanceFinished;
        const char* words;
    };
    const Case cases[] = {
        {100000, 20, true, 131245, 23, true,
         "Highest rate first saves 312.45 in interest and 3 months."},
        {100000, 20, true, 100000, 20, true, "Both orders give the same result."},
        {100000, 20, true, 100100, 20, true, "Highest rate first saves 1.00 in interest."},
        {100000, 21, true, 100000, 20, true, "Smallest balance first saves 1 month."},
        {100000, 21, true, 120000, 20, true,
         "Highest rate first saves 200.00 in interest; smallest balance first saves 1 month."},
        {130000, 20, true, 120000, 22, true,
         "Smallest balance first saves 100.00 in interest; highest rate first saves 2 months."},
        {0, 600, false, 100, 40, true,
         "Smallest balance first pays every card off by 03/2027; highest rate first takes more "
         "than 50 years."},
        {0, 600, false, 0, 600, false, "Both orders take more than 50 years."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(payoffComparison(planOf(PayoffOrder::HighestRate, c.rateInterest, c.rateMonths,
                                          c.rateFinished),
                                   planOf(PayoffOrder::SmallestBalance, c.balanceInterest,
                                          c.balanceMonths, c.balanceFinished)),
                  c.words);
    }
}

TEST(PayoffPlan, APlanLongerThanTheLimitStopsThere)
{
    // The example, stopped after two months: the Visa is not paid off, the
    // Discover is in the smallest balance first.
    const PayoffAnswer answer = payoffAnswer(exampleStart(), cents(6000), 2);
    EXPECT_EQ(answer.Summary.Rows,
              (std::vector<Row>{
                  {"First Bank  Visa", "100.00", "24.00", "more than 50 years", "",
                   "more than 50 years", ""},
                  {"Discover", "50.00", "12.00", "more than 50 years", "", "07/2026", "0.66"}}));
    EXPECT_EQ(answer.Summary.Totals,
              (Row{"All cards", "150.00", "", "more than 50 years", "", "more than 50 years", ""}));
    EXPECT_EQ(answer.Months.Rows.size(), 4u);
    EXPECT_EQ(answer.Compare, "Both orders take more than 50 years.");
}

// --- The starting point -----------------------------------------------------------

TEST(PayoffStart, TakesEachCardsLatestStatementUpToTheMonth)
{
    CardBook book;
    book.Cards.append(card(KindVisa, "First Bank", rate(1890)));    // March's statement
    book.Cards.append(card(KindDiscover, "Greenwood", rate(2400))); // no statement at all
    book.Cards.append(card(KindStore, "Macy's", rate(-500)));       // last year's, a rate below 0
    book.Cards.append(card(KindMasterCard, "Credit Union", rate(1500))); // a credit
    book.Cards.append(card(KindAmericanExpress, "Amex", rate(1000)));    // paid off in May
    const auto balance = [&book](int n, int year, int month, Currency interest, Currency amount) {
        book.Balances.append(BalanceRecord{interest, amount, monthKey(year, n, month)});
    };
    balance(1, 2026, 3, cents(1200), Currency::fromRaw(12344450)); // 1,234.445
    balance(1, 2026, 5, cents(0), cents(0));                       // a month shown, nothing entered
    balance(1, 2026, 7, cents(0), cents(90000));                   // after the starting month
    balance(2, 2026, 5, cents(0), cents(0));
    balance(3, 2025, 11, cents(0), cents(30000));
    balance(4, 2026, 4, cents(0), cents(-2000));
    balance(5, 2026, 2, cents(0), cents(40000));
    balance(5, 2026, 5, cents(500), cents(0));

    FigureIndex index;
    const PayoffStart start = payoffStart(book, index, 2026, 6);
    EXPECT_EQ(start.Year, 2026);
    EXPECT_EQ(start.Month, 6);
    EXPECT_EQ(start.Cards, (std::vector<PayoffCard>{
                               {1, "First Bank  Visa", cents(123444), rate(1890)},
                               {3, "Macy's", cents(30000), Currency()},
                           }));
    EXPECT_EQ(start.LeftOut, (std::vector<PayoffLeftOut>{
                                 {2, "Discover", std::nullopt, rate(2400)},
                                 {4, "Credit Union  MC", cents(-2000), rate(1500)},
                                 {5, "American Express", cents(0), rate(1000)},
                             }));

    const PayoffAnswer answer = payoffAnswer(start, cents(100000));
    ASSERT_EQ(answer.Summary.Rows.size(), 5u);
    EXPECT_EQ(answer.Summary.Rows[2], (Row{"Discover", "", "24.00", "left out: no statement", "",
                                           "left out: no statement", ""}));
    EXPECT_EQ(answer.Summary.Rows[3],
              (Row{"Credit Union  MC", "-20.00", "15.00", "left out: nothing owed", "",
                   "left out: nothing owed", ""}));
    EXPECT_EQ(answer.Months.Rows[0][1], "07/2026");

    // A book where no card owes anything.
    const PayoffAnswer none = payoffAnswer(payoffStart(book, index, 2025, 10), cents(0));
    ASSERT_FALSE(none.Refusal);
    EXPECT_EQ(none.Compare, "No card has a balance to pay off.");
    EXPECT_TRUE(none.Months.Rows.empty());
}

} // namespace
