#pragma once

// The main window: the tool strip of picture buttons and lists, the view grid
// that shows one of six views of the card book with the totals row under it,
// and the File, Edit, Credit Card, Household and Help menus.
//
// The window shows the one OpenBook of the run. Its four lists choose the
// view, card, month and year (a Selection, book/selection.h): an accepted
// choice redraws the grid from the book (redrawView), a refused one (a future
// month, a details view without data) puts the lists back on the view on the
// screen. The views' cells come from book/views.h and are drawn by ViewGrid;
// the file commands are FileCommands' and the card commands CardCommands'.
// A card without a statement for the month has its balance and credit
// available drawn grey, and the status line under the totals
// (lblNoStatement) counts such cards; it is drawn with every view.
// Positions the window sets in its own lists update the selection but draw
// nothing (ListGuard). File > Export View and Print View (ViewCommands) write
// and print the view last drawn, built again from the book by buildView, so
// they hold what varnet-report prints. File > Import Statement is
// ImportCommands'.
//
// Each menu is laid out as one table (platform/menus.h), one line per item
// with the command it runs.
//
// Every command that changes the book makes its change a step of the undo
// history (BookHistory), which Edit > Undo and Redo walk. What the window
// shows follows the book's notifier: after any change, its own, the
// statement window's, an undo or redo, it draws the view again (redrawing
// nothing while the statement window is up, which ends in a redraw).
//
// The Help menu opens the help file beside the program (platform/help.h) at
// its contents or its keyword search, and the About box; F1 opens the main
// window's topic (help context 17).
//
// Edit > Find (FindForm) lists the records that match what the user asks
// for; the record chosen there opens the statement window on its month with
// its line selected.
//
// The Household menu opens the windows that answer what a household asks of
// its book beyond the views (due dates, credit use, the statement check,
// expiry), the lost-card sheet and the chart of a card's year
// (HouseholdCommands). They only read the book, and count days from the
// window's clock.

#include "platform/form.h"
#include "platform/selectionguard.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace varnet {
class OpenBook;
struct BookChange;
class Selection;
class StatementImport;
enum class UnusableName : int; // book/file/bookio.h
enum class ViewKind;
} // namespace varnet

namespace varnet::platform {
class ComboList;
class Label;
class MenuItemArray;
class PictureButton;
} // namespace varnet::platform

namespace varnet::forms {

class AboutForm;
class AddForm;
class BookHistory;
class CardCommands;
class FileCommands;
class FindForm;
class HouseholdCommands;
class ImportCommands;
class Messenger;
class ViewCommands;
class ViewGrid;
struct ShownView;

class MainForm : public platform::Form {
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;

    // `commandLineBook` is the book named on the command line (empty for
    // none); `today` gives today's date (the system's when empty).
    MainForm(OpenBook& book, Messenger& messenger, QString commandLineBook = {}, Clock today = {});
    ~MainForm() override;

    // The book named on the command line has a name the program cannot use
    // (its bytes, or those of a folder on its way, are no valid file name in
    // the system's encoding; book/file/bookio.h): at start-up the window says
    // which to rename and starts with no book.
    void refuseCommandLineBook(UnusableName name);
    // Offers the unsaved changes that a program which did not end properly
    // left in recovery files, and shows a book the user restores. Runs at
    // start-up once the window is up, before the command-line book is opened.
    void offerRecovery();

    // Draws the view chosen in the view list for the current card, month and
    // year.
    void redrawView();

    void newCommand();
    void openCommand();
    // File > Open Recent: entry `index` (0 the newest) of the recent books,
    // opened as Open opens a chosen file.
    void openRecentCommand(int index);
    // File > Open Recent > Clear the List.
    void clearRecentCommand();
    // File > Import Statement: a statement file's transactions, previewed in
    // the import window, into a card of the book.
    void importCommand();
    // Saves the book, asking for a name first when it has no file. Returns
    // whether the book was written.
    bool saveCommand();
    // File > Save As: the book to a file chosen in the Save dialog, its file
    // from then on. Returns whether the book was written.
    bool saveAsCommand();
    void exitCommand();

