#include "tests/monkey/monkey.h"

#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/figures/views.h"
#include "book/file/bookfile.h"
#include "book/file/bookio.h"
#include "book/records/ansi.h"
#include "forms/history/bookhistory.h"
#include "forms/main/mainform.h"
#include "forms/messages/messenger.h"
#include "forms/startup.h"
#include "platform/grid.h"
#include "tests/monkey/bookcheck.h"
#include "tests/monkey/flightrecorder.h"
#include "tools/samplebook.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHelpContentModel>
#include <QHelpContentWidget>
#include <QHelpIndexModel>
#include <QHelpIndexWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace varnet::monkey {

// Every step's line, as it is taken, for a run that is followed or kept.
class StepLog {
public:
    explicit StepLog(const QString& path)
        : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            std::fprintf(stderr, "varnet-monkey: cannot write the log %s\n", qPrintable(path));
    }
    void write(const QString& line)
    {
        if (!m_file.isOpen())
            return;
        m_file.write(line.toUtf8());
        m_file.write("\n");
        m_file.flush();
    }

private:
    QFile m_file;
};

namespace {

constexpr auto BookName = "HOUSE.VNT";

// A step that leaves the same window on top for this many steps in a row
// means the window cannot be left: every window has a way out that random
// use finds within a few dozen steps.
constexpr std::int64_t MostStepsOnOneWindow = 3000;

// How long the monkey waits for a help window to finish reading its
// contents before it takes that for a hang.
constexpr auto LongestHelpWait = std::chrono::seconds(20);

QString nameOf(const QObject* object)
{
    if (!object)
        return QStringLiteral("(none)");
    if (!object->objectName().isEmpty())
        return object->objectName();
    const QString type = QString::fromLatin1(object->metaObject()->className());
    const QObject* parent = object->parent();
    if (!parent)
        return type;
    // Unnamed siblings of one type are told apart by their place.
    int place = 0;
    for (const QObject* sibling : parent->children()) {
        if (sibling == object)
            break;
        if (sibling->metaObject() == object->metaObject())
            ++place;
    }
    return nameOf(parent) + u'/' + type + u'#' + QString::number(place);
}

bool usable(const QWidget* widget)
{
    return widget->isVisible() && widget->isEnabled() && widget->width() > 0 &&
           widget->height() > 0;
}

// The widgets of `window` a user can reach: shown, enabled, in that window
// (not in another window it owns).
QList<QWidget*> reachable(QWidget* window)
{
    QList<QWidget*> widgets;
    for (QWidget* widget : window->findChildren<QWidget*>())
        if (widget->window() == window && usable(widget))
            widgets.append(widget);
    return widgets;
}

// Cancel, Close, No and the like end a window; the monkey presses them less
// often than the other buttons, so that it goes deeper.
bool endsWindow(const QAbstractButton* button)
{
    const QString name = button->objectName();
    const QString text = button->text().remove(u'&');
    return name.contains(QStringLiteral("Cancel"), Qt::CaseInsensitive) ||
           name == QStringLiteral("NoBtn") || text == QStringLiteral("Cancel") ||
           text == QStringLiteral("Close") || text == QStringLiteral("No");
}

// How often, beside other controls, the monkey uses a control of the main
// window: the commands that lead into the statement window and the card
// dialogs more, Undo and Redo (enabled only when they have a step) more, those that leave the book
// or the program less, so that a run spends its steps deep in the windows rather than starting
// over.
double preference(const QObject* control)
{
    static const std::map<QString, double> preferences = {
        {QStringLiteral("Picture5"), 5.0},      {QStringLiteral("AccBankMonthItem"), 3.0},
        {QStringLiteral("AddItem"), 1.5},       {QStringLiteral("ImportItem"), 1.5},
        {QStringLiteral("DelItem"), 0.7},       {QStringLiteral("Picture2"), 0.3},
        {QStringLiteral("NewItem"), 0.3},       {QStringLiteral("Picture3"), 0.5},
        {QStringLiteral("OpenItem"), 0.5},      {QStringLiteral("PrintItem"), 0.4},
        {QStringLiteral("LostSheetItem"), 0.4}, {QStringLiteral("ItemHelp"), 0.4},
        {QStringLiteral("Picture7"), 0.05},     {QStringLiteral("ExitItem"), 0.1},
        {QStringLiteral("UndoItem"), 6.0},      {QStringLiteral("RedoItem"), 4.0},
    };
    const auto found = preferences.find(control->objectName());
    return found == preferences.end() ? 1.0 : found->second;
}

// The print preview's own Print button opens the print dialog, and from it
// the pages would go to a printer: never pressed.
bool printsPages(const QWidget* widget)
{
    const auto* button = qobject_cast<const QToolButton*>(widget);
    if (!button || !button->defaultAction())
        return false;
    const QString text = button->defaultAction()->text().remove(u'&');
    return text == QStringLiteral("Print") || text.startsWith(QStringLiteral("Print..."));
}

bool printDialog(const QWidget* window)
{
    return qobject_cast<const QPrintDialog*>(window) ||
           qobject_cast<const QPageSetupDialog*>(window);
}

// The help window reads its contents and its index in threads of its own;
// the monkey waits for them, so that what it clicks is the same in every run.
bool helpStillReading(const QWidget* window)
{
    for (const auto* contents : window->findChildren<QHelpContentWidget*>())
        if (const auto* model = qobject_cast<const QHelpContentModel*>(contents->model());
            model && model->isCreatingContents())
            return true;
    for (const auto* index : window->findChildren<QHelpIndexWidget*>())
        if (const auto* model = qobject_cast<const QHelpIndexModel*>(index->model());
            model && model->isCreatingIndex())
            return true;
    return false;
}

bool within(const QString& folder, const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return clean == folder || clean.startsWith(folder + u'/');
}

} // namespace

