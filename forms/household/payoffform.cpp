#include "forms/household/payoffform.h"

#include "book/editing/openbook.h"
#include "book/figures/payoff.h"
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "book/records/format.h"
#include "forms/messages/messenger.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QPushButton>
#include <QTableView>

namespace varnet::forms {

using namespace platform;

namespace {

constexpr int ClientWidth = 11600;
constexpr int ClientHeight = 8400;
constexpr int Margin = 120;
constexpr int TopRow = 150;
constexpr int ButtonWidth = 1215;
constexpr int ButtonHeight = 420;
constexpr int GridTop = 780;
constexpr int GridHeight = 2700;
constexpr int CompareTop = GridTop + GridHeight + 90;
constexpr int CompareHeight = 480;
constexpr int MonthsTop = CompareTop + CompareHeight + 60;
constexpr int BottomRow = ClientHeight - ButtonHeight - 120;
constexpr int MonthsHeight = BottomRow - 120 - MonthsTop;

// Card, balance, rate, and each plan's payoff month and interest.
const std::vector<int> SummaryWidths = {2200, 1100, 700, 1750};
// Plan, month, and each card's payment and balance, the totals.
const std::vector<int> MonthsWidths = {2100, 900, 1250};

const QString NotANumber = QStringLiteral("Enter the amount paid each month in all as a number.");

QString cellText(const Text& bytes)
{
    QString cell = fromAnsi(bytes);
    cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return cell;
}

Grid* addGrid(Form* form, const QString& name, const QString& accessibleName, int top, int height)
{
    auto* grid =
        addControl<Grid>(form->client(), name, Margin, top, ClientWidth - 2 * Margin, height);
    grid->setFont(uiFont(9.75));
    setBackColor(grid->view(), colorFromBgr(FieldWhite));
    setForeColor(grid->view(), colorFromBgr(GridText));
    grid->view()->setTabKeyNavigation(false);
    grid->setAccessibleName(accessibleName);
    return grid;
}

// Draws `view` into `grid`: the columns at `widths` twips (the last repeated
// for the columns beyond), the first wider when there is room, the headings
// in a row of `headingHeight`, the totals row in bold.
void draw(Grid* grid, const GridView& view, const std::vector<int>& widths, int headingHeight)
{
    grid->setUpdatesEnabled(false);
    const int cols = int(view.Headings.size());
    grid->setRows(1);
    grid->setCols(cols);
    grid->setRowHeight(0, headingHeight);
    const auto widthOf = [&widths](int col) {
        return widths[std::min(std::size_t(col), widths.size() - 1)];
    };
    int room = widthTwips(grid) - 255;
    for (int col = 0; col < cols; ++col)
        room -= widthOf(col);
    for (int col = 0; col < cols; ++col) {
        grid->setColWidth(col, col == 0 ? widthOf(col) + std::max(room, 0) : widthOf(col));
        grid->setCellText(0, col, cellText(view.Headings[std::size_t(col)]));
        grid->setHeadingAlignment(col, Qt::AlignHCenter);
        grid->setColAlignment(col, col == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    const auto append = [grid](const std::vector<Text>& cells) {
        QString line;
        for (std::size_t col = 0; col < cells.size(); ++col) {
            if (col > 0)
                line += QLatin1Char('\t');
            line += cellText(cells[col]);
        }
        grid->appendRow(line);
    };
    for (const std::vector<Text>& row : view.Rows)
        append(row);
    if (!view.Totals.empty()) {
        append(view.Totals);
        grid->setRowBold(grid->rows() - 1, true);
    }
    grid->setUpdatesEnabled(true);
}

QString monthOfYear(int year, int month)
{
    return fromAnsi(monthName(month)) + QLatin1Char(' ') + QString::number(year);
}

} // namespace

PayoffForm::PayoffForm(const OpenBook& book, Messenger& messenger, QWidget* parent)
    : Form(QStringLiteral("PayoffForm"), Kind::Dialog, parent)
    , m_book(book)
    , m_messenger(messenger)
{
    setWindowTitle(QStringLiteral("Payoff Plan"));
    setClientSizeTwips(ClientWidth, ClientHeight);
    setBackColor(client(), colorFromBgr(PanelGrey));
    setFont(uiFont(9.75));

    auto* monthlyLabel =
        addControl<Label>(client(), QStringLiteral("MonthlyLabel"), Margin, TopRow + 60, 2280, 300);
    monthlyLabel->setText(QStringLiteral("Paid each &month in all:"));
    m_monthly =
        addControl<TextBox>(client(), QStringLiteral("txtMonthly"), 2460, TopRow, 1400, 360);
    monthlyLabel->setBuddy(m_monthly);
    m_planBtn = addControl<QPushButton>(client(), QStringLiteral("PlanBtn"), 3960, TopRow - 30,
                                        ButtonWidth, ButtonHeight);
    m_planBtn->setText(QStringLiteral("&Plan"));
    m_planBtn->setDefault(true);
    m_planBtn->setAutoDefault(false);
    m_startLabel = addControl<Label>(client(), QStringLiteral("lblStart"), 5340, TopRow - 30,
                                     ClientWidth - Margin - 5340, 600);
    m_startLabel->setWordWrap(true);

    m_grid =
        addGrid(this, QStringLiteral("Grid"), QStringLiteral("Payoff plans"), GridTop, GridHeight);
    m_compare = addControl<Label>(client(), QStringLiteral("lblCompare"), Margin, CompareTop,
                                  ClientWidth - 2 * Margin, CompareHeight);
    m_compare->setWordWrap(true);
    m_months = addGrid(this, QStringLiteral("gridMonths"),
                       QStringLiteral("The plans month by month"), MonthsTop, MonthsHeight);

    m_closeBtn = addControl<QPushButton>(client(), QStringLiteral("CloseBtn"),
                                         ClientWidth - Margin - ButtonWidth, BottomRow, ButtonWidth,
                                         ButtonHeight);
    m_closeBtn->setText(QStringLiteral("&Close"));
    m_closeBtn->setAutoDefault(false);
    setCancelButton(m_closeBtn);

    setTabOrder(m_monthly, m_planBtn);
    setTabOrder(m_planBtn, m_grid->focusProxy());
    setTabOrder(m_grid->focusProxy(), m_months->focusProxy());
    setTabOrder(m_months->focusProxy(), m_closeBtn);

    connect(m_planBtn, &QPushButton::clicked, this, &PayoffForm::planClicked);
    connect(m_closeBtn, &QPushButton::clicked, this, &PayoffForm::accept);
}

void PayoffForm::onLoad() { centerForm(this); }

void PayoffForm::showPlan(int month, int year)
{
    load();
    m_start = payoffStart(m_book.book(), m_book.figureIndex(), year, month);
    const auto [nextYear, nextMonth] =
        month == 12 ? std::pair(year + 1, 1) : std::pair(year, month + 1);
    QString start = QStringLiteral("From each card's last statement up to ") +
                    monthOfYear(year, month) + QStringLiteral(". The minimum payments of ") +
                    monthOfYear(nextYear, nextMonth) + QStringLiteral(" are ") +
                    fromAnsi(formatNumber(firstMonthMinimums(m_start), "##,##0.00")) +
                    QLatin1Char('.');
    m_startLabel->setText(start);
    if (m_monthly->text().trimmed().isEmpty() || !plan(false))
        drawStart();
    m_monthly->setFocus();
    m_monthly->selectAll();
    showModal();
}

void PayoffForm::drawStart()
{
    draw(m_grid, payoffCards(m_start), SummaryWidths, 500);
    m_months->setRows(1);
    m_months->setCols(0);
    m_compare->setText(
        m_start.Cards.empty()
            ? QStringLiteral("No card has a balance to pay off.")
            : QStringLiteral("Type the amount paid each month in all and choose Plan."));
}

void PayoffForm::planClicked()
{
    if (!plan(true)) {
        drawStart();
        m_monthly->setFocus();
        m_monthly->selectAll();
    }
}

bool PayoffForm::plan(bool tell)
{
    const std::optional<Currency> monthly = readAmount(toAnsi(m_monthly->text()));
    if (!monthly) {
        if (tell)
            m_messenger.tell(NotANumber, Picture::Exclamation);
        return false;
    }
    const PayoffAnswer answer = payoffAnswer(m_start, *monthly);
    if (answer.Refusal) {
        if (tell)
            m_messenger.tell(fromAnsi(*answer.Refusal), Picture::Exclamation);
        return false;
    }
    m_monthly->setText(fromAnsi(formatNumber(monthly->rounded(2), "##,##0.00")));
    draw(m_grid, answer.Summary, SummaryWidths, 500);
    draw(m_months, answer.Months, MonthsWidths, 1000);
    m_compare->setText(fromAnsi(answer.Compare));
    return true;
}

} // namespace varnet::forms