    // Edit > Undo and Redo: the newest step of the history taken back, or the
    // one last taken back made again.
    void undoCommand();
    void redoCommand();
    // The undo history of the book shown.
    BookHistory& history() { return *m_history; }

    // Starts reading the book named on the command line, for
    // openCommandLineBook() to take (while the About box is up).
    void readCommandLineBookAhead();
    // Opens the book named on the command line, as Open opens a chosen file
    // (the start-up does, once the main window is up).
    void openCommandLineBook();

    // Help > Contents: the help file's contents page.
    void helpContentsCommand();
    // Help > Search For Help On...: the help file's keyword index.
    void helpSearchCommand();
    // Shows the About box modally until its OK; then it is destroyed, and the
    // next showing creates a new one.
    void aboutCommand();
    // Takes the About box of the start-up, hidden, for the next aboutCommand().
    void keepAboutBox(std::unique_ptr<AboutForm> aboutBox);

    // Edit > Find: the find window; the record chosen there opens the
    // statement window on its card and month, with its line selected.
    void findCommand();

    // Credit Card > Add: the account and bank dialogs; the new card becomes
    // current with today's month and year.
    void addCardCommand();
    // Credit Card > Delete: the chooser, then the question.
    void deleteCardCommand();
    // Credit Card > Edit > Account Data and Bank Data: the dialog on a card
    // chosen in the chooser; a changed card is shown in the card information.
    void editAccountCommand();
    void editBankCommand();
    // The statement command (the statement button, Edit > Monthly
    // Statements): the statement window on the current card (the first when
    // none was chosen yet) and the current month. A book without a card is
    // told to get one first.
    void statementCommand();
    // The statement window on card `card` in month `month` of `year`; when it
    // closes the main window shows its overview. False, with nothing shown,
    // when the book has no such card or the statement's lists cannot show
    // that month (a future month, a year outside the five they offer).
    bool openStatementWindowOn(int card, int month, int year);
    // Creates the statement window and its entry dialog, without showing
    // them, if they do not exist yet; otherwise they are created on first use.
    void loadStatementWindow();
    // Puts the month and year lists on `month` of `year` and makes those the
    // current month and year, drawing nothing (as the statement window's OK
    // hands its month back).
    void setMonthAndYearLists(int month, int year);

    const Selection& selection() const;
    // The path of the help file, set when the window is loaded: beside the
    // program, or in the installed program's data folder.
    QString helpFile() const;

    static constexpr int HelpContext = 17;

Q_SIGNALS:
    // The program is to end (Exit, or the window was closed).
    void programEnded();

protected:
    void onLoad() override;
    void onUnload() override;

private:
    // Sets list positions by program without the selection handlers drawing.
    using ListGuard = platform::SelectionGuard;

    void buildToolStrip();
    void buildMenus();
    void buildFileMenu(QMenuBar* bar);
    void buildRecentMenu(QMenu* menu);
    void buildEditMenu(QMenuBar* bar);
    void buildCardMenu(QMenuBar* bar);
    void buildCardEditMenu(QMenu* menu);
    void buildHouseholdMenu(QMenuBar* bar);
    void buildHelpMenu(QMenuBar* bar);
    void setTabOrder();

