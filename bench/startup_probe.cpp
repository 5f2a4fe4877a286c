// Starts the program the way app/main.cpp does (startProgram), on the book
// named on the command line, and reports how long after VARNET_T0
// (nanoseconds since the epoch, taken by the caller just before it started
// this process) the About box's timer started (when startProgram() returns),
// the About box first painted and the main window first painted that book's
// overview, and the process's resident memory at that moment and
// at its peak. Then it quits. Used by bench/startup.sh.

#include "book/editing/openbook.h"
#include "forms/help/aboutform.h"
#include "forms/main/mainform.h"
#include "forms/messages/messenger.h"
#include "forms/startup.h"
#include "platform/grid.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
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

// Notes the first paint of the About box's picture.
class AboutWatcher : public QObject {
public:
    explicit AboutWatcher(long long t0)
        : m_t0(t0)
    {}

    double paintedMs() const { return m_ms; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_ms < 0 && event->type() == QEvent::Paint)
            m_ms = double(nowNs() - m_t0) / 1e6;
        return QObject::eventFilter(watched, event);
    }

private:
    long long m_t0;
    double m_ms = -1;
};

class OverviewWatcher : public QObject {
public:
    OverviewWatcher(QWidget* window, long long t0, double timerMs, const AboutWatcher& about)
        : m_window(window)
        , m_t0(t0)
        , m_timerMs(timerMs)
        , m_about(about)
    {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint &&
            m_window->windowTitle().startsWith(QStringLiteral("Varnet 1.0 - ("))) {
            m_done = true;
            const double ms = double(nowNs() - m_t0) / 1e6;
            const double aboutMs = m_about.paintedMs();
            const double timerMs = m_timerMs;
            QTimer::singleShot(0, this, [ms, aboutMs, timerMs] {
                QFile file(QStringLiteral("/proc/self/status"));
                QByteArray status;
                if (file.open(QIODevice::ReadOnly))
                    status = file.readAll();
                std::printf("timer_ms %.1f\nabout_ms %.1f\noverview_ms %.1f\nVmRSS %s\nVmHWM %s\n",
                            timerMs, aboutMs, ms, statusField(status, "VmRSS:").constData(),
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
    double m_timerMs;
    const AboutWatcher& m_about;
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

    // The book opened goes to the recent books: in settings of the run's
    // own, not the user's.
    const QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());

    varnet::OpenBook book;
    varnet::forms::Messenger messenger;
    const std::unique_ptr<varnet::forms::Program> program =
        varnet::forms::startProgram(book, messenger, arguments.at(1));
    const double timerMs = double(nowNs() - t0) / 1e6;
    varnet::forms::MainForm& mainForm = program->mainForm();
    AboutWatcher aboutWatcher(t0);
    // The box paints through its controls; its picture is the first.
    program->aboutBox()
        ->findChild<QWidget*>(QStringLiteral("Image1"))
        ->installEventFilter(&aboutWatcher);
    auto* grid = mainForm.findChild<varnet::platform::Grid*>(QStringLiteral("Grid"));
    OverviewWatcher watcher(&mainForm, t0, timerMs, aboutWatcher);
    grid->view()->viewport()->installEventFilter(&watcher);
    QTimer::singleShot(10000, &app, [] {
        std::fprintf(stderr, "the overview was not painted within 10 s\n");
        QCoreApplication::exit(1);
    });
    return QApplication::exec();
}
