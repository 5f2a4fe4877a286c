// Opening and saving book files of 10 cards over 5 years with 10,000, 100,000
// and 1,000,000 transactions (the larger ones need tag-3 counts), from and to
// memory and files in the page cache, and the heap an open book takes against
// its file size. Targets: 250 MB/s open and save (300 MB/s for the program's
// Save of the 1,000,000 book, its syncs included), at most 3x the file size in
// memory. The saves to files also report the time of their syncs apart
// (sync_ms) and the rest (rest_ms, rest_MBps). Also a read that keeps only
// one month's records, as varnet-report does, and the open book's own open
// and save (the file's stamp, the backup, by a link or a copy), also in place.

#include "book/editing/openbook.h"
#include "book/editing/recovery.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "book/records/keymap.h"
#include "tools/samplebook.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

using namespace varnet;

namespace {

struct Sample {
    CardBook book;
    QByteArray bytes;
};

const Sample& sample(benchmark::State& state)
{
    static std::map<int, std::unique_ptr<Sample>> samples;
    const auto transactions = static_cast<int>(state.range(0));
    auto& slot = samples[transactions];
    if (!slot) {
        slot = std::make_unique<Sample>();
        slot->book = generateSampleBook(10, 5, transactions, 1, 1995);
        slot->bytes = writeCardBook(slot->book).value();
    }
    state.counters["file_bytes"] = static_cast<double>(slot->bytes.size());
    return *slot;
}

const QTemporaryDir& benchDir()
{
    static QTemporaryDir dir;
    return dir;
}

QString filePath(benchmark::State& state)
{
    return benchDir().filePath(QStringLiteral("BENCH%1.VNT").arg(state.range(0)));
}

void setBytes(benchmark::State& state, const Sample& s)
{
    state.SetBytesProcessed(state.iterations() * s.bytes.size());
}

// The time a save spends in its fdatasyncs, apart from the rest: that part is
// the disk's. Each sync goes through the seam of the writes (SaveFaultScope)
// as a Sync call, and the file's close, the next call, follows it at once;
// the time between the two is counted. With `linksRefused` the file system
// is made to refuse hard links, as FAT does, so that the backup is a copy.
class SyncTimer {
public:
    using Clock = std::chrono::steady_clock;

    explicit SyncTimer(bool linksRefused = false)
        : m_scope([this, linksRefused](SaveCall call, qint64) {
            const Clock::time_point now = Clock::now();
            if (m_syncing) {
                m_synced += now - *m_syncing;
                m_syncing.reset();
            }
            if (call == SaveCall::Sync)
                m_syncing = now;
            return linksRefused && call == SaveCall::Link ? EPERM : 0;
        })
    {}

    // Times one save.
    template <typename Save>
    void time(Save&& save)
    {
        const Clock::time_point start = Clock::now();
        save();
        m_total += Clock::now() - start;
    }

