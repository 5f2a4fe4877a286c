// The overview of one month and the yearly table of one card, on books of
// 10,000 to 1,000,000 transactions with 10 and 100 cards: once from an open
// book whose figure index is built, and once as the first view after a change,
// which includes re-summing the changed table.

#include "book/cardbook.h"
#include "book/figures.h"
#include "book/views.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <utility>

using namespace varnet;

namespace {

constexpr int Years = 5;
constexpr int FirstYear = 1991;
constexpr int ShownYear = FirstYear + Years - 1;

// Transactions spread evenly over the cards and the months of five years, one
// balance record per card and month.
CardBook makeBook(int transactions, int cards)
{
    std::mt19937 random(7);
    CardBook book;
    for (int n = 1; n <= cards; ++n) {
        CardRecord& card = book.Cards.append();
        card.CardKind = static_cast<Integer>(n % 5);
        card.Institution = "Institution " + std::to_string(n);
        card.CreditLimit = Currency::fromUnits(1000 * n);
    }
    auto key = [&] {
        return MonthKey(FirstYear + static_cast<int>(random() % Years), 1 + static_cast<int>(random() % cards),
                        1 + static_cast<int>(random() % 12));
    };
    auto amount = [&] { return Currency::fromRaw(static_cast<std::int64_t>(random() % 5000000)); };
    book.Payments.reserve(transactions / 3 + 1);
    book.Purchases.reserve(transactions / 3 + 1);
    book.Advances.reserve(transactions / 3 + 1);
    for (int i = 0; i < transactions; ++i) {
        switch (i % 3) {
        case 0:
            book.Payments.append({amount(), "Check", "Mail", key(), "03/01/95"});
            break;
        case 1:
            book.Purchases.append({amount(), "Groceries", "Market", key(), "03/02/95"});
            break;
        default:
            book.Advances.append({amount(), "Bank", key(), "03/03/95"});
            break;
        }
    }
    for (int year = FirstYear; year < FirstYear + Years; ++year)
        for (int n = 1; n <= cards; ++n)
            for (int m = 1; m <= 12; ++m)
                book.Balances.append({amount(), amount(), MonthKey(year, n, m)});
    return book;
}

// Books are large; build each once and share it between the benchmarks.
const CardBook& sharedBook(int transactions, int cards)
{
    static std::map<std::pair<int, int>, std::unique_ptr<CardBook>> books;
    auto& book = books[{transactions, cards}];
    if (!book)
        book = std::make_unique<CardBook>(makeBook(transactions, cards));
    return *book;
}

void overviewFromOpenBook(benchmark::State& state)
{
    const CardBook& book = sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FigureIndex index;
    index.refresh(book);
    for (auto _ : state)
        benchmark::DoNotOptimize(Overview(book, index, ShownYear, 6));
}

void yearTableFromOpenBook(benchmark::State& state)
{
    const CardBook& book = sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FigureIndex index;
    index.refresh(book);
    for (auto _ : state)
        benchmark::DoNotOptimize(YearTable(book, index, ShownYear, 1));
}

// One payment's amount is edited before every view, as the statement window
// does, so each view first re-sums the payments.
void overviewAfterChange(benchmark::State& state)
{
    CardBook book = sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FigureIndex index;
    index.refresh(book);
    for (auto _ : state) {
        book.Payments.at(1).Amount += Currency::fromRaw(100);
        benchmark::DoNotOptimize(Overview(book, index, ShownYear, 6));
    }
}

void yearTableAfterChange(benchmark::State& state)
{
    CardBook book = sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FigureIndex index;
    index.refresh(book);
    for (auto _ : state) {
        book.Payments.at(1).Amount += Currency::fromRaw(100);
        benchmark::DoNotOptimize(YearTable(book, index, ShownYear, 1));
    }
}

// The first view of a book just read: every table summed once.
void overviewOfNewBook(benchmark::State& state)
{
    const CardBook& book = sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        FigureIndex index;
        benchmark::DoNotOptimize(Overview(book, index, ShownYear, 6));
    }
}

void sizes(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"transactions", "cards"});
    for (const int transactions : {10'000, 100'000, 1'000'000})
        for (const int cards : {10, 100})
            b->Args({transactions, cards});
    b->Unit(benchmark::kMicrosecond);
}

} // namespace

BENCHMARK(overviewFromOpenBook)->Apply(sizes);
BENCHMARK(yearTableFromOpenBook)->Apply(sizes);
BENCHMARK(overviewAfterChange)->Apply(sizes);
BENCHMARK(yearTableAfterChange)->Apply(sizes);
BENCHMARK(overviewOfNewBook)->Apply(sizes);

BENCHMARK_MAIN();