Monkey::Monkey(const MonkeyOptions& options, QString folder)
    : m_options(options)
    , m_folder(QDir::cleanPath(std::move(folder)))
    , m_bookPath(QDir(m_folder).filePath(QString::fromLatin1(BookName)))
    , m_random(options.seed)
{
    // "Today" from the seed, so that a run tries every month of the year
    // (January, with its year before, among them) while it repeats exactly.
    m_today = QDate(2024, 1 + pick(12), 1 + pick(28));
    if (!m_options.logFile.isEmpty())
        m_log = std::make_unique<StepLog>(m_options.logFile);
    m_ticks.setInterval(0);
    connect(&m_ticks, &QTimer::timeout, this, &Monkey::tick);
}

Monkey::~Monkey()
{
    m_program.reset();
    m_messenger.reset();
    m_book.reset();
}

int Monkey::pick(int count)
{
    if (count <= 1)
        return 0;
    return std::uniform_int_distribution<int>(0, count - 1)(m_random);
}

bool Monkey::chance(double probability)
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < probability;
}

std::size_t Monkey::weighted(const std::vector<double>& weights)
{
    return std::discrete_distribution<std::size_t>(weights.begin(), weights.end())(m_random);
}

void Monkey::writeSampleBook()
{
    const auto seed = static_cast<std::uint64_t>(m_random());
    const CardBook book =
        generateSampleBook(m_options.cards, 5, m_options.transactions, seed, m_today.year() - 4);
    if (const Status saved = saveCardBook(book, m_bookPath); !saved) {
        std::fprintf(stderr, "varnet-monkey: cannot write the sample book: %s\n",
                     qPrintable(saved.error()));
        std::exit(2);
    }
}

// Statements to import: the test suite's own, and one of the run's months.
void Monkey::writeStatements()
{
    const QDir fixtures(QStringLiteral(VARNET_TEST_DATA "/statements"));
    for (const QString& name : fixtures.entryList(QDir::Files, QDir::Name))
        QFile::copy(fixtures.filePath(name), QDir(m_folder).filePath(name));
    QFile qif(QDir(m_folder).filePath(QStringLiteral("month.qif")));
    if (!qif.open(QIODevice::WriteOnly | QIODevice::Text))
        return;
    QByteArray text = "!Type:CCard\n";
    const QDate first = m_today.addMonths(-2);
    for (int i = 0, count = 5 + pick(30); i < count; ++i) {
        const QDate day = first.addDays(pick(int(first.daysTo(m_today)) + 1));
        const int cents = (pick(2) == 0 ? -1 : 1) * (1 + pick(50000));
        text += "D" + day.toString(QStringLiteral("MM/dd/yyyy")).toLatin1() + "\n";
        text += "T" + QByteArray::number(cents / 100) + "." +
                QByteArray::number(std::abs(cents % 100)).rightJustified(2, '0') + "\n";
        text += "PShop " + QByteArray::number(pick(12)) + "\n^\n";
    }
    qif.write(text);
}

int Monkey::run()
{
    writeSampleBook();
    writeStatements();
    startWatchdog(m_options.hangSeconds);
    startProgram();
    m_ticks.start();
    const int code = QApplication::exec();
    stopWatchdog();
    return code != 0 ? code : m_exitCode;
}

void Monkey::startProgram()
{
    m_book = std::make_unique<OpenBook>();
    m_messenger = std::make_unique<forms::Messenger>();
    const QDate today = m_today;
    m_program = forms::startProgram(*m_book, *m_messenger, m_bookPath, [today] { return today; });
    m_started = false;
    m_ended = false;
    connect(m_program.get(), &forms::Program::started, this, [this] { m_started = true; });
    connect(&m_program->mainForm(), &forms::MainForm::programEnded, this,
            [this] { m_ended = true; });
    forms::BookHistory& history = m_program->mainForm().history();
    connect(&history, &forms::BookHistory::made, this, &Monkey::stepMade);
    connect(&history, &forms::BookHistory::walked, this, &Monkey::historyWalked);
    // Connected after the history, which drops its steps first.
    connect(&m_book->notifier(), &BookNotifier::changed, this, [this](const BookChange& change) {
        if (change.wholeBook)
            historyReset();
    });
    historyReset();
}

void Monkey::historyReset() { m_historyStates = {withoutEmptyRecords(m_book->book())}; }

void Monkey::stepMade(int index)
{
    if (index < 1 || std::size_t(index) > m_historyStates.size()) {
        m_historyFault = QStringLiteral("step %1 of the undo history was made after %2 steps")
                             .arg(index)
                             .arg(m_historyStates.size() - 1);
        return;
    }
    m_historyStates.resize(std::size_t(index));
    m_historyStates.push_back(withoutEmptyRecords(m_book->book()));
}

