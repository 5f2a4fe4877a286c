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

#include "bench/mainwindow.h"
#include "forms/household/checkform.h"
#include "forms/household/credituseform.h"
#include "forms/household/dueform.h"
#include "forms/household/expiryform.h"
#include "forms/main/mainform.h"
#include "platform/controls.h"
#include "platform/grid.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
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

} // namespace
