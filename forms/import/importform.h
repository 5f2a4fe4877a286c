#pragma once

// The import window: the preview of a statement file before its transactions
// go into the book.
//
// It is filled from what was read (a Statement, or the text of a CSV file,
// which the window reads again whenever the user changes its columns), the
// book's cards and today's date. The grid shows every transaction as it will be
// stored: date, amount, kind, the texts, and whether it is new, already in the
// book or refused and why. A file of several accounts shows one account at a
// time (the account list); the card list chooses the card of the account
// shown, each account keeping its own. Above the grid the window says in
// which order the dates were read, and why (QIF and CSV files, which do not
// name it, with the date order list to change it), and the file's line says
// the character set it was read in. For a CSV file the window says on which
// line the statement starts (the header found under the lines a bank writes
// above it), lets the user move that line, and says how the signs of the
// amounts are read. The kind list and the import box under the grid change
// the chosen rows. OK gives the caller the StatementImport to store, every
// account's taken rows; Cancel gives nothing. A CSV file's columns are
// remembered by its header row in the program's settings when OK is pressed.
//
//   if (std::optional<StatementImport> import = form.askImport(book.book(), source, card, today))
//       import->storeInto(book);

#include "platform/form.h"

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/import/csvstatement.h"
#include "book/import/statementimport.h"
#endif

#include <QDate>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace varnet::platform {
class ComboList;
class Frame;
class Grid;
class Label;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

class ImportForm : public platform::Form {
    Q_OBJECT

public:
    explicit ImportForm(Messenger& messenger, QWidget* parent = nullptr);
    ~ImportForm() override;

    // Shows the preview of `source` for the cards of `book`, starting on the
    // card the file's account number names, else on `currentCard`; dates after
    // `today` are refused. The import the user accepted, or nothing.
    std::optional<StatementImport> askImport(const CardBook& book, ImportSource source,
                                             int currentCard, QDate today);

    // The settings group the CSV layouts are remembered in.
    static QString layoutsGroup();

protected:
    void onActivate() override;

private:
    void buildColumnsFrame();
    void placeControls();
    void placeDateOrderList();
    void fillAccountList();
    void accountChosen(int position);
    void fillCardList();
    void readQifAgain();
    void showDateOrder();
    void fillColumnLists();
    void showLayout();
    CsvLayout layoutFromLists() const;
    void readCsvAgain();
    void startLineChosen(int line);
    void showStartAndSigns();
    void setStatement(Statement statement, bool matchAccounts = false);
    void fillGrid();
    void showRow(int row);
    void showSummary();
    void showChosenRow();
    std::vector<int> chosenRows() const;
    void cardChosen(int position);
    void kindChosen(int position);
    void importToggled(bool checked);
    void toggleChosenRows();
    void okClicked();
    void cancelClicked();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Messenger& m_messenger;
    const CardBook* m_book = nullptr;
    ImportSource m_source;
    bool m_csv = false;
    QDate m_today;
    int m_card = 0;               // the card of the account shown
    int m_account = 0;            // the account shown
    std::vector<int> m_shownRows; // the import's row of each grid row
    std::vector<int> m_gridRows;  // the grid row of each import row; -1 when not shown
    // Where the dates' order came from: guessed from the file, a CSV layout
    // saved for its header row, or the user's choice.
    enum class OrderSource { Guessed, Saved, Chosen };
    OrderSource m_orderSource = OrderSource::Guessed;
    std::optional<StatementImport> m_import;
    QString m_problem; // why the CSV file cannot be read with the chosen columns
    CsvLayout m_layout;
    std::vector<int> m_rowLines; // the line of the file each row of the CSV file starts on
    int m_csvColumns = 0;
    int m_guard = 0; // lists set by program
    bool m_accepted = false;

    platform::Label* m_fileLabel = nullptr;
    platform::Label* m_fileName = nullptr;
    platform::Label* m_encodingLabel = nullptr;
    platform::Label* m_accountLabel = nullptr;
    platform::ComboList* m_accountList = nullptr;
    platform::Label* m_cardLabel = nullptr;
    platform::ComboList* m_cardList = nullptr;
    platform::Label* m_dateOrderText = nullptr;
    platform::Label* m_orderCaption = nullptr;
    platform::Frame* m_columnsFrame = nullptr;
    platform::ComboList* m_dateList = nullptr;
    platform::ComboList* m_amountList = nullptr;
    platform::ComboList* m_debitList = nullptr;
    platform::ComboList* m_creditList = nullptr;
    platform::ComboList* m_descriptionList = nullptr;
    platform::ComboList* m_orderList = nullptr;
    platform::ComboList* m_separatorList = nullptr;
    platform::ComboList* m_decimalList = nullptr;
    platform::ComboList* m_typeList = nullptr;
    QSpinBox* m_startSpin = nullptr;
    platform::Label* m_startLabel = nullptr;
    platform::Label* m_signLabel = nullptr;
    QCheckBox* m_headerBox = nullptr;
    QCheckBox* m_chargesBox = nullptr;
    platform::Grid* m_grid = nullptr;
    platform::Label* m_problemLabel = nullptr;
    platform::Label* m_kindLabel = nullptr;
    platform::ComboList* m_kindList = nullptr;
    QCheckBox* m_importBox = nullptr;
    platform::Label* m_summary = nullptr;
    QPushButton* m_okBtn = nullptr;
    QPushButton* m_cancelBtn = nullptr;
};

} // namespace varnet::forms
