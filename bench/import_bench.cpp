// Importing a statement of 10,000 transactions: reading the file (OFX, CSV,
// QIF), building the preview against a book of the same size
// (keys, refusals, duplicates), the import window's preview shown and
// accepted, and storing the rows in the book.

#include "book/editing/openbook.h"
#include "book/import/csvstatement.h"
#include "book/import/ofxstatement.h"
#include "book/import/qifstatement.h"
#include "book/import/statementimport.h"
#include "forms/import/importform.h"
#include "forms/messages/messenger.h"
#include "tools/samplebook.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

using namespace varnet;

namespace {

// Fixed, so that a run does not depend on the calendar. The statements' dates, January to May
// 2026, all lie before it.
const QDate Today(2026, 6, 15);

QByteArray number(int value) { return QByteArray::number(value); }

// The amount of transaction `i`, in cents; every seventh is a credit.
int centsOf(int i) { return (i % 7 == 0 ? 1 : -1) * (100 + (i * 37) % 99000); }

// The sign is taken off first, because / and % would otherwise each carry it into their part.
// Transaction 1 has -137 cents and becomes "-1.37"; transaction 0 has 100 and becomes "1.00", the
// padding keeping two decimals.
QByteArray decimal(int cents)
{
    const int magnitude = cents < 0 ? -cents : cents;
    QByteArray text =
        number(magnitude / 100) + '.' + number(magnitude % 100).rightJustified(2, '0');
    return cents < 0 ? '-' + text : text;
}

// Stays within 1 to 28, so the day exists in every month, February included.
int dayOf(int i) { return 1 + i % 28; }
// Moves on every 28 transactions and stays within 1 to 5: transaction 28 falls on 1 February, 139
// on 28 May, and 140 is back on 1 January. The OFX and CSV writers put a literal "0" before the
// month, which relies on it having one digit.
int monthOf(int i) { return 1 + (i / 28) % 5; }

QByteArray ofxFile(int transactions)
{
    QByteArray file = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\n"
                      "ENCODING:USASCII\r\nCHARSET:1252\r\nCOMPRESSION:NONE\r\n"
                      "OLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
                      "<OFX>\r\n<SIGNONMSGSRSV1>\r\n<SONRS>\r\n<STATUS>\r\n<CODE>0\r\n"
                      "<SEVERITY>INFO\r\n</STATUS>\r\n<DTSERVER>20260601\r\n<LANGUAGE>ENG\r\n"
                      "</SONRS>\r\n</SIGNONMSGSRSV1>\r\n<CREDITCARDMSGSRSV1>\r\n<CCSTMTTRNRS>\r\n"
                      "<TRNUID>0\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n"
                      "<CCSTMTRS>\r\n<CURDEF>USD\r\n<CCACCTFROM>\r\n<ACCTID>XXXXXXXXXXXX4321\r\n"
                      "</CCACCTFROM>\r\n<BANKTRANLIST>\r\n<DTSTART>20260101\r\n<DTEND>20260531\r\n";
    for (int i = 0; i < transactions; ++i) {
        const int cents = centsOf(i);
        // Transaction 30 is dated 3 February, written as 20260203 followed by the time. The FITID
        // is distinct for each transaction, while the shop names repeat after 500.
        file += "<STMTTRN>\r\n<TRNTYPE>" + QByteArray(cents < 0 ? "DEBIT" : "CREDIT") +
                "\r\n<DTPOSTED>20260" + number(monthOf(i)) +
                number(dayOf(i)).rightJustified(2, '0') + "120000.000[-5:EST]\r\n<TRNAMT>" +
                decimal(cents) + "\r\n<FITID>" + number(100000 + i) +
                "\r\n<NAME>Meadowbrook Mall shop " + number(i % 500) + "\r\n<MEMO>Item " +
                number(i) + "\r\n</STMTTRN>\r\n";
    }
    file += "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>-1500.00\r\n<DTASOF>20260531\r\n"
            "</LEDGERBAL>\r\n</CCSTMTRS>\r\n</CCSTMTTRNRS>\r\n</CREDITCARDMSGSRSV1>\r\n</OFX>\r\n";
    return file;
}

// The description holds a comma and is therefore quoted, so the reader has to handle quoted
// fields. Transaction 30 has 02/03/2026 in both date columns.
QByteArray csvFile(int transactions)
{
    QByteArray file = "Transaction Date,Posted Date,Description,Amount\r\n";
    for (int i = 0; i < transactions; ++i)
        file += "0" + number(monthOf(i)) + '/' + number(dayOf(i)).rightJustified(2, '0') +
                "/2026,0" + number(monthOf(i)) + '/' + number(dayOf(i)).rightJustified(2, '0') +
                "/2026,\"Meadowbrook Mall, shop " + number(i % 500) + "\"," + decimal(centsOf(i)) +
                "\r\n";
    return file;
}

// Unlike the CSV dates these are unpadded with a two-digit year: transaction 30 gives 2/3/26. The
// ^ line closes each record.
QByteArray qifFile(int transactions)
{
    QByteArray file = "!Type:CCard\r\n";
    for (int i = 0; i < transactions; ++i)
        file += "D" + number(monthOf(i)) + '/' + number(dayOf(i)) + "/26\r\nT" +
                decimal(centsOf(i)) + "\r\nPMeadowbrook Mall shop " + number(i % 500) +
                "\r\nMItem " + number(i) + "\r\n^\r\n";
    return file;
}

// A book of about as many records as the statement, one card of it the card
// imported into.
const OpenBook& sampleBook(int transactions)
{
    // One book per size, built on first use and kept until the process ends. Callers share it as
    // const; a benchmark that changes a book must work on a copy. Its five years from 2022 include
    // 2026, the year of the statement.
    static std::map<int, std::unique_ptr<OpenBook>> books;
    auto& book = books[transactions];
    if (!book)
        book = std::make_unique<OpenBook>(generateSampleBook(10, 5, transactions, 1, 2022), Text(),
                                          Text());
    return *book;
}

// Kind 0 is OFX, 1 is CSV and any other value QIF. An empty entry means not built yet, which works
// because each writer puts out at least its heading. The returned reference stays valid when other
// files are added, since std::map does not move its elements.
const QByteArray& cached(int kind, int transactions)
{
    static std::map<std::pair<int, int>, QByteArray> files;
    QByteArray& file = files[{kind, transactions}];
    if (file.isEmpty())
        file = kind == 0   ? ofxFile(transactions)
               : kind == 1 ? csvFile(transactions)
                           : qifFile(transactions);
    return file;
}

void BM_ReadOfx(benchmark::State& state)
{
    const QByteArray& file = cached(0, int(state.range(0)));
    for (auto _ : state) {
        Result<Statement> read = readOfx(file);
        if (!read)
            state.SkipWithError(qPrintable(read.error()));
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadOfx)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadCsv(benchmark::State& state)
{
    const QByteArray& file = cached(1, int(state.range(0)));
    for (auto _ : state) {
        // Decoding the bytes and guessing the column layout are timed together with the parsing.
        const QString text = decodeStatementText(file);
        Result<Statement> read = readCsv(text, guessCsvLayout(text));
        if (!read)
            state.SkipWithError(qPrintable(read.error()));
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadCsv)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadQif(benchmark::State& state)
{
    const QByteArray& file = cached(2, int(state.range(0)));
    for (auto _ : state) {
        Result<Statement> read = readQif(file);
        if (!read)
            state.SkipWithError(qPrintable(read.error()));
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadQif)->Arg(10000)->Unit(benchmark::kMillisecond);

// The rows of the preview: kinds, keys, refusals and the duplicate search
// against the book.
void BM_PreviewRows(benchmark::State& state)
{
    const int n = int(state.range(0));
    // Parsed outside the loop, so only the preview work is timed.
    const Statement statement = readOfx(cached(0, n)).value();
    const OpenBook& book = sampleBook(n);
    for (auto _ : state) {
        // A new import each time, so that setCard() starts from the bare statement and not from
        // the rows of the iteration before.
        StatementImport import(statement, Today);
        import.setCard(book.book(), 3);
        benchmark::DoNotOptimize(import.takenCount());
    }
}
BENCHMARK(BM_PreviewRows)->Arg(10000)->Unit(benchmark::kMillisecond);

// The import window filled with the preview, shown and accepted at once.
void previewInWindow(benchmark::State& state, bool csv)
{
    const int n = int(state.range(0));
    const OpenBook& book = sampleBook(n);
    forms::Messenger messenger;
    // One window serves all iterations; its construction is not timed.
    forms::ImportForm form(messenger);
    const Statement statement = readOfx(cached(0, n)).value();
    const QString csvText = decodeStatementText(cached(1, n));
    for (auto _ : state) {
        ImportSource source;
        source.fileName = QStringLiteral("statement");
        if (csv)
            source.csvText = csvText;
        else
            source.statement = statement;
        // Queued before askImport(), whose event loop then runs it and clicks OK. Without it the
        // window would wait for a user and the benchmark would not end.
        QTimer::singleShot(
            0, &form, [&form] { form.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click(); });
        std::optional<StatementImport> import =
            form.askImport(book.book(), std::move(source), 3, Today);
        if (!import)
            state.SkipWithError("the window was not accepted");
        benchmark::DoNotOptimize(import);
    }
}

// The statement is parsed before the loop, so this time leaves out reading the OFX file.
void BM_PreviewWindowOfx(benchmark::State& state) { previewInWindow(state, false); }
BENCHMARK(BM_PreviewWindowOfx)->Arg(10000)->Unit(benchmark::kMillisecond);

// What the user waits for with an OFX file: read from its bytes, then shown in
// the window and accepted (the target: 10,000 transactions within 0.3 s).
void BM_ReadAndPreviewOfx(benchmark::State& state)
{
    const int n = int(state.range(0));
    const OpenBook& book = sampleBook(n);
    forms::Messenger messenger;
    forms::ImportForm form(messenger);
    const QByteArray& file = cached(0, n);
    for (auto _ : state) {
        ImportSource source;
        source.fileName = QStringLiteral("statement.ofx");
        Result<Statement> read = readOfx(file);
        if (!read) {
            state.SkipWithError(qPrintable(read.error()));
            break;
        }
        source.statement = std::move(read).value();
        source.encoding = source.statement->Encoding;
        QTimer::singleShot(
            0, &form, [&form] { form.findChild<QPushButton*>(QStringLiteral("OKBtn"))->click(); });
        std::optional<StatementImport> import =
            form.askImport(book.book(), std::move(source), 3, Today);
        if (!import)
            state.SkipWithError("the window was not accepted");
        benchmark::DoNotOptimize(import);
    }
}
BENCHMARK(BM_ReadAndPreviewOfx)->Arg(10000)->Unit(benchmark::kMillisecond);

// For CSV the window reads the file itself, so this is the whole preview.
void BM_PreviewWindowCsv(benchmark::State& state) { previewInWindow(state, true); }
BENCHMARK(BM_PreviewWindowCsv)->Arg(10000)->Unit(benchmark::kMillisecond);

// Files no issuer writes, which must cost no more than a few times their
// size: "A," over and over on one line (a row of a million cells, 2 MiB), one
// cell of 4 MiB, and 2 MiB of the shortest transactions there are. Each is
// decoded, read with the layout the window proposes and shown in the import
// window, painted whole, then cancelled.
QByteArray pathologicalCsv(int kind)
{
    constexpr qsizetype MiB = 1024 * 1024;
    switch (kind) {
    case 0:
        return QByteArray("A,").repeated(MiB);
    case 1:
        return "Date,Amount,Description\r\n06/01/2026,-1.00,\"" + QByteArray(4 * MiB, 'x') +
               "\"\r\n";
    default:
        return QByteArray("20260601,-1\n").repeated(2 * MiB / 12);
    }
}

void BM_PathologicalCsv(benchmark::State& state)
{
    const QByteArray file = pathologicalCsv(int(state.range(0)));
    const OpenBook& book = sampleBook(1000);
    forms::Messenger messenger;
    forms::ImportForm form(messenger);
    for (auto _ : state) {
        ImportSource source;
        source.fileName = QStringLiteral("statement.csv");
        source.csvText = decodeStatementText(file);
        QTimer::singleShot(0, &form, [&form] {
            benchmark::DoNotOptimize(form.grab());
            form.findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
        });
        std::optional<StatementImport> import =
            form.askImport(book.book(), std::move(source), 1, Today);
        benchmark::DoNotOptimize(import);
    }
    state.SetBytesProcessed(state.iterations() * file.size());
}
// One iteration each: the peak memory of a run (/usr/bin/time -v) is then
// that of one file.
BENCHMARK(BM_PathologicalCsv)
    ->ArgName("file")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// OK: the taken rows into the book through its editing functions.
void BM_Store(benchmark::State& state)
{
    const int n = int(state.range(0));
    const Statement statement = readOfx(cached(0, n)).value();
    const OpenBook& sample = sampleBook(n);
    // The rows are prepared once; each iteration stores the same ones into a fresh copy of the
    // sample.
    StatementImport import(statement, Today);
    import.setCard(sample.book(), 3);
    for (auto _ : state) {
        state.PauseTiming();
        // Storing changes the book, so the shared sample is copied first, with the clock stopped.
        OpenBook book(sample.book(), Text(), Text());
        state.ResumeTiming();
        benchmark::DoNotOptimize(import.storeInto(book));
        state.PauseTiming();
        {
            // Takes over the filled book and is destroyed at the end of this block, while the
            // clock is stopped. The variable book itself goes out of scope only after timing has
            // resumed.
            OpenBook dropped = std::move(book);
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Store)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
