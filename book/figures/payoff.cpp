#include "book/figures/payoff.h"

#include "book/records/format.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>

namespace varnet {

namespace {

constexpr std::string_view Amount = "##,##0.00";
constexpr std::string_view RatePattern = "##0.00";
constexpr std::string_view MoreThan50Years = "more than 50 years";

const Currency MinimumFloor = Currency::fromUnits(25);

Text amountText(Currency value) { return formatNumber(value, Amount); }

// The month `offset` months after `month` of `year`.
std::pair<int, int> monthsAfter(int year, int month, int offset)
{
    const int index = year * 12 + (month - 1) + offset;
    return {index / 12, index % 12 + 1};
}

struct Owing {
    Currency interest;
    Currency minimum;
    Currency withInterest; // the balance with its interest
};

// Interest and minimum payment of one card's month.
Owing owingOf(Currency balance, Currency rate)
{
    Owing owing;
    owing.interest = balance.timesToCent(rate, 1200);
    owing.withInterest = balance + owing.interest;
    const Currency onePercent = balance.timesToCent(Currency::fromUnits(1), 100);
    owing.minimum =
        std::min(std::max(MinimumFloor, onePercent + owing.interest), owing.withInterest);
    return owing;
}

// Whether card a comes before card b in the plan's order, on the balances
// after the minimums; the card order breaks what the plan leaves tied.
bool before(PayoffOrder order, const PayoffCard& a, Currency balanceA, const PayoffCard& b,
            Currency balanceB)
{
    if (order == PayoffOrder::HighestRate) {
        if (a.Rate != b.Rate)
            return a.Rate > b.Rate;
        if (balanceA != balanceB)
            return balanceA < balanceB;
    } else {
        if (balanceA != balanceB)
            return balanceA < balanceB;
        if (a.Rate != b.Rate)
            return a.Rate > b.Rate;
    }
    return a.Card < b.Card;
}

Text monthsText(std::size_t months)
{
    return std::to_string(months) + (months == 1 ? " month" : " months");
}

Text lowerFirst(Text text)
{
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = char(text[0] - 'A' + 'a');
    return text;
}

// The month of the plan's last payment.
Text lastMonthOf(const PayoffPlan& plan)
{
    if (!plan.Finished)
        return Text(MoreThan50Years);
    if (plan.Months.empty())
        return {};
    const PayoffMonth& last = plan.Months.back();
    return monthYearText(last.Year, last.Month);
}

} // namespace

Text payoffComparison(const PayoffPlan& rate, const PayoffPlan& balance)
{
    const Text rateName = payoffOrderName(rate.Order);
    const Text balanceName = payoffOrderName(balance.Order);
    if (!rate.Finished && !balance.Finished)
        return "Both orders take more than 50 years.";
    if (!rate.Finished || !balance.Finished) {
        const PayoffPlan& done = rate.Finished ? rate : balance;
        const PayoffPlan& notDone = rate.Finished ? balance : rate;
        return payoffOrderName(done.Order) + " pays every card off by " + lastMonthOf(done) + "; " +
               lowerFirst(payoffOrderName(notDone.Order)) + " takes more than 50 years.";
    }

    const Currency interestA = rate.TotalInterest;
    const Currency interestB = balance.TotalInterest;
    const std::size_t monthsA = rate.Months.size();
    const std::size_t monthsB = balance.Months.size();
    if (interestA == interestB && monthsA == monthsB)
        return "Both orders give the same result.";

    const Text interestSaved =
        amountText(interestA > interestB ? interestA - interestB : interestB - interestA) +
        " in interest";
    const Text monthsSaved = monthsText(monthsA > monthsB ? monthsA - monthsB : monthsB - monthsA);
    // Which plan pays less interest, and which ends sooner; nothing for a tie.
    const Text* cheaper =
        interestA == interestB ? nullptr : (interestA < interestB ? &rateName : &balanceName);
    const Text* sooner =
        monthsA == monthsB ? nullptr : (monthsA < monthsB ? &rateName : &balanceName);
    if (!sooner)
        return *cheaper + " saves " + interestSaved + ".";
    if (!cheaper)
        return *sooner + " saves " + monthsSaved + ".";
    if (cheaper == sooner)
        return *cheaper + " saves " + interestSaved + " and " + monthsSaved + ".";
    return *cheaper + " saves " + interestSaved + "; " + lowerFirst(*sooner) + " saves " +
           monthsSaved + ".";
}

namespace {

// The summary; without plans, the cards alone.
GridView summaryOf(const PayoffStart& start, const PayoffPlan* rate, const PayoffPlan* balance)
{
    GridView view;
    view.Headings = headingsOf({"Credit Card", "Balance", "Rate", "Highest Rate: Paid Off",
                                "Highest Rate: Interest", "Smallest Balance: Paid Off",
                                "Smallest Balance: Interest"});
    const auto planCells = [&start](const PayoffPlan* plan, std::size_t card,
                                    std::vector<Text>& cells) {
        if (!plan) {
            cells.resize(cells.size() + 2);
            return;
        }
        const int paidOffIn = plan->PaidOffIn[card];
        if (paidOffIn == 0) {
            cells.emplace_back(MoreThan50Years);
            cells.emplace_back();
            return;
        }
        const auto [year, month] = monthsAfter(start.Year, start.Month, paidOffIn);
        cells.push_back(monthYearText(year, month));
        cells.push_back(amountText(plan->Interest[card]));
    };
    Currency owed;
    for (std::size_t i = 0; i < start.Cards.size(); ++i) {
        const PayoffCard& card = start.Cards[i];
        std::vector<Text> cells = {card.Label, amountText(card.Balance),
                                   formatNumber(card.Rate, RatePattern)};
        planCells(rate, i, cells);
        planCells(balance, i, cells);
        view.Rows.push_back(std::move(cells));
        owed += card.Balance;
    }
    for (const PayoffLeftOut& card : start.LeftOut) {
        const Text why = card.Balance ? "left out: nothing owed" : "left out: no statement";
        view.Rows.push_back({card.Label,
                             card.Balance ? amountText(*card.Balance) : Text(),
                             formatNumber(card.Rate, RatePattern),
                             why,
                             {},
                             why,
                             {}});
    }
    const auto totalCells = [](const PayoffPlan* plan, std::vector<Text>& cells) {
        if (!plan) {
            cells.resize(cells.size() + 2);
            return;
        }
        cells.push_back(lastMonthOf(*plan));
        cells.push_back(plan->Finished ? amountText(plan->TotalInterest) : Text());
    };
    view.Totals = {"All cards", amountText(owed), {}};
    totalCells(rate, view.Totals);
    totalCells(balance, view.Totals);
    return view;
}

GridView monthsOf(const PayoffStart& start, const PayoffPlan& rate, const PayoffPlan& balance)
{
    GridView view;
    view.Headings = {"Plan", "Month"};
    for (const PayoffCard& card : start.Cards) {
        view.Headings.push_back(card.Label + " Payment");
        view.Headings.push_back(card.Label + " Balance");
    }
    view.Headings.emplace_back("Paid");
    view.Headings.emplace_back("Owed");
    for (const PayoffPlan* plan : {&rate, &balance}) {
        const Text name = payoffOrderName(plan->Order);
        for (const PayoffMonth& month : plan->Months) {
            std::vector<Text> cells = {name, monthYearText(month.Year, month.Month)};
            Currency paid;
            Currency owed;
            for (std::size_t i = 0; i < start.Cards.size(); ++i) {
                cells.push_back(amountText(month.Payments[i]));
                cells.push_back(amountText(month.Balances[i]));
                paid += month.Payments[i];
                owed += month.Balances[i];
            }
            cells.push_back(amountText(paid));
            cells.push_back(amountText(owed));
            view.Rows.push_back(std::move(cells));
        }
    }
    return view;
}

} // namespace

Text monthYearText(int year, int month)
{
    Text text = month < 10 ? "0" : "";
    return text + std::to_string(month) + "/" + std::to_string(year);
}

Text payoffOrderName(PayoffOrder order)
{
    return order == PayoffOrder::HighestRate ? "Highest rate first" : "Smallest balance first";
}

PayoffStart payoffStart(const CardBook& book, FigureIndex& index, int year, int month)
{
    PayoffStart start;
    start.Year = year;
    start.Month = month;

    // The latest month up to the starting month with a statement, by card.
    const int last = year * 12 + (month - 1);
    std::map<int, int> latest;
    for (int i = 1; i <= book.Balances.count(); ++i) {
        const BalanceRecord& record = book.Balances.at(i);
        if (!holdsStatement(record))
            continue;
        const std::optional<MonthKeyParts> parts = readMonthKey(record.Key);
        if (!parts || parts->Month < 1 || parts->Month > 12 || !book.Cards.contains(parts->Card))
            continue;
        const int at = parts->Year * 12 + (parts->Month - 1);
        if (at > last)
            continue;
        auto [found, added] = latest.try_emplace(parts->Card, at);
        if (!added && at > found->second)
            found->second = at;
    }

    for (int n = 1; n <= book.Cards.count(); ++n) {
        const CardRecord& card = book.Cards.at(n);
        const Currency rate = std::max(card.InterestRate, Currency());
        const Text label = cardLabel(card, "  ");
        const auto found = latest.find(n);
        if (found == latest.end()) {
            start.LeftOut.push_back({n, label, std::nullopt, rate});
            continue;
        }
        const Currency balance =
            index.figures(book, found->second / 12, n, found->second % 12 + 1).Balance.rounded(2);
        if (balance.raw() <= 0)
            start.LeftOut.push_back({n, label, balance, rate});
        else
            start.Cards.push_back({n, label, balance, rate});
    }
    return start;
}

Currency firstMonthMinimums(const PayoffStart& start)
{
    Currency total;
    for (const PayoffCard& card : start.Cards)
        total += owingOf(card.Balance, card.Rate).minimum;
    return total;
}

PayoffPlan planPayoff(const PayoffStart& start, Currency monthly, PayoffOrder order, int monthLimit)
{
    const std::size_t count = start.Cards.size();
    PayoffPlan plan;
    plan.Order = order;
    plan.PaidOffIn.assign(count, 0);
    plan.Interest.assign(count, Currency());

    std::vector<Currency> balances(count);
    for (std::size_t i = 0; i < count; ++i)
        balances[i] = start.Cards[i].Balance;
    const auto owing = [&balances] {
        return std::any_of(balances.begin(), balances.end(),
                           [](Currency balance) { return balance.raw() > 0; });
    };

    std::vector<std::size_t> ranked;
    for (int m = 1; m <= monthLimit && owing(); ++m) {
        PayoffMonth month;
        std::tie(month.Year, month.Month) = monthsAfter(start.Year, start.Month, m);
        month.Interest.assign(count, Currency());
        month.Payments.assign(count, Currency());

        Currency left = monthly;
        for (std::size_t i = 0; i < count; ++i) {
            if (balances[i].raw() <= 0)
                continue;
            const Owing due = owingOf(balances[i], start.Cards[i].Rate);
            month.Interest[i] = due.interest;
            month.Payments[i] = due.minimum;
            balances[i] = due.withInterest - due.minimum;
            left -= due.minimum;
        }

        ranked.clear();
        for (std::size_t i = 0; i < count; ++i)
            if (balances[i].raw() > 0)
                ranked.push_back(i);
        std::sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
            return before(order, start.Cards[a], balances[a], start.Cards[b], balances[b]);
        });
        for (const std::size_t i : ranked) {
            if (left.raw() <= 0)
                break;
            const Currency extra = std::min(left, balances[i]);
            month.Payments[i] += extra;
            balances[i] -= extra;
            left -= extra;
        }

