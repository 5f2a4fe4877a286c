// Deleting a card from an open book, with the keys of the later cards'
// records renumbered, on books of 100,000 and 1,000,000 transactions (10
// cards, 5 years); and the first overview after it, which re-sums every table
// the deletion changed. Adding a card and editing one are measured beside
// them: they touch no transaction.

#include "book/editing/openbook.h"
#include "book/figures/views.h"
#include "tools/samplebook.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace varnet;

namespace {

constexpr int Cards = 10;
constexpr int Years = 5;
constexpr int FirstYear = 2022;
constexpr int ShownYear = FirstYear + Years - 1;

const CardBook& sharedBook(int transactions)
{
    static std::map<int, std::unique_ptr<CardBook>> books;
    auto& book = books[transactions];
    if (!book)
        book = std::make_unique<CardBook>(
            generateSampleBook(Cards, Years, transactions, 1, FirstYear));
    return *book;
}

// A fresh open book of the shared sample, with its figure index built, as the
// main window has it.
std::unique_ptr<OpenBook> openCopy(int transactions)
{
    auto open =
        std::make_unique<OpenBook>(sharedBook(transactions), Text("BENCH.VNT"), Text("BENCH.VNT"));
    open->figureIndex().refresh(open->book());
    return open;
}

// range(0): transactions; range(1): the card deleted (1 renumbers every later
// card's records, 10 none).
void deleteCard(benchmark::State& state)
{
    const auto transactions = static_cast<int>(state.range(0));
    const auto card = static_cast<int>(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<OpenBook> open = openCopy(transactions);
        state.ResumeTiming();
        benchmark::DoNotOptimize(open->deleteCard(card));
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(deleteCard)
    ->ArgsProduct({{100000, 1000000}, {1, 5, 10}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The deletion and the overview drawn after it.
void deleteCardAndOverview(benchmark::State& state)
{
    const auto transactions = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<OpenBook> open = openCopy(transactions);
        state.ResumeTiming();
        open->deleteCard(1);
        benchmark::DoNotOptimize(overview(open->book(), open->figureIndex(), ShownYear, 6));
        state.PauseTiming();
        open.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(deleteCardAndOverview)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Adding a card and the overview after it: only the card and balance tables
// change.
void addCardAndOverview(benchmark::State& state)
{
    const auto transactions = static_cast<int>(state.range(0));
    std::unique_ptr<OpenBook> open = openCopy(transactions);
    AccountData account;
    account.CreditLimit = Currency::fromUnits(1500);
    InstitutionData institution;
    institution.Institution = "First Bank";
    int added = 0;
    for (auto _ : state) {
        open->addCard(account, institution);
        benchmark::DoNotOptimize(overview(open->book(), open->figureIndex(), ShownYear, 6));
        if (++added == 500) {
            state.PauseTiming();
            open = openCopy(transactions);
            added = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(addCardAndOverview)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void editAccountAndCardDetails(benchmark::State& state)
{
    std::unique_ptr<OpenBook> open = openCopy(static_cast<int>(state.range(0)));
    AccountData account = accountOf(open->book().Cards.at(3));
    for (auto _ : state) {
        account.CreditLimit += Currency::fromUnits(1);
        open->setAccountData(3, account);
        benchmark::DoNotOptimize(cardDetails(open->book()));
    }
}
BENCHMARK(editAccountAndCardDetails)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
