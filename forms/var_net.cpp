/*
 * Runs the main window: it builds the menus, tool strip, selection lists and two grids, and opens,
 * saves and closes the book held in the shared BookState. A pick in a list goes to its handler,
 * which updates the current card, month or year and calls RedrawView(); that asks the book module
 * for a GridView and lays it out in the grids. Positions the program sets itself pass through the
 * same handlers, so they are wrapped in a ListGuard to stop them drawing. The positions of the
 * last drawn view are kept, so a refused pick can be undone. Commands that discard a book go
 * through offerToSave() first.
 */
#include "forms/var_net.h"

#include "book/ansi.h"
#include "book/bookfile.h"
#include "book/cardbook.h"
#include "book/figures.h"
#include "book/openbook.h"
#include "book/views.h"
#include "forms/formdlg.h"
#include "forms/new.h"
#include "platform/grid.h"
#include "platform/look.h"
#include "platform/menus.h"
#include "platform/opendialog.h"
#include "platform/pictures.h"
#include "platform/twips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <array>

namespace varnet::forms {

using namespace platform;

namespace {

const QString Caption = QStringLiteral("Varnet 1.0");
const QString BookFilter = QStringLiteral("Varnet (*.VNT)|*.VNT");

// Message texts break lines with line feed then carriage return.
const QString Break = QStringLiteral("\n\r");

// Book texts are held as ANSI bytes; they pass through here on their way to a widget or a message.
QString text(const Text& bytes) { return FromAnsi(bytes); }

// A cell for appendRow: tabs inside a text would split it into two cells.
QString cellText(const Text& bytes)
{
    QString cell = FromAnsi(bytes);
    cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return cell;
}

// Month and year refusals share this text and differ in the indent of the middle line:
// monthSelected() passes 9 blanks, yearSelected() passes 10.
QString futureMonthMessage(int blanksBeforeInformation)
{
    return QStringLiteral("      Cannot display") + Break + Break +
           QString(blanksBeforeInformation, QLatin1Char(' ')) + QStringLiteral("information") +
           Break + Break + QStringLiteral("      for future months.");
}

} // namespace

// While a guard lives, the list handlers take the current card, month and year
// from positions the program sets but draw nothing. DialogOK is down while the
// lists are set, as the statement window expects of the shared flag, and up
// again afterwards.
class MainForm::ListGuard {
public:
    // The depth is a count, not a flag, so guards may nest: with two alive it is 2, and the end of
    // the inner one leaves 1, which still keeps the handlers from drawing.
    explicit ListGuard(MainForm& form)
        : m_form(form)
    {
        ++m_form.m_guardDepth;
        m_form.m_state.DialogOK = false;
    }
    ~ListGuard()
    {
        // The last guard to end raises DialogOK whatever it was before. Code that needs the flag
        // down after setting lists must lower it again itself, as onLoad() does.
        if (--m_form.m_guardDepth == 0)
            m_form.m_state.DialogOK = true;
    }
    // A copied guard would count down twice for one count up, leaving the depth wrong for the rest
    // of the run.
    ListGuard(const ListGuard&) = delete;
    ListGuard& operator=(const ListGuard&) = delete;

private:
    MainForm& m_form;
};

// The state and the messenger are kept by reference and must outlive the window. An empty clock
// falls back to the system date; a fixed one makes the future-month checks and the starting month
// repeatable.
MainForm::MainForm(BookState& state, Messenger& messenger, QString commandLineBook, Clock today)
    : Form(QStringLiteral("MainForm"), Kind::MainWindow)
    , m_state(state)
    , m_messenger(messenger)
    , m_commandLineBook(std::move(commandLineBook))
    , m_today(today ? std::move(today) : Clock([] { return QDate::currentDate(); }))
    , m_figures(std::make_unique<FigureIndex>())
{
    setWindowTitle(Caption);
    setWindowIcon(QIcon(pictures::ProgramIcon));
    setClientSizeTwips(9990, 5700);
    setBackColor(this, fromVbColor(0x00E0E0E0));
    setBackColor(client(), fromVbColor(0x00E0E0E0));
    setFont(uiFont(9.75));

    // The three build steps create the widgets the tab order below refers to, so they must run
    // before it.
    buildMenus();
    buildToolStrip();
    buildGrids();

    setTabOrder(m_grid, m_picture2);
    setTabOrder(m_picture2, m_picture3);
    setTabOrder(m_picture3, m_picture4);
    setTabOrder(m_picture4, m_picture5);
    setTabOrder(m_picture5, m_picture7);
    setTabOrder(m_picture7, m_lstCard);
    setTabOrder(m_lstCard, m_lstDisp);
    setTabOrder(m_lstDisp, m_lstMonth);
    setTabOrder(m_lstMonth, m_lstYear);

    m_newForm = std::make_unique<NewForm>(m_state, m_messenger, this);
}

// Defined here, where the includes above give the full types that the owning pointers have to
// delete.
MainForm::~MainForm() = default;

void MainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    QMenu* file = addMenu(bar, QStringLiteral("MenuFile"), QStringLiteral("&File"));
    connect(addItem(file, QStringLiteral("NewItem"), QStringLiteral("&New...")),
            &QAction::triggered, this, &MainForm::NewCommand);
    connect(addItem(file, QStringLiteral("OpenItem"), QStringLiteral("&Open...")),
            &QAction::triggered, this, &MainForm::OpenCommand);
    connect(addItem(file, QStringLiteral("SaveItem"), QStringLiteral("&Save...")),
            &QAction::triggered, this, [this] { SaveCommand(); });
    addSeparator(file, QStringLiteral("Sep1"));
    connect(addItem(file, QStringLiteral("ExitItem"), QStringLiteral("E&xit")), &QAction::triggered,
            this, &MainForm::ExitCommand);