void Monkey::historyWalked(int index)
{
    ++m_historyWalks;
    if (index < 0 || std::size_t(index) >= m_historyStates.size()) {
        m_historyFault = QStringLiteral("Undo or Redo reached step %1 of a history of %2")
                             .arg(index)
                             .arg(m_historyStates.size() - 1);
        return;
    }
    if (withoutEmptyRecords(m_book->book()) != m_historyStates[std::size_t(index)]) {
        const auto size = [](const CardBook& book) {
            const Result<QByteArray> bytes = writeCardBook(book);
            return bytes ? bytes.value().size() : -1;
        };
        const qsizetype want = size(m_historyStates[std::size_t(index)]);
        const qsizetype got = size(withoutEmptyRecords(m_book->book()));
        m_historyFault = QStringLiteral("Undo or Redo to step %1 of the history gives another book "
                                        "than the one of that step (%2 bytes for %3)")
                             .arg(index)
                             .arg(got)
                             .arg(want);
    }
}

// The program ended as a user ends it; it starts again on the book as saved.
// A book saved with no cards left (the user may empty it, or name a new book
// like it) is replaced by a new sample, so that the run goes on with a book
// worth using.
void Monkey::endProgram()
{
    m_program.reset();
    m_messenger.reset();
    m_book.reset();
    ++m_restarts;
    const Result<CardBook> saved = readCardBook(m_bookPath);
    QString line = QStringLiteral("(the program ended; started again");
    if (!saved && QFileInfo::exists(m_bookPath)) {
        fail(QStringLiteral("the book saved at %1 cannot be read: %2")
                 .arg(m_bookPath, saved.error()));
        return;
    }
    if (!saved || saved.value().Cards.isEmpty()) {
        writeSampleBook();
        line += QStringLiteral(" on a new sample book");
    }
    line += u')';
    if (m_log)
        m_log->write(line);
    startProgram();
}

void Monkey::fail(const QString& fault)
{
    std::fprintf(stderr, "\nvarnet-monkey: %s\n", qPrintable(fault));
    printFlightRecord("fault");
    m_exitCode = 1;
    m_finishing = true;
}

bool Monkey::checkBook()
{
    if (!m_book)
        return true;
    // The walks give the same answer until a table changes (every write to
    // a table changes its revision, cardbook.h) or another month is drawn:
    // most steps change neither, and are not walked again.
    const CardBook& tables = m_book->book();
    Selection::Choice drawn;
    if (m_program && m_started)
        drawn = m_program->mainForm().selection().drawn();
    const Walked walked{
        {{tables.Cards.revision(), tables.Payments.revision(), tables.Purchases.revision(),
          tables.Advances.revision(), tables.Balances.revision()}},
        drawn.year,
        drawn.month};
    QString fault = m_historyFault;
    if (fault.isEmpty() && !(walked == m_walked)) {
        fault = checkTables(*m_book);
        if (fault.isEmpty())
            fault = checkFigures(*m_book, m_today.year() - 4, m_today.year());
        if (fault.isEmpty() && m_program && m_started)
            fault = checkOverview(*m_book, drawn.year, drawn.month);
        m_walked = walked;
    }
    if (fault.isEmpty() && m_program && m_started) {
        // The grid of the main window shows that overview whenever the
        // window takes input: every change of the book happens in a window
        // over it and redraws it when that closes.
        forms::MainForm& main = m_program->mainForm();
        if (fault.isEmpty() && drawn.view == ViewKind::Overview && m_book->cardCount() > 0 &&
            main.isVisible() && !QApplication::activeModalWidget() &&
            !QApplication::activePopupWidget()) {
            const auto* grid = main.findChild<platform::Grid*>(QStringLiteral("Grid"));
            const GridView view =
                overview(m_book->book(), m_book->figureIndex(), drawn.year, drawn.month);
            if (!grid || grid->rows() - 1 != int(view.Rows.size()))
                fault = QStringLiteral("the main window's grid has %1 rows for the overview's %2")
                            .arg(grid ? grid->rows() - 1 : -1)
                            .arg(view.Rows.size());
            for (int row = 0; fault.isEmpty() && row < int(view.Rows.size()); ++row) {
                const std::vector<Text>& cells = view.Rows[std::size_t(row)];
                for (int col = 0; fault.isEmpty() && col < int(cells.size()); ++col) {
                    // The book's texts are Windows-1252, as the window shows them.
                    const QString want = fromAnsi(cells[std::size_t(col)]);
                    if (grid->cellText(row + 1, col) != want)
                        fault = QStringLiteral("the main window's grid shows \"%1\" in row %2, "
                                               "column %3, where the overview of %4/%5 has "
                                               "\"%6\"")
                                    .arg(grid->cellText(row + 1, col))
                                    .arg(row + 1)
                                    .arg(col)
                                    .arg(drawn.month)
                                    .arg(drawn.year)
                                    .arg(want);
                }
            }
        }
    }
    const bool roundTrip = m_finishing || (m_step > 0 && m_step % m_options.roundTripEvery == 0);
    if (fault.isEmpty() && roundTrip)
        fault = checkRoundTrip(*m_book);
    if (fault.isEmpty())
        return true;
    const QWidget* modal = QApplication::activeModalWidget();
    fail(QStringLiteral("broken invariant after step %1 (window on top: %2, loop level %3): %4")
             .arg(m_step)
             .arg(modal ? nameOf(modal) : QStringLiteral("none"))
             .arg(QThread::currentThread()->loopLevel())
             .arg(fault));
    return false;
}

