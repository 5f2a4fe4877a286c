#pragma once

// The lost-card sheet: a page to keep apart from the cards, listing each card
// with its account number masked but for the last four digits, the
// institution, the lost-card and information phone numbers and the expiration
// date, and the day it was printed. It goes to a printer or a PDF file through
// QPrinter, after a print preview; nothing is sent anywhere else.
//
//   LostSheet sheet{lostCardSheet(book.book()), u"HOUSE.VNT"_s, u"/home/a/HOUSE.VNT"_s, today};
//   preview.showSheet(sheet);                  // modal: print, or save as PDF
//   writeLostSheetPdf(sheet, u"cards.pdf"_s);  // the same page, without asking

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/figures/views.h"
#include "book/file/bookfile.h"
#endif

#include <QDate>
#include <QPrintPreviewDialog>
#include <QString>

class QAction;
class QPagedPaintDevice;

namespace varnet::forms {

class Messenger;

struct LostSheet {
    GridView Cards; // lostCardSheet() of book/household.h
    QString BookTitle;
    QString BookFile; // whose mode says who may read the PDF (exportReaders); empty: none
    QDate Printed;
};

// The sheet as the HTML a QTextDocument lays out.
QString lostSheetHtml(const LostSheet& sheet);

// Lays the sheet out on `device`'s pages (a printer, the preview's printer, a
// PDF writer), with the page number under each page.
void printLostSheet(const LostSheet& sheet, QPagedPaintDevice* device);

// Writes the sheet as a PDF file at `path`, replacing the file only once the
// whole PDF is written, for the readers its book's file allows; the reason
// when it cannot be.
Status writeLostSheetPdf(const LostSheet& sheet, const QString& path);

// The print preview of the sheet, with Qt's page and print controls and a
// "Save as PDF..." button beside them. Created once; each showing draws the
// sheet it is given.
class LostSheetPreview : public QPrintPreviewDialog {
    Q_OBJECT

public:
    explicit LostSheetPreview(Messenger& messenger, QWidget* parent = nullptr);

    // Shows the preview of `sheet` modally.
    void showSheet(LostSheet sheet);

    const LostSheet& sheet() const { return m_sheet; }

private:
    void savePdf();
    void fitToolbar();

    Messenger& m_messenger;
    LostSheet m_sheet;
    QAction* m_savePdf = nullptr;
    bool m_sized = false;
};

} // namespace varnet::forms
