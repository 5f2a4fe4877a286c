// File > Export View after the dialog: the view built again from the open
// book (buildView, with the figure index built, as in the running program) and
// written to a file through QSaveFile, for each of the six views of a book of
// 1,000,000 transactions, 10 cards over 5 years. The details views are those of
// one card's month, about 1,700 transactions of all kinds. Also the same text
// written to memory, without the file.

#include "book/figures/figures.h"
#include "book/figures/views.h"
#include "book/figures/viewtext.h"
#include "book/records/cardbook.h"
#include "tools/samplebook.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <memory>

using namespace varnet;

namespace {

constexpr int Years = 5;
constexpr int FirstYear = 2022;
constexpr int ShownYear = FirstYear + Years - 1;
constexpr int ShownMonth = 6;

struct OpenSample {
    CardBook book = generateSampleBook(10, Years, 1'000'000, 1, FirstYear);
    FigureIndex index;
    QTemporaryDir dir;

    OpenSample() { index.refresh(book); }
};

OpenSample& sample()
{
    static OpenSample open;
    return open;
}

void exportToFile(benchmark::State& state)
{
    OpenSample& open = sample();
    const auto view = ViewKind(state.range(0));
    const auto format = TableFormat(state.range(1));
    const QString path = open.dir.filePath(QStringLiteral("view.csv"));
    std::size_t rows = 0;
    for (auto _ : state) {
        const GridView cells = buildView(open.book, open.index, view, ShownYear, ShownMonth, 1);
        rows = cells.Rows.size();
        if (!saveTable(cells, format, path))
            state.SkipWithError("the file could not be written");
    }
    state.counters["rows"] = double(rows);
}

void exportToMemory(benchmark::State& state)
{
    OpenSample& open = sample();
    const auto view = ViewKind(state.range(0));
    const auto format = TableFormat(state.range(1));
    for (auto _ : state) {
        const GridView cells = buildView(open.book, open.index, view, ShownYear, ShownMonth, 1);
        benchmark::DoNotOptimize(writeTable(cells, format));
    }
}

void views(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"view", "tsv"});
    for (int view = 0; view < ViewKindCount; ++view)
        for (const TableFormat format : {TableFormat::Csv, TableFormat::Tabs})
            b->Args({view, int(format)});
    b->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(exportToFile)->Apply(views);
BENCHMARK(exportToMemory)->Apply(views);

BENCHMARK_MAIN();