    QMenu* card = addMenu(bar, QStringLiteral("MenuCC"), QStringLiteral("&Credit Card"));
    addItem(card, QStringLiteral("AddItem"), QStringLiteral("&Add"));
    addItem(card, QStringLiteral("DelItem"), QStringLiteral("&Delete"));
    m_editItem = addSubmenu(card, QStringLiteral("EditItem"), QStringLiteral("&Edit"));
    // The array reports a click by its index in the order of the add() calls, so inserting an
    // entry before Monthly Statements would shift the index 2 tested below.
    m_accBankMonthItem = new MenuItemArray(QStringLiteral("AccBankMonthItem"), this);
    m_accBankMonthItem->add(m_editItem, QStringLiteral("&Account Data"));
    m_accBankMonthItem->add(m_editItem, QStringLiteral("&Bank Data"));
    m_accBankMonthItem->add(m_editItem, QStringLiteral("&Monthly Statements"));
    connect(m_accBankMonthItem, &MenuItemArray::clicked, this, [this](int index) {
        if (index == 2)
            Q_EMIT statementRequested();
    });

    QMenu* help = addMenu(bar, QStringLiteral("MenuHelp"), QStringLiteral("&Help"));
    m_itemHelp = new MenuItemArray(QStringLiteral("ItemHelp"), this);
    m_itemHelp->add(help, QStringLiteral("&Contents"));
    m_itemHelp->add(help, QStringLiteral("&Search For Help On..."));
    m_itemHelp->add(help, QStringLiteral("&About Varnet 1.0"));
}