void Monkey::tick()
{
    heartbeat();
    if (m_stepPending)
        return;
    if (m_finishing) {
        finish();
        return;
    }
    if (m_ended) {
        endProgram();
        return;
    }
    // The start shows the About box for half a second, a time the monkey
    // cannot repeat step for step: it waits for the main window, unless the
    // start asks something first (a message, the recovery offer).
    if (!m_started && !QApplication::activeModalWidget())
        return;

    // A modal window that was just closed hides at once, but its loop ends
    // only when the code that opened it has run on (a redraw, a message):
    // until then the program is not back where input is taken.
    // While the program is busy on its own the monkey looks again every few
    // milliseconds rather than at every turn of the loop.
    const bool waiting = unwinding() || clicking();
    m_ticks.setInterval(waiting ? 2 : 0);
    if (waiting)
        return;
    QWidget* window = inputWindow();
    if (!window)
        return;
    if (helpStillReading(window)) {
        static auto since = std::chrono::steady_clock::now();
        static QPointer<QWidget> waitedFor;
        if (waitedFor != window) {
            waitedFor = window;
            since = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() - since > LongestHelpWait)
            fail(QStringLiteral("the help window never finished reading its contents"));
        return;
    }

    if (!checkBook())
        return;
    if (m_step >= m_options.steps) {
        m_finishing = true;
        checkBook(); // the last round trip
        return;
    }

    if (window == m_lastWindow) {
        if (++m_stepsOnWindow > MostStepsOnOneWindow) {
            fail(QStringLiteral("the window %1 stayed on top for %2 steps: it cannot be left")
                     .arg(nameOf(window))
                     .arg(MostStepsOnOneWindow));
            return;
        }
    } else {
        m_lastWindow = window;
        m_stepsOnWindow = 0;
    }

    ++m_step;
    Step step = chooseStep(window);
    ++m_windowSteps[nameOf(window)];
    QString line = QStringLiteral("[%1] %2").arg(nameOf(window), step.what);
    // A message says in the log what it asked.
    if (const auto* label = window->findChild<QLabel*>(QStringLiteral("MsgLabel")))
        line += QStringLiteral(" (message: \"%1\")").arg(label->text().simplified().left(80));
    recordStep(m_step, line.toUtf8().constData());
    if (m_log)
        m_log->write(QString::number(m_step) + u' ' + line);
    if (!step.action)
        return;
    m_stepPending = true;
    QTimer::singleShot(0, this, [this, action = std::move(step.action)] {
        m_stepPending = false;
        action();
    });
}

// After the last step the windows are closed from the top, each loop ends,
// and the program is taken down as a user's run ends.
void Monkey::finish()
{
    if (++m_windingDown > 2000) {
        std::fprintf(stderr, "varnet-monkey: the windows did not close at the end\n");
        std::_Exit(m_exitCode != 0 ? m_exitCode : 1);
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->hide();
        return;
    }
    m_ticks.stop();
    if (m_exitCode == 0) {
        std::fprintf(stderr,
                     "varnet-monkey: %lld steps, %d restarts, %lld undos and redos, every check "
                     "held\n",
                     static_cast<long long>(m_step), m_restarts,
                     static_cast<long long>(m_historyWalks));
        for (const auto& [window, steps] : m_windowSteps)
            std::fprintf(stderr, "  %8lld  %s\n", static_cast<long long>(steps),
                         qPrintable(window));
    }
    QCoreApplication::exit(m_exitCode);
}

bool Monkey::unwinding()
{
    int modal = 0;
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->isModal())
            ++modal;
    const bool waiting =
        QThread::currentThread()->loopLevel() > modal + 1 && !QApplication::activePopupWidget();
    // A loop of the program's own that waits for something else than a
    // window (none does so now) is let be after a while.
    m_unwindingTicks = waiting ? m_unwindingTicks + 1 : 0;
    if (m_unwindingTicks == 1000 && m_log) {
        QString windows;
        for (const QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible())
                windows += u' ' + nameOf(widget) +
                           (widget->isModal() ? QStringLiteral("(modal)") : QString());
        m_log->write(QStringLiteral("(loop level %1 with %2 modal windows:%3)")
                         .arg(QThread::currentThread()->loopLevel())
                         .arg(modal)
                         .arg(windows));
    }
    return waiting && m_unwindingTicks < 2000;
}

// A button pressed from the keyboard (Space, its Alt key) clicks itself a
// tenth of a second later, from a timer; the next step waits for that click,
// as a user sees the button come up before going on, and so that the click
// lands where it does in every run.
bool Monkey::clicking()
{
    // Only in the window that takes the next step: a button under a modal
    // window stays down while the window its press opened is up.
    QList<QWidget*> windows;
    if (QWidget* top = QApplication::activePopupWidget())
        windows = {top};
    else if (QWidget* modal = QApplication::activeModalWidget())
        windows = {modal};
    else
        windows = QApplication::topLevelWidgets();
    bool down = false;
    for (QWidget* window : windows)
        // The file dialog shows its view mode as a button held down; the
        // monkey uses no button of it from the keyboard.
        if (window->isVisible() && !qobject_cast<QFileDialog*>(window))
            for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
                if (button->isDown() && button->isVisible() && button->window() == window)
                    down = true;
    m_clickingTicks = down ? m_clickingTicks + 1 : 0;
    // A button held down by a step's mouse press stays down: that is let be.
    return down && m_clickingTicks < 1000;
}

