#pragma once

// The monthly statement window: one card's month, with its payments,
// advances and purchases in three lists and its interest paid and balance.
//
// The window works on the one OpenBook of the run and keeps no copy of it:
// each addition, edit and deletion goes into the book at once as a step of
// the undo history (BookHistory), and the lists are drawn again from the book
// (refresh) whenever the window becomes active and whenever the book tells of
// a change to the card shown. Ctrl+Z undoes and Ctrl+Shift+Z or Ctrl+Y redoes
// the steps made since the window opened, never one made before it (the
// card it shows may be one of those). Its
// card, month and year lists choose what it shows; a future month is refused
// and the lists return to the month shown. The mode buttons decide what a
// double click on a line does (nothing, edit it, delete it).
//
// The keyboard: each opening starts on the payment button (on the payments
// list in Edit and Delete mode); Enter presses the focused picture button,
// acts on the focused line in Edit and Delete mode, opens the interest and
// balance dialog from the focused value, and otherwise presses OK. Once that
// dialog closes the focus waits on OK.
//
// It owns its dialogs: the entry dialog (created with the window), the date
// dialog and the interest and balance dialog (created on first use). The card
// chooser is the main window's, lent as a function. Closing leaves a
// placeholder record in each empty table (addPlaceholders); what the main
// window does afterwards is its own (MainForm).

#include "platform/form.h"
#include "platform/selectionguard.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QPushButton;

namespace varnet {
class OpenBook;
struct BookChange;
enum class EntryKind;
} // namespace varnet

namespace varnet::platform {
class ComboList;
class Frame;
class Label;
class ListBox;
class OptionArray;
class PictureButton;
} // namespace varnet::platform

namespace varnet::forms {

class Add2Form;
class BookHistory;
class DateForm;
class IntForm;
class Messenger;

class AddForm : public platform::Form {
    Q_OBJECT

public:
    // The statement window's topic of the help (F1).
    static constexpr int HelpContext = 18;

    using Clock = std::function<QDate()>;
    // Asks the user for a card: its number, or nothing when cancelled.
    using CardChooser = std::function<std::optional<int>()>;

    AddForm(OpenBook& book, BookHistory& history, Messenger& messenger, Clock today,
            QWidget* parent = nullptr);
    ~AddForm() override;

    // The chooser a double click on the card frame opens; without one that
    // double click does nothing.
    void setCardChooser(CardChooser chooser);

    // The card, month and year the window shows.
    struct Shown {
        int card = 0;
        int month = 1;
        int year = 0;

        friend bool operator==(const Shown&, const Shown&) = default;
    };
    const Shown& shown() const { return m_shown; }

    // Fills the window for card `card` in month `month` of `year`, its month
    // and year lists on them, before it is shown (showModal: true after OK,
    // false after Cancel). The year must be one the year list offers. Undo
    // reaches back to the history as it is now.
    void openOn(int card, int month, int year);

    // Draws the three lists and the two values of the card and month shown
    // again from the book, finding or making the month's balance record. The
    // window does this itself whenever it becomes active and after every
    // change it makes.
    void refresh();

    // Selects, and gives the focus to, the line of the record at `position`
    // of the table of `kind`, when the shown card and month hold it; call it
    // after openOn. The line is selected again whenever the lists are drawn
    // for that month, until the next openOn or a change the window makes.
    void selectRecord(EntryKind kind, int position);

    // What a double click on a line does: nothing, edit or delete its record.
    enum class Mode { Add = 1, Edit = 2, Delete = 3 };
    Mode mode() const { return m_mode; }

    // The entry dialog, created with the window.
    Add2Form& entryDialog() { return *m_entryDialog; }

    // Ctrl+Z and Ctrl+Shift+Z (or Ctrl+Y), each enabled while there is a
    // step since the opening to undo, or one to redo.
    QAction* undoAction() const { return m_undoAction; }
    QAction* redoAction() const { return m_redoAction; }

protected:
    void onLoad() override;
    void onActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sets list positions by program without the list handlers redrawing.
    using ListGuard = platform::SelectionGuard;
    class FigureBox;

    void buildModeFrame();
    void buildSelectionFrames();
    void buildLists();
    void setTabOrder();
    void focusFirstControl();

    QDate today() const { return m_today(); }
    std::string key() const;
    void fillCardList();
    int yearOfPosition(int position) const;
    int positionOfYear(int year) const;
    void setDateLists(int month, int year);
    platform::ListBox* listOf(EntryKind kind) const;
    std::vector<int> positionsOf(EntryKind kind) const;
    void selectChosenRecord();

    void cardSelected(int position);
    void dateSelected();
    void chooseDate();
    void chooseCard();
    void modeChosen(int index);

    void addRecord(EntryKind kind);
    void lineDoubleClicked(EntryKind kind);
    void editRecord(EntryKind kind, int position);
    void deleteRecord(EntryKind kind, int position);
    void enterFigures();
    void closeWindow(bool ok);
    void buildUndoKeys();
    void updateUndoKeys();
    void bookChanged(const BookChange& change);

    OpenBook& m_book;
    BookHistory& m_history;
    // The history's index when the window opened: Undo goes no lower.
    int m_historyFloor = 0;
    Messenger& m_messenger;
    Clock m_today;
    CardChooser m_chooseCard;
    Shown m_shown;
    // The positions of the month and year lists last shown.
    int m_monthListIndex = 0;
    int m_yearListIndex = 0;
    Mode m_mode = Mode::Add;
    // The record selectRecord chose, in the month it was chosen in.
    struct ChosenRecord {
        EntryKind kind;
        int position = 0;
        Shown month;
    };
    std::optional<ChosenRecord> m_chosenRecord;
    int m_guardDepth = 0;

    std::unique_ptr<Add2Form> m_entryDialog;
    std::unique_ptr<DateForm> m_dateDialog;
    std::unique_ptr<IntForm> m_figuresDialog;

    platform::Frame* m_entryFrame = nullptr; // Frame4
    platform::Frame* m_modeFrame = nullptr;  // Frame6
    platform::OptionArray* m_modes = nullptr;
    platform::PictureButton* m_paymentButton = nullptr;  // Picture1
    platform::PictureButton* m_purchaseButton = nullptr; // Picture2
    platform::PictureButton* m_advanceButton = nullptr;  // Picture3
    platform::Frame* m_cardFrame = nullptr;              // Frame7
    platform::ComboList* m_cardList = nullptr;
    platform::Frame* m_dateFrame = nullptr; // Frame5
    platform::ComboList* m_monthList = nullptr;
    platform::ComboList* m_yearList = nullptr;
    platform::Frame* m_figuresFrame = nullptr; // Frame9
    platform::Label* m_intBox = nullptr;
    platform::Label* m_balBox = nullptr;
    platform::ListBox* m_payList = nullptr;
    platform::ListBox* m_advList = nullptr;
    platform::ListBox* m_purList = nullptr;
    QPushButton* m_okBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
};

} // namespace varnet::forms
