#pragma once

// File > Export View and File > Print View: the view on the main window's grid
// written to a CSV or tab-separated file, or printed.
//
// The main window describes the view it shows as a ShownView (shownViewOf):
// the cells as buildView gives them for the view, card, month and year it drew
// (the cells varnet-report prints for the same view), the words that name it
// and the name proposed for its file. The
// export writes the cells with the writer varnet-report prints with
// (book/viewtext.h); the print lays them out on paper (platform/tablepages.h)
// under a head with the book's title, the view, its card and month, and the
// day, and shows them in the print preview first.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/selection.h"
#include "book/figures/views.h"
#endif
#include "platform/tablepages.h"

#include <QDate>
#include <QString>

#include <memory>

class QWidget;

namespace varnet {
class OpenBook;
} // namespace varnet

namespace varnet::forms {

class Messenger;
class PrintPreview;

struct ShownView {
    GridView cells;
    ViewKind kind = ViewKind::Overview;
    QString bookTitle; // the book's file name: "House.vnt"
    QString name;      // the view list's name: "Monthly Statement"
    QString card;      // "First Bank - Visa"; "All cards" for the views of every card
    QString period;    // "May 2026", "2026"; empty for the card information
    QString fileName;  // proposed for the file, without extension
    QString folder;    // where the first export and PDF are proposed
    QString bookFile;  // the book's file, whose mode says who may read an export; empty: none
    QDate today;
};

// The view `drawn` of `book`, named `viewName` as the view list names it, on
// the day `today`. Its file is proposed in the book's folder, named after the
// book, the view, the card of a view of one card and the period:
// "House - Yearly Data - card 2 - 2026".
ShownView shownViewOf(const OpenBook& book, const Selection::Choice& drawn, const QString& viewName,
                      QDate today);

// The view as a table on paper: the book's title, the day, one line that names
// the view, its card and its period, then the cells; the columns aligned as
// the grid aligns them.
platform::PaperTable paperTableOf(const ShownView& view);

class ViewCommands {
public:
    ViewCommands(Messenger& messenger, QWidget* window);
    ~ViewCommands();
    ViewCommands(const ViewCommands&) = delete;
    ViewCommands& operator=(const ViewCommands&) = delete;

    // Asks for a file (objectName "ExportDialog"; its file type picks CSV or
    // tab-separated text) and writes the view's cells to it, for the readers
    // the book's file allows (exportReaders). A failed write is told and
    // leaves a file that was there as it was.
    void exportView(const ShownView& view);
    // Shows the print preview of the view.
    void printView(const ShownView& view);

private:
    // The preview, created on the first print.
    PrintPreview& preview();

    Messenger& m_messenger;
    QWidget* m_window;
    std::unique_ptr<PrintPreview> m_preview;
    // The export dialog opens where the last export went, with its type.
    QString m_exportFolder;
    int m_exportType = 0;
};

} // namespace varnet::forms