void MainForm::buildToolStrip()
{
    m_picture1 = addControl<QWidget>(client(), QStringLiteral("Picture1"), 90, 45, 9825, 855);
    setBackColor(m_picture1, fromVbColor(0x00C0C0C0));

    // Each row holds the address of a member pointer, which the loop fills with the button it
    // creates. The edge table further down copies those pointers by value, so it has to come after
    // the loop.
    struct ButtonLayout {
        PictureButton** button;
        const char16_t* name;
        int left;
        int height;
        quint32 color; // 0 = the default background
        const QString& icon;
        const char16_t* description;
    };
    const std::array<ButtonLayout, 5> buttons = {{
        {&m_picture2, u"Picture2", 90, 615, 0x0000FFFF, pictures::NewBook, u"New book"},
        {&m_picture3, u"Picture3", 750, 615, 0x000000FF, pictures::OpenBook, u"Open a book"},
        {&m_picture4, u"Picture4", 1410, 630, 0x0000FF00, pictures::SaveBook, u"Save the book"},
        {&m_picture5, u"Picture5", 2400, 615, 0x00FF0000, pictures::Statement,
         u"Monthly statement"},
        {&m_picture7, u"Picture7", 3330, 615, 0, pictures::Exit, u"Exit Varnet"},
    }};
    for (const ButtonLayout& layout : buttons) {
        auto* button = addControl<PictureButton>(m_picture1, QString::fromUtf16(layout.name),
                                                 layout.left, 105, 555, layout.height);
        if (layout.color != 0)
            button->setBackColor(fromVbColor(layout.color));
        button->setIcon(QIcon(layout.icon));
        button->setDescription(QString::fromUtf16(layout.description));
        *layout.button = button;
    }

    // The 3-D edges one pixel outside each picture button: left, top, right,
    // bottom, as (x1, y1, x2, y2) in twips.
    struct EdgeLayout {
        // Worked for Picture2: it starts at 90, 105 and measures 555 by 615, so it ends at 645,
        // 720. With 15 twips to a pixel at 96 dpi, its edges lie at 75, 90, 660 and 735. Moving or
        // resizing a button means changing its row here too.
        PictureButton* button;
        int firstLine;
        std::array<std::array<int, 4>, 4> lines;
    };
    // clang-format off
    const std::array<EdgeLayout, 5> edges = {{
        {m_picture2, 5, {{{75, 90, 75, 720}, {75, 90, 645, 90}, {660, 90, 660, 705}, {90, 735, 660, 735}}}},
        {m_picture3, 9, {{{735, 90, 735, 720}, {735, 90, 1305, 90}, {1320, 90, 1320, 705}, {750, 720, 1320, 720}}}},
        {m_picture4, 17, {{{1395, 90, 1395, 720}, {1395, 90, 1965, 90}, {1980, 90, 1980, 720}, {1410, 750, 1980, 750}}}},
        {m_picture5, 13, {{{2385, 90, 2385, 720}, {2385, 90, 2955, 90}, {2970, 90, 2970, 705}, {2400, 735, 2970, 735}}}},
        {m_picture7, 1, {{{3315, 90, 3315, 720}, {3315, 90, 3885, 90}, {3900, 90, 3900, 705}, {3330, 735, 3900, 735}}}},
    }};
    // clang-format on
    for (const EdgeLayout& layout : edges) {
        std::array<Line*, 4> lines{};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto* line = new Line(m_picture1);
            // The names run on from firstLine: Picture2 has Line5 to Line8. The five starts 1, 5,
            // 9, 13 and 17 are four apart, which keeps all twenty names distinct.
            line->setObjectName(QStringLiteral("Line%1").arg(layout.firstLine + int(i)));
            line->setThickness(2);
            const auto& p = layout.lines[i];
            line->setPoints(p[0], p[1], p[2], p[3]);
            lines[i] = line;
        }
        const ButtonEdges buttonEdges{lines[0], lines[1], lines[2], lines[3]};
        buttonEdges.showRaised();
        buttonEdges.follow(layout.button);
    }

    connect(m_picture2, &PictureButton::clicked, this, &MainForm::NewCommand);
    connect(m_picture3, &PictureButton::clicked, this, &MainForm::OpenCommand);
    connect(m_picture4, &PictureButton::clicked, this, [this] { SaveCommand(); });
    connect(m_picture5, &PictureButton::clicked, this, [this] { Q_EMIT statementRequested(); });
    connect(m_picture7, &PictureButton::clicked, this, &MainForm::ExitCommand);

    const QColor blue = fromVbColor(0x00FF0000);
    const QColor red = fromVbColor(0x000000FF);
    m_lstDisp = addControl<ComboList>(m_picture1, QStringLiteral("lstDisp"), 4245, 15, 3330, 360);
    setForeColor(m_lstDisp, blue);
    m_lstDisp->setFont(uiFont(9.75));
    m_lstCard = addControl<ComboList>(m_picture1, QStringLiteral("lstCard"), 4245, 420, 3330, 360);
    setForeColor(m_lstCard, blue);
    m_lstMonth = addControl<ComboList>(m_picture1, QStringLiteral("lstMonth"), 7920, 30, 1560, 360);
    setForeColor(m_lstMonth, red);
    m_lstYear = addControl<ComboList>(m_picture1, QStringLiteral("lstYear"), 8250, 420, 975, 360);
    setForeColor(m_lstYear, red);

    // The handlers are connected while the lists are still empty, so onLoad() has to fill them
    // under a ListGuard.
    connect(m_lstCard, &ComboList::selected, this, &MainForm::cardSelected);
    connect(m_lstMonth, &ComboList::selected, this, &MainForm::monthSelected);
    connect(m_lstYear, &ComboList::selected, this, &MainForm::yearSelected);
    connect(m_lstDisp, &ComboList::selected, this, &MainForm::displaySelected);
}

void MainForm::buildGrids()
{
    m_grid = new Grid(client(), 1);
    m_grid->setObjectName(QStringLiteral("Grid"));
    placeTwips(m_grid, 90, 990, 9825, 4215);
    m_grid->setFont(uiFont(9.75));
    m_grid->setCols(7);

    // The totals grid is a separate single row below the main grid. It needs the same column count
    // and widths as the grid above for each total to stand under its column, and it shows no
    // scroll bars of its own.
    m_gridTotals = new Grid(client(), 0);
    m_gridTotals->setObjectName(QStringLiteral("gridTotals"));
    placeTwips(m_gridTotals, 105, 5310, 9795, 285);
    m_gridTotals->setFont(uiFont(9.75));
    m_gridTotals->setRows(1);
    m_gridTotals->setCols(7);
    m_gridTotals->setScrollBarsShown(false);
}

// Fills the month, year and view lists and leaves the window with an empty overview and its book
// controls off. A book from the command line is left to a later turn of the event loop.
void MainForm::onLoad()
{
    m_helpFile =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("varnet10.hlp"));
    m_state.BookPath.clear();

    const QDate today = m_today();
    m_thisYearText = today.toString(QStringLiteral("yyyy"));
    m_state.CurrentYear = today.year();

    CenterForm(this);

    {
        ListGuard guard(*this);
        for (int month = 1; month <= 12; ++month)
            m_lstMonth->addItem(text(MonthName(month)));
        // Five years are listed, the current one last: in 2024 they are 2020 to 2024, so position
        // 4 is this year. openBookFile() relies on the same start of four years back.
        for (int year = today.year() - 4; year <= today.year(); ++year)
            m_lstYear->addItem(QString::number(year));
        m_lstYear->setListIndex(4);
        m_lstMonth->setListIndex(today.month() - 1);
        // The month and year handlers each read the other list as well, so between the two calls
        // above the state can mix old and new values. It is set outright once both lists stand
        // right.
        m_state.setCurrentMonth(today.month());
        m_state.CurrentYear = today.year();
        for (const char16_t* view : {u"Monthly Statement", u"Yearly Data", u"Card Information",
                                     u"Payment Details", u"Purchase Details", u"Advance Details"})
            m_lstDisp->addItem(QString::fromUtf16(view));
        m_lstDisp->setListIndex(0);
    }
    // The guard of the lists stays down until a book is in use.
    m_state.DialogOK = false;

    SetupOverviewGrid();
    setBookControlsEnabled(false);

    // A zero timer runs the slot from the event loop, after this method has returned, so the
    // window is fully set up before a book or an error message appears.
    if (!m_commandLineBook.isEmpty())
        QTimer::singleShot(0, this, &MainForm::openCommandLineBook);
}

