// How long the main window takes, once the last dialog of a card command
// closes, to change the book and redraw: adding, editing and deleting a card
// in a book of 100,000 transactions (10 cards, 5 years). The window runs
// offscreen and the commands run through their menu items and real dialogs;
// each iteration's time runs from the click on the last dialog's OK (or Yes;
// for an added card the statement window's OK) to the end of the paint that
// follows the command.

#include "bench/mainwindow.h"
#include "book/editing/openbook.h"
#include "book/file/bookfile.h"
#include "forms/main/mainform.h"
#include "platform/controls.h"

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

struct Window : varnet::bench::MainWindow {
    explicit Window(int transactions)
        : MainWindow(10, transactions)
    {}

    QAction* action(const QString& name) const { return form->findChild<QAction*>(name); }

    QAction* editItem(int index) const
    {
        const QList<QAction*> items =
            form->findChildren<QAction*>(QStringLiteral("AccBankMonthItem"));
        for (QAction* item : items)
            if (varnet::platform::arrayIndex(item) == index)
                return item;
        std::abort();
    }

    void showView(int view)
    {
        form->findChild<varnet::platform::ComboList*>(QStringLiteral("lstDisp"))
            ->setListIndex(view);
        QCoreApplication::processEvents();
    }

    // The book as it was read, its figures summed again, the overview drawn.
    void restore()
    {
        book = varnet::OpenBook(sample, varnet::encodeBookPath(path), "BENCH.VNT");
        showView(0);
        form->redrawView();
        QCoreApplication::processEvents();
    }
};

Window& window()
{
    static Window w(100000);
    return w;
}

// Runs `answer` on the modal window named `name` as soon as it is up.
void whenShown(const QString& name, std::function<void(QWidget*)> answer)
{
    auto* poll = new QTimer;
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, name, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal->objectName() != name)
            return;
        poll->stop();
        poll->deleteLater();
        answer(modal);
    });
    poll->start();
}

void click(QWidget* dialog, const char* button)
{
    auto* found = dialog->findChild<QAbstractButton*>(QString::fromLatin1(button));
    if (!found)
        std::abort();
    found->click();
}

void setText(QWidget* dialog, const char* box, const char* text)
{
    auto* found = dialog->findChild<varnet::platform::TextBox*>(QString::fromLatin1(box));
    if (!found)
        std::abort();
    found->setText(QString::fromLatin1(text));
}

// Chooses line `line` in the card chooser.
void chooseLine(int line, std::function<void()> next)
{
    whenShown(QStringLiteral("CardAvForm"), [line, next](QWidget* chooser) {
        chooser->findChild<varnet::platform::ListBox*>(QStringLiteral("CardList"))
            ->setListIndex(line);
        next();
        click(chooser, "OKBtn");
    });
}

// Runs `command` and gives the time from `closed` (set by the last dialog
// just before it closes) to the end of the paint after the command.
double timed(const std::function<void()>& command, const Clock::time_point& closed)
{
    command();
    QCoreApplication::processEvents();
    return std::chrono::duration<double>(Clock::now() - closed).count();
}

void BM_AddCard(benchmark::State& bench)
{
    Window& w = window();
    w.restore();
    for (auto _ : bench) {
        Clock::time_point closed;
        whenShown(QStringLiteral("AccForm"), [&closed](QWidget* account) {
            setText(account, "NumBox", "4000 1234");
            setText(account, "LimitBox", "1,500.00");
            setText(account, "IntBox", "18.50");
            setText(account, "txtDueDay", "15");
            whenShown(QStringLiteral("BankForm"), [&closed](QWidget* bank) {
                setText(bank, "NameBox", "First Bank");
                // The statement window on the new card comes last.
                whenShown(QStringLiteral("AddForm"), [&closed](QWidget* statement) {
                    closed = Clock::now();
                    click(statement, "OKBtn");
                });
                click(bank, "OKBtn");
            });
            click(account, "OKBtn");
        });
        bench.SetIterationTime(
            timed([&w] { w.action(QStringLiteral("AddItem"))->trigger(); }, closed));
        if (w.book.cardCount() != 11)
            std::abort();
        w.book.deleteCard(11);
        w.form->redrawView();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_AddCard)->UseManualTime()->Unit(benchmark::kMillisecond);

// index 0: the account data, 1: the bank data; the card data view is drawn.
void editCard(benchmark::State& bench, int index)
{
    Window& w = window();
    w.restore();
    for (auto _ : bench) {
        Clock::time_point closed;
        chooseLine(3, [&closed, index] {
            whenShown(index == 0 ? QStringLiteral("AccForm") : QStringLiteral("BankForm"),
                      [&closed, index](QWidget* dialog) {
                          setText(dialog, index == 0 ? "NumBox" : "CityBox", "changed");
                          closed = Clock::now();
                          click(dialog, "OKBtn");
                      });
        });
        bench.SetIterationTime(timed([&w, index] { w.editItem(index)->trigger(); }, closed));
        w.showView(0);
    }
}
void BM_EditAccount(benchmark::State& bench) { editCard(bench, 0); }
void BM_EditBank(benchmark::State& bench) { editCard(bench, 1); }
BENCHMARK(BM_EditAccount)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditBank)->UseManualTime()->Unit(benchmark::kMillisecond);

// Deletes card 1 (every later card's records are renumbered) from the
// overview, or card 10 from the yearly table; the book is read again after.
void deleteCard(benchmark::State& bench, int line, int view)
{
    Window& w = window();
    for (auto _ : bench) {
        bench.PauseTiming();
        w.restore();
        w.showView(view);
        bench.ResumeTiming();
        Clock::time_point closed;
        chooseLine(line, [&closed] {
            whenShown(QStringLiteral("FormDialog"), [&closed](QWidget* question) {
                closed = Clock::now();
                click(question, "YesBtn");
            });
        });
        bench.SetIterationTime(
            timed([&w] { w.action(QStringLiteral("DelItem"))->trigger(); }, closed));
        if (w.book.cardCount() != 9)
            std::abort();
    }
}
void BM_DeleteFirstCardOverview(benchmark::State& bench) { deleteCard(bench, 0, 0); }
void BM_DeleteLastCardYearTable(benchmark::State& bench) { deleteCard(bench, 9, 1); }
BENCHMARK(BM_DeleteFirstCardOverview)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteLastCardYearTable)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
