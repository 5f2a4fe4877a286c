#include "forms/main/viewcommands.h"

#include "book/editing/openbook.h"
#include "book/figures/viewtext.h"
#include "book/file/bookfile.h"
#include "book/records/ansi.h"
#include "forms/household/householdform.h"
#include "forms/messages/savequestion.h"
#include "forms/print/printpreview.h"
#include "varnet/version.h"

#include <QDir>
#include <QFileInfo>

namespace varnet::forms {

namespace {

// The export dialog's file types, in the order of TableFormat's use below.
const QString ExportFilter = QStringLiteral("CSV (*.csv)|*.csv|Tab-separated text (*.tsv)|*.tsv");

QStringList textsOf(const std::vector<Text>& cells)
{
    QStringList texts;
    texts.reserve(qsizetype(cells.size()));
    for (const Text& cell : cells)
        texts.append(fromAnsi(cell));
    return texts;
}

} // namespace

ShownView shownViewOf(const OpenBook& book, const Selection::Choice& drawn, const QString& viewName,
                      QDate today)
{
    ShownView shown;
    shown.kind = drawn.view;
    shown.cells =
        buildView(book.book(), book.figureIndex(), drawn.view, drawn.year, drawn.month, drawn.card);
    shown.bookTitle = fromAnsi(book.title());
    shown.name = viewName;
    shown.today = today;

    const QString month = fromAnsi(monthName(drawn.month)) + u' ' + QString::number(drawn.year);
    const QString card = book.hasCard(drawn.card)
                             ? fromAnsi(cardLabel(book.book().Cards.at(drawn.card), " - "))
                             : QStringLiteral("card %1").arg(drawn.card);
    QString fileCard;
    if (showsAllCards(drawn.view)) {
        shown.card = QStringLiteral("all cards");
    } else {
        shown.card = card;
        fileCard = QStringLiteral(" - card ") + QString::number(drawn.card);
    }
    if (drawn.view == ViewKind::YearTable)
        shown.period = QString::number(drawn.year);
    else if (dependsOnMonth(drawn.view))
        shown.period = month;

    const QFileInfo bookFile(decodeBookPath(book.path()));
    const QString stem = QFileInfo(shown.bookTitle).completeBaseName();
    shown.fileName = (stem.isEmpty() ? QStringLiteral("Varnet") : stem) + QStringLiteral(" - ") +
                     shown.name + fileCard +
                     (shown.period.isEmpty() ? QString() : QStringLiteral(" - ") + shown.period);
    shown.folder = book.path().empty() ? QString() : bookFile.absolutePath();
    shown.bookFile = decodeBookPath(book.path());
    return shown;
}

platform::PaperTable paperTableOf(const ShownView& view)
{
    platform::PaperTable table;
    table.title = view.bookTitle.isEmpty() ? QString(ProgramTitle) : view.bookTitle;
    table.date = QStringLiteral("Printed on ") + longDay(view.today);
    QString line = view.name + QStringLiteral(", ") + view.card;
    if (!view.period.isEmpty())
        line += QStringLiteral(", ") + view.period;
    table.lines = {line};
    table.headings = textsOf(view.cells.Headings);
    table.rows.reserve(qsizetype(view.cells.Rows.size()));
    for (const auto& row : view.cells.Rows)
        table.rows.append(textsOf(row));
    table.totals = textsOf(view.cells.Totals);
    // As the grid: the details centre every column, the other views all but
    // the first.
    const bool details = view.kind == ViewKind::PaymentDetails ||
                         view.kind == ViewKind::PurchaseDetails ||
                         view.kind == ViewKind::AdvanceDetails;
    for (qsizetype c = 0; c < table.headings.size(); ++c)
        table.alignments.append(c == 0 && !details ? Qt::AlignLeft : Qt::AlignHCenter);
    return table;
}

ViewCommands::ViewCommands(Messenger& messenger, QWidget* window)
    : m_messenger(messenger)
    , m_window(window)
{}

ViewCommands::~ViewCommands() = default;

PrintPreview& ViewCommands::preview()
{
    if (!m_preview)
        m_preview = std::make_unique<PrintPreview>(m_messenger, m_window);
    return *m_preview;
}

void ViewCommands::exportView(const ShownView& view)
{
    if (m_exportFolder.isEmpty())
        m_exportFolder = view.folder.isEmpty() ? QDir::currentPath() : view.folder;
    platform::SaveRequest request;
    request.name = QStringLiteral("ExportDialog");
    request.caption = QStringLiteral("Export View");
    request.filter = ExportFilter;
    request.suggested = QDir(m_exportFolder).filePath(view.fileName);
    request.type = m_exportType;
    const std::optional<platform::SaveChoice> chosen =
        askFileToWrite(m_messenger, m_window, request);
    if (!chosen)
        return;
    m_exportFolder = QFileInfo(chosen->path).absolutePath();
    m_exportType = chosen->type;
    const TableFormat format = chosen->type == 1 ? TableFormat::Tabs : TableFormat::Csv;
    if (const Status saved =
            saveTable(view.cells, format, chosen->path, exportReaders(view.bookFile));
        !saved)
        tellNotWritten(m_messenger, QStringLiteral("The view"), chosen->path, saved.error());
}

void ViewCommands::printView(const ShownView& view)
{
    const platform::PaperTable table = paperTableOf(view);
    // Thirteen columns of card data need the width of the page across.
    const auto orientation =
        table.headings.size() > 7 ? QPageLayout::Landscape : QPageLayout::Portrait;
    PrintPreview& pages = preview();
    const QString folder = view.folder.isEmpty() ? QDir::currentPath() : view.folder;
    pages.setDocument(
        {view.name, QDir(folder).filePath(view.fileName), view.bookFile, orientation,
         [table](QPagedPaintDevice& device) { platform::printTable(table, device); }});
    pages.showModal();
}

} // namespace varnet::forms