void MainForm::setBookControlsEnabled(bool enabled)
{
    m_lstDisp->setEnabled(enabled);
    m_lstCard->setEnabled(enabled);
    m_lstMonth->setEnabled(enabled);
    m_lstYear->setEnabled(enabled);
    m_picture5->setEnabled(enabled);
    // A submenu is greyed through the action that stands for it in its parent menu.
    m_editItem->menuAction()->setEnabled(enabled);
}

void MainForm::setCaption(const QString& caption) { setWindowTitle(caption); }

// A book named on the command line is opened as Open would open it, so that it
// is never overwritten unread. A name that does not exist yet starts an empty
// book under that name.
void MainForm::openCommandLineBook()
{
    const QString path = m_commandLineBook;
    if (!QFileInfo::exists(path)) {
        // emptyBook() leaves the path and title alone, so both are set after it. Nothing is
        // written here; the first Save creates the file under this name.
        emptyBook();
        m_state.BookPath = EncodeBookPath(path);
        m_state.BookTitle = ToAnsi(QFileInfo(path).fileName());
        setCaption(Caption + QStringLiteral(" - ") + text(m_state.BookTitle));
        return;
    }
    m_state.LoadFailed = false;
    openBookFile(path);
}

// Replaces the book on the screen without asking, so callers must have offered to save it. On
// success it shows the overview for last month; on failure it leaves an empty, nameless book with
// its controls disabled.
void MainForm::openBookFile(const QString& path)
{
    m_state.BookPath = EncodeBookPath(path);
    const Result<OpenBook> loaded = LoadBookFile(path);
    if (!loaded) {
        // LoadFailed tells a failed or cancelled open from a good one. Both callers lower it
        // before they get here, since success does not reset it.
        m_state.LoadFailed = true;
        m_state.MessageResult = true;
        m_messenger.tell(QStringLiteral("Incompatible or corrupted File."), Picture::Information);
        emptyBook();
        // The file was never read, so a later Save must not write over it.
        m_state.BookPath.clear();
        m_state.BookTitle.clear();
        setBookControlsEnabled(false);
        setCaption(Caption + QStringLiteral(" - "));
        return;
    }

    m_state.Book = loaded.value().book();
    m_state.BookTitle = loaded.value().title();
    m_state.CurrentCard = 1;
    setBookControlsEnabled(true);
    // A book without cards has no first card to be the current one.
    clampCurrentCard();
    // The book opens on the last complete month. In January 2024 that is December 2023: month
    // position 11 and year position 2023 - (2024 - 4) = 3, so the year list has to move as well.
    const QDate lastMonth = m_today().addMonths(-1);
    {
        ListGuard guard(*this);
        const int yearPosition = lastMonth.year() - (m_today().year() - 4);
        m_lstMonth->setListIndex(lastMonth.month() - 1);
        m_lstYear->setListIndex(yearPosition);
        m_state.setCurrentMonth(lastMonth.month());
        m_state.CurrentYear = lastMonth.year();
        // The recorded positions are set by hand because this path draws through FillOverview()
        // and not RedrawView(), which would otherwise record them. Without this a refused month
        // would go back to a stale position.
        m_state.MonthListIndex = lastMonth.month() - 1;
        m_state.YearListIndex = yearPosition;
        m_lstDisp->setListIndex(0);
    }
    m_viewIndex = 0;
    m_cardListIndex = 0;
    SetupOverviewGrid();
    FillOverview();
    setCaption(Caption + QStringLiteral(" - (") + text(m_state.BookTitle).toLower() +
               QStringLiteral(")"));
}

// Empties the book: no cards or records, nothing unsaved, and the empty
// overview on the screen, named so in the view list.
void MainForm::emptyBook()
{
    m_state.Book.clear();
    m_state.DataChanged = false;
    // The clamp needs the emptied book: with a count of 0 it sets the current card to 0, meaning
    // none.
    clampCurrentCard();
    m_lstCard->clear();
    SetupOverviewGrid();
    clearTotals();
    {
        ListGuard guard(*this);
        m_lstDisp->setListIndex(0);
    }
    m_viewIndex = 0;
}

// CurrentCard counts from 1, with 0 for no card, while m_cardListIndex counts from 0. With three
// cards left, card 5 becomes 3 and list index 4 becomes 2; with none left both become 0. A current
// card of 0 is not raised when cards exist again.
void MainForm::clampCurrentCard()
{
    const int count = m_state.Book.Cards.count();
    if (m_state.CurrentCard > count)
        m_state.CurrentCard = count;
    if (m_cardListIndex > count - 1)
        m_cardListIndex = count > 0 ? count - 1 : 0;
}