QWidget* Monkey::inputWindow() const
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Among the windows without a modal one over them the main window is the
    // one most used; the help window beside it takes a step now and then.
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() &&
            !(widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip))
            windows.append(widget);
    std::sort(windows.begin(), windows.end(),
              [](const QWidget* a, const QWidget* b) { return nameOf(a) < nameOf(b); });
    if (windows.isEmpty())
        return nullptr;
    auto* self = const_cast<Monkey*>(this);
    std::vector<double> weights;
    for (const QWidget* window : windows)
        weights.push_back(window->objectName() == QStringLiteral("MainForm") ? 8.0 : 1.0);
    return windows[qsizetype(self->weighted(weights))];
}

Monkey::Step Monkey::chooseStep(QWidget* window)
{
    if (window->windowType() == Qt::Popup) {
        if (auto* menu = qobject_cast<QMenu*>(window))
            return onMenu(menu);
        return onPopup(window);
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(window))
        return onFileDialog(dialog);
    if (printDialog(window)) {
        // Nothing of a print dialog is used but its way out.
        return {QStringLiteral("Escape"), [target = QPointer<QWidget>(window)] {
                    if (target)
                        QTest::keyClick(target, Qt::Key_Escape);
                }};
    }
    return onWindow(window);
}

Monkey::Step Monkey::onWindow(QWidget* window)
{
    const QList<QWidget*> widgets = reachable(window);
    QList<QAbstractButton*> buttons;
    QList<QAbstractItemView*> views;
    QList<QWidget*> boxes;
    QList<QComboBox*> combos;
    QList<QWidget*> others;
    for (QWidget* widget : widgets) {
        if (printsPages(widget))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            buttons.append(button);
        else if (auto* view = qobject_cast<QAbstractItemView*>(widget))
            views.append(view);
        else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            combos.append(combo);
            if (combo->isEditable())
                boxes.append(combo);
        } else if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
                   qobject_cast<QAbstractSpinBox*>(widget)) {
            // A combo box's own line edit is typed into through the box.
            if (!qobject_cast<QComboBox*>(widget->parentWidget()) &&
                !qobject_cast<QAbstractSpinBox*>(widget->parentWidget()))
                boxes.append(widget);
        } else {
            others.append(widget);
        }
    }
    const bool main = window->objectName() == QStringLiteral("MainForm");
    const bool hasMenus = window->findChild<QMenuBar*>() != nullptr;

    enum Kind { Button, Item, Key, Type, Combo, Other, Menu, Close };
    std::vector<double> weights(8, 0.0);
    weights[Button] = buttons.isEmpty() ? 0 : 30;
    weights[Item] = views.isEmpty() ? 0 : 16;
    weights[Key] = 16;
    weights[Type] = boxes.isEmpty() ? 0 : 16;
    weights[Combo] = combos.isEmpty() ? 0 : 8;
    weights[Other] = others.isEmpty() ? 0 : 8;
    weights[Menu] = hasMenus ? 18 : 0;
    // Closed by the window manager: a dialog now and then, the program
    // rarely, so that runs get deep between restarts.
    // A print preview has no button of its own to close it.
    weights[Close] = main ? 0.1 : qobject_cast<QPrintPreviewDialog*>(window) ? 5.0 : 1.0;

    switch (weighted(weights)) {
    case Button: {
        std::vector<double> chances;
        for (const QAbstractButton* button : buttons)
            chances.push_back(endsWindow(button) ? 0.3 : preference(button));
        return clickStep(buttons[qsizetype(weighted(chances))], chance(0.1));
    }
    case Item:
        return itemStep(views[pick(int(views.size()))]);
    case Key:
        return keyStep(window, true);
    case Type:
        return typeStep(boxes[pick(int(boxes.size()))]);
    case Combo: {
        QComboBox* combo = combos[pick(int(combos.size()))];
        if (chance(0.6))
            return clickStep(combo, false); // opens its list, which the next step uses
        const Qt::Key key = chance(0.5) ? Qt::Key_Down : Qt::Key_Up;
        return {QStringLiteral("key %1 on %2")
                    .arg(key == Qt::Key_Down ? QStringLiteral("Down") : QStringLiteral("Up"),
                         nameOf(combo)),
                [target = QPointer<QComboBox>(combo), key] {
                    if (target && usable(target)) {
                        target->setFocus(Qt::OtherFocusReason);
                        QTest::keyClick(target, key);
                    }
                }};
    }
    case Other:
        return clickStep(others[pick(int(others.size()))], chance(0.5));
    case Menu:
        return onMenuBar(window);
    default:
        return {QStringLiteral("close the window"), [target = QPointer<QWidget>(window)] {
                    if (target && target->isVisible())
                        target->close();
                }};
    }
}

