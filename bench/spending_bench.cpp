// Household > Spending on a book of 1,000,000 transactions (10 cards, 5
// years), offscreen: the view of the main window's month and of its whole
// year, of every card, by place, and by item with the cash advances, built
// from the open book and drawn in the open window. (The opening of the window
// on a book of 100,000 is in household_bench.)

#include "bench/mainwindow.h"
#include "forms/household/spendingform.h"
#include "forms/main/mainform.h"
#include "platform/controls.h"
#include "platform/grid.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QTimer>

namespace {

varnet::bench::MainWindow& window()
{
    static varnet::bench::MainWindow w(10, 1000000);
    return w;
}

// range 0: the main window's month (0) or its whole year (1); range 1: by
// place (0) or by item with the cash advances (1).
void BM_Spending(benchmark::State& bench)
{
    auto* item = window().form->findChild<QAction*>(QStringLiteral("SpendingItem"));
    if (!item || !item->isEnabled())
        std::abort();
    const bool wholeYear = bench.range(0) == 1;
    const bool byItem = bench.range(1) == 1;
    QTimer::singleShot(0, [&bench, wholeYear, byItem] {
        auto* form = qobject_cast<varnet::forms::SpendingForm*>(QApplication::activeModalWidget());
        if (!form)
            std::abort();
        if (wholeYear)
            form->findChild<varnet::platform::ComboList*>(QStringLiteral("lstMonth"))
                ->setListIndex(0);
        form->findChild<QRadioButton*>(byItem ? QStringLiteral("optItem")
                                              : QStringLiteral("optPlace"))
            ->setChecked(true);
        form->findChild<QCheckBox*>(QStringLiteral("chkAdvances"))->setChecked(byItem);
        if (form->grid()->rows() < 3)
            std::abort();
        for (auto _ : bench) {
            form->redraw();
            form->grid()->repaint();
        }
        form->hide();
    });
    item->trigger();
}
BENCHMARK(BM_Spending)
    ->ArgNames({"year", "byItem"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
