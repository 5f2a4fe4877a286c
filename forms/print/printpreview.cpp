#include "forms/print/printpreview.h"

#include "book/file/savefile.h"
#include "forms/messages/savequestion.h"
#include "platform/twips.h"
#include "varnet/version.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace varnet::forms {

namespace {

// Fine enough that lines and text sit where they are meant to on any paper.
constexpr int PdfResolution = 1200;

} // namespace

QPageLayout paperLayout(QPageLayout::Orientation orientation)
{
    const bool letter = QLocale().measurementSystem() == QLocale::ImperialUSSystem;
    return QPageLayout(QPageSize(letter ? QPageSize::Letter : QPageSize::A4), orientation,
                       QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

Status writePdf(const PrintDocument& document, const QPageLayout& layout, const QString& path)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setTitle(document.title);
        pdf.setCreator(ProgramTitle);
        pdf.setResolution(PdfResolution);
        pdf.setPageLayout(layout);
        if (document.draw)
            document.draw(pdf);
    }
    if (bytes.isEmpty())
        return Status::failure(QStringLiteral("The pages could not be drawn."));
    return saveFileBytes(path, bytes, exportReaders(document.bookFile));
}

PrintPreview::PrintPreview(Messenger& messenger, QWidget* parent)
    : m_messenger(messenger)
    , m_parent(parent)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    m_printer->setPageLayout(paperLayout(QPageLayout::Portrait));
}

PrintPreview::~PrintPreview() = default;

QPrintPreviewDialog* PrintPreview::dialog()
{
    if (m_dialog)
        return m_dialog.get();
    m_dialog = std::make_unique<QPrintPreviewDialog>(m_printer.get(), m_parent);
    m_dialog->setObjectName(QStringLiteral("PrintPreview"));
    m_dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QObject::connect(m_dialog.get(), &QPrintPreviewDialog::paintRequested, m_dialog.get(),
                     [this](QPrinter* printer) {
                         if (m_document.draw)
                             m_document.draw(*printer);
                     });
    if (auto* toolbar = m_dialog->findChild<QToolBar*>()) {
        toolbar->addSeparator();
        QAction* save =
            toolbar->addAction(m_dialog->style()->standardIcon(QStyle::SP_DialogSaveButton),
                               QStringLiteral("Save as &PDF..."));
        save->setObjectName(QStringLiteral("SavePdfItem"));
        save->setToolTip(QStringLiteral("Save these pages as a PDF file"));
        if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(save))) {
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setAccessibleName(QStringLiteral("Save as PDF"));
        }
        QObject::connect(save, &QAction::triggered, m_dialog.get(), [this] { savePdf(); });
    }
    // Wide enough for every button of the tool bar, Save as PDF the last, and
    // tall enough for a page that can be read, within the screen.
    const QScreen* screen = m_parent ? m_parent->screen() : QGuiApplication::primaryScreen();
    const auto* toolbar = m_dialog->findChild<QToolBar*>();
    QSize size(std::max(platform::twips(12000), toolbar ? toolbar->sizeHint().width() + 40 : 0),
               platform::twips(13500));
    if (screen)
        size = size.boundedTo(screen->availableSize() * 9 / 10);
    m_dialog->resize(size);
    return m_dialog.get();
}

void PrintPreview::setDocument(PrintDocument document)
{
    m_document = std::move(document);
    m_printer->setPageOrientation(m_document.orientation);
    m_printer->setDocName(m_document.title);
}

void PrintPreview::showModal()
{
    QPrintPreviewDialog* preview = dialog();
    preview->setWindowTitle(QStringLiteral("Print Preview - ") + m_document.title);
    // The dialog draws its pages by itself only when it is first shown.
    if (auto* pages = preview->findChild<QPrintPreviewWidget*>())
        pages->updatePreview();
    preview->exec();
}

void PrintPreview::savePdf()
{
    const QFileInfo proposed(m_document.pdfName);
    const QString folder = m_pdfFolder.isEmpty() ? proposed.absolutePath() : m_pdfFolder;
    platform::SaveRequest request;
    request.name = QStringLiteral("PdfDialog");
    request.caption = QStringLiteral("Save as PDF");
    request.filter = QStringLiteral("PDF (*.pdf)|*.pdf");
    request.suggested = QDir(folder).filePath(proposed.fileName() + QStringLiteral(".pdf"));
    const std::optional<platform::SaveChoice> chosen =
        askFileToWrite(m_messenger, m_dialog.get(), request);
    if (!chosen)
        return;
    m_pdfFolder = QFileInfo(chosen->path).absolutePath();
    if (const Status written = writePdf(m_document, m_printer->pageLayout(), chosen->path);
        !written)
        tellNotWritten(m_messenger, QStringLiteral("The PDF"), chosen->path, written.error());
}

} // namespace varnet::forms
