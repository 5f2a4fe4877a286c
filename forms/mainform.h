#pragma once

// The main window: the tool strip of picture buttons and lists, the view grid
// that shows one of six views of the card book with the totals row under it,
// and the File, Credit Card, Household and Help menus.
//
// The window shows the one OpenBook of the run. Its four lists choose the
// view, card, month and year (a Selection, book/selection.h): an accepted
// choice redraws the grid from the book (redrawView), a refused one (a future
// month, a details view without data) puts the lists back on the view on the
// screen. The views' cells come from book/views.h and are drawn by ViewGrid;
// the file commands are FileCommands'. Positions the window sets in its own
// lists update the selection but draw nothing (ListGuard). File > Export View
// and Print View (ViewCommands) write and print the view last drawn, built
// again from the book by buildView, so they hold what varnet-report prints.
//
// The Household menu opens the windows that answer what a household asks of
// its book beyond the views (due dates, credit use, the statement check,
// expiry), the lost-card sheet and the chart of a card's year. They only read
// the book, and count days from the window's clock.

#include "platform/form.h"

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
class Selection;
enum class ViewKind;
} // namespace varnet

namespace varnet::platform {
class ComboList;
class MenuItemArray;
class PictureButton;
} // namespace varnet::platform

namespace varnet::forms {

class ChartForm;
class CheckForm;
class CreditUseForm;
class DueForm;
class ExpiryForm;
class FileCommands;
class LostSheetPreview;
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

    // Draws the view chosen in the view list for the current card, month and
    // year.
    void redrawView();

    void newCommand();
    void openCommand();
    // Saves the book, asking for a name first when it has no file. Returns
    // whether the book was written.
    bool saveCommand();
    void exitCommand();

    const Selection& selection() const;
    // The path of the help file beside the program.
    const QString& helpFile() const { return m_helpFile; }

Q_SIGNALS:
    // The program is to end (Exit, or the window was closed).
    void programEnded();
    // The statement window is asked for (the statement button, Edit > Monthly
    // Statements).
    void statementRequested();

protected:
    void onLoad() override;
    void onUnload() override;

private:
    // Sets list positions by program without the selection handlers drawing.
    class ListGuard;

    void buildToolStrip();
    void buildMenus();
    void buildHouseholdMenu(QMenuBar* bar);
    void setTabOrder();

    QDate today() const { return m_today(); }
    void setBookControlsEnabled(bool enabled);
    void openCommandLineBook();
    void showOpenedBook();
    void showEmptyBook();
    void showUnreadableBook();
    void endProgram();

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

    void showOverview();
    void showYearTable();
    void showCardDetails();
    bool showDetails(ViewKind view);

    // File > Export View and Print View, of the view last drawn.
    void exportCommand();
    void printCommand();
    ShownView shownView() const;

    // The Household commands.
    void showDueDates();
    void showCreditUse();
    void showStatementCheck();
    void showExpiry();
    void showLostCardSheet();
    void showYearChart();
    // Where a row of a Household window leads: the statement window on card
    // `card` in `month` of `year`, returning once it is closed.
    void openStatementWindowOn(int card, int month, int year);

    OpenBook& m_book;
    Messenger& m_messenger;
    QString m_commandLineBook;
    Clock m_today;
    QString m_helpFile;
    QString m_thisYearText;
    std::unique_ptr<Selection> m_selection;
    int m_guardDepth = 0;
    std::unique_ptr<ViewGrid> m_views;
    std::unique_ptr<FileCommands> m_files;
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
    QAction* m_exportItem = nullptr;
    QAction* m_printItem = nullptr;
    QMenu* m_editMenu = nullptr;
    platform::MenuItemArray* m_editItems = nullptr;
    QMenu* m_householdMenu = nullptr;
    std::vector<QAction*> m_householdItems;
    platform::MenuItemArray* m_helpItems = nullptr;

    // Created on first use, kept for the run.
    std::unique_ptr<DueForm> m_dueForm;
    std::unique_ptr<CreditUseForm> m_creditUseForm;
    std::unique_ptr<CheckForm> m_checkForm;
    std::unique_ptr<ExpiryForm> m_expiryForm;
    std::unique_ptr<LostSheetPreview> m_lostSheet;
    std::unique_ptr<ChartForm> m_chartForm;
};

} // namespace varnet::forms
