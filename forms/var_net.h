#pragma once

// The main window: the tool strip of picture buttons and lists, the grid that
// shows one of six views of the card book, the totals row under it, and the
// File, Credit Card and Help menus.
//
// The window works on the one BookState of the run. The four lists choose the
// view, card, month and year; each accepted selection redraws the grid from
// the book (RedrawView), and a refused one (a future month, a details view
// without data) puts the lists back where the last drawn view left them. The
// views' cell texts come from book/views.h; the grid's shape (widths, heights,
// the spacer row) is this window's. The file commands (New, Open, Save, Exit
// and the close handling) offer to save unsaved changes and never end the
// program while a save the user asked for has not completed.

#include "platform/controls.h"
#include "platform/form.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace varnet {
struct BookState;
class FigureIndex;
struct GridView;
} // namespace varnet

namespace varnet::platform {
class Grid;
class MenuItemArray;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;
class NewForm;

class MainForm : public platform::Form {
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;

    // `commandLineBook` is the book named on the command line (empty for
    // none); `today` gives today's date (the system's when empty).
    MainForm(BookState& state, Messenger& messenger, QString commandLineBook = {},
             Clock today = {});
    ~MainForm() override;

    // Draws the view chosen in lstDisp for the current card, month and year.
    void RedrawView();
    // Saves the book, asking for a name first when it has no file. Returns
    // whether the book was written.
    bool SaveCommand();

    void NewCommand();
    void OpenCommand();
    void ExitCommand();

    // The path of the help file beside the program.
    const QString& helpFile() const { return m_helpFile; }
    int viewIndex() const { return m_viewIndex; }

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
    void buildGrids();
    void buildMenus();

    void setBookControlsEnabled(bool enabled);
    void setCaption(const QString& caption);
    void openCommandLineBook();
    void openBookFile(const QString& path);
    void emptyBook();
    void clampCurrentCard();
    QString saveBeforeOpeningQuestion() const;
    bool offerToSave(const QString& question);
    void endProgram();

    void cardSelected(int position);
    void monthSelected(int position);
    void yearSelected(int position);
    void displaySelected(int position);
    bool isFutureMonth() const;
    int yearOfPosition(int position) const;
    void setListsBack();

    // The views.
    void SetupGrid(int rows, int cols);
    void SetupOverviewGrid();
    void FillOverview();
    void ShowOverview();
    void ShowYearTable();
    void ShowCardDetails();
    bool ShowDetails(int position);
    void ShowDetailsHeadings(const std::vector<std::string>& headings);
    void clearTotals();
    void appendRows(const GridView& view);
    void fillCardList(const std::vector<std::string>& labels);

    BookState& m_state;
    Messenger& m_messenger;
    QString m_commandLineBook;
    Clock m_today;
    QString m_helpFile;
    QString m_thisYearText;
    int m_viewIndex = 0;
    int m_cardListIndex = 0;
    int m_guardDepth = 0;
    std::unique_ptr<FigureIndex> m_figures;
    std::unique_ptr<NewForm> m_newForm;

    QWidget* m_picture1 = nullptr;
    platform::PictureButton* m_picture2 = nullptr;
    platform::PictureButton* m_picture3 = nullptr;
    platform::PictureButton* m_picture4 = nullptr;
    platform::PictureButton* m_picture5 = nullptr;
    platform::PictureButton* m_picture7 = nullptr;
    platform::ComboList* m_lstDisp = nullptr;
    platform::ComboList* m_lstCard = nullptr;
    platform::ComboList* m_lstMonth = nullptr;
    platform::ComboList* m_lstYear = nullptr;
    platform::Grid* m_grid = nullptr;
    platform::Grid* m_gridTotals = nullptr;
    QMenu* m_editItem = nullptr;
    platform::MenuItemArray* m_accBankMonthItem = nullptr;
    platform::MenuItemArray* m_itemHelp = nullptr;
};

} // namespace varnet::forms
