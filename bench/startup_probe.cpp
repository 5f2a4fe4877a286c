// Starts the program the way app/main.cpp does, on the book named on the
// command line, and reports how long after VARNET_T0 (nanoseconds since the
// epoch, taken by the caller just before it started this process) the main
// window first painted that book's overview, and the process's resident
// memory at that moment and at its peak. Then it quits. Used by
// bench/startup.sh.

#include "book/openbook.h"
#include "forms/mainform.h"
#include "forms/messenger.h"
#include "platform/grid.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

long long nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

QByteArray statusField(const QByteArray& status, const char* name)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(name))
            return line.mid(qsizetype(qstrlen(name))).trimmed();
    return {};
}

class OverviewWatcher : public QObject {
public:
    OverviewWatcher(QWidget* window, long long t0)
        : m_window(window)
        , m_t0(t0)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint &&
            m_window->windowTitle().startsWith(QStringLiteral("Varnet 1.0 - ("))) {
            m_done = true;
            const double ms = double(nowNs() - m_t0) / 1e6;
            QTimer::singleShot(0, this, [ms] {
                QFile file(QStringLiteral("/proc/self/status"));
                QByteArray status;
                if (file.open(QIODevice::ReadOnly))
                    status = file.readAll();
                std::printf("overview_ms %.1f\nVmRSS %s\nVmHWM %s\n", ms,
                            statusField(status, "VmRSS:").constData(),
                            statusField(status, "VmHWM:").constData());
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    long long m_t0;
    bool m_done = false;
};

} // namespace

int main(int argc, char* argv[])
{
    const char* t0Text = std::getenv("VARNET_T0");
    const long long t0 = t0Text ? std::atoll(t0Text) : nowNs();

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: startup_probe BOOK.VNT\n");
        return 64;
    }

    varnet::OpenBook book;
    varnet::forms::Messenger messenger;
    varnet::forms::MainForm mainForm(book, messenger, arguments.at(1));
    auto* grid = mainForm.findChild<varnet::platform::Grid*>(QStringLiteral("Grid"));
    OverviewWatcher watcher(&mainForm, t0);
    grid->view()->viewport()->installEventFilter(&watcher);
    QTimer::singleShot(10000, &app, [] {
        std::fprintf(stderr, "the overview was not painted within 10 s\n");
        QCoreApplication::exit(1);
    });
    mainForm.showModeless();
    return QApplication::exec();
}
