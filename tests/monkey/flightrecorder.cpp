/*
 * Keeps the latest step lines in a fixed ring and writes them to standard error when a run fails.
 * recordStep fills the slots, and printFlightRecord reads them back by step number, from a signal
 * handler or the watchdog thread as well as from a plain call. Atomic step numbers tell the reader
 * which slots hold the line it wants. installFlightRecorder has to run before a crash can be
 * reported, and stopWatchdog must end the thread that startWatchdog began.
 */
#include "tests/monkey/flightrecorder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace varnet::monkey {

namespace {

constexpr std::size_t LineSize = 240;
constexpr std::size_t HeaderSize = 512;

// A step of -1 marks a slot that is empty or being rewritten.
struct Slot {
    std::atomic<std::int64_t> step{-1};
    char line[LineSize] = {};
};

Slot g_ring[RecordedSteps];
std::atomic<std::int64_t> g_lastStep{-1};
char g_header[HeaderSize] = {};

constexpr int Signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction g_previous[sizeof(Signals) / sizeof(Signals[0])];

std::atomic<std::int64_t> g_beat{0};
// Set once a report is printed, so that the abort after it prints no second one.
std::atomic<bool> g_reported{false};
std::atomic<bool> g_watching{false};
std::thread g_watchdog;
std::mutex g_watchMutex;
std::condition_variable g_watchStop;

// write() may take only part of the text, so the rest is sent again from where it stopped. A
// failed write gives up, as there is nowhere left to report it.
void put(const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0)
            return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Digits without printf, which a signal handler may not call.
void putNumber(std::int64_t value)
{
    char digits[24];
    char* end = digits + sizeof(digits);
    char* at = end;
    *--at = '\0';
    const bool negative = value < 0;
    // Negating in unsigned arithmetic works for the lowest 64-bit value too: -42 becomes 42. The
    // digits are then laid down from the end of the buffer, last one first.
    auto magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1 : std::uint64_t(value);
    do {
        *--at = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        *--at = '-';
    put(at);
}

extern "C" void onFatalSignal(int signal)
{
    const char* name = signal == SIGSEGV  ? "SIGSEGV"
                       : signal == SIGBUS ? "SIGBUS"
                       : signal == SIGILL ? "SIGILL"
                       : signal == SIGFPE ? "SIGFPE"
                                          : "SIGABRT";
    // exchange() lets only the first caller print, even if two threads die together.
    if (!g_reported.exchange(true)) {
        put("\nvarnet-monkey: the program died of ");
        put(name);
        printFlightRecord("crash");
    }
    // Hand the signal on: the previous handler (a sanitizer's) reports too,
    // or the default one ends the process with the signal.
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        if (Signals[i] != signal)
            continue;
        ::sigaction(signal, &g_previous[i], nullptr);
    }
    ::raise(signal);
}

} // namespace

void installFlightRecorder(const char* replayCommand)
{
    // The command is stored before the handlers are in place, so a signal that arrives at once
    // finds it. A longer command is cut to the buffer.
    std::snprintf(g_header, sizeof(g_header), "%s", replayCommand);
    for (std::size_t i = 0; i < std::size(Signals); ++i) {
        struct sigaction action = {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        // SA_RESETHAND drops this handler as it is entered, so a fault inside it cannot call it
        // again. SA_NODEFER leaves the signal unblocked, so the raise() at its end takes effect at
        // once.
        action.sa_flags = SA_NODEFER | SA_RESETHAND;
        ::sigaction(Signals[i], &action, &g_previous[i]);
    }
}

void recordStep(std::int64_t step, const char* line)
{
    // The step must not be negative. With 32 slots, step 40 lands in slot 8 and replaces step 8.
    Slot& slot = g_ring[static_cast<std::size_t>(step % RecordedSteps)];
    slot.step.store(-1, std::memory_order_relaxed);
    std::snprintf(slot.line, sizeof(slot.line), "%s", line);
    // The number is stored after the text, with release order, so a reader that sees this step
    // also sees its line.
    slot.step.store(step, std::memory_order_release);
    g_lastStep.store(step, std::memory_order_release);
}

void printFlightRecord(const char* reason)
{
    const std::int64_t last = g_lastStep.load(std::memory_order_acquire);
    put("\nvarnet-monkey: ");
    put(reason);
    put(" at step ");
    putNumber(last);
    put("\nReplay: ");
    put(g_header);
    put(" --steps ");
    putNumber(last < 0 ? 0 : last);
    put("\nThe last steps:\n");
    // With step 40 last, this runs from 9 to 40, oldest first. Early in a run the start is
    // negative and those numbers are skipped.
    for (std::int64_t step = last - RecordedSteps + 1; step <= last; ++step) {
        if (step < 0)
            continue;
        const Slot& slot = g_ring[static_cast<std::size_t>(step % RecordedSteps)];
        // A slot with another number was never filled for this step or has been overwritten, so
        // its line would be wrong here.
        if (slot.step.load(std::memory_order_acquire) != step)
            continue;
        put("  ");
        putNumber(step);
        put("  ");
        put(slot.line);
        put("\n");
    }
}

void startWatchdog(int seconds)
{
    g_beat.store(0);
    g_watching = true;
    g_watchdog = std::thread([seconds] {
        // No beat is ever -1, so the first pass counts as a change and starts the clock.
        std::int64_t seen = -1;
        auto since = std::chrono::steady_clock::now();
        std::unique_lock lock(g_watchMutex);
        while (g_watching) {
            g_watchStop.wait_for(lock, std::chrono::milliseconds(250));
            const std::int64_t beat = g_beat.load();
            const auto now = std::chrono::steady_clock::now();
            if (beat != seen) {
                seen = beat;
                since = now;
                continue;
            }
            // g_watching is tested again because stopWatchdog may have ended the wait, and a run
            // that is stopping is no hang.
            if (g_watching && now - since > std::chrono::seconds(seconds)) {
                put("\nvarnet-monkey: the program did not answer for ");
                putNumber(seconds);
                put(" s");
                printFlightRecord("hang");
                g_reported = true;
                std::abort();
            }
        }
    });
}

void heartbeat() { g_beat.fetch_add(1, std::memory_order_relaxed); }

void stopWatchdog()
{
    {
        // Under the mutex the flag changes either before the thread tests it or while the thread
        // waits, so the notification is not missed.
        const std::lock_guard lock(g_watchMutex);
        g_watching = false;
    }
    g_watchStop.notify_all();
    // Without a running watchdog there is nothing to join, so a second call or one without a start
    // does no harm.
    if (g_watchdog.joinable())
        g_watchdog.join();
}

} // namespace varnet::monkey