// A command of the window's menus, as a user picks it: only items that can
// be reached (every menu on the way there enabled). Now and then a menu is
// opened instead, for the steps after to pick from.
Monkey::Step Monkey::onMenuBar(QWidget* window)
{
    auto* bar = window->findChild<QMenuBar*>();
    struct Item {
        QAction* action;
        QString path;
    };
    std::vector<Item> items;
    std::function<void(QMenu*, const QString&)> collect = [&](QMenu* menu, const QString& path) {
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible() || !action->isEnabled())
                continue;
            const QString here = path + u'>' + nameOf(action);
            if (action->menu())
                collect(action->menu(), here);
            else
                items.push_back({action, here});
        }
    };
    std::vector<QAction*> menus;
    for (QAction* action : bar->actions())
        if (action->menu() && action->isVisible() && action->isEnabled()) {
            menus.push_back(action);
            collect(action->menu(), nameOf(action->menu()));
        }
    if (chance(0.15) && !menus.empty()) {
        QAction* menu = menus[std::size_t(pick(int(menus.size())))];
        return {QStringLiteral("open the menu %1").arg(nameOf(menu->menu())),
                [bar = QPointer<QMenuBar>(bar), menu = QPointer<QAction>(menu)] {
                    if (bar && menu && usable(bar))
                        QTest::mouseClick(bar, Qt::LeftButton, {},
                                          bar->actionGeometry(menu).center());
                }};
    }
    if (items.empty())
        return keyStep(window, true);
    std::vector<double> chances;
    for (const Item& item : items)
        chances.push_back(preference(item.action));
    const Item& item = items[weighted(chances)];
    return {QStringLiteral("menu %1").arg(item.path), [action = QPointer<QAction>(item.action)] {
                if (action && action->isEnabled())
                    action->trigger();
            }};
}

Monkey::Step Monkey::onMenu(QMenu* menu)
{
    std::vector<QAction*> actions;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->isVisible() && action->isEnabled())
            actions.push_back(action);
    if (actions.empty() || chance(0.1))
        return keyStep(menu, false);
    QAction* action = actions[std::size_t(pick(int(actions.size())))];
    return {QStringLiteral("click the menu item %1").arg(nameOf(action)),
            [menu = QPointer<QMenu>(menu), action = QPointer<QAction>(action)] {
                if (menu && action && menu->isVisible())
                    QTest::mouseClick(menu, Qt::LeftButton, {},
                                      menu->actionGeometry(action).center());
            }};
}

// A list that drops down (a combo box's, a completer's) is used from the
// keyboard: a click on it counts only once a time after it opened has passed
// (Qt's guard against the opening click), which no run can repeat exactly.
Monkey::Step Monkey::onPopup(QWidget* popup)
{
    struct Key {
        Qt::Key key;
        const char* name;
        double weight;
    };
    static const std::vector<Key> keys = {
        {Qt::Key_Down, "Down", 4},     {Qt::Key_Up, "Up", 2},
        {Qt::Key_Return, "Return", 4}, {Qt::Key_Enter, "Enter", 1},
        {Qt::Key_Escape, "Escape", 1}, {Qt::Key_Home, "Home", 1},
        {Qt::Key_End, "End", 1},       {Qt::Key_PageDown, "PageDown", 1},
        {Qt::Key_PageUp, "PageUp", 1},
    };
    std::vector<double> weights;
    for (const Key& key : keys)
        weights.push_back(key.weight);
    const Key& chosen = keys[weighted(weights)];
    const Qt::Key key = chosen.key;
    return {QStringLiteral("key %1").arg(QLatin1StringView(chosen.name)),
            [popup = QPointer<QWidget>(popup), key] {
                if (!popup || !popup->isVisible())
                    return;
                QWidget* focus = popup->focusWidget();
                if (!focus)
                    if (auto* view = popup->findChild<QAbstractItemView*>())
                        focus = view;
                QTest::keyClick(focus ? focus : popup.data(), key);
            }};
}

Monkey::Step Monkey::onFileDialog(QFileDialog* dialog)
{
    // The dialog lets a user wander over the whole disk; the monkey's files
    // stay in its folder, so a dialog that left it is brought back first.
    if (!within(m_folder, dialog->directory().absolutePath())) {
        return {
            QStringLiteral("(back to the sandbox from %1)").arg(dialog->directory().absolutePath()),
            [dialog = QPointer<QFileDialog>(dialog), folder = m_folder] {
                if (dialog)
                    dialog->setDirectory(folder);
            }};
    }
    auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));

    enum Kind { Name, Accept, Type, Cancel };
    std::vector<double> weights = {nameBox ? 40.0 : 0.0, 30, types && usable(types) ? 8.0 : 0.0, 8};
    switch (weighted(weights)) {
    case Name: {
        // A file there (the book, its backup, what the run wrote), a new
        // name, or anything a user might type. Never a folder: a name
        // without '/' stays in the sandbox.
        const QStringList files =
            QDir(dialog->directory())
                .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QString name;
        const int kind = pick(3);
        if (kind == 0 && !files.isEmpty())
            name = files[pick(int(files.size()))];
        else if (kind == 1)
            name = QStringLiteral("monkey%1").arg(pick(20));
        else
            name = randomText().remove(u'/').remove(u'~');
        return {QStringLiteral("name the file \"%1\"").arg(name.left(60)),
                [box = QPointer<QLineEdit>(nameBox), name] {
                    if (box && usable(box)) {
                        box->setFocus(Qt::OtherFocusReason);
                        box->setText(name);
                    }
                }};
    }
    case Accept:
        if (chance(0.5) && nameBox)
            return {QStringLiteral("Return in the file name"),
                    [box = QPointer<QLineEdit>(nameBox)] {
                        if (box && usable(box))
                            QTest::keyClick(box, Qt::Key_Return);
                    }};
        if (box)
            for (QAbstractButton* button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole && usable(button))
                    return clickStep(button, false);
        return keyStep(dialog, false);
    case Type:
        return {QStringLiteral("next file type"), [types = QPointer<QComboBox>(types)] {
                    if (types && usable(types))
                        QTest::keyClick(types, Qt::Key_Down);
                }};
    default:
        return {QStringLiteral("Escape"), [dialog = QPointer<QFileDialog>(dialog)] {
                    if (dialog)
                        QTest::keyClick(dialog, Qt::Key_Escape);
                }};
    }
}

