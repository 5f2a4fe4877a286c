// How long the main window takes to redraw its grid after a selection in one
// of its lists, on a book of 100,000 transactions (10 cards, 5 years). The
// window runs offscreen; each iteration makes one selection the way the user
// would, which redraws the view from the book, and then lets the window paint.

#include "bench/mainwindow.h"
#include "forms/main/mainform.h"
#include "platform/controls.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

namespace {

struct Window : varnet::bench::MainWindow {
    varnet::platform::ComboList* lstDisp = nullptr;
    varnet::platform::ComboList* lstMonth = nullptr;
    varnet::platform::ComboList* lstCard = nullptr;

    explicit Window(int transactions)
        : MainWindow(10, transactions)
    {
        lstDisp = form->findChild<varnet::platform::ComboList*>(QStringLiteral("lstDisp"));
        lstMonth = form->findChild<varnet::platform::ComboList*>(QStringLiteral("lstMonth"));
        lstCard = form->findChild<varnet::platform::ComboList*>(QStringLiteral("lstCard"));
        if (!lstDisp || !lstMonth || !lstCard)
            std::abort();
    }
};

Window& window()
{
    static Window w(100000);
    return w;
}

// Alternates between two months of the overview.
void BM_SelectMonthOverview(benchmark::State& bench)
{
    Window& w = window();
    w.lstDisp->setListIndex(0);
    int month = 0;
    for (auto _ : bench) {
        w.lstMonth->setListIndex(month);
        QCoreApplication::processEvents();
        month = month == 0 ? 1 : 0;
    }
}
BENCHMARK(BM_SelectMonthOverview)->Unit(benchmark::kMillisecond);

// Alternates between the overview and the view under test.
void selectView(benchmark::State& bench, int view)
{
    Window& w = window();
    w.lstMonth->setListIndex(2);
    w.lstCard->setListIndex(0);
    int next = view;
    for (auto _ : bench) {
        w.lstDisp->setListIndex(next);
        QCoreApplication::processEvents();
        next = next == view ? 0 : view;
    }
}

void BM_SelectYearTable(benchmark::State& bench) { selectView(bench, 1); }
void BM_SelectCardDetails(benchmark::State& bench) { selectView(bench, 2); }
void BM_SelectPaymentDetails(benchmark::State& bench) { selectView(bench, 3); }
void BM_SelectPurchaseDetails(benchmark::State& bench) { selectView(bench, 4); }
BENCHMARK(BM_SelectYearTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectCardDetails)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectPaymentDetails)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectPurchaseDetails)->Unit(benchmark::kMillisecond);

// Alternates between two cards of the yearly table.
void BM_SelectCardYearTable(benchmark::State& bench)
{
    Window& w = window();
    w.lstDisp->setListIndex(1);
    int card = 0;
    for (auto _ : bench) {
        w.lstCard->setListIndex(card);
        QCoreApplication::processEvents();
        card = card == 0 ? 1 : 0;
    }
}
BENCHMARK(BM_SelectCardYearTable)->Unit(benchmark::kMillisecond);

} // namespace
