#pragma once

// File > Import Statement: a statement file's transactions into a card of the
// book.
//
// The command asks for the file (the Open dialog, in the folder of the last
// import, kept in the program's settings), reads it, tells a file that cannot
// be imported or holds no transactions, and shows what it read in the import
// window (ImportForm, created on first use and kept). What the user accepted
// there goes into the book as one step of the undo history (its importEdit);
// the main window
// then shows the month it arrived in.
//
//   ImportCommands imports(book, history, selection, messenger, today, window);
//   if (const std::optional<StatementImport> import = imports.importStatement())
//       ...   // at least one row was stored: show the card and its month

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/import/statementimport.h"
#endif

#include <QDate>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace varnet {
class OpenBook;
class Selection;
} // namespace varnet

namespace varnet::forms {

class BookHistory;
class ImportForm;
class Messenger;

class ImportCommands {
public:
    using Clock = std::function<QDate()>;

    // `window` is the main window, the parent of the dialogs.
    ImportCommands(OpenBook& book, BookHistory& history, const Selection& selection,
                   Messenger& messenger, Clock today, QWidget* window);
    ~ImportCommands();
    ImportCommands(const ImportCommands&) = delete;
    ImportCommands& operator=(const ImportCommands&) = delete;

    // Runs the import, the import window starting on the selection's card
    // (unless the file names another) and refusing dates after today. The
    // import stored, when it stored a row; nothing when the book has no card,
    // the user cancelled, or nothing was stored.
    std::optional<StatementImport> importStatement();

private:
    OpenBook& m_book;
    BookHistory& m_history;
    const Selection& m_selection;
    Messenger& m_messenger;
    Clock m_today;
    QWidget* m_window;
    std::unique_ptr<ImportForm> m_importForm;
};

} // namespace varnet::forms
