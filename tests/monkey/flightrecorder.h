#pragma once

// The monkey's record of its last steps, for the three ways a run can fail:
// a broken invariant (the monkey prints it), a crash (a signal handler prints
// it) and a hang (a watchdog thread prints it and aborts).
//
// A signal handler may call nothing that allocates or locks, so every line is
// formatted when it is recorded, into fixed slots of a ring, and the handler
// only write()s those bytes. The watchdog watches a heartbeat that the
// monkey's timer beats: when the event loop stops coming back to it, the
// program hangs.

#include <cstdint>

namespace varnet::monkey {

// How many of the last steps a failure shows.
inline constexpr int RecordedSteps = 32;

// Installs the handlers of SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, and
// the header every report starts with (the command that replays the run).
// The handlers print the report, then hand the signal on to whatever handled
// it before (the sanitizers' own reports come after ours).
void installFlightRecorder(const char* replayCommand);

// Records step `step`'s line (cut to the slot's size).
void recordStep(std::int64_t step, const char* line);

// Writes the header and the last steps to standard error, with `reason`
// before them. Async-signal-safe.
void printFlightRecord(const char* reason);

// Starts the watchdog: when no heartbeat comes for `seconds`, it prints the
// record as a hang and aborts the process.
void startWatchdog(int seconds);
void heartbeat();
// For the end of the run, and the teardown after it.
void stopWatchdog();

} // namespace varnet::monkey