// A key to the widget with the focus, as the keyboard sends it. `anyKey`
// adds the keys with Alt and Control, which reach menus and shortcuts.
Monkey::Step Monkey::keyStep(QWidget* window, bool anyKey)
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* name;
        double weight;
    };
    static const std::vector<Key> keys = {
        {Qt::Key_Return, {}, "Return", 6}, {Qt::Key_Escape, {}, "Escape", 2},
        {Qt::Key_Tab, {}, "Tab", 8},       {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab", 3},
        {Qt::Key_Up, {}, "Up", 4},         {Qt::Key_Down, {}, "Down", 4},
        {Qt::Key_Left, {}, "Left", 2},     {Qt::Key_Right, {}, "Right", 2},
        {Qt::Key_PageUp, {}, "PageUp", 1}, {Qt::Key_PageDown, {}, "PageDown", 1},
        {Qt::Key_Home, {}, "Home", 1},     {Qt::Key_End, {}, "End", 1},
        {Qt::Key_Delete, {}, "Delete", 2}, {Qt::Key_Backspace, {}, "Backspace", 2},
        {Qt::Key_Space, {}, "Space", 3},   {Qt::Key_Enter, {}, "Enter", 1},
        {Qt::Key_F1, {}, "F1", 0.5},       {Qt::Key_A, {}, "a", 1},
        {Qt::Key_7, {}, "7", 1},           {Qt::Key_Period, {}, ".", 1},
        {Qt::Key_Minus, {}, "-", 1},       {Qt::Key_Comma, {}, ",", 1},
    };
    static const char AltLetters[] = "ACDEFHIMNOSUXYB";
    // Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo (in the main window and the
    // statement window).
    static const Qt::Key ControlKeys[] = {Qt::Key_E, Qt::Key_P, Qt::Key_I, Qt::Key_1, Qt::Key_2,
                                          Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_6, Qt::Key_A,
                                          Qt::Key_Z, Qt::Key_Z, Qt::Key_Y};
    Qt::Key key = Qt::Key_Tab;
    Qt::KeyboardModifiers modifiers;
    QString name;
    const int family = anyKey ? pick(10) : 0;
    if (family == 8) {
        const char letter = AltLetters[pick(int(sizeof(AltLetters) - 1))];
        key = Qt::Key(Qt::Key_A + (letter - 'A'));
        modifiers = Qt::AltModifier;
        name = QStringLiteral("Alt+") + QLatin1Char(letter);
    } else if (family == 9) {
        key = ControlKeys[pick(int(std::size(ControlKeys)))];
        modifiers = Qt::ControlModifier;
        if (key == Qt::Key_Z && chance(0.3))
            modifiers |= Qt::ShiftModifier;
        name = QKeySequence(QKeyCombination(modifiers, key)).toString();
    } else {
        std::vector<double> weights;
        for (const Key& each : keys)
            weights.push_back(each.weight);
        const Key& chosen = keys[weighted(weights)];
        key = chosen.key;
        modifiers = chosen.modifiers;
        name = QString::fromLatin1(chosen.name);
    }
    return {QStringLiteral("key %1").arg(name),
            [window = QPointer<QWidget>(window), key, modifiers] {
                if (!window || !window->isVisible())
                    return;
                QWidget* focus = window->focusWidget();
                QWidget* target = focus && focus->window() == window ? focus : window.data();
                QTest::keyClick(target, key, modifiers);
            }};
}

