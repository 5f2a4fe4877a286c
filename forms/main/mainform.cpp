#include "forms/main/mainform.h"

#include "book/editing/bookchange.h"
#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/editing/statement.h"
#include "book/figures/find.h"
#include "book/figures/household.h"
#include "book/figures/views.h"
#include "book/import/statementimport.h"
#include "book/records/ansi.h"
#include "forms/cards/cardavform.h"
#include "forms/help/aboutform.h"
#include "forms/history/bookhistory.h"
#include "forms/household/householdcommands.h"
#include "forms/import/importcommands.h"
#include "forms/main/cardcommands.h"
#include "forms/main/filecommands.h"
#include "forms/main/findform.h"
#include "forms/main/recentbooks.h"
#include "forms/main/viewcommands.h"
#include "forms/main/viewgrid.h"
#include "forms/messages/futuremonth.h"
#include "forms/messages/messenger.h"
#include "forms/statement/addform.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "platform/help.h"
#include "platform/look.h"
#include "platform/menus.h"
#include "platform/pictures.h"
#include "platform/twips.h"
#include "varnet/version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <array>

namespace varnet::forms {

using namespace platform;

namespace {

const QString Caption = ProgramTitle;

// The program's help file (a Qt Help collection), beside the program.
const QString HelpFileName = QStringLiteral("varnet10.qhc");

QString text(const Text& bytes) { return fromAnsi(bytes); }

} // namespace

MainForm::MainForm(OpenBook& book, Messenger& messenger, QString commandLineBook, Clock today)
    : Form(QStringLiteral("MainForm"), Kind::MainWindow)
    , m_book(book)
    , m_messenger(messenger)
    , m_commandLineBook(std::move(commandLineBook))
    , m_today(today ? std::move(today) : Clock([] { return QDate::currentDate(); }))
    , m_selection(std::make_unique<Selection>(m_today()))
    , m_history(std::make_unique<BookHistory>(m_book))
    , m_household(std::make_unique<HouseholdCommands>(
          m_book, *m_selection, m_messenger, m_today,
          [this](const StatementMonth& statement) {
              openStatementWindowOn(statement.Card, statement.Month, statement.Year);
          },
          this))
    , m_imports(std::make_unique<ImportCommands>(m_book, *m_history, *m_selection, m_messenger,
                                                 m_today, this))
{
    setWindowTitle(Caption);
    setWindowIcon(QIcon(pictures::ProgramIcon));
    // The layout's 5700 twips and the status line under the totals.
    setClientSizeTwips(9990, 6000);
    setBackColor(this, colorFromBgr(WindowGrey));
    setBackColor(client(), colorFromBgr(WindowGrey));
    setFont(uiFont(9.75));

    buildMenus();
    buildToolStrip();
    m_views = std::make_unique<ViewGrid>(client());
    m_noStatementLine =
        addControl<Label>(client(), QStringLiteral("lblNoStatement"), 105, 5655, 9795, 285);
    m_files = std::make_unique<FileCommands>(m_book, m_messenger, this);
    m_files->recentBooks().setChangedHandler([this] { refreshRecentMenu(); });
    refreshRecentMenu();
    m_cards = std::make_unique<CardCommands>(m_book, *m_history, m_messenger, this);
    m_viewCommands = std::make_unique<ViewCommands>(m_messenger, this);
    setTabOrder();
    setHelpContext(HelpContext);

    connect(m_history.get(), &BookHistory::moved, this, &MainForm::updateUndoItems);
    updateUndoItems();
    connect(&m_book.notifier(), &BookNotifier::changed, this, &MainForm::bookChanged);
}

MainForm::~MainForm() = default;

const Selection& MainForm::selection() const { return *m_selection; }

void MainForm::buildMenus()
{
    QMenuBar* bar = menuBar();
    buildFileMenu(bar);
    buildEditMenu(bar);
    buildCardMenu(bar);
    buildHouseholdMenu(bar);
    buildHelpMenu(bar);
}

// Each menu is one table, a line per item in the menu's order with the command
// it runs: an item joins a menu, or moves in it, with its command.
void MainForm::buildFileMenu(QMenuBar* bar)
{
    using Line = MenuLine<MainForm>;
    const std::array<Line, 11> lines = {{
        {u"NewItem", u"&New...", {}, &MainForm::newCommand},
        {u"OpenItem", u"&Open...", {}, &MainForm::openCommand},
        {.name = u"RecentMenu", .caption = u"Open &Recent", .submenu = &MainForm::buildRecentMenu},
        {u"ImportItem", u"&Import Statement...", Qt::CTRL | Qt::Key_I, &MainForm::importCommand,
         &m_importItem},
        {u"SaveItem", u"&Save...", {}, &MainForm::saveCommand},
        {u"SaveAsItem", u"Save &As...", Qt::CTRL | Qt::SHIFT | Qt::Key_S, &MainForm::saveAsCommand},
        {u"Sep2"},
        {u"ExportItem", u"&Export View...", Qt::CTRL | Qt::Key_E, &MainForm::exportCommand,
         &m_exportItem},
        {u"PrintItem", u"&Print View...", Qt::CTRL | Qt::Key_P, &MainForm::printCommand,
         &m_printItem},
        {u"Sep1"},
        {u"ExitItem", u"E&xit", {}, &MainForm::exitCommand},
    }};
    addLines(addMenu(bar, QStringLiteral("MenuFile"), QStringLiteral("&File")), this, *this, lines);
}

// Open Recent stays enabled: an empty list shows its Clear the List,
// disabled, so that the user sees the list is empty. Its entries are the
// recent books, one command opening the entry chosen.
void MainForm::buildRecentMenu(QMenu* menu)
{
    menu->setToolTipsVisible(true);
    m_recentItems = new MenuItemArray(QStringLiteral("RecentItem"), this);
    for (int i = 0; i < RecentList::Capacity; ++i)
        connect(m_recentItems->add(menu, QString()), &QAction::triggered, this,
                [this, i] { openRecentCommand(i); });
    m_recentSeparator = addSeparator(menu, QStringLiteral("RecentSep"));
    m_clearRecentItem =
        addItem(menu, QStringLiteral("ClearRecentItem"), QStringLiteral("&Clear the List"));
    connect(m_clearRecentItem, &QAction::triggered, this, &MainForm::clearRecentCommand);
    // Another copy of the program may have changed the list meanwhile.
    connect(menu, &QMenu::aboutToShow, this, &MainForm::refreshRecentMenu);
}

// Edit, between File and Credit Card. Redo has two keys: Ctrl+Shift+Z, and
// Ctrl+Y as other programs have it.
void MainForm::buildEditMenu(QMenuBar* bar)
{
    using Line = MenuLine<MainForm>;
    const std::array<Line, 3> lines = {{
        {u"UndoItem", u"&Undo", Qt::CTRL | Qt::Key_Z, &MainForm::undoCommand, &m_undoItem},
        {u"RedoItem", u"&Redo", Qt::CTRL | Qt::SHIFT | Qt::Key_Z, &MainForm::redoCommand,
         &m_redoItem},
        {u"FindItem", u"&Find...", Qt::CTRL | Qt::Key_F, &MainForm::findCommand, &m_findItem},
    }};
    addLines(addMenu(bar, QStringLiteral("MenuEdit"), QStringLiteral("&Edit")), this, *this, lines);
    m_redoItem->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
}

void MainForm::buildCardMenu(QMenuBar* bar)
{
    using Line = MenuLine<MainForm>;
    const std::array<Line, 3> lines = {{
        {u"AddItem", u"&Add", {}, &MainForm::addCardCommand},
        {u"DelItem", u"&Delete", {}, &MainForm::deleteCardCommand},
        {.name = u"EditItem", .caption = u"&Edit", .submenu = &MainForm::buildCardEditMenu},
    }};
    addLines(addMenu(bar, QStringLiteral("MenuCC"), QStringLiteral("&Credit Card")), this, *this,
             lines);
}

void MainForm::buildCardEditMenu(QMenu* menu)
{
    using Line = MenuLine<MainForm>;
    const std::array<Line, 3> lines = {{
        {.caption = u"&Account Data", .command = &MainForm::editAccountCommand},
        {.caption = u"&Bank Data", .command = &MainForm::editBankCommand},
        {.caption = u"&Monthly Statements", .command = &MainForm::statementCommand},
    }};
    m_cardEditMenu = menu;
    auto* items = new MenuItemArray(QStringLiteral("AccBankMonthItem"), this);
    addLines(*items, menu, this, *this, lines);
}

// Household, between Credit Card and Help.
void MainForm::buildHouseholdMenu(QMenuBar* bar)
{
    using Line = MenuLine<HouseholdCommands>;
    const std::array<Line, 8> lines = {{
        {u"DueItem", u"&Due Dates...", Qt::CTRL | Qt::Key_1, &HouseholdCommands::showDueDates},
        {u"CreditUseItem", u"Credit &Use...", Qt::CTRL | Qt::Key_2,
         &HouseholdCommands::showCreditUse},
        {u"CheckItem", u"Statement C&heck...", Qt::CTRL | Qt::Key_3,
         &HouseholdCommands::showStatementCheck},
        {u"ExpiryItem", u"E&xpiry...", Qt::CTRL | Qt::Key_4, &HouseholdCommands::showExpiry},
        {u"LostSheetItem", u"&Lost-Card Sheet...", Qt::CTRL | Qt::Key_5,
         &HouseholdCommands::showLostCardSheet},
        {u"ChartItem", u"&Chart of the Year...", Qt::CTRL | Qt::Key_6,
         &HouseholdCommands::showYearChart},
        {u"SpendingItem", u"&Spending...", Qt::CTRL | Qt::Key_7, &HouseholdCommands::showSpending},
        {u"PayoffItem", u"&Payoff Plan...", Qt::CTRL | Qt::Key_8,
         &HouseholdCommands::showPayoffPlan},
    }};
    m_householdMenu = addMenu(bar, QStringLiteral("HouseholdMenu"), QStringLiteral("H&ousehold"));
    addLines(m_householdMenu, this, *m_household, lines);
}

void MainForm::buildHelpMenu(QMenuBar* bar)
{
    using Line = MenuLine<MainForm>;
    const QString about = QStringLiteral("&About ") + ProgramTitle;
    const std::array<Line, 3> lines = {{
        {.caption = u"&Contents", .command = &MainForm::helpContentsCommand},
        {.caption = u"&Search For Help On...", .command = &MainForm::helpSearchCommand},
        {.caption = about, .command = &MainForm::aboutCommand},
    }};
    QMenu* help = addMenu(bar, QStringLiteral("MenuHelp"), QStringLiteral("&Help"));
    auto* items = new MenuItemArray(QStringLiteral("ItemHelp"), this);
    addLines(*items, help, this, *this, lines);
}

void MainForm::buildToolStrip()
{
    m_toolStrip = addControl<QWidget>(client(), QStringLiteral("Picture1"), 90, 45, 9825, 855);
    setBackColor(m_toolStrip, colorFromBgr(PanelGrey));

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
        {&m_newButton, u"Picture2", 90, 615, YellowButtonFace, pictures::NewBook, u"New book"},
        {&m_openButton, u"Picture3", 750, 615, RedButtonFace, pictures::OpenBook, u"Open a book"},
        {&m_saveButton, u"Picture4", 1410, 630, GreenButtonFace, pictures::SaveBook,
         u"Save the book"},
        {&m_statementButton, u"Picture5", 2400, 615, BlueButtonFace, pictures::Statement,
         u"Monthly statement"},
        {&m_exitButton, u"Picture7", 3330, 615, 0, pictures::Exit, u"Exit Varnet"},
    }};
    for (const ButtonLayout& layout : buttons) {
        auto* button = addControl<PictureButton>(m_toolStrip, QString::fromUtf16(layout.name),
                                                 layout.left, 105, 555, layout.height);
        if (layout.color != 0)
            button->setBackColor(colorFromBgr(layout.color));
        button->setIcon(QIcon(layout.icon));
        button->setDescription(QString::fromUtf16(layout.description));
        *layout.button = button;
    }

    // The 3-D edges one pixel outside each picture button: left, top, right,
    // bottom, as (x1, y1, x2, y2) in twips.
    struct EdgeLayout {
        PictureButton* button;
        int firstLine;
        std::array<std::array<int, 4>, 4> lines;
    };
    // clang-format off
    const std::array<EdgeLayout, 5> edges = {{
        {m_newButton, 5, {{{75, 90, 75, 720}, {75, 90, 645, 90}, {660, 90, 660, 705}, {90, 735, 660, 735}}}},
        {m_openButton, 9, {{{735, 90, 735, 720}, {735, 90, 1305, 90}, {1320, 90, 1320, 705}, {750, 720, 1320, 720}}}},
        {m_saveButton, 17, {{{1395, 90, 1395, 720}, {1395, 90, 1965, 90}, {1980, 90, 1980, 720}, {1410, 750, 1980, 750}}}},
        {m_statementButton, 13, {{{2385, 90, 2385, 720}, {2385, 90, 2955, 90}, {2970, 90, 2970, 705}, {2400, 735, 2970, 735}}}},
        {m_exitButton, 1, {{{3315, 90, 3315, 720}, {3315, 90, 3885, 90}, {3900, 90, 3900, 705}, {3330, 735, 3900, 735}}}},
    }};
    // clang-format on
    for (const EdgeLayout& layout : edges) {
        std::array<Line*, 4> lines{};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto* line = new Line(m_toolStrip);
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

    connect(m_newButton, &PictureButton::clicked, this, &MainForm::newCommand);
    connect(m_openButton, &PictureButton::clicked, this, &MainForm::openCommand);
    connect(m_saveButton, &PictureButton::clicked, this, [this] { saveCommand(); });
    connect(m_statementButton, &PictureButton::clicked, this, &MainForm::statementCommand);
    connect(m_exitButton, &PictureButton::clicked, this, &MainForm::exitCommand);

    const QColor blue = colorFromBgr(CardBlue);
    const QColor red = colorFromBgr(DateRed);
    m_viewList = addControl<ComboList>(m_toolStrip, QStringLiteral("lstDisp"), 4245, 15, 3330, 360);
    setForeColor(m_viewList, blue);
    m_viewList->setFont(uiFont(9.75));
    m_cardList =
        addControl<ComboList>(m_toolStrip, QStringLiteral("lstCard"), 4245, 420, 3330, 360);
    setForeColor(m_cardList, blue);
    m_monthList =
        addControl<ComboList>(m_toolStrip, QStringLiteral("lstMonth"), 7920, 30, 1560, 360);
    setForeColor(m_monthList, red);
    m_yearList = addControl<ComboList>(m_toolStrip, QStringLiteral("lstYear"), 8250, 420, 975, 360);
    setForeColor(m_yearList, red);

    connect(m_cardList, &ComboList::selected, this, &MainForm::cardSelected);
    connect(m_monthList, &ComboList::selected, this, &MainForm::monthSelected);
    connect(m_yearList, &ComboList::selected, this, &MainForm::yearSelected);
    connect(m_viewList, &ComboList::selected, this, &MainForm::viewSelected);
}

