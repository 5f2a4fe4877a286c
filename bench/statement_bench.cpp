// The monthly statement window on a book of 1,000,000 transactions over 10
// cards (5 years). The main window opens the book from its command line and
// draws its overview, as at start-up; the statement window then runs
// offscreen, shown without a modal loop so that each iteration can be timed
// from the outside. Every iteration lets the windows paint.
//
// What the user waits for, and the iterations that time it:
//   opening the window on a month        BM_OpenStatement
//   another card, month or year in it    BM_ChooseCard, BM_ChooseMonth, BM_ChooseYear
//   one record added, edited or deleted, the statement drawn again, and the
//   main window's overview drawn as it is when the window closes
//                                        BM_AddAndClose, BM_EditAndClose, BM_DeleteAndClose
//   the window closed through its OK with a change not saved, the unsaved
//   changes kept for the next start as the close keeps them
//                                        BM_CloseWithChange
//   one edit as the program makes it, its journal record appended and synced
//                                        BM_EditJournaled
//   one journal record appended; its sync alone (the disk's time)
//                                        BM_JournalAppend, BM_JournalSync
//   the whole book written as the recovery file, as every close wrote it
//   before the journal                   BM_WholeRecoveryFile

#include "bench/mainwindow.h"
#include "book/editing/journal.h"
#include "book/editing/recovery.h"
#include "forms/main/mainform.h"
#include "forms/statement/addform.h"
#include "platform/controls.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <cstdlib>

namespace {

constexpr int Transactions = 1000000;
constexpr int Cards = 10;

struct Windows : varnet::bench::MainWindow {
    varnet::forms::AddForm* statement = nullptr;
    varnet::platform::ComboList* lstCard = nullptr;
    varnet::platform::ComboList* lstMonth = nullptr;
    varnet::platform::ComboList* lstYear = nullptr;

    Windows()
        : MainWindow(Cards, Transactions)
    {
        form->loadStatementWindow();
        statement = form->findChild<varnet::forms::AddForm*>(QStringLiteral("AddForm"));
        if (!statement)
            std::abort();
        lstCard = statement->findChild<varnet::platform::ComboList*>(QStringLiteral("lstCard"));
        lstMonth = statement->findChild<varnet::platform::ComboList*>(QStringLiteral("lstMonth"));
        lstYear = statement->findChild<varnet::platform::ComboList*>(QStringLiteral("lstYear"));
        if (!lstCard || !lstMonth || !lstYear)
            std::abort();
    }

    void show(int card, int month, int year)
    {
        statement->openOn(card, month, year);
        statement->showModeless();
        QCoreApplication::processEvents();
    }

