// Household > Chart of the Year opening on a book of 1,000,000 transactions
// (10 cards, 5 years) whose figure index is built, as in the running program
// once its first view is drawn: the window made, filled for a card's year,
// shown and painted, offscreen. The first opening also makes the window
// (Qt Charts, its axes and fonts); a later one only fills and shows it.
//
// Before the benchmarks the program times the very first opening of the run,
// when Qt Charts and the window system meet the window for the first time,
// and prints it. QT_QPA_PLATFORM=xcb with a DISPLAY measures on a display;
// offscreen is the default.

#include "book/editing/openbook.h"
#include "forms/messages/messenger.h"
#include "forms/print/chartform.h"
#include "tools/samplebook.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QDate>
#include <QElapsedTimer>

#include <cstdio>

#include <memory>

using namespace varnet;

namespace {

const QDate Today(2026, 6, 15);

struct OpenSample {
    OpenBook book{generateSampleBook(10, 5, 1'000'000, 1, Today.year() - 4), "BENCH.VNT",
                  "BENCH.VNT"};
    forms::Messenger messenger;

    OpenSample() { book.figureIndex().refresh(book.book()); }
};

OpenSample& sample()
{
    static OpenSample open;
    return open;
}

// Shows the window and lets it paint, as a modal showing would before the
// user sees it.
void showAndPaint(forms::ChartForm& form)
{
    form.showModeless();
    QCoreApplication::processEvents();
    form.findChild<QChartView*>()->viewport()->repaint();
}

void BM_ChartFirstOpening(benchmark::State& state)
{
    OpenSample& open = sample();
    int card = 1;
    for (auto _ : state) {
        forms::ChartForm form(open.book, open.messenger, [] { return Today; });
        form.setChart(card, Today.year() - 1);
        showAndPaint(form);
        form.hide();
        card = card % 10 + 1;
    }
}
BENCHMARK(BM_ChartFirstOpening)->Unit(benchmark::kMillisecond);

void BM_ChartLaterOpening(benchmark::State& state)
{
    OpenSample& open = sample();
    forms::ChartForm form(open.book, open.messenger, [] { return Today; });
    int card = 1;
    for (auto _ : state) {
        form.setChart(card, Today.year() - 1);
        showAndPaint(form);
        form.hide();
        QCoreApplication::processEvents();
        card = card % 10 + 1;
    }
}
BENCHMARK(BM_ChartLaterOpening)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        OpenSample& open = sample();
        QElapsedTimer timer;
        timer.start();
        forms::ChartForm form(open.book, open.messenger, [] { return Today; });
        form.setChart(1, Today.year() - 1);
        showAndPaint(form);
        std::printf("First opening of the run (%s): %.1f ms\n",
                    qPrintable(QGuiApplication::platformName()),
                    double(timer.nsecsElapsed()) / 1e6);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