// Tab stops in the order the layout gives them: the grid, the tool strip and
// its buttons, the card, view and month lists, the totals line, the year list.
// A grid takes the focus in its inner view, its focus proxy: the chain goes
// through that, since QWidget::setTabOrder passes over a widget that takes no
// focus itself.
void MainForm::setTabOrder()
{
    m_toolStrip->setFocusPolicy(Qt::TabFocus);
    const auto stop = [](QWidget* control) {
        return control->focusProxy() ? control->focusProxy() : control;
    };
    const std::array<QWidget*, 12> order = {
        stop(m_views->grid()),   m_toolStrip,  m_newButton, m_openButton, m_saveButton,
        m_statementButton,       m_exitButton, m_cardList,  m_viewList,   m_monthList,
        stop(m_views->totals()), m_yearList};
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void MainForm::onLoad()
{
    setApplicationHelpFile(findHelpFile(HelpFileName));

    const QDate now = today();
    m_thisYearText = now.toString(QStringLiteral("yyyy"));

    centerForm(this);

    {
        ListGuard guard(m_guardDepth);
        for (int month = 1; month <= 12; ++month)
            m_monthList->addItem(text(monthName(month)));
        fillYearList(m_yearList, now.year() - YearsBack, now.year(), now.year());
        m_monthList->setListIndex(now.month() - 1);
        for (const char16_t* view : {u"Monthly Statement", u"Yearly Data", u"Card Information",
                                     u"Payment Details", u"Purchase Details", u"Advance Details"})
            m_viewList->addItem(QString::fromUtf16(view));
        m_viewList->setListIndex(0);
    }
    *m_selection = Selection(now);

    m_views->showEmptyOverview();
    setBookControlsEnabled(false);
    updateImportItem();
}

void MainForm::refuseCommandLineBook(UnusableName name)
{
    m_unusableCommandLineBook = name;
    m_commandLineBook.clear();
}

void MainForm::offerRecovery()
{
    if (m_files->offerRecovery())
        showOpenedBook();
}

void MainForm::setBookControlsEnabled(bool enabled)
{
    m_viewList->setEnabled(enabled);
    m_cardList->setEnabled(enabled);
    m_monthList->setEnabled(enabled);
    m_yearList->setEnabled(enabled);
    m_statementButton->setEnabled(enabled);
    m_cardEditMenu->menuAction()->setEnabled(enabled);
    // The items too, so that their shortcut keys wait for a book as well.
    m_householdMenu->menuAction()->setEnabled(enabled);
    for (QAction* item : m_householdMenu->actions())
        item->setEnabled(enabled);
    m_exportItem->setEnabled(enabled);
    m_printItem->setEnabled(enabled);
    m_findItem->setEnabled(enabled);
}

void MainForm::updateImportItem() { m_importItem->setEnabled(m_book.cardCount() > 0); }

void MainForm::readCommandLineBookAhead()
{
    if (m_unusableCommandLineBook == UnusableName::None && !m_commandLineBook.isEmpty() &&
        QFileInfo(m_commandLineBook).isFile())
        m_files->readAhead(m_commandLineBook);
}

void MainForm::openCommandLineBook()
{
    if (m_unusableCommandLineBook != UnusableName::None) {
        m_files->refuseUnusableName(m_unusableCommandLineBook);
        return;
    }
    if (m_commandLineBook.isEmpty())
        return;
    switch (m_files->openNamed(m_commandLineBook)) {
    case FileCommands::Opened::Read:
        showOpenedBook();
        return;
    case FileCommands::Opened::Unreadable:
        showUnreadableBook();
        return;
    case FileCommands::Opened::NewFile:
        showEmptyBook();
        setWindowTitle(Caption + QStringLiteral(" - ") + text(m_book.title()));
        return;
    case FileCommands::Opened::Cancelled:
        return;
    }
}

// A book that was read is shown at its overview of the month before today's
// (December of the last year in January), with its first card current.
void MainForm::showOpenedBook()
{
    setBookControlsEnabled(true);
    const QDate lastMonth = today().addMonths(-1);
    {
        ListGuard guard(m_guardDepth);
        m_monthList->setListIndex(lastMonth.month() - 1);
        m_yearList->setListIndex(positionOfYear(lastMonth.year()));
        m_viewList->setListIndex(0);
    }
    m_selection->setCard(m_book.cardCount() > 0 ? 1 : 0);
    showOverview();
    m_selection->recordDrawn(m_book.cardCount());
    showBookCaption();
    updateImportItem();
}

// The caption of a book opened from its file (or saved to another).
void MainForm::showBookCaption()
{
    // A book restored from its recovery file may have no file yet.
    if (m_book.title().empty())
        setWindowTitle(Caption + QStringLiteral(" - "));
    else
        setWindowTitle(Caption + QStringLiteral(" - (") + text(m_book.title()).toLower() +
                       QStringLiteral(")"));
}

// The empty overview of an empty book, named so in the view list.
void MainForm::showEmptyBook()
{
    m_selection->clampCard(0);
    m_cardList->clear();
    m_views->showEmptyOverview();
    showStatementLine();
    setViewList(ViewKind::Overview);
    m_selection->recordDrawn(0);
    updateImportItem();
}

void MainForm::showUnreadableBook()
{
    showEmptyBook();
    setBookControlsEnabled(false);
    setWindowTitle(Caption + QStringLiteral(" - "));
}

QString MainForm::helpFile() const { return applicationHelpFile(); }

void MainForm::helpContentsCommand() { showHelp(this, helpFile(), HelpCommand::Contents); }

void MainForm::helpSearchCommand()
{
    // An empty keyword opens the index with its search box.
    showHelp(this, helpFile(), HelpCommand::PartialKey, QString());
}

void MainForm::aboutCommand()
{
    if (!m_aboutBox)
        m_aboutBox = std::make_unique<AboutForm>();
    m_aboutBox->showWithOkButton();
    m_aboutBox.reset();
}

void MainForm::keepAboutBox(std::unique_ptr<AboutForm> aboutBox)
{
    m_aboutBox = std::move(aboutBox);
}

void MainForm::newCommand()
{
    const bool hadFile = !m_book.path().empty();
    if (!m_files->newBook()) {
        showFileNameAfterSave(hadFile);
        return;
    }
    showEmptyBook();
    setWindowTitle(Caption + QStringLiteral(" - ") + text(m_book.path()));
}

template <typename Opening>
void MainForm::openAndShow(Opening opening)
{
    const bool hadFile = !m_book.path().empty();
    switch (opening()) {
    case FileCommands::Opened::Read:
        showOpenedBook();
        return;
    case FileCommands::Opened::Unreadable:
        showUnreadableBook();
        return;
    case FileCommands::Opened::NewFile:
    case FileCommands::Opened::Cancelled:
        showFileNameAfterSave(hadFile);
        return;
    }
}

void MainForm::openCommand()
{
    openAndShow([this] { return m_files->open(); });
}

void MainForm::openRecentCommand(int index)
{
    const QAction* item = m_recentItems->item(index);
    if (!item)
        return;
    // The path as the entry showed it, whatever the list holds by now.
    const QString path = item->data().toString();
    if (path.isEmpty())
        return;
    openAndShow([this, &path] { return m_files->openRecent(path); });
}

void MainForm::clearRecentCommand() { m_files->recentBooks().clear(); }

void MainForm::refreshRecentMenu()
{
    const QStringList paths = m_files->recentBooks().load().paths();
    for (int i = 0; i < m_recentItems->count(); ++i) {
        QAction* item = m_recentItems->item(i);
        const bool shown = i < paths.size();
        item->setVisible(shown);
        if (!shown) {
            item->setData(QVariant());
            continue;
        }
        const QFileInfo file(paths[i]);
        // An ampersand of the name is shown, not taken for an access key.
        item->setText(u'&' + QString::number(i + 1) + u' ' +
                      QString(file.fileName()).replace(u'&', QStringLiteral("&&")));
        item->setToolTip(QDir::toNativeSeparators(file.absolutePath()));
        item->setData(paths[i]);
    }
    m_recentSeparator->setVisible(!paths.isEmpty());
    m_clearRecentItem->setEnabled(!paths.isEmpty());
}

void MainForm::importCommand()
{
    if (const std::optional<StatementImport> import = m_imports->importStatement())
        showImportedMonth(*import);
}

// After an import the overview shows the card and the latest month that
// took rows, so that the user sees them arrive; a month older than the year
// list leaves the view where it was.
void MainForm::showImportedMonth(const StatementImport& import)
{
    QDate latest;
    int account = 0;
    for (const ImportRow& row : import.rows())
        if (row.Taken && row.Status != ImportStatus::Refused && row.Source.Date > latest) {
            latest = row.Source.Date;
            account = row.Source.Account;
        }
    const int position = positionOfYear(latest.year());
    if (latest.isValid() && position >= 0 && position <= YearsBack) {
        ListGuard guard(m_guardDepth);
        m_yearList->setListIndex(position);
        m_monthList->setListIndex(latest.month() - 1);
        m_viewList->setListIndex(int(ViewKind::Overview));
    }
    m_selection->setCard(import.card(account));
    redrawView();
}

bool MainForm::saveCommand()
{
    const bool hadFile = !m_book.path().empty();
    const bool saved = m_files->save();
    showFileNameAfterSave(hadFile);
    return saved;
}

bool MainForm::saveAsCommand()
{
    if (!m_files->saveAs())
        return false;
    m_history->followSave();
    showBookCaption();
    return true;
}

void MainForm::exitCommand()
{
    const bool hadFile = !m_book.path().empty();
    if (m_files->mayEnd(FileCommands::Ending::Exit))
        endProgram();
    else
        showFileNameAfterSave(hadFile);
}

void MainForm::onUnload()
{
    const bool hadFile = !m_book.path().empty();
    if (m_files->mayEnd(FileCommands::Ending::Close))
        endProgram();
    else
        showFileNameAfterSave(hadFile);
}

// The first Save of a book without a file names it (also when the save was
// asked for by New, Open or the end of the program): the caption shows that
// name from then on, as after New.
void MainForm::showFileNameAfterSave(bool hadFile)
{
    m_history->followSave();
    if (!hadFile && !m_book.path().empty())
        setWindowTitle(Caption + QStringLiteral(" - ") + text(m_book.path()));
}

void MainForm::endProgram()
{
    hide();
    Q_EMIT programEnded();
}

// --- Undo and redo ---------------------------------------------------------

void MainForm::undoCommand() { m_history->undo(); }

void MainForm::redoCommand() { m_history->redo(); }

void MainForm::updateUndoItems()
{
    m_undoItem->setText(m_history->undoText());
    m_undoItem->setEnabled(m_history->canUndo());
    m_redoItem->setText(m_history->redoText());
    m_redoItem->setEnabled(m_history->canRedo());
}

// A whole book (Open, New) is shown by the command that brought it; the
// statement window ends in a redraw of its own (statementClosed).
void MainForm::bookChanged(const BookChange& change)
{
    if (change.wholeBook || (m_statement && m_statement->isVisible()))
        return;
    showBookAsItStands((change.tables & BookChange::Cards) != 0);
}

void MainForm::showBookAsItStands(bool cardsChanged)
{
    m_selection->clampCard(m_book.cardCount());
    if (cardsChanged)
        refreshCardList();
    // A details view that finds nothing keeps the grid as it was, which would
    // go on showing records that went: the overview is drawn instead.
    const ViewKind view = m_selection->view();
    if (view >= ViewKind::PaymentDetails &&
        details(m_book.book(), DetailsKind(int(view) - int(ViewKind::PaymentDetails)),
                m_selection->key())
            .Rows.empty())
        m_selection->setView(ViewKind::Overview);
    redrawView();
}

// --- Card commands ---------------------------------------------------------

void MainForm::addCardCommand()
{
    const std::optional<int> card = m_cards->addCard();
    if (!card)
        return;
    setBookControlsEnabled(true);
    const QDate now = today();
    {
        ListGuard guard(m_guardDepth);
        m_yearList->setListIndex(positionOfYear(now.year()));
        m_monthList->setListIndex(now.month() - 1);
    }
    m_selection->setCard(*card);
    m_selection->setMonth(now.month());
    m_selection->setYear(now.year());
    refreshCardList();
    openStatementWindow();
}

void MainForm::deleteCardCommand()
{
    const CardCommands::Outcome outcome = m_cards->deleteCard();
    if (outcome.card == 0)
        return;
    m_selection->setCard(outcome.card);
    // The chosen number now names the card after the deleted one, or lies
    // beyond the last card.
    if (outcome.changed)
        showBookAsItStands(true);
}

void MainForm::editAccountCommand()
{
    const CardCommands::Outcome outcome = m_cards->editAccount();
    showEditedCard(outcome.card, outcome.changed);
}

void MainForm::editBankCommand()
{
    const CardCommands::Outcome outcome = m_cards->editInstitution();
    showEditedCard(outcome.card, outcome.changed);
}

void MainForm::showEditedCard(int card, bool changed)
{
    if (card == 0)
        return;
    m_selection->setCard(card);
    if (!changed)
        return;
    m_selection->setView(ViewKind::CardDetails);
    redrawView();
}

// The card list follows the cards of the book at once, also in the views
// that do not refill it themselves (the yearly table and the details).
void MainForm::refreshCardList()
{
    fillCardList(cardListLabels(m_book.book()));
    ListGuard guard(m_guardDepth);
    const int card = m_selection->card();
    m_cardList->setListIndex(m_book.hasCard(card) ? card - 1 : -1);
}

// --- Selection -------------------------------------------------------------

int MainForm::yearOfPosition(int position) const { return m_yearList->itemText(position).toInt(); }

int MainForm::positionOfYear(int year) const { return year - (today().year() - YearsBack); }

void MainForm::cardSelected(int position)
{
    if (m_guardDepth > 0) {
        m_selection->setCard(position + 1);
        return;
    }
    if (m_selection->chooseCard(position + 1) == Selection::Response::Redraw)
        redrawView();
}

void MainForm::monthSelected(int position)
{
    dateSelected(position + 1, yearOfPosition(m_yearList->listIndex()), DateList::Month);
}

void MainForm::yearSelected(int position)
{
    dateSelected(m_monthList->listIndex() + 1, yearOfPosition(position), DateList::Year);
}

// A choice in the month or the year list; the other list shows the rest of the
// date.
void MainForm::dateSelected(int month, int year, DateList list)
{
    if (m_guardDepth > 0) {
        m_selection->setMonth(month);
        m_selection->setYear(year);
        return;
    }
    const bool byMonth = list == DateList::Month;
    const Selection::Response response = byMonth ? m_selection->chooseMonth(month, year, today())
                                                 : m_selection->chooseYear(month, year, today());
    switch (response) {
    case Selection::Response::Redraw:
        redrawView();
        return;
    case Selection::Response::Keep:
        return;
    case Selection::Response::FutureMonth:
        m_messenger.tell(mainWindowFutureMonthMessage(byMonth ? MonthListInformationIndent
                                                              : YearListInformationIndent),
                         Picture::Exclamation);
        break;
    case Selection::Response::ListBack:
        break;
    }
    if (byMonth)
        setMonthListBack();
    else
        setYearListBack();
}

void MainForm::viewSelected(int position)
{
    if (position < 0 || position >= ViewKindCount)
        return;
    m_selection->setView(ViewKind(position));
    redrawView();
}

void MainForm::setViewList(ViewKind view)
{
    ListGuard guard(m_guardDepth);
    m_viewList->setListIndex(int(view));
}

void MainForm::setMonthListBack()
{
    ListGuard guard(m_guardDepth);
    m_monthList->setListIndex(m_selection->drawn().month - 1);
    m_selection->monthBack();
}

void MainForm::setYearListBack()
{
    ListGuard guard(m_guardDepth);
    m_yearList->setListIndex(positionOfYear(m_selection->drawn().year));
    m_selection->yearBack();
}

// The card, month and year lists return to the view on the screen.
void MainForm::setListsBack()
{
    ListGuard guard(m_guardDepth);
    const Selection::Choice& drawn = m_selection->drawn();
    m_yearList->setListIndex(positionOfYear(drawn.year));
    m_monthList->setListIndex(drawn.month - 1);
    if (m_cardList->count() > 0 && drawn.card > 0)
        m_cardList->setListIndex(std::min(drawn.card, m_cardList->count()) - 1);
    m_selection->rollBack();
}

// A selection that is refused (a future month, a details view without data)
// puts the lists back on the card, month and year of the view on the screen,
// so those are recorded whenever a view is drawn, and only then: a card chosen
// in a view of all cards counts once a view has been drawn with it.
void MainForm::redrawView()
{
    updateImportItem();
    if (m_guardDepth > 0)
        return;
    m_selection->clampCard(m_book.cardCount());
    const ViewKind view = m_selection->view();
    switch (view) {
    case ViewKind::Overview:
        showOverview();
        break;
    case ViewKind::YearTable:
        showYearTable();
        break;
    case ViewKind::CardDetails:
        showCardDetails();
        break;
    case ViewKind::PaymentDetails:
    case ViewKind::PurchaseDetails:
    case ViewKind::AdvanceDetails:
        if (showDetails(view))
            m_selection->recordDrawn(m_book.cardCount());
        // After a view without data the list names the view still on the screen.
        setViewList(m_selection->drawn().view);
        return;
    }
    m_selection->recordDrawn(m_book.cardCount());
}

// --- The statement window --------------------------------------------------

void MainForm::loadStatementWindow()
{
    if (!m_statement) {
        m_statement = std::make_unique<AddForm>(m_book, *m_history, m_messenger, m_today, this);
        m_statement->setCardChooser([this] { return m_cards->chooser().chooseCard(); });
    }
    m_statement->load();
}

void MainForm::statementCommand()
{
    // The window shows one card's month: a book without cards has none to show.
    if (m_book.cardCount() == 0) {
        m_messenger.tell(QStringLiteral("Add a credit card before opening the Monthly Statement."),
                         Picture::Information);
        return;
    }
    const int card = std::clamp(m_selection->card(), 1, m_book.cardCount());
    openStatementWindowOn(card, m_selection->month(), m_selection->year());
}

void MainForm::openStatementWindow()
{
    const QDate now = today();
    openStatementWindowOn(m_selection->card(), now.month(), now.year());
}

bool MainForm::openStatementWindowOn(int card, int month, int year)
{
    return openStatementWindowAt(card, month, year, {});
}

bool MainForm::openStatementWindowAt(int card, int month, int year,
                                     const std::function<void(AddForm&)>& prepare)
{
    const QDate now = today();
    const bool offered = month >= 1 && month <= 12 && year >= now.year() - YearsBack &&
                         !isFutureMonth(month, year, now);
    if (!m_book.hasCard(card) || !offered)
        return false;
    loadStatementWindow();
    m_statement->openOn(card, month, year);
    if (prepare)
        prepare(*m_statement);
    const bool ok = m_statement->showModal();
    const AddForm::Shown shown = m_statement->shown();
    // The card chosen there is the current one here too; its month and year
    // only when the user closed with OK.
    m_selection->setCard(shown.card);
    if (ok)
        setMonthAndYearLists(shown.month, shown.year);
    statementClosed();
    return true;
}

void MainForm::findCommand()
{
    if (!m_findForm)
        m_findForm = std::make_unique<FindForm>(m_book, m_messenger, m_today, this);
    const std::optional<FoundRecord> record = m_findForm->askRecord();
    if (!record)
        return;
    const EntryKind kind = record->Kind == DetailsKind::Payments    ? EntryKind::Payment
                           : record->Kind == DetailsKind::Purchases ? EntryKind::Purchase
                                                                    : EntryKind::Advance;
    const int position = record->Position;
    openStatementWindowAt(
        record->Card, record->Month, record->Year,
        [kind, position](AddForm& statement) { statement.selectRecord(kind, position); });
}

void MainForm::setMonthAndYearLists(int month, int year)
{
    {
        ListGuard guard(m_guardDepth);
        m_monthList->setListIndex(month - 1);
        m_yearList->setListIndex(positionOfYear(year));
    }
    m_selection->setMonth(month);
    m_selection->setYear(year);
}

void MainForm::statementClosed()
{
    m_selection->setView(ViewKind::Overview);
    redrawView();
    // A month's work is kept at once, should the program not end properly.
    m_files->writeRecoveryNow();
}

// --- Views -----------------------------------------------------------------

// Empties the card list and fills it with `labels`.
void MainForm::fillCardList(const std::vector<Text>& labels)
{
    ListGuard guard(m_guardDepth);
    m_cardList->clear();
    for (const Text& label : labels)
        m_cardList->addItem(text(label));
}

void MainForm::showOverview()
{
    const GridView view =
        overview(m_book.book(), m_book.figureIndex(), m_selection->year(), m_selection->month());
    setViewList(ViewKind::Overview);
    fillCardList(view.CardLabels);
    m_views->show(ViewKind::Overview, view);
    showStatementLine();
}

void MainForm::showStatementLine()
{
    const int cards = m_book.cardCount();
    const int without = cardsWithoutStatement(m_book.book(), m_book.figureIndex(),
                                              m_selection->year(), m_selection->month());
    m_noStatementLine->setText(text(noStatementLine(without, cards)));
}

void MainForm::showYearTable()
{
    const GridView view =
        yearTable(m_book.book(), m_book.figureIndex(), m_selection->year(), m_selection->card());
    m_views->show(ViewKind::YearTable, view);
    showStatementLine();
    setViewList(ViewKind::YearTable);
    ListGuard guard(m_guardDepth);
    m_cardList->setListIndex(m_book.hasCard(m_selection->card()) ? m_selection->card() - 1 : -1);
}

void MainForm::showCardDetails()
{
    const GridView view = cardDetails(m_book.book());
    fillCardList(view.CardLabels);
    m_views->show(ViewKind::CardDetails, view);
    showStatementLine();
    setViewList(ViewKind::CardDetails);
}

bool MainForm::showDetails(ViewKind kind)
{
    const auto listed = DetailsKind(int(kind) - int(ViewKind::PaymentDetails));
    const GridView view = details(m_book.book(), listed, m_selection->key());
    if (view.Rows.empty()) {
        const Text month = monthName(m_selection->month());
        const int card = m_selection->card();
        const QString message =
            m_book.hasCard(card)
                ? text(noDataMessage(m_book.book().Cards.at(card), month, m_selection->year()))
                : QStringLiteral("    No data exists for: ") + LineBreak + LineBreak +
                      QStringLiteral("      ") + LineBreak + QStringLiteral("      ") +
                      text(month) + QStringLiteral(", ") + QString::number(m_selection->year());
        m_messenger.tell(message, Picture::Information);
        setListsBack();
        return false;
    }
    m_views->show(kind, view);
    showStatementLine();
    setViewList(kind);
    return true;
}

// --- Export and print ------------------------------------------------------

// The view on the screen is the one last drawn: a refused choice in a list
// leaves it there, and every change of the book redraws it.
ShownView MainForm::shownView() const
{
    const Selection::Choice& drawn = m_selection->drawn();
    return shownViewOf(m_book, drawn, m_viewList->itemText(int(drawn.view)), today());
}

void MainForm::exportCommand() { m_viewCommands->exportView(shownView()); }

void MainForm::printCommand() { m_viewCommands->printView(shownView()); }

} // namespace varnet::forms
