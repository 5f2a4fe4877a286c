// How long the Household windows take on a book of 100,000 transactions (10
// cards, 5 years), offscreen:
//
// - Open: the main window's menu item opens the window, which builds its view
//   from the book, draws it and paints; the window is closed as soon as it has
//   painted. The first opening also creates the window and is not counted
//   (a warm-up run). The lost-card sheet's preview lays out and renders its
//   page.
// - Redraw: a choice in an open window's own list (another month of the credit
//   use, another card of the statement check), or a redraw after the statement
//   window closed (due dates, expiry), then the paint.
// - First view after an edit: one payment changed, then the due dates opened;
//   the figure index re-sums the payments first.
// - Spending on a book of 1,000,000 transactions (10 cards, 5 years): the
//   view of a month and of a whole year, of every card, by place, and by item
//   with the cash advances, built from the open book and drawn.

#include "bench/mainwindow.h"
#include "forms/household/checkform.h"
#include "forms/household/credituseform.h"
#include "forms/household/dueform.h"
#include "forms/household/expiryform.h"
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

struct Window : varnet::bench::MainWindow {
    explicit Window(int transactions)
        : MainWindow(10, transactions)
    {}
};

Window& window()
{
    static Window w(100000);
    return w;
}

// Opens the window of menu item `item`, lets it paint, and closes it.
void openAndClose(QAction* item)
{
    QTimer::singleShot(0, [] {
        QWidget* shown = QApplication::activeModalWidget();
        if (!shown)
            std::abort();
        shown->repaint();
        shown->hide();
    });
    item->trigger();
}

void openWindow(benchmark::State& bench, const char* itemName)
{
    Window& w = window();
    auto* item = w.form->findChild<QAction*>(QString::fromLatin1(itemName));
    if (!item || !item->isEnabled())
        std::abort();
    openAndClose(item); // creates the window
    for (auto _ : bench)
        openAndClose(item);
}

void BM_OpenDueDates(benchmark::State& bench) { openWindow(bench, "DueItem"); }
void BM_OpenCreditUse(benchmark::State& bench) { openWindow(bench, "CreditUseItem"); }
void BM_OpenStatementCheck(benchmark::State& bench) { openWindow(bench, "CheckItem"); }
void BM_OpenExpiry(benchmark::State& bench) { openWindow(bench, "ExpiryItem"); }
BENCHMARK(BM_OpenDueDates)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCreditUse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenStatementCheck)->Unit(benchmark::kMillisecond);
void BM_OpenLostCardSheet(benchmark::State& bench) { openWindow(bench, "LostSheetItem"); }
BENCHMARK(BM_OpenExpiry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLostCardSheet)->Unit(benchmark::kMillisecond);

// Runs `body` in the modal loop of the window of menu item `item`, as the
// user's choices in it run, then closes the window.
template <typename Form, typename Body>
void insideWindow(const char* itemName, Body body)
{
    auto* item = window().form->findChild<QAction*>(QString::fromLatin1(itemName));
    if (!item || !item->isEnabled())
        std::abort();
    QTimer::singleShot(0, [&body] {
        auto* form = qobject_cast<Form*>(QApplication::activeModalWidget());
        if (!form)
            std::abort();
        body(*form);
        form->hide();
    });
    item->trigger();
}

// Alternates between two positions of the window's list `listName`.
template <typename Form>
void chooseInList(benchmark::State& bench, const char* itemName, const char* listName)
{
    insideWindow<Form>(itemName, [&bench, listName](Form& form) {
        auto* list =
            form.template findChild<varnet::platform::ComboList*>(QString::fromLatin1(listName));
        if (!list || list->count() < 2)
            std::abort();
        int position = 0;
        for (auto _ : bench) {
            list->setListIndex(position);
            form.grid()->repaint();
            position = position == 0 ? 1 : 0;
        }
    });
}

void BM_CreditUseOtherMonth(benchmark::State& bench)
{
    chooseInList<varnet::forms::CreditUseForm>(bench, "CreditUseItem", "lstMonth");
}
void BM_StatementCheckOtherCard(benchmark::State& bench)
{
    chooseInList<varnet::forms::CheckForm>(bench, "CheckItem", "lstCard");
}
BENCHMARK(BM_CreditUseOtherMonth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatementCheckOtherCard)->Unit(benchmark::kMillisecond);

// The redraw after the statement window that a row led to has closed.
template <typename Form>
void redraw(benchmark::State& bench, const char* itemName)
{
    insideWindow<Form>(itemName, [&bench](Form& form) {
        for (auto _ : bench) {
            form.redraw();
            form.grid()->repaint();
        }
    });
}

void BM_DueDatesRedraw(benchmark::State& bench)
{
    redraw<varnet::forms::DueForm>(bench, "DueItem");
}
void BM_ExpiryRedraw(benchmark::State& bench)
{
    redraw<varnet::forms::ExpiryForm>(bench, "ExpiryItem");
}
BENCHMARK(BM_DueDatesRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpiryRedraw)->Unit(benchmark::kMillisecond);

// The statement window changed a payment; the due dates are drawn again.
void BM_DueDatesAfterAnEdit(benchmark::State& bench)
{
    Window& w = window();
    insideWindow<varnet::forms::DueForm>("DueItem", [&bench, &w](varnet::forms::DueForm& form) {
        varnet::PaymentRecord payment = w.book.book().Payments.at(1);
        for (auto _ : bench) {
            payment.Amount += varnet::Currency::fromRaw(100);
            w.book.replacePayment(1, payment);
            form.redraw();
            form.grid()->repaint();
        }
    });
}
BENCHMARK(BM_DueDatesAfterAnEdit)->Unit(benchmark::kMillisecond);

void BM_OpenSpending(benchmark::State& bench) { openWindow(bench, "SpendingItem"); }
BENCHMARK(BM_OpenSpending)->Unit(benchmark::kMillisecond);

Window& bigWindow()
{
    static Window w(1000000);
    return w;
}

// The spending of the main window's month (range 0: 0) or of its whole year
// (1), by place (range 1: 0) or by item with the cash advances (1), redrawn
// in the open window on the 1,000,000-transaction book.
void BM_Spending1M(benchmark::State& bench)
{
    auto* item = bigWindow().form->findChild<QAction*>(QStringLiteral("SpendingItem"));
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
BENCHMARK(BM_Spending1M)
    ->ArgNames({"year", "byItem"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
