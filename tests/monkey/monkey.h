#pragma once

// The monkey: random use of the running program, from a seed.
//
// It starts the program as app/main.cpp does (startProgram) on a sample book
// of real size in a sandbox folder, and drives it from a timer of its own.
// Timers fire in every event loop, the nested loops of modal windows too, so
// each tick finds the window that takes input now (a popup, else the modal
// window on top, else a visible top-level window) and does one random thing
// on it through the real widgets: a click, a double click, a key, a text
// typed, a list line, a menu command, a window closed. The thing is done from
// a single-shot timer of its own, so that when it opens a modal window the
// ticks go on inside that window's loop.
//
// Before each step the monkey checks the book (bookcheck.h) and that the
// program still answers (the watchdog of flightrecorder.h). When the program
// ends (Exit, or its window closed), it is started again on the book as saved.
// Every choice comes from one std::mt19937_64 seeded by the run's seed and
// the program's "today" is fixed by it too, so the same seed and step count
// repeat the same run.

#include "book/records/cardbook.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <vector>

class QAbstractItemView;
class QFileDialog;
class QMenu;
class QWidget;

namespace varnet {
class OpenBook;
}

namespace varnet::forms {
class Messenger;
class Program;
} // namespace varnet::forms

namespace varnet::monkey {

struct MonkeyOptions {
    std::uint64_t seed = 1;
    std::int64_t steps = 1000;
    int cards = 6;
    int transactions = 3000;
    // Every this many steps (and at the end) the book is saved to bytes and
    // read back.
    int roundTripEvery = 200;
    // A step that keeps the event loop away this long is a hang.
    int hangSeconds = 20;
    // Every step's line goes there too, when it is set.
    QString logFile;
};

// A QObject for its timers' context only: it has no signals or slots.
class Monkey : public QObject {
public:
    // `folder` is the sandbox: the current directory and HOME already point
    // into it.
    Monkey(const MonkeyOptions& options, QString folder);
    ~Monkey() override;

    // Runs the steps in the application's event loop. 0 when every check
    // held; otherwise the fault was printed with what replays it.
    int run();

private:
    struct Step {
        QString what;
        std::function<void()> action;
    };

    void writeSampleBook();
    void writeStatements();
    void startProgram();
    void endProgram();
    void tick();
    bool checkBook();
    void fail(const QString& fault);
    void finish();

    bool unwinding();
    bool clicking();
    QWidget* inputWindow() const;
    Step chooseStep(QWidget* window);
    Step onWindow(QWidget* window);
    Step onPopup(QWidget* popup);
    Step onMenu(QMenu* menu);
    Step onFileDialog(QFileDialog* dialog);
    Step onMenuBar(QWidget* window);
    Step keyStep(QWidget* window, bool anyKey);
    Step typeStep(QWidget* box);
    Step itemStep(QAbstractItemView* view);
    Step clickStep(QWidget* widget, bool twice);

    QString randomText();
    int pick(int count);
    bool chance(double probability);
    // An index into `weights`, each chosen in proportion to its weight.
    std::size_t weighted(const std::vector<double>& weights);

    MonkeyOptions m_options;
    QString m_folder;
    QString m_bookPath;
    QDate m_today;
    std::mt19937_64 m_random;

    // What the checks last walked: the tables' revisions and the month of
    // the overview.
    struct Walked {
        std::array<TableRevision, 5> tables;
        int year = 0;
        int month = 0;
        friend bool operator==(const Walked&, const Walked&) = default;
    };
    Walked m_walked;

    // The undo history as the monkey saw it: the book (withoutEmptyRecords)
    // after each step of it, index 0 the book as opened or emptied. An undo
    // or redo must bring back the book of the step it reaches.
    void historyReset();
    void stepMade(int index);
    void historyWalked(int index);
    std::vector<CardBook> m_historyStates;
    QString m_historyFault;
    std::int64_t m_historyWalks = 0;

    std::unique_ptr<OpenBook> m_book;
    std::unique_ptr<forms::Messenger> m_messenger;
    std::unique_ptr<forms::Program> m_program;
    bool m_started = false;
    bool m_ended = false;

    QTimer m_ticks;
    std::int64_t m_step = 0;
    bool m_stepPending = false; // a step was scheduled and has not begun yet
    bool m_finishing = false;
    int m_exitCode = 0;
    int m_restarts = 0;
    int m_windingDown = 0;
    int m_unwindingTicks = 0;
    int m_clickingTicks = 0;

    // For the report: how often each window took a step.
    std::map<QString, std::int64_t> m_windowSteps;
    QPointer<QWidget> m_lastWindow;
    std::int64_t m_stepsOnWindow = 0;
    std::unique_ptr<class StepLog> m_log;
};

} // namespace varnet::monkey
