#pragma once

// When the cards are paid off: two plans that spend the same amount each
// month on the cards that carry a balance, one paying the highest rate first,
// the other the smallest balance first.
//
//   start (payoffStart)  each card's last statement balance up to a month
//     → plans (planPayoff) month by month: interest, minimums, the rest by order
//     → answer (payoffAnswer) the cell texts of the summary and the months,
//       and the two plans compared in words
//
// The window and varnet-report print the same answer, with the main window's
// number formats. Nothing here changes the book.
//
// The rules of one month, for each card still owing: interest = balance ×
// yearly rate ÷ 1200, rounded to the cent with halves away from zero, added to
// the balance; the minimum payment is the larger of 25.00 and 1 % of the
// balance before the interest (rounded the same way) plus the interest, but
// never more than the balance with its interest. Every card gets its minimum;
// what is left of the monthly amount goes to the cards still owing in the
// plan's order, ranked by their balances after the minimums, each taking what
// it needs to be paid off.

#include "book/figures/figures.h"
#include "book/figures/views.h"
#include "book/records/cardbook.h"
#include "book/records/currency.h"
#include "book/records/records.h"

#include <optional>
#include <vector>

namespace varnet {

// A card the plans pay off.
struct PayoffCard {
    int Card = 0; // its number in the book
    Text Label;
    Currency Balance; // to the cent
    Currency Rate;    // yearly, in percent; never below 0

    friend bool operator==(const PayoffCard&, const PayoffCard&) = default;
};

// A card the plans leave out, and why.
struct PayoffLeftOut {
    int Card = 0;
    Text Label;
    // The balance of its last statement; nothing when it has none up to the
    // starting month.
    std::optional<Currency> Balance;
    Currency Rate;

    friend bool operator==(const PayoffLeftOut&, const PayoffLeftOut&) = default;
};

struct PayoffStart {
    // The starting month; the plans begin in the month after it.
    int Year = 0;
    int Month = 0;
    std::vector<PayoffCard> Cards; // in card order
    std::vector<PayoffLeftOut> LeftOut;

    friend bool operator==(const PayoffStart&, const PayoffStart&) = default;
};

// Each card's balance of the latest month up to `month` of `year` that has a
// statement for it (holdsStatement), rounded to the cent as the views show
// it, with its interest rate (a rate below 0, which only a damaged file
// holds, counts as 0). A card with no such month, or a balance of 0 or less,
// is left out.
PayoffStart payoffStart(const CardBook& book, FigureIndex& index, int year, int month);

enum class PayoffOrder {
    HighestRate,     // ties: the smaller balance first
    SmallestBalance, // ties: the higher rate first
};

// The plans end at the latest here; a longer one is not finished.
inline constexpr int PayoffMonthLimit = 600;

// One month of a plan; the amounts are by card, in the order of the start's
// cards, 0 for a card paid off before.
struct PayoffMonth {
    int Year = 0;
    int Month = 0;
    std::vector<Currency> Interest;
    std::vector<Currency> Payments;
    std::vector<Currency> Balances; // after the month's payment

    friend bool operator==(const PayoffMonth&, const PayoffMonth&) = default;
};

struct PayoffPlan {
    PayoffOrder Order = PayoffOrder::HighestRate;
    std::vector<PayoffMonth> Months;
    // By card: the month of the plan (from 1) in which its balance reached 0;
    // 0 when it had not within the limit.
    std::vector<int> PaidOffIn;
    std::vector<Currency> Interest; // by card, in all
    Currency TotalInterest;
    // Every balance reached 0 within the limit.
    bool Finished = false;

    friend bool operator==(const PayoffPlan&, const PayoffPlan&) = default;
};

// The minimum payments of every card in the plans' first month, together.
Currency firstMonthMinimums(const PayoffStart& start);

// The plan of paying `monthly` each month in `order`, for a monthly amount
// of at least firstMonthMinimums(start); the minimums fall as the balances
// do, so every later month has them too.
PayoffPlan planPayoff(const PayoffStart& start, Currency monthly, PayoffOrder order,
                      int monthLimit = PayoffMonthLimit);

// "Highest rate first", "Smallest balance first".
Text payoffOrderName(PayoffOrder order);

// The two plans compared in words: "Highest rate first saves 312.45 in
// interest and 3 months.", each plan's saving when one saves interest and the
// other time, "Both orders give the same result." when neither saves, or
// which takes more than 50 years.
Text payoffComparison(const PayoffPlan& highestRate, const PayoffPlan& smallestBalance);

// What the window and the report show for a monthly amount.
struct PayoffAnswer {
    // Set when the amount is below the first month's minimums: the sentence
    // that says so, and nothing else is set.
    std::optional<Text> Refusal;
    // Each card with its balance and rate, then for each plan its payoff
    // month (MM/YYYY) and interest; the cards left out, said so in the plans'
    // cells; the totals row "All cards": the month every card is paid off and
    // the interest in all.
    GridView Summary;
    // Both plans month by month, the highest rate first's first: each card's
    // payment and balance, and what was paid and is owed in all.
    GridView Months;
    // The two plans compared in words.
    Text Compare;

    friend bool operator==(const PayoffAnswer&, const PayoffAnswer&) = default;
};

// The summary's rows before there is a plan: each card's balance and rate,
// the plans' cells empty.
GridView payoffCards(const PayoffStart& start);

PayoffAnswer payoffAnswer(const PayoffStart& start, Currency monthly,
                          int monthLimit = PayoffMonthLimit);

// A month as the plans write it: "07/2026".
Text monthYearText(int year, int month);

} // namespace varnet