// The question of Open and New, before the book on the screen is replaced.
QString MainForm::saveBeforeOpeningQuestion() const
{
    return QStringLiteral("Save ") + text(m_state.BookTitle).toLower() +
           QStringLiteral(" before closing it?");
}

// Asks the question when the book has unsaved changes; on Yes saves the book.
// False when the user asked for the save and it did not complete, so the
// caller must not discard the book.
bool MainForm::offerToSave(const QString& question)
{
    // An unchanged book and the answer No both let the caller go on. After Yes the result is that
    // of the save, so a cancelled name dialog or a failed write stops the caller.
    if (!m_state.DataChanged)
        return true;
    m_state.MessageResult = m_messenger.ask(question);
    if (!m_state.MessageResult)
        return true;
    return SaveCommand();
}

void MainForm::NewCommand()
{
    const QString question = saveBeforeOpeningQuestion();
    if (!offerToSave(question))
        return;
    m_state.MessageResult = false;
    // The flag is lowered before the dialog so that leaving it without a confirmation reads as a
    // cancel; the old book then stays as it was.
    m_state.DialogOK = false;
    m_newForm->showModal();
    if (!m_state.DialogOK)
        return;
    // The book is emptied after the dialog has confirmed. The path the dialog chose survives this,
    // as emptyBook() does not touch it, and serves as the title too.
    emptyBook();
    m_state.BookTitle = m_state.BookPath;
    setCaption(Caption + QStringLiteral(" - ") + text(m_state.BookPath));
}

void MainForm::OpenCommand()
{
    m_state.LoadFailed = false;
    const QString question = saveBeforeOpeningQuestion();
    if (!offerToSave(question))
        return;

    const std::optional<QString> path = askOpenFileName(this, BookFilter);
    if (!path) {
        // A cancelled file dialog counts as a failed load for anyone reading LoadFailed, but the
        // book on the screen stays.
        m_state.LoadFailed = true;
        m_state.MessageResult = false;
        return;
    }
    openBookFile(*path);
}

// Returns true when the file has been written. A book without a path first gets one from the New
// dialog.
bool MainForm::SaveCommand()
{
    if (m_state.BookPath.empty()) {
        m_state.MessageResult = true;
        m_state.DialogOK = false;
        m_newForm->showModal();
        // The test is on the path and not on DialogOK: a path still empty means no name was given
        // and there is nowhere to write.
        if (m_state.BookPath.empty())
            return false;
    } else {
        m_state.MessageResult = false;
    }

    const Status saved = SaveCardBook(m_state.Book, DecodeBookPath(m_state.BookPath));
    // On failure DataChanged stays set, so the next Exit, Open or New asks again instead of
    // dropping the changes.
    if (!saved) {
        m_messenger.tell(QStringLiteral("The book could not be saved to ") +
                             DecodeBookPath(m_state.BookPath) + QStringLiteral(":") + Break +
                             Break + saved.error() + Break + Break +
                             QStringLiteral("Its changes are still open in Varnet."),
                         Picture::Exclamation);
        return false;
    }
    m_state.DataChanged = false;
    return true;
}

void MainForm::ExitCommand()
{
    const QString question = QStringLiteral("    Save ") + Break + Break + QStringLiteral("     ") +
                             text(m_state.BookTitle) + Break + Break +
                             QStringLiteral("     before closing it?");
    if (!offerToSave(question))
        return;
    endProgram();
}

void MainForm::onUnload()
{
    const QString question = QStringLiteral("    Save ") + Break + Break + QStringLiteral("     ") +
                             text(m_state.BookTitle).toUpper() + Break + Break +
                             QStringLiteral(" before closing it?");
    if (!offerToSave(question))
        return;
    endProgram();
}

void MainForm::endProgram()
{
    // Both callers have been through offerToSave() by now. The window goes first, then the signal
    // lets the owner of the event loop end it.
    hide();
    Q_EMIT programEnded();
}

// --- Selection -------------------------------------------------------------

int MainForm::yearOfPosition(int position) const { return m_lstYear->itemText(position).toInt(); }

// Comparing within the current year is enough because the year list ends there. In May 2024, June
// 2024 is in the future and June 2023 is not.
bool MainForm::isFutureMonth() const
{
    const QDate today = m_today();
    return m_state.CurrentYear == today.year() && m_state.CurrentMonth > today.month();
}

void MainForm::cardSelected(int position)
{
    // Under a guard the card number is taken but the key is not; the code that set the list is
    // left to rebuild it.
    if (m_guardDepth > 0) {
        m_state.CurrentCard = position + 1;
        return;
    }
    m_state.CurrentCard = position + 1;
    m_state.CurrentKey = m_state.currentMonthKey();
    // The overview and the card information show all cards, so a pick there changes nothing on the
    // screen. It is kept in CurrentCard for the next view that shows one card.
    const int view = m_lstDisp->listIndex();
    if (view == 0 || view == 2)
        return;
    RedrawView();
}

