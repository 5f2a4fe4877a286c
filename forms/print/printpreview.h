#pragma once

// The print preview of pages that its caller draws: Qt's preview with its
// page, zoom and print controls, and "Save as PDF..." beside them. Printing
// goes through the print dialog to any printer (or a file); Save as PDF asks
// for a file name and writes the same pages as a PDF file.
//
//   PrintPreview preview(messenger, window);     // kept by its owner
//   preview.setDocument({u"Monthly Statement"_s, u"House - May 2026"_s, u"/home/a/House.vnt"_s,
//                        QPageLayout::Portrait,
//                        [table](QPagedPaintDevice& pages) { printTable(table, pages); }});
//   preview.showModal();
//
// The preview keeps its printer, and with it the paper, the margins and the
// printer chosen, between showings.

#include "book/file/bookfile.h"

#include <QPageLayout>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QPagedPaintDevice;
class QPrintPreviewDialog;
class QPrinter;
class QWidget;

namespace varnet::forms {

class Messenger;

struct PrintDocument {
    QString title; // the print job's and the PDF's title, and in the caption
    // The file Save as PDF proposes, without extension: a path, or a name in
    // the current folder. Once a PDF was saved, the folder it went to.
    QString pdfName;
    // The file of the book the pages show, whose mode says who may read the
    // PDF (exportReaders); empty for a book without one.
    QString bookFile;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::function<void(QPagedPaintDevice&)> draw; // draws every page
};

// The paper the program prints on at first: Letter where the desktop's locale
// measures in inches, A4 elsewhere, with margins of 15 mm.
QPageLayout paperLayout(QPageLayout::Orientation orientation);

// Draws `document` on pages of `layout` into a PDF and writes it to `path`,
// replacing a file there only once the whole PDF is written, for the readers
// its book's file allows; the reason when it cannot be written.
Status writePdf(const PrintDocument& document, const QPageLayout& layout, const QString& path);

class PrintPreview {
public:
    PrintPreview(Messenger& messenger, QWidget* parent);
    ~PrintPreview();
    PrintPreview(const PrintPreview&) = delete;
    PrintPreview& operator=(const PrintPreview&) = delete;

    // The document the next showing draws; its orientation becomes the
    // printer's.
    void setDocument(PrintDocument document);
    // Shows the preview (objectName "PrintPreview") modally until it is
    // closed, printed or not.
    void showModal();

private:
    // The dialog, created on first use.
    QPrintPreviewDialog* dialog();
    void savePdf();

    Messenger& m_messenger;
    QWidget* m_parent;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPrintPreviewDialog> m_dialog;
    PrintDocument m_document;
    QString m_pdfFolder;
};

} // namespace varnet::forms