        for (std::size_t i = 0; i < count; ++i) {
            plan.Interest[i] += month.Interest[i];
            plan.TotalInterest += month.Interest[i];
            if (month.Payments[i].raw() > 0 && balances[i].raw() <= 0 && plan.PaidOffIn[i] == 0)
                plan.PaidOffIn[i] = m;
        }
        month.Balances = balances;
        plan.Months.push_back(std::move(month));
    }
    plan.Finished = !owing();
    return plan;
}

GridView payoffCards(const PayoffStart& start) { return summaryOf(start, nullptr, nullptr); }

PayoffAnswer payoffAnswer(const PayoffStart& start, Currency monthly, int monthLimit)
{
    PayoffAnswer answer;
    // Every amount of the plans is in cents.
    monthly = monthly.rounded(2);
    const Currency minimums = firstMonthMinimums(start);
    if (monthly < minimums) {
        answer.Refusal = "The monthly amount must be at least " + amountText(minimums) +
                         ", the cards' minimum payments this month.";
        return answer;
    }
    const PayoffPlan rate = planPayoff(start, monthly, PayoffOrder::HighestRate, monthLimit);
    const PayoffPlan balance = planPayoff(start, monthly, PayoffOrder::SmallestBalance, monthLimit);
    answer.Summary = summaryOf(start, &rate, &balance);
    answer.Months = monthsOf(start, rate, balance);
    answer.Compare = start.Cards.empty() ? Text("No card has a balance to pay off.")
                                         : payoffComparison(rate, balance);
    return answer;
}

} // namespace varnet