// Takes the new month into the state first, then decides whether the pick stands. A refused pick
// is undone from MonthListIndex.
void MainForm::monthSelected(int position)
{
    m_state.setCurrentMonth(position + 1);
    m_state.CurrentYear = yearOfPosition(m_lstYear->listIndex());
    m_state.CurrentKey = m_state.currentMonthKey();
    if (m_guardDepth > 0)
        return;

    const int view = m_lstDisp->listIndex();
    // The yearly table and the card information do not depend on the month, so a pick there is put
    // back without a message. Elsewhere a future month is refused with one: in May, with April
    // drawn, picking June returns the list to position 3 and the month to 4.
    if (view == 1 || view == 2 || isFutureMonth()) {
        if (isFutureMonth() && view != 1 && view != 2)
            m_messenger.tell(futureMonthMessage(9), Picture::Exclamation);
        // Without the guard, putting the list back would count as a new pick and run this
        // handler's checks again.
        ListGuard guard(*this);
        m_lstMonth->setListIndex(m_state.MonthListIndex);
        m_state.setCurrentMonth(m_state.MonthListIndex + 1);
        m_state.CurrentKey = m_state.currentMonthKey();
        return;
    }
    RedrawView();
}

void MainForm::yearSelected(int position)
{
    m_state.setCurrentMonth(m_lstMonth->listIndex() + 1);
    m_state.CurrentYear = yearOfPosition(position);
    m_state.CurrentKey = m_state.currentMonthKey();
    if (m_guardDepth > 0)
        return;

    // Changing the year can make the chosen month a future one. In March 2024, with November 2023
    // drawn, picking 2024 is refused and the list returns to position 3, which is 2023.
    if (isFutureMonth()) {
        m_messenger.tell(futureMonthMessage(10), Picture::Exclamation);
        ListGuard guard(*this);
        m_lstYear->setListIndex(m_state.YearListIndex);
        m_state.CurrentYear = yearOfPosition(m_state.YearListIndex);
        m_state.CurrentKey = m_state.currentMonthKey();
        return;
    }
    RedrawView();
}

// The position is not needed, as RedrawView() reads it from the list.
void MainForm::displaySelected(int) { RedrawView(); }

// A selection that is refused (a future month, a details view without data)
// puts the lists back on the card, month and year of the view on the screen,
// so those are recorded whenever a view is drawn, and only then: a card chosen
// in a view of all cards counts once a view has been drawn with it.
void MainForm::RedrawView()
{
    if (m_guardDepth > 0)
        return;
    // The card is brought into range before the key is rebuilt, since cards may have gone since
    // the last drawing. ShowDetails() looks its records up by this key.
    clampCurrentCard();
    m_state.CurrentKey = m_state.currentMonthKey();
    // Called after a view has been drawn; these four values are what setListsBack() and the
    // refusals return to.
    const auto drawn = [this](int view) {
        m_viewIndex = view;
        m_state.MonthListIndex = m_lstMonth->listIndex();
        m_state.YearListIndex = m_lstYear->listIndex();
        m_cardListIndex = m_state.hasCurrentCard() ? m_state.CurrentCard - 1 : 0;
    };
    const int position = m_lstDisp->listIndex();
    switch (position) {
    case 0:
        ShowOverview();
        drawn(0);
        return;
    case 1:
        ShowYearTable();
        drawn(1);
        return;
    case 2:
        ShowCardDetails();
        drawn(2);
        return;
    case 3:
    case 4:
    case 5: {
        // After a refusal m_viewIndex still names the view on the screen, so the view list goes
        // back to it. After a success it already names the new view, and the same call changes
        // nothing.
        if (ShowDetails(position))
            drawn(position);
        ListGuard guard(*this);
        m_lstDisp->setListIndex(m_viewIndex);
        return;
    }
    default:
        return;
    }
}

// Undoes a refused details view: lists and state return to the last drawn view. The view list
// itself is put back by RedrawView().
void MainForm::setListsBack()
{
    ListGuard guard(*this);
    m_lstYear->setListIndex(m_state.YearListIndex);
    m_lstMonth->setListIndex(m_state.MonthListIndex);
    // An empty list has no position to select, and a recorded position past the end is cut to the
    // last entry.
    if (m_lstCard->count() > 0)
        m_lstCard->setListIndex(std::min(m_cardListIndex, m_lstCard->count() - 1));
    // Each list set above ran its handler while the other lists might still hold the refused pick,
    // so the state is written again from the recorded positions, with the key last.
    m_state.CurrentYear = yearOfPosition(m_state.YearListIndex);
    m_state.setCurrentMonth(m_state.MonthListIndex + 1);
    m_state.CurrentCard = m_state.Book.Cards.isEmpty() ? 0 : m_cardListIndex + 1;
    m_state.CurrentKey = m_state.currentMonthKey();
}

// --- Views -----------------------------------------------------------------

