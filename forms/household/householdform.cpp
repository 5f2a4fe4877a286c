#include "forms/household/householdform.h"

#include "book/editing/openbook.h"
#include "book/figures/household.h"
#include "book/records/ansi.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QLocale>
#include <QPushButton>
#include <QTableView>

namespace varnet::forms {

using namespace platform;

namespace {

// Tall enough for the twelve months of the statement check without scrolling.
constexpr int ClientHeight = 5940;
constexpr int GridTop = 630;
constexpr int GridHeight = 4560;
constexpr int BottomRow = GridTop + GridHeight + 120;
constexpr int ButtonWidth = 1215;
constexpr int ButtonHeight = 420;

// Pale enough for black text to read on them.
const QColor AlertBack(0xF6, 0xC4, 0xC0);   // red
const QColor WarningBack(0xFB, 0xE3, 0xA6); // amber
// The bars: blue, or the colour of their mark, a shade darker than the rows.
const QColor PlainBar(0x7A, 0xA7, 0xDB);
const QColor WarningBar(0xE8, 0xA3, 0x3C);
const QColor AlertBar(0xD9, 0x53, 0x4F);

QColor backOf(RowMark mark)
{
    switch (mark) {
    case RowMark::None:
        return {};
    case RowMark::Warning:
        return WarningBack;
    case RowMark::Alert:
        return AlertBack;
    }
    return {};
}

QColor barOf(RowMark mark)
{
    switch (mark) {
    case RowMark::None:
        return PlainBar;
    case RowMark::Warning:
        return WarningBar;
    case RowMark::Alert:
        return AlertBar;
    }
    return PlainBar;
}

QString cellText(const Text& bytes)
{
    QString cell = fromAnsi(bytes);
    cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return cell;
}

int sum(const std::vector<int>& values)
{
    int total = 0;
    for (const int value : values)
        total += value;
    return total;
}

} // namespace

QString longDay(QDate day)
{
    // English names whatever the desktop's language, as every text of the
    // program is English.
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(day, QStringLiteral("dddd, MMMM d, yyyy"));
}

HouseholdForm::HouseholdForm(const QString& name, const QString& caption, const OpenBook& book,
                             Clock today, int clientWidth, std::vector<int> widths, QWidget* parent)
    : Form(name, Kind::Dialog, parent)
    , m_book(book)
    , m_today(today ? std::move(today) : Clock([] { return QDate::currentDate(); }))
    , m_clientWidth(clientWidth)
    , m_widths(std::move(widths))
{
    setWindowTitle(caption);
    setClientSizeTwips(clientWidth, ClientHeight);
    setBackColor(client(), colorFromBgr(PanelGrey));
    setFont(uiFont(9.75));

    m_grid = addControl<Grid>(client(), QStringLiteral("Grid"), Margin, GridTop,
                              clientWidth - 2 * Margin, GridHeight);
    m_grid->setFont(uiFont(9.75));
    setBackColor(m_grid->view(), colorFromBgr(FieldWhite));
    setForeColor(m_grid->view(), colorFromBgr(GridText));
    m_grid->view()->setTabKeyNavigation(false);
    m_grid->setActivatesRows(true);
    m_grid->setAccessibleName(caption);

    m_summary = addControl<Label>(client(), QStringLiteral("SummaryLabel"), Margin, BottomRow,
                                  clientWidth - 3 * Margin - ButtonWidth, ClientHeight - BottomRow);

    m_closeBtn = addControl<QPushButton>(client(), QStringLiteral("CloseBtn"),
                                         clientWidth - Margin - ButtonWidth, BottomRow, ButtonWidth,
                                         ButtonHeight);
    m_closeBtn->setText(QStringLiteral("&Close"));
    m_closeBtn->setDefault(true);
    setCancelButton(m_closeBtn);
    connect(m_closeBtn, &QPushButton::clicked, this, &HouseholdForm::accept);

    connect(m_grid, &Grid::rowActivated, this, &HouseholdForm::rowActivated);
    // Whatever changes the book while the window is up (the statement window a
    // row led to) shows in it at once.
    connect(&m_book.notifier(), &BookNotifier::changed, this, [this] {
        if (isVisible())
            redraw();
    });
}

void HouseholdForm::onLoad() { centerForm(this); }

Label* HouseholdForm::addTodayLabel()
{
    return addControl<Label>(client(), QStringLiteral("TodayLabel"), Margin, TopRow + 60,
                             m_clientWidth - 2 * Margin, 300);
}

QString HouseholdForm::todayIs(QDate day) { return QStringLiteral("Today is ") + longDay(day); }

void HouseholdForm::showView()
{
    load();
    redraw();
    m_grid->setFocus();
    m_grid->setCurrentRow(m_grid->rows() > 1 && !m_statements.empty() ? 1 : -1);
    showModal();
}

void HouseholdForm::redraw()
{
    const HouseholdView view = build();
    const int current = m_grid->currentRow();

    m_grid->setUpdatesEnabled(false);
    const int cols = int(view.Headings.size());
    m_grid->setRows(1);
    m_grid->setCols(cols);
    m_grid->setRowHeight(0, 500);
    // What is left of the grid's width beyond the columns goes to the first.
    const int room = widthTwips(m_grid) - sum(m_widths) - 255;
    for (int col = 0; col < cols; ++col) {
        const int width = col < int(m_widths.size()) ? m_widths[std::size_t(col)] : 1000;
        m_grid->setColWidth(col, col == 0 ? width + std::max(room, 0) : width);
        m_grid->setCellText(0, col, cellText(view.Headings[std::size_t(col)]));
        m_grid->setHeadingAlignment(col, Qt::AlignHCenter);
        m_grid->setColAlignment(col, col == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    }

    m_statements.assign(1, std::nullopt);
    const auto append = [&](const HouseholdRow& row) {
        QString line;
        for (std::size_t col = 0; col < row.Cells.size(); ++col) {
            if (col > 0)
                line += QLatin1Char('\t');
            line += cellText(row.Cells[col]);
        }
        m_grid->appendRow(line);
        const int at = m_grid->rows() - 1;
        m_grid->setRowBackColor(at, backOf(row.Mark));
        for (const CellNote& note : row.Notes)
            m_grid->setCellNote(at, int(note.Column), cellText(note.Note));
        if (view.BarColumn >= 0 && row.Bar >= 0)
            m_grid->setCellBar(at, view.BarColumn, row.Bar / 1000.0, barOf(row.Mark));
        m_statements.push_back(row.Statement);
    };
    for (const HouseholdRow& row : view.Rows)
        append(row);
    if (view.Total) {
        append(*view.Total);
        m_grid->setRowBold(m_grid->rows() - 1, true);
    }
    m_grid->setUpdatesEnabled(true);
    if (current > 0 && current < m_grid->rows())
        m_grid->setCurrentRow(current);

    m_summary->setText(fromAnsi(view.Summary));
}

void HouseholdForm::rowActivated(int row)
{
    if (row < 0 || std::size_t(row) >= m_statements.size() || !m_statements[std::size_t(row)] ||
        !m_openStatement)
        return;
    const StatementMonth statement = *m_statements[std::size_t(row)];
    m_openStatement(statement);
}

} // namespace varnet::forms
