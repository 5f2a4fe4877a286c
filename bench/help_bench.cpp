// How long the help window takes to come up, on the help file the build made:
// from the Help menu's command to the window painted with its contents page
// and its contents tree filled, with a viewer of its own as after start-up;
// and a keyword search on the open window until the topic of the keyword is
// painted. The windows run offscreen.
//
// Before the benchmarks it prints the first opening in the process, which
// also loads Qt Help's libraries and its database driver: what the user waits
// for the first time.

#include "forms/help/helpform.h"
#include "forms/help/programhelp.h"
#include "forms/messages/messenger.h"
#include "platform/help.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHelpContentWidget>
#include <QTextBrowser>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

const QString BuiltHelp = QStringLiteral(VARNET_BUILT_HELP);

// Notes whether the widget it watches has painted.
class PaintWatcher : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

template <typename Done>
void processUntil(Done done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (limit.elapsed() > 10000)
            std::abort();
    }
}

QTextBrowser* browserOf(varnet::forms::HelpForm* window)
{
    return window->findChild<QTextBrowser*>(QStringLiteral("HelpBrowser"));
}

// Opens a new viewer at the contents; the seconds until the window shows them.
double openAtContents(varnet::forms::Messenger& messenger)
{
    const auto start = std::chrono::steady_clock::now();
    varnet::forms::ProgramHelp help(messenger);
    const varnet::platform::HelpViewerScope scope(help);
    if (!varnet::platform::showHelp(nullptr, BuiltHelp, varnet::platform::HelpCommand::Contents))
        std::abort();
    varnet::forms::HelpForm* window = help.window();
    PaintWatcher painted;
    browserOf(window)->viewport()->installEventFilter(&painted);
    auto* contents = window->findChild<QHelpContentWidget*>(QStringLiteral("HelpContents"));
    processUntil([&] {
        return painted.painted && contents->model()->rowCount() > 0 &&
               contents->currentIndex().isValid();
    });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    window->hide();
    return seconds;
}

void BM_OpenHelpAtContents(benchmark::State& bench)
{
    varnet::forms::Messenger messenger;
    for (auto _ : bench)
        bench.SetIterationTime(openAtContents(messenger));
}
BENCHMARK(BM_OpenHelpAtContents)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_KeywordSearchOnTheOpenWindow(benchmark::State& bench)
{
    varnet::forms::Messenger messenger;
    varnet::forms::ProgramHelp help(messenger);
    const varnet::platform::HelpViewerScope scope(help);
    varnet::platform::showHelp(nullptr, BuiltHelp, varnet::platform::HelpCommand::Contents);
    QTextBrowser* browser = browserOf(help.window());
    bool other = false;
    for (auto _ : bench) {
        // Two keywords in turn, each found in one entry of the index only.
        const QString keyword = other ? QStringLiteral("zip") : QStringLiteral("interest pa");
        const QString title = other ? QStringLiteral("The Institution dialog")
                                    : QStringLiteral("Entering the interest and balance");
        other = !other;
        PaintWatcher painted;
        browser->viewport()->installEventFilter(&painted);
        varnet::platform::showHelp(nullptr, BuiltHelp, varnet::platform::HelpCommand::PartialKey,
                                   keyword);
        processUntil([&] { return painted.painted && browser->documentTitle() == title; });
    }
}
BENCHMARK(BM_KeywordSearchOnTheOpenWindow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    {
        varnet::forms::Messenger messenger;
        std::printf("first opening in the process: %.1f ms\n", openAtContents(messenger) * 1000);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
