#include "forms/household/lostsheet.h"

#include "book/file/savefile.h"
#include "book/records/ansi.h"
#include "forms/household/householdform.h"
#include "forms/messages/messenger.h"
#include "forms/messages/savequestion.h"
#include "platform/opendialog.h"
#include "varnet/version.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace varnet::forms {

namespace {

const QString Title = QStringLiteral("Lost-Card Sheet");

QString html(const Text& bytes) { return fromAnsi(bytes).toHtmlEscaped(); }

// Letter paper where the desktop's locale uses it, A4 elsewhere, across, so that
// the six columns keep their numbers on one line. The document keeps a margin
// of 2 cm inside the page's own (QTextDocument::print), so the page asks for
// none beyond what a printer cannot print on.
QPageLayout pageLayout()
{
    const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4),
                       QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Numbers and dates stay on one line; names may wrap.
bool keepsOnOneLine(std::size_t col) { return col == 1 || col >= 3; }

} // namespace

QString lostSheetHtml(const LostSheet& sheet)
{
    QString page;
    page += QStringLiteral("<h1 style=\"font-size: 16pt\">") + Title + QStringLiteral("</h1>");
    page += QStringLiteral("<p>Printed on ") + longDay(sheet.Printed).toHtmlEscaped();
    if (!sheet.BookTitle.isEmpty())
        page += QStringLiteral(", from the book ") + sheet.BookTitle.toHtmlEscaped();
    page += QStringLiteral(".</p>");
    page += QStringLiteral(
        "<p style=\"margin-bottom: 12px\">If a card is lost or stolen, call the lost-card number "
        "of its institution at once. "
        "Account numbers show only their last four digits; keep this sheet apart from the "
        "cards.</p>");
    page += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"5\" "
                           "width=\"100%\" style=\"border-collapse: collapse\"><thead><tr>");
    for (const Text& heading : sheet.Cards.Headings)
        page += QStringLiteral("<th align=\"left\" bgcolor=\"#e0e0e0\">") + html(heading) +
                QStringLiteral("</th>");
    page += QStringLiteral("</tr></thead>");
    for (const auto& row : sheet.Cards.Rows) {
        page += QStringLiteral("<tr>");
        for (std::size_t col = 0; col < row.size(); ++col)
            page += (keepsOnOneLine(col) ? QStringLiteral("<td style=\"white-space: nowrap\">")
                                         : QStringLiteral("<td>")) +
                    html(row[col]) + QStringLiteral("</td>");
        page += QStringLiteral("</tr>");
    }
    page += QStringLiteral("</table>");
    if (sheet.Cards.Rows.empty())
        page += QStringLiteral("<p>The book has no cards.</p>");
    return page;
}

void printLostSheet(const LostSheet& sheet, QPagedPaintDevice* device)
{
    QTextDocument document;
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setHtml(lostSheetHtml(sheet));
    document.setMetaInformation(QTextDocument::DocumentTitle, Title);
    document.print(device);
}

Status writeLostSheetPdf(const LostSheet& sheet, const QString& path)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(Title);
        pdf.setCreator(ProgramTitle);
        pdf.setPageLayout(pageLayout());
        pdf.setResolution(300);
        printLostSheet(sheet, &pdf);
    }
    if (bytes.isEmpty())
        return Status::failure(QStringLiteral("the PDF could not be made"));
    return saveFileBytes(path, bytes, exportReaders(sheet.BookFile));
}

LostSheetPreview::LostSheetPreview(Messenger& messenger, QWidget* parent)
    : QPrintPreviewDialog(parent)
    , m_messenger(messenger)
{
    setObjectName(QStringLiteral("LostSheetPreview"));
    setWindowTitle(Title);
    // The preview's own printer lives as long as the dialog, so the page
    // settings chosen in it stay between showings.
    printer()->setPageLayout(pageLayout());
    printer()->setDocName(Title);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { printLostSheet(m_sheet, printer); });

    if (auto* toolbar = findChild<QToolBar*>()) {
        toolbar->addSeparator();
        m_savePdf = toolbar->addAction(style()->standardIcon(QStyle::SP_DialogSaveButton),
                                       QStringLiteral("Save as &PDF..."));
        m_savePdf->setObjectName(QStringLiteral("SavePdfItem"));
        m_savePdf->setToolTip(QStringLiteral("Save the sheet as a PDF file"));
        if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(m_savePdf))) {
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setAccessibleName(QStringLiteral("Save as PDF"));
        }
        connect(m_savePdf, &QAction::triggered, this, &LostSheetPreview::savePdf);
    }
}

void LostSheetPreview::showSheet(LostSheet sheet)
{
    m_sheet = std::move(sheet);
    if (auto* preview = findChild<QPrintPreviewWidget*>())
        preview->updatePreview();
    if (!m_sized) {
        fitToolbar();
        m_sized = true;
    }
    exec();
}

// Wide enough for every button of the tool bar, Save as PDF last among them,
// and tall enough to read the page, within the screen.
void LostSheetPreview::fitToolbar()
{
    const auto* toolbar = findChild<QToolBar*>();
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    if (!toolbar || !screen)
        return;
    const QRect room = screen->availableGeometry();
    const int wide = std::min(std::max(width(), toolbar->sizeHint().width() + 40), room.width());
    const int high = std::min(std::max(height(), wide * 2 / 3), room.height());
    resize(wide, high);
}

void LostSheetPreview::savePdf()
{
    platform::SaveRequest request;
    request.caption = QStringLiteral("Save as PDF");
    request.filter = QStringLiteral("PDF (*.pdf)|*.pdf");
    request.suggested = QDir::current().filePath(QStringLiteral("lostcards.pdf"));
    const std::optional<platform::SaveChoice> choice =
        askFileToWrite(m_messenger, this, std::move(request));
    if (!choice)
        return;
    if (const Status written = writeLostSheetPdf(m_sheet, choice->path); !written)
        tellNotWritten(m_messenger, QStringLiteral("The sheet"), choice->path, written.error());
}

} // namespace varnet::forms