void MainForm::SetupGrid(int rows, int cols)
{
    // Dropping every data row first leaves the spacer row empty.
    m_grid->setRows(1);
    m_grid->setRows(rows);
    m_grid->setCols(cols);
    m_gridTotals->setCols(cols);
    // Column 0 is skipped, so a view that wants it centred sets that itself.
    for (int col = 1; col < cols; ++col) {
        for (Grid* grid : {m_grid, m_gridTotals}) {
            grid->setHeadingAlignment(col, Qt::AlignHCenter);
            grid->setColAlignment(col, Qt::AlignHCenter);
        }
    }
    m_grid->setRowHeight(0, 400);
    m_gridTotals->setRowHeight(0, std::min(400, heightTwips(m_gridTotals)));
    m_grid->setRowHeight(1, 50);
}

void MainForm::SetupOverviewGrid()
{
    m_gridTotals->setVisible(true);
    SetupGrid(2, 7);
    static constexpr std::array<int, 7> widths = {2700, 1200, 1200, 1200, 1000, 1050, 1100};
    const std::vector<Text> headings = OverviewHeadings();
    // The headings are indexed without a check, so OverviewHeadings() must supply at least seven.
    // Both grids get the same widths, which keeps the totals under their columns.
    for (int col = 0; col < 7; ++col) {
        const int width = widths[std::size_t(col)];
        m_grid->setHeadingAlignment(col, Qt::AlignHCenter);
        m_gridTotals->setHeadingAlignment(col, Qt::AlignHCenter);
        m_grid->setCellText(0, col, text(headings[std::size_t(col)]));
        m_grid->setColWidth(col, width);
        m_gridTotals->setColWidth(col, width);
    }
    // This comes after SetupGrid(), which would set the heading row back to 400.
    m_grid->setRowHeight(0, 500);
    // The totals line is only as high as its grid; a taller row would be cut.
    m_gridTotals->setRowHeight(0, heightTwips(m_gridTotals));
    m_gridTotals->setCellText(0, 0, QStringLiteral("Totals"));
}

void MainForm::clearTotals()
{
    // Starts at column 1 to keep the word Totals in column 0.
    for (int col = 1; col < m_gridTotals->cols(); ++col)
        m_gridTotals->setCellText(0, col, QString());
}

void MainForm::appendRows(const GridView& view)
{
    for (const auto& row : view.Rows) {
        QString line;
        for (std::size_t col = 0; col < row.size(); ++col) {
            // Tabs go between cells, so a row of three cells has two. An empty cell still gets its
            // tab, which keeps the later cells in their columns.
            if (col > 0)
                line += QLatin1Char('\t');
            line += cellText(row[col]);
        }
        m_grid->appendRow(line);
    }
}

// Empties the card list and fills it with `labels`.
void MainForm::fillCardList(const std::vector<Text>& labels)
{
    // Drawing the overview refills this list; without the guard a position change during the
    // refill could start another drawing from inside the first.
    ListGuard guard(*this);
    m_lstCard->clear();
    for (const Text& label : labels)
        m_lstCard->addItem(text(label));
}

void MainForm::FillOverview()
{
    const GridView view =
        Overview(m_state.Book, *m_figures, m_state.CurrentYear, m_state.CurrentMonth);
    // The key left behind is that of the last card, not the current one. Code that needs the
    // current card's key has to rebuild it, as RedrawView() and the list handlers do.
    m_state.CurrentKey =
        MonthKey(m_state.CurrentYear, m_state.Book.Cards.count(), m_state.CurrentMonth);
    fillCardList(view.CardLabels);
    appendRows(view);
    if (!view.Rows.empty())
        m_grid->removeRow(1);
    for (int col = 1; col <= 6; ++col)
        m_grid->setColAlignment(col, Qt::AlignHCenter);
    // Totals[0] is skipped because column 0 already carries its label.
    for (std::size_t col = 1; col < view.Totals.size(); ++col)
        m_gridTotals->setCellText(0, int(col), text(view.Totals[col]));
}

void MainForm::ShowOverview()
{
    // Updates are held off until the grid is complete, so the half-built steps are not painted.
    // Each path that switches them off must switch them on again.
    m_grid->setUpdatesEnabled(false);
    SetupOverviewGrid();
    {
        ListGuard guard(*this);
        m_lstDisp->setListIndex(0);
    }
    FillOverview();
    m_grid->setUpdatesEnabled(true);
}

