// The overview of one month and the yearly table of one card, on books of
// 10,000 to 1,000,000 transactions with 10 and 100 cards: from an open book
// whose figure index is built, as the first view after a change (which
// re-sums the changed table), and as the first view of a book just read.

#include "book/editing/openbook.h"
#include "book/figures/figures.h"
#include "book/figures/views.h"
#include "book/records/cardbook.h"
#include "tools/samplebook.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <utility>

using namespace varnet;

namespace {

constexpr int Years = 5;
constexpr int FirstYear = 1991;
constexpr int ShownYear = FirstYear + Years - 1;

// The sample books of tools/samplebook.h: realistic texts, one balance record
// per card and month, the transactions spread over the cards and months.
CardBook makeBook(int transactions, int cards)
{
    return generateSampleBook(cards, Years, transactions, 1, FirstYear);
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
    const CardBook& book =
        sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FigureIndex index;
    index.refresh(book);
    for (auto _ : state)
        benchmark::DoNotOptimize(overview(book, index, ShownYear, 6));
}

void yearTableFromOpenBook(benchmark::State& state)
{
    const CardBook& book =
        sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FigureIndex index;
    index.refresh(book);
    for (auto _ : state)
        benchmark::DoNotOptimize(yearTable(book, index, ShownYear, 1));
}

// One payment's amount is edited in the table itself before every view, so
// each view first re-sums the payments.
void overviewAfterChange(benchmark::State& state)
{
    CardBook book = sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FigureIndex index;
    index.refresh(book);
    for (auto _ : state) {
        book.Payments.edit(1).Amount += Currency::fromRaw(100);
        benchmark::DoNotOptimize(overview(book, index, ShownYear, 6));
    }
}

void yearTableAfterChange(benchmark::State& state)
{
    CardBook book = sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    FigureIndex index;
    index.refresh(book);
    for (auto _ : state) {
        book.Payments.edit(1).Amount += Currency::fromRaw(100);
        benchmark::DoNotOptimize(yearTable(book, index, ShownYear, 1));
    }
}

// The same edit through the open book's editing function, as the statement
// window makes it: the index takes the one payment in.
void overviewAfterOpenBookEdit(benchmark::State& state)
{
    OpenBook open(sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))),
                  {}, {});
    benchmark::DoNotOptimize(open.monthFigures(ShownYear, 1, 6));
    PaymentRecord payment = open.book().Payments.at(1);
    for (auto _ : state) {
        payment.Amount += Currency::fromRaw(100);
        open.replacePayment(1, payment);
        benchmark::DoNotOptimize(overview(open.book(), open.figureIndex(), ShownYear, 6));
    }
}

// The first view of a book just read: every table summed once.
void overviewOfNewBook(benchmark::State& state)
{
    const CardBook& book =
        sharedBook(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        FigureIndex index;
        benchmark::DoNotOptimize(overview(book, index, ShownYear, 6));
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
BENCHMARK(overviewAfterOpenBookEdit)->Apply(sizes);
BENCHMARK(overviewOfNewBook)->Apply(sizes);

BENCHMARK_MAIN();