// Texts of every kind a user types, and some no user should: empty, blanks,
// numbers in every form, signs, dots and commas, dates right and wrong,
// letters beyond ASCII and beyond Windows-1252, and very long ones.
QString Monkey::randomText()
{
    static const QStringList samples = {
        QString(),
        QStringLiteral(" "),
        QStringLiteral("   "),
        QStringLiteral("0"),
        QStringLiteral("12"),
        QStringLiteral("12.34"),
        QStringLiteral("-5"),
        QStringLiteral("+7.5"),
        QStringLiteral("1,234.56"),
        QStringLiteral("1.234,56"),
        QStringLiteral("..,,"),
        QStringLiteral("-"),
        QStringLiteral("."),
        QStringLiteral("$100"),
        QStringLiteral("1e9"),
        QStringLiteral("922337203685477.5807"),
        QStringLiteral("99999999999999999999"),
        QStringLiteral("0.00001"),
        QStringLiteral("05/17/24"),
        QStringLiteral("13/45/99"),
        QStringLiteral("02/30/24"),
        QStringLiteral("Visa"),
        QStringLiteral("Caf\u00e9 M\u00fcller"),
        QStringLiteral("\u20ac 5"),
        QStringLiteral("\u041c\u043e\u0441\u043a\u0432\u0430"),
        QStringLiteral("\u2713 ok"),
        QStringLiteral("tab\there"),
        QStringLiteral("HOUSE"),
        QStringLiteral("a\"b'c"),
        QStringLiteral("<b>bold</b>"),
        QStringLiteral("%1 %n"),
    };
    const int kind = pick(4);
    if (kind == 0) {
        // Very long: past any field's width, sometimes past the format's
        // limits of a text.
        const int length = chance(0.1) ? 40000 : 60 + pick(600);
        QString text;
        text.reserve(length);
        for (int i = 0; i < length; ++i)
            text.append(QChar(u'a' + (i % 26)));
        return text;
    }
    if (kind == 1) {
        QString digits;
        const int length = 1 + pick(12);
        for (int i = 0; i < length; ++i)
            digits.append(QChar(u'0' + pick(10)));
        if (chance(0.3))
            digits.insert(pick(int(digits.size())), u'.');
        if (chance(0.2))
            digits.prepend(u'-');
        return digits;
    }
    return samples[pick(int(samples.size()))];
}

Monkey::Step Monkey::typeStep(QWidget* box)
{
    const QString text = randomText();
    const bool replace = chance(0.6);
    // Long texts come from the clipboard, as a user brings them; short ones
    // mostly key by key.
    const bool paste = text.size() > 40 || chance(0.15);
    const QString shown =
        text.size() > 40 ? text.left(40) + QStringLiteral("... (%1 characters)").arg(text.size())
                         : text;
    return {QStringLiteral("%1 \"%2\" into %3")
                .arg(paste ? QStringLiteral("paste") : QStringLiteral("type"), shown, nameOf(box)),
            [this, box = QPointer<QWidget>(box), text, replace, paste] {
                if (!box || !usable(box))
                    return;
                // Any key may open a message; the steps taken in it end the
                // typing, as a user stops typing to answer.
                const std::int64_t step = m_step;
                const auto goesOn = [&] {
                    return box && usable(box) && box->hasFocus() && m_step == step;
                };
                QTest::mouseClick(box, Qt::LeftButton);
                if (!goesOn())
                    return;
                if (replace)
                    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                if (paste) {
                    QGuiApplication::clipboard()->setText(text);
                    if (goesOn())
                        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                    return;
                }
                for (const QChar c : text) {
                    if (!goesOn())
                        return;
                    if (c == u'\t')
                        QTest::keyClick(box, Qt::Key_Tab);
                    else
                        QTest::sendKeyEvent(QTest::Click, box.data(), Qt::Key_unknown, QString(c),
                                            Qt::NoModifier);
                }
            }};
}

Monkey::Step Monkey::itemStep(QAbstractItemView* view)
{
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    const int rows = model ? model->rowCount(root) : 0;
    const int cols = model ? model->columnCount(root) : 0;
    if (rows == 0 || cols == 0)
        return clickStep(view->viewport(), chance(0.3));
    const int row = pick(rows);
    const int col = pick(cols);
    const bool twice = chance(0.35);
    return {QStringLiteral("%1 line %2, column %3 of %4")
                .arg(twice ? QStringLiteral("double-click") : QStringLiteral("click"))
                .arg(row)
                .arg(col)
                .arg(nameOf(view)),
            [view = QPointer<QAbstractItemView>(view), row, col, twice] {
                if (!view || !usable(view) || !view->model())
                    return;
                const QModelIndex index = view->model()->index(row, col, view->rootIndex());
                if (!index.isValid())
                    return;
                view->scrollTo(index);
                const QRect shown = view->visualRect(index) & view->viewport()->rect();
                if (shown.isEmpty())
                    return;
                QPointer<QWidget> port = view->viewport();
                QTest::mouseClick(port, Qt::LeftButton, {}, shown.center());
                if (twice && port && usable(port)) {
                    QTest::mouseDClick(port, Qt::LeftButton, {}, shown.center());
                    if (port)
                        QTest::mouseRelease(port, Qt::LeftButton, {}, shown.center());
                }
            }};
}

Monkey::Step Monkey::clickStep(QWidget* widget, bool twice)
{
    // Somewhere inside it, not only in its middle: a frame's caption, a
    // list's empty space.
    const QPoint at(pick(std::max(1, widget->width())), pick(std::max(1, widget->height())));
    const QPoint where = qobject_cast<QAbstractButton*>(widget) ? widget->rect().center() : at;
    return {QStringLiteral("%1 %2 (%3)")
                .arg(twice ? QStringLiteral("double-click") : QStringLiteral("click"),
                     nameOf(widget), QString::fromLatin1(widget->metaObject()->className())),
            [widget = QPointer<QWidget>(widget), where, twice] {
                if (!widget || !usable(widget))
                    return;
                QTest::mouseClick(widget, Qt::LeftButton, {}, where);
                if (twice && widget && usable(widget)) {
                    QTest::mouseDClick(widget, Qt::LeftButton, {}, where);
                    if (widget)
                        QTest::mouseRelease(widget, Qt::LeftButton, {}, where);
                }
            }};
}

} // namespace varnet::monkey