void MainForm::ShowYearTable()
{
    m_grid->setUpdatesEnabled(false);
    SetupGrid(2, 5);
    // The four figure columns share what column 0 and a margin leave. Coming from the overview,
    // that is about 9825 - 2700 - 255 = 6870, or 1717 each.
    const int w = widthTwips(m_grid) - m_grid->colWidth(0) - 255;
    for (int col = 1; col <= 4; ++col) {
        m_grid->setColWidth(col, w / 4);
        m_gridTotals->setColWidth(col, w / 4);
    }
    const GridView view =
        YearTable(m_state.Book, *m_figures, m_state.CurrentYear, m_state.CurrentCard);
    for (int col = 0; col < int(view.Headings.size()); ++col)
        m_grid->setCellText(0, col, text(view.Headings[std::size_t(col)]));
    m_gridTotals->setVisible(true);
    {
        ListGuard guard(*this);
        m_lstDisp->setListIndex(1);
    }
    appendRows(view);
    // The table covers a whole year, so the key is set to December of the current card.
    m_state.CurrentKey = MonthKey(m_state.CurrentYear, m_state.CurrentCard, 12);
    m_grid->removeRow(1);
    {
        ListGuard guard(*this);
        // This view is about one card, so the card list shows which; -1 leaves nothing selected in
        // a book without cards.
        m_lstCard->setListIndex(m_state.hasCurrentCard() ? m_state.CurrentCard - 1 : -1);
    }
    for (std::size_t col = 1; col < view.Totals.size(); ++col)
        m_gridTotals->setCellText(0, int(col), text(view.Totals[col]));
    m_grid->setUpdatesEnabled(true);
}

void MainForm::ShowCardDetails()
{
    m_grid->setUpdatesEnabled(false);
    const GridView view = CardDetails(m_state.Book);
    fillCardList(view.CardLabels);

    SetupGrid(2, 13);
    // A seventh of the usable height, about (4215 - 255) / 7 = 565 twips. It replaces the heights
    // SetupGrid() gave the heading and the spacer.
    const int rowHeight = (heightTwips(m_grid) - 255) / 7;
    m_grid->setRowHeight(0, rowHeight);
    m_grid->setRowHeight(1, rowHeight);
    // With a usable width of about 9570, q is 2393, s is 1595 and t is 684. The thirteen widths
    // then add up to some 24700, well over twice the grid, so the view extends past its right
    // edge.
    const double w = widthTwips(m_grid) - 255;
    const int q = int(std::lround(w / 4));
    const int s = int(std::lround(w / 6));
    const int t = int(std::lround(w / 14));
    const std::array<int, 13> widths = {q + 1100, q + 400, s - 300,  s - 500,     s - 500,
                                        q - 500,  q - 500, q + 2000, 2 * t + 600, t,
                                        2 * t,    2 * t,   2 * t};
    for (int col = 0; col < 13; ++col) {
        m_grid->setColWidth(col, widths[std::size_t(col)]);
        m_grid->setCellText(0, col, text(view.Headings[std::size_t(col)]));
    }
    appendRows(view);
    // Card data has no sums. The overview and the yearly table show the totals grid again when
    // they are drawn.
    m_gridTotals->setVisible(false);
    if (!view.Rows.empty())
        m_grid->removeRow(1);
    {
        ListGuard guard(*this);
        m_lstDisp->setListIndex(2);
    }
    m_grid->setUpdatesEnabled(true);
}

// Draws payments, purchases or advances for CurrentKey, which must be up to date. Returns false,
// with the lists put back, when there are no records.
bool MainForm::ShowDetails(int position)
{
    // List positions 3, 4 and 5 become kinds 0, 1 and 2, so the last three entries of the view
    // list must stay in the order of DetailsKind.
    const int kind = position - 3;
    const GridView view = Details(m_state.Book, DetailsKind(kind), m_state.CurrentKey);
    // Tested before the grid is touched, so a refusal leaves the earlier view intact. Without a
    // current card there is no card to name, and the message gives just the month and year.
    if (view.Rows.empty()) {
        const QString message =
            m_state.hasCurrentCard()
                ? text(NoDataMessage(m_state.Book.Cards.at(m_state.CurrentCard),
                                     m_state.CurrentMonthName, m_state.CurrentYear))
                : QStringLiteral("    No data exists for: ") + Break + Break +
                      QStringLiteral("      ") + Break + QStringLiteral("      ") +
                      text(m_state.CurrentMonthName) + QStringLiteral(", ") +
                      QString::number(m_state.CurrentYear);
        m_messenger.tell(message, Picture::Information);
        setListsBack();
        return false;
    }

    m_grid->setUpdatesEnabled(false);
    SetupGrid(2, 4);
    appendRows(view);
    {
        ListGuard guard(*this);
        m_lstDisp->setListIndex(position);
    }
    ShowDetailsHeadings(view.Headings);
    // The spacer can go without a test here, because an empty result has already returned above.
    m_grid->removeRow(1);
    m_grid->setUpdatesEnabled(true);
    return true;
}

void MainForm::ShowDetailsHeadings(const std::vector<std::string>& headings)
{
    m_gridTotals->setVisible(false);
    for (int col = 0; col < 4; ++col) {
        m_grid->setHeadingAlignment(col, Qt::AlignHCenter);
        m_grid->setColAlignment(col, Qt::AlignHCenter);
    }
    // Row 0 holds the headings and is separate from the data, so this can run after the rows have
    // been appended. The four widths add up to 9600 of the grid's 9825 twips.
    m_grid->setRowHeight(0, 400);
    const std::array<int, 4> widths = {1200, 3600, 3600, 1200};
    for (int col = 0; col < 4; ++col) {
        m_grid->setColWidth(col, widths[std::size_t(col)]);
        m_grid->setCellText(0, col, text(headings[std::size_t(col)]));
    }
}

} // namespace varnet::forms