    // The mean time of a save in the syncs and in the rest, and the rate of
    // the rest alone.
    void report(benchmark::State& state, qint64 fileBytes) const
    {
        const double saves =
            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        const double syncMs = std::chrono::duration<double, std::milli>(m_synced).count() / saves;
        const double totalMs = std::chrono::duration<double, std::milli>(m_total).count() / saves;
        state.counters["sync_ms"] = syncMs;
        state.counters["rest_ms"] = totalMs - syncMs;
        state.counters["rest_MBps"] =
            static_cast<double>(fileBytes) / 1e6 / ((totalMs - syncMs) / 1000);
    }

private:
    SaveFaultScope m_scope;
    std::optional<Clock::time_point> m_syncing;
    Clock::duration m_synced{};
    Clock::duration m_total{};
};

// Bytes in use on the heap (the arenas and the large blocks malloc maps).
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Parsing a file's bytes into a new book (and freeing the book again).
void OpenFromMemory(benchmark::State& state)
{
    const Sample& s = sample(state);
    for (auto _ : state) {
        Result<CardBook> read = readCardBook(s.bytes);
        if (!read)
            state.SkipWithError("the sample book could not be read");
        benchmark::DoNotOptimize(read);
    }
    setBytes(state, s);
}

// Reading a book file that is in the page cache.
void OpenFromFile(benchmark::State& state)
{
    const Sample& s = sample(state);
    const QString path = filePath(state);
    if (!saveCardBook(s.book, path))
        state.SkipWithError("the sample book could not be saved");
    for (auto _ : state) {
        Result<CardBook> read = readCardBook(path);
        if (!read)
            state.SkipWithError("the sample book could not be read");
        benchmark::DoNotOptimize(read);
    }
    setBytes(state, s);
}

// Reading a file's bytes but keeping only the records of one month of every
// card, looked up by key as varnet-report's overview does.
void OpenOneMonthFromMemory(benchmark::State& state)
{
    const Sample& s = sample(state);
    const RecordFilter oneMonth = [](const Table<CardRecord>& cards) {
        KeyMap<bool> wanted;
        wanted.clear(static_cast<std::size_t>(cards.count()));
        for (int card = 1; card <= cards.count(); ++card) {
            bool added = false;
            wanted.entry(monthKey(1997, card, 6), added) = true;
        }
        return KeyTest([wanted = std::move(wanted)](std::string_view key) {
            return wanted.find(key) != nullptr;
        });
    };
    for (auto _ : state) {
        Result<CardBook> read = readCardBook(s.bytes, oneMonth);
        if (!read || read.value().Balances.count() != s.book.Cards.count())
            state.SkipWithError("the sample book's month could not be read");
        benchmark::DoNotOptimize(read);
    }
    setBytes(state, s);
}

void SaveToMemory(benchmark::State& state)
{
    const Sample& s = sample(state);
    for (auto _ : state) {
        Result<QByteArray> bytes = writeCardBook(s.book);
        benchmark::DoNotOptimize(bytes);
    }
    setBytes(state, s);
}

// Saving without a backup (saveCardBook): temporary file, sync to disk,
// rename.
void SaveToFile(benchmark::State& state)
{
    const Sample& s = sample(state);
    const QString path = filePath(state);
    SyncTimer timer;
    for (auto _ : state)
        timer.time([&] {
            if (!saveCardBook(s.book, path))
                state.SkipWithError("the sample book could not be saved");
        });
    setBytes(state, s);
    timer.report(state, s.bytes.size());
}

// The program's Open: the chunked read of the file and its stamp.
void OpenBookFromFile(benchmark::State& state)
{
    const Sample& s = sample(state);
    const QString path = filePath(state);
    if (!saveCardBook(s.book, path)) {
        state.SkipWithError("the sample book could not be saved");
        return;
    }
    for (auto _ : state) {
        Result<OpenBook> open = loadBookFile(path);
        if (!open)
            state.SkipWithError("the sample book could not be read");
        benchmark::DoNotOptimize(open);
    }
    setBytes(state, s);
}

// The program's Save over the book's file: the book written beside it, the
// old file made the backup by a second name (a link: nothing copied), and the
// book renamed over it.
void SaveBookWithBackup(benchmark::State& state)
{
    const Sample& s = sample(state);
    const QString path = filePath(state);
    OpenBook open(s.book, encodeBookPath(path), "BENCH.VNT");
    if (!saveCardBook(s.book, path)) {
        state.SkipWithError("the sample book could not be saved");
        return;
    }
    SyncTimer timer;
    for (auto _ : state)
        timer.time([&] {
            if (!saveBookFile(open).ok())
                state.SkipWithError("the sample book could not be saved");
        });
    setBytes(state, s);
    timer.report(state, s.bytes.size());
}

// The same where the file system makes no hard links (FAT): the backup is a
// copy of the old file, read, written and synced beside it.
void SaveBookWithCopiedBackup(benchmark::State& state)
{
    const Sample& s = sample(state);
    const QString path = filePath(state);
    OpenBook open(s.book, encodeBookPath(path), "BENCH.VNT");
    if (!saveCardBook(s.book, path)) {
        state.SkipWithError("the sample book could not be saved");
        return;
    }
    SyncTimer timer(true);
    for (auto _ : state)
        timer.time([&] {
            if (!saveBookFile(open).ok())
                state.SkipWithError("the sample book could not be saved");
        });
    setBytes(state, s);
    timer.report(state, s.bytes.size());
}

// The file's part of a save in place: the book written over the file
// itself, under its lock (writeInPlace), as the whole save in place was
// before it kept a copy first.
void WriteInPlace(benchmark::State& state)
{
    const Sample& s = sample(state);
    const QString path = filePath(state);
    if (!saveCardBook(s.book, path)) {
        state.SkipWithError("the sample book could not be saved");
        return;
    }
    for (auto _ : state)
        if (!writeInPlace(path, s.bytes))
            state.SkipWithError("the sample book could not be written in place");
    setBytes(state, s);
}

// The program's save in place (saveBookFile where the folder takes no new
// file) without the folder: the book's bytes, the whole copy in the recovery
// folder synced, the file written over, the copy removed.
void SaveBookInPlace(benchmark::State& state)
{
    const Sample& s = sample(state);
    const QString path = filePath(state);
    const OpenBook open(s.book, encodeBookPath(path), "BENCH.VNT");
    if (!saveCardBook(s.book, path)) {
        state.SkipWithError("the sample book could not be saved");
        return;
    }
    Recovery recovery(benchDir().filePath(QStringLiteral("recovery")));
    SyncTimer timer;
    for (auto _ : state) {
        timer.time([&] {
            const Result<QByteArray> bytes = writeCardBook(open.book());
            if (!bytes || !recovery.keep(open, bytes.value()) || !writeInPlace(path, bytes.value()))
                state.SkipWithError("the sample book could not be saved in place");
            recovery.drop();
        });
    }
    setBytes(state, s);
    timer.report(state, s.bytes.size());
}

// The heap an open book holds, as a multiple of its file size: the records
// alone (readCardBook), and the book as the program holds it once the
// overview is drawn (loadBookFile and the figure index built for a month).
// The texts' shared copies are left out: the sample book in this process
// holds them already, and they are a few thousand short texts.
void OpenBookMemory(benchmark::State& state)
{
    const Sample& s = sample(state);
    const QString path = filePath(state);
    if (!saveCardBook(s.book, path)) {
        state.SkipWithError("the sample book could not be saved");
        return;
    }
    double records = 0;
    double program = 0;
    for (auto _ : state) {
        double before = heapInUse();
        {
            Result<CardBook> read = readCardBook(s.bytes);
            records = heapInUse() - before;
            benchmark::DoNotOptimize(read);
        }
        before = heapInUse();
        Result<OpenBook> open = loadBookFile(path);
        if (!open) {
            state.SkipWithError("the sample book could not be read");
            return;
        }
        const OpenBook& book = open.value();
        benchmark::DoNotOptimize(book.figureIndex().figures(book.book(), monthKey(1995, 1, 6), 1));
        program = heapInUse() - before;
    }
    const auto fileBytes = static_cast<double>(s.bytes.size());
    state.counters["book_heap_bytes"] = records;
    state.counters["heap_per_file_byte"] = records / fileBytes;
    state.counters["open_book_heap_bytes"] = program;
    state.counters["open_book_per_file_byte"] = program / fileBytes;
}

// 10 cards over 5 years with 10,000, 100,000 and 1,000,000 transactions, timed
// by the wall clock (file saves wait for the disk).
void bookSizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(10'000)->Arg(100'000)->Arg(1'000'000);
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(OpenFromMemory)->Apply(bookSizes);
BENCHMARK(OpenFromFile)->Apply(bookSizes);
BENCHMARK(OpenOneMonthFromMemory)->Apply(bookSizes);
BENCHMARK(SaveToMemory)->Apply(bookSizes);
BENCHMARK(SaveToFile)->Apply(bookSizes);
BENCHMARK(OpenBookMemory)->Apply(bookSizes)->Iterations(1);
BENCHMARK(OpenBookFromFile)->Apply(bookSizes);
BENCHMARK(SaveBookWithBackup)->Apply(bookSizes);
BENCHMARK(SaveBookWithCopiedBackup)->Apply(bookSizes);
BENCHMARK(WriteInPlace)->Apply(bookSizes);
BENCHMARK(SaveBookInPlace)->Apply(bookSizes);
