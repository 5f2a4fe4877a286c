#pragma once

// The main window: the tool strip of picture buttons and lists, the view grid
// that shows one of six views of the card book with the totals row under it,
// and the File, Credit Card and Help menus.
//
// The window shows the one OpenBook of the run. Its four lists choose the
// view, card, month and year (a Selection, book/selection.h): an accepted
// choice redraws the grid from the book (redrawView), a refused one (a future
// month, a details view without data) puts the lists back on the view on the
// screen. The views' cells come from book/views.h and are drawn by ViewGrid;
// the file commands are FileCommands'. Positions the window sets in its own
// lists update the selection but draw nothing (ListGuard).

#include "platform/form.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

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

class FileCommands;
class Messenger;
class ViewGrid;

class MainForm : public platform::Form {
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;

    // `commandLineBook` is the book named on the command line (empty for
    // none); `today` gives today's date (the system's when empty).
    MainForm(OpenBook& book, Messenger& messenger, QString commandLineBook = {}, Clock today = {});
    ~MainForm() override;

    // The book named on the command line has a name the program cannot use
    // (its bytes are no valid file name in the system's encoding): at
    // start-up the window says so and starts with no book.
    void refuseCommandLineBook();
    // Offers the unsaved changes that a program which did not end properly
    // left in recovery files, and shows a book the user restores. Runs at
    // start-up once the window is up, before the command-line book is opened.
    void offerRecovery();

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
    void setTabOrder();

    QDate today() const { return m_today(); }
    void setBookControlsEnabled(bool enabled);
    void startUp();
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

    OpenBook& m_book;
    Messenger& m_messenger;
    QString m_commandLineBook;
    bool m_unusableCommandLineBook = false;
    Clock m_today;
    QString m_helpFile;
    QString m_thisYearText;
    std::unique_ptr<Selection> m_selection;
    int m_guardDepth = 0;
    std::unique_ptr<ViewGrid> m_views;
    std::unique_ptr<FileCommands> m_files;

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
    QMenu* m_editMenu = nullptr;
    platform::MenuItemArray* m_editItems = nullptr;
    platform::MenuItemArray* m_helpItems = nullptr;
};

} // namespace varnet::forms