    QDate today() const { return m_today(); }
    void setBookControlsEnabled(bool enabled);
    void showImportedMonth(const StatementImport& import);
    // Import Statement is offered while the book has a card to import into.
    void updateImportItem();
    void showOpenedBook();
    void showEmptyBook();
    void showUnreadableBook();
    void endProgram();
    void showFileNameAfterSave(bool hadFile);
    // Runs an opening command of the file commands (Open, Open Recent) and
    // shows what it opened.
    template <typename Opening>
    void openAndShow(Opening opening);
    void showBookCaption();
    // The recent books' entries as the settings hold them now.
    void refreshRecentMenu();
    void refreshCardList();
    // Undo and Redo name the steps they would take.
    void updateUndoItems();
    // The book told of a change that was not a whole book's.
    void bookChanged(const BookChange& change);
    // The view again, as the book stands: the card clamped to the cards
    // there are, the overview in place of a details view left without data.
    void showBookAsItStands(bool cardsChanged);

    // After Edit > Account Data or Bank Data on card `card` (0: the chooser
    // was cancelled).
    void showEditedCard(int card, bool changed);

    void cardSelected(int position);
    void monthSelected(int position);
    void yearSelected(int position);
    enum class DateList { Month, Year };
    void dateSelected(int month, int year, DateList list);
    void viewSelected(int position);
    int yearOfPosition(int position) const;
    int positionOfYear(int year) const;
    void setViewList(ViewKind view);
    void setMonthListBack();
    void setYearListBack();
    void setListsBack();
    void fillCardList(const std::vector<std::string>& labels);

    // openStatementWindowOn, with `prepare` run on the window once it is
    // filled and before it is shown.
    bool openStatementWindowAt(int card, int month, int year,
                               const std::function<void(AddForm&)>& prepare);
    // The statement window on the current card in today's month (the last
    // step of adding a card).
    void openStatementWindow();
    // Runs each time the statement window has closed: the overview shows the
    // book with what was changed there.
    void statementClosed();

    void showOverview();
    // The status line: how many cards have no statement for the current month
    // and year.
    void showStatementLine();
    void showYearTable();
    void showCardDetails();
    bool showDetails(ViewKind view);

    // File > Export View and Print View, of the view last drawn.
    void exportCommand();
    void printCommand();
    ShownView shownView() const;

    OpenBook& m_book;
    Messenger& m_messenger;
    QString m_commandLineBook;
    UnusableName m_unusableCommandLineBook{}; // None
    Clock m_today;
    QString m_thisYearText;
    std::unique_ptr<Selection> m_selection;
    std::unique_ptr<BookHistory> m_history;
    int m_guardDepth = 0;
    std::unique_ptr<ViewGrid> m_views;
    std::unique_ptr<FileCommands> m_files;
    std::unique_ptr<AboutForm> m_aboutBox;

    std::unique_ptr<CardCommands> m_cards;
    std::unique_ptr<AddForm> m_statement;
    std::unique_ptr<ViewCommands> m_viewCommands;

    QWidget* m_toolStrip = nullptr;
    platform::PictureButton* m_newButton = nullptr;
    platform::PictureButton* m_openButton = nullptr;
    platform::PictureButton* m_saveButton = nullptr;
    platform::PictureButton* m_statementButton = nullptr;
    platform::PictureButton* m_exitButton = nullptr;
    platform::ComboList* m_viewList = nullptr;
    platform::ComboList* m_cardList = nullptr;
    platform::ComboList* m_monthList = nullptr;
    platform::ComboList* m_yearList = nullptr;
    platform::Label* m_noStatementLine = nullptr;
    platform::MenuItemArray* m_recentItems = nullptr;
    QAction* m_recentSeparator = nullptr;
    QAction* m_clearRecentItem = nullptr;
    QAction* m_importItem = nullptr;
    QAction* m_exportItem = nullptr;
    QAction* m_printItem = nullptr;
    QAction* m_undoItem = nullptr;
    QAction* m_redoItem = nullptr;
    QMenu* m_cardEditMenu = nullptr;
    QAction* m_findItem = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_householdMenu = nullptr;

    // Their windows are created on first use and kept for the run.
    std::unique_ptr<HouseholdCommands> m_household;
    std::unique_ptr<ImportCommands> m_imports;
    std::unique_ptr<FindForm> m_findForm;
};

} // namespace varnet::forms