    // The month the window shows, and one of its payments.
    varnet::Text key() const
    {
        const varnet::forms::AddForm::Shown& shown = statement->shown();
        return varnet::monthKey(shown.year, shown.card, shown.month);
    }
};

Windows& windows()
{
    static Windows w;
    return w;
}

void BM_OpenStatement(benchmark::State& bench)
{
    Windows& w = windows();
    int month = 3;
    for (auto _ : bench) {
        w.show(1, month, 2026);
        w.statement->hide();
        QCoreApplication::processEvents();
        month = month == 3 ? 4 : 3;
    }
    bench.counters["lines"] =
        double(w.book.paymentsOf(w.key()).size() + w.book.purchasesOf(w.key()).size() +
               w.book.advancesOf(w.key()).size());
}
BENCHMARK(BM_OpenStatement)->Unit(benchmark::kMillisecond);

// Alternates `list` between two positions.
void choose(benchmark::State& bench, varnet::platform::ComboList* list, int first, int second)
{
    Windows& w = windows();
    w.show(1, 3, 2026);
    int position = first;
    for (auto _ : bench) {
        list->setListIndex(position);
        QCoreApplication::processEvents();
        position = position == first ? second : first;
    }
    w.statement->hide();
    QCoreApplication::processEvents();
}

void BM_ChooseCard(benchmark::State& bench) { choose(bench, windows().lstCard, 0, 1); }
void BM_ChooseMonth(benchmark::State& bench) { choose(bench, windows().lstMonth, 2, 3); }
void BM_ChooseYear(benchmark::State& bench) { choose(bench, windows().lstYear, 3, 4); }
BENCHMARK(BM_ChooseCard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChooseYear)->Unit(benchmark::kMillisecond);

// After the change: the statement drawn again, as when its dialog has closed,
// then the main window's overview, as when the statement window has closed.
void drawAfterChange(Windows& w)
{
    w.statement->refresh();
    QCoreApplication::processEvents();
    w.form->redrawView();
    QCoreApplication::processEvents();
}

void BM_AddAndClose(benchmark::State& bench)
{
    Windows& w = windows();
    w.show(2, 5, 2026);
    const varnet::Text key = w.key();
    for (auto _ : bench) {
        w.book.addPayment({varnet::Currency::fromUnits(25), "Check", "Mail", key, "05/14/26"});
        drawAfterChange(w);
    }
    w.statement->hide();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_AddAndClose)->Unit(benchmark::kMillisecond);

void BM_EditAndClose(benchmark::State& bench)
{
    Windows& w = windows();
    w.show(3, 5, 2026);
    const varnet::Text key = w.key();
    const int position = w.book.paymentsOf(key).at(0);
    varnet::PaymentRecord payment = w.book.book().Payments.at(position);
    for (auto _ : bench) {
        payment.Amount += varnet::Currency::fromUnits(1);
        w.book.replacePayment(position, payment);
        drawAfterChange(w);
    }
    w.statement->hide();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_EditAndClose)->Unit(benchmark::kMillisecond);

// Deletes a payment from the middle of the table, so that half the table
// moves up; the payment is put back, untimed, at the end.
void BM_DeleteAndClose(benchmark::State& bench)
{
    Windows& w = windows();
    w.show(4, 5, 2026);
    const varnet::Text key = w.key();
    for (auto _ : bench) {
        const std::vector<int> positions = w.book.paymentsOf(key);
        const int position = positions.at(positions.size() / 2);
        const varnet::PaymentRecord payment = w.book.book().Payments.at(position);
        w.book.removePayment(position);
        drawAfterChange(w);
        bench.PauseTiming();
        w.book.addPayment(payment);
        bench.ResumeTiming();
    }
    w.statement->hide();
    QCoreApplication::processEvents();
}
BENCHMARK(BM_DeleteAndClose)->Unit(benchmark::kMillisecond);

// The statement window opened modally as the Monthly Statement command
// opens it, then closed through its OK; the time runs from the click until
// the main window has its overview back and the unsaved changes are kept
// (statementClosed). A payment is added before each opening, so that every
// close finds a change not saved.
void BM_CloseWithChange(benchmark::State& bench)
{
    Windows& w = windows();
    for (auto _ : bench) {
        w.book.addPayment({varnet::Currency::fromUnits(25), "Check", "Mail",
                           varnet::monthKey(2026, 2, 5), "05/14/26"});
        std::chrono::steady_clock::time_point clicked;
        QTimer::singleShot(0, w.form.get(), [&] {
            auto* ok = w.statement->findChild<QPushButton*>(QStringLiteral("OKBtn"));
            if (!ok || !w.statement->isVisible())
                std::abort();
            clicked = std::chrono::steady_clock::now();
            ok->click();
        });
        if (!w.form->openStatementWindowOn(2, 5, 2026))
            std::abort();
        const auto closed = std::chrono::steady_clock::now();
        bench.SetIterationTime(std::chrono::duration<double>(closed - clicked).count());
    }
    bench.counters["changed"] = w.book.changed() ? 1 : 0;
}
BENCHMARK(BM_CloseWithChange)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EditJournaled(benchmark::State& bench)
{
    Windows& w = windows();
    const varnet::Text key = varnet::monthKey(2026, 3, 5);
    for (auto _ : bench)
        w.book.addPayment({varnet::Currency::fromUnits(25), "Check", "Mail", key, "05/14/26"});
}
BENCHMARK(BM_EditJournaled)->Unit(benchmark::kMillisecond);

// A journal of its own in the benchmark's folder, on the same disk.
varnet::JournalFile& benchJournal()
{
    static varnet::JournalFile journal = [] {
        const QString path = windows().dir.filePath(QStringLiteral("bench.journal"));
        QFile::remove(path);
        varnet::Result<varnet::JournalFile> created =
            varnet::JournalFile::create(path, varnet::JournalHeader{});
        if (!created)
            std::abort();
        return std::move(created).value();
    }();
    return journal;
}

const varnet::PaymentRecord Payment{varnet::Currency::fromUnits(25), "Check", "Mail",
                                    varnet::monthKey(2026, 3, 5), "05/14/26"};

void BM_JournalAppend(benchmark::State& bench)
{
    varnet::JournalFile& journal = benchJournal();
    for (auto _ : bench) {
        const QByteArray record =
            varnet::journalRecord(varnet::BookEdit(varnet::AddPayment{Payment}));
        if (!journal.append(record))
            std::abort();
    }
}
BENCHMARK(BM_JournalAppend)->Unit(benchmark::kMicrosecond);

void BM_JournalSync(benchmark::State& bench)
{
    varnet::JournalFile& journal = benchJournal();
    const QByteArray record = varnet::journalRecord(varnet::BookEdit(varnet::AddPayment{Payment}));
    for (auto _ : bench) {
        bench.PauseTiming();
        if (!journal.append(record))
            std::abort();
        bench.ResumeTiming();
        if (!journal.sync())
            std::abort();
    }
}
BENCHMARK(BM_JournalSync)->Unit(benchmark::kMillisecond);

void BM_WholeRecoveryFile(benchmark::State& bench)
{
    Windows& w = windows();
    varnet::Recovery recovery(w.dir.filePath(QStringLiteral("whole")));
    for (auto _ : bench) {
        // A recovery with no journal: the whole book, as before the journal.
        recovery.discard();
        if (!recovery.write(w.book))
            std::abort();
    }
}
BENCHMARK(BM_WholeRecoveryFile)->Unit(benchmark::kMillisecond);

} // namespace
