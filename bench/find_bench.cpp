// Edit > Find on a book of 1,000,000 transactions (10 cards, 5 years): the
// search and the cell texts of the rows it lists (findRecords, the same call
// the Find window and varnet-report make), for the boxes a user fills: a text,
// one amount, a range of dates, one card and kind, and the boxes left empty,
// which lists every record.

#include "book/figures/find.h"
#include "book/records/cardbook.h"
#include "tools/samplebook.h"

#include <benchmark/benchmark.h>

using namespace varnet;

namespace {

constexpr int FirstYear = 2020;

const CardBook& book()
{
    static const CardBook shared = generateSampleBook(10, 5, 1000000, 1, FirstYear);
    return shared;
}

void run(benchmark::State& state, const FindQuery& query)
{
    const CardBook& b = book();
    std::size_t rows = 0;
    for (auto _ : state) {
        const FindView found = findRecords(b, query);
        rows = found.Records.size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = double(rows);
}

void BM_FindText(benchmark::State& state)
{
    FindQuery query;
    query.Words = "hotel";
    run(state, query);
}

void BM_FindRareText(benchmark::State& state)
{
    FindQuery query;
    query.Words = "no such place";
    run(state, query);
}

// As short as "hotel", so that every text is looked through, and found
// nowhere.
void BM_FindShortTextNowhere(benchmark::State& state)
{
    FindQuery query;
    query.Words = "hqqqq";
    run(state, query);
}

void BM_FindOneAmount(benchmark::State& state)
{
    FindQuery query;
    query.AmountFrom = query.AmountTo = Currency::fromRaw(250000); // 25.00
    run(state, query);
}

void BM_FindOneMonthOfDays(benchmark::State& state)
{
    FindQuery query;
    query.From = QDate(FirstYear + 4, 6, 1);
    query.To = QDate(FirstYear + 4, 6, 30);
    run(state, query);
}

void BM_FindCardAndKind(benchmark::State& state)
{
    FindQuery query;
    query.Card = 3;
    query.Payments = false;
    query.Purchases = false;
    run(state, query);
}

void BM_FindTextAmountsAndDays(benchmark::State& state)
{
    FindQuery query;
    query.Words = "groc";
    query.AmountFrom = Currency::fromUnits(10);
    query.AmountTo = Currency::fromUnits(50);
    query.From = QDate(FirstYear + 3, 1, 1);
    run(state, query);
}

void BM_FindEverything(benchmark::State& state) { run(state, FindQuery{}); }

} // namespace

BENCHMARK(BM_FindText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindRareText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindShortTextNowhere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindOneAmount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindOneMonthOfDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindCardAndKind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindTextAmountsAndDays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindEverything)->Unit(benchmark::kMillisecond);
