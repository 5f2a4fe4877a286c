#include "forms/main/findform.h"

#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "book/records/format.h"
#include "forms/messages/futuremonth.h"
#include "forms/messages/messenger.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableView>

#include <array>

namespace varnet::forms {

using namespace platform;

namespace {

constexpr int ClientWidth = 11400;
constexpr int ClientHeight = 6480;
constexpr int Margin = 120;
constexpr int GridTop = 1560;
constexpr int GridHeight = 4320;
constexpr int ButtonLeft = ClientWidth - Margin - 1215;

// Credit card, date, kind, amount, item or method; the location takes the rest.
constexpr std::array<int, 5> Widths = {2760, 1000, 1000, 1100, 2500};

QString cellText(const Text& bytes)
{
    QString cell = fromAnsi(bytes);
    cell.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return cell;
}

Label* addCaption(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                  int width, QWidget* buddy = nullptr)
{
    auto* label = addControl<Label>(parent, name, left, top + 45, width, 300);
    label->setText(caption);
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

} // namespace

QString statementYearsMessage(QDate today)
{
    return QStringLiteral("The statement window shows the years %1 to %2.")
        .arg(today.year() - YearsBack)
        .arg(today.year());
}

FindForm::FindForm(const OpenBook& book, Messenger& messenger, Clock today, QWidget* parent)
    : Form(QStringLiteral("FindForm"), Kind::Dialog, parent)
    , m_book(book)
    , m_messenger(messenger)
    , m_today(today ? std::move(today) : Clock([] { return QDate::currentDate(); }))
{
    setWindowTitle(QStringLiteral("Find"));
    setClientSizeTwips(ClientWidth, ClientHeight);
    setBackColor(client(), colorFromBgr(PanelGrey));
    setFont(uiFont(9.75));

    QWidget* c = client();
    m_text = addControl<TextBox>(c, QStringLiteral("txtText"), 1080, 150, 4200, 345);
    addCaption(c, QStringLiteral("TextLabel"), QStringLiteral("&Text:"), Margin, 150, 900, m_text);
    m_cardList = addControl<ComboList>(c, QStringLiteral("lstCard"), 6240, 150, 3360, 360);
    addCaption(c, QStringLiteral("CardLabel"), QStringLiteral("C&ard:"), 5520, 150, 700,
               m_cardList);

    m_amountFrom = addControl<TextBox>(c, QStringLiteral("txtAmountFrom"), 1080, 600, 1300, 345);
    addCaption(c, QStringLiteral("AmountLabel"), QStringLiteral("A&mount:"), Margin, 600, 900,
               m_amountFrom);
    addCaption(c, QStringLiteral("AmountToLabel"), QStringLiteral("to"), 2440, 600, 300);
    m_amountTo = addControl<TextBox>(c, QStringLiteral("txtAmountTo"), 2760, 600, 1300, 345);
    m_amountTo->setAccessibleName(QStringLiteral("Amount to"));

    m_dateFrom = addControl<TextBox>(c, QStringLiteral("txtDateFrom"), 5040, 600, 1200, 345);
    addCaption(c, QStringLiteral("DateLabel"), QStringLiteral("&Dates:"), 4260, 600, 760,
               m_dateFrom);
    addCaption(c, QStringLiteral("DateToLabel"), QStringLiteral("to"), 6300, 600, 300);
    m_dateTo = addControl<TextBox>(c, QStringLiteral("txtDateTo"), 6620, 600, 1200, 345);
    m_dateTo->setAccessibleName(QStringLiteral("Dates to"));
    addCaption(c, QStringLiteral("DateFormatLabel"), QStringLiteral("(mm/dd/yy)"), 7900, 600, 1600);
    for (TextBox* box : {m_dateFrom, m_dateTo})
        box->setPlaceholderText(QStringLiteral("mm/dd/yy"));

    m_payments = addControl<QCheckBox>(c, QStringLiteral("chkPayments"), Margin, 1080, 1500, 330);
    m_payments->setText(QStringLiteral("&Payments"));
    m_purchases = addControl<QCheckBox>(c, QStringLiteral("chkPurchases"), 1740, 1080, 1560, 330);
    m_purchases->setText(QStringLiteral("P&urchases"));
    m_advances = addControl<QCheckBox>(c, QStringLiteral("chkAdvances"), 3420, 1080, 1560, 330);
    m_advances->setText(QStringLiteral("Ad&vances"));
    for (QCheckBox* box : {m_payments, m_purchases, m_advances})
        box->setChecked(true);

    m_findBtn = addControl<QPushButton>(c, QStringLiteral("FindBtn"), ButtonLeft, 150, 1215, 420);
    m_findBtn->setText(QStringLiteral("&Find"));
    m_findBtn->setDefault(true);
    m_findBtn->setAutoDefault(false);
    m_closeBtn = addControl<QPushButton>(c, QStringLiteral("CloseBtn"), ButtonLeft, 660, 1215, 420);
    m_closeBtn->setText(QStringLiteral("&Close"));
    m_closeBtn->setAutoDefault(false);
    setCancelButton(m_closeBtn);

    m_grid = addControl<Grid>(c, QStringLiteral("Grid"), Margin, GridTop, ClientWidth - 2 * Margin,
                              GridHeight);
    m_grid->setFont(uiFont(9.75));
    setBackColor(m_grid->view(), colorFromBgr(FieldWhite));
    setForeColor(m_grid->view(), colorFromBgr(GridText));
    m_grid->view()->setTabKeyNavigation(false);
    m_grid->setActivatesRows(true);
    m_grid->setAccessibleName(QStringLiteral("Records found"));

    m_summary = addControl<Label>(c, QStringLiteral("lblSummary"), Margin,
                                  GridTop + GridHeight + 90, ClientWidth - 2 * Margin, 300);

    const std::array<QWidget*, 12> order = {
        m_text,     m_cardList,  m_amountFrom, m_amountTo, m_dateFrom, m_dateTo,
        m_payments, m_purchases, m_advances,   m_findBtn,  m_closeBtn, m_grid->focusProxy()};
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    connect(m_findBtn, &QPushButton::clicked, this, [this] { find(); });
    connect(m_closeBtn, &QPushButton::clicked, this, &FindForm::reject);
    connect(m_grid, &Grid::rowActivated, this, &FindForm::rowActivated);

    draw(FindView{});
    m_summary->clear();
    setHelpContext(HelpContext);
}

FindForm::~FindForm() = default;

void FindForm::onLoad() { centerForm(this); }

std::optional<FoundRecord> FindForm::askRecord()
{
    load();
    m_chosen.reset();
    fillCardList();
    // The book may have changed since the last search.
    if (m_searched)
        find();
    m_text->setFocus();
    m_text->selectAll();
    if (!showModal())
        return std::nullopt;
    return m_chosen;
}

// "All cards", then the cards as the main window lists them; the card chosen
// before stays chosen while the book has it.
void FindForm::fillCardList()
{
    const int chosen = std::max(m_cardList->listIndex(), 0);
    m_cardList->clear();
    m_cardList->addItem(QStringLiteral("All cards"));
    for (const CardRecord& card : m_book.book().Cards)
        m_cardList->addItem(fromAnsi(cardLabel(card, "  ")));
    m_cardList->setListIndex(chosen < m_cardList->count() ? chosen : 0);
}

std::optional<FindQuery> FindForm::queryOfBoxes()
{
    FindQuery query;
    query.Words = toAnsi(m_text->text());

    const auto amountOf = [this](TextBox* box, std::optional<Currency>& amount) {
        const QString typed = box->text().trimmed();
        if (typed.isEmpty())
            return true;
        amount = readAmount(toAnsi(typed));
        if (amount)
            return true;
        m_messenger.tell(QStringLiteral("Type the amount as a number, such as 12.50."),
                         Picture::Exclamation);
        box->setFocus();
        box->selectAll();
        return false;
    };
    std::optional<Currency> from;
    std::optional<Currency> to;
    if (!amountOf(m_amountFrom, from) || !amountOf(m_amountTo, to))
        return std::nullopt;
    // One amount when only the first box is filled.
    query.AmountFrom = from;
    query.AmountTo = from && !to ? from : to;

    const int thisYear = m_today().year();
    const auto dayOf = [this, thisYear](TextBox* box, std::optional<QDate>& day) {
        const QString typed = box->text().trimmed();
        if (typed.isEmpty())
            return true;
        day = readEntryDay(toAnsi(typed), thisYear);
        if (day)
            return true;
        m_messenger.tell(QStringLiteral("Type the date as mm/dd/yy, such as 03/15/26."),
                         Picture::Exclamation);
        box->setFocus();
        box->selectAll();
        return false;
    };
    if (!dayOf(m_dateFrom, query.From) || !dayOf(m_dateTo, query.To))
        return std::nullopt;

    query.Card = std::max(m_cardList->listIndex(), 0);
    query.Payments = m_payments->isChecked();
    query.Purchases = m_purchases->isChecked();
    query.Advances = m_advances->isChecked();
    return query;
}

bool FindForm::find()
{
    const std::optional<FindQuery> query = queryOfBoxes();
    if (!query)
        return false;
    m_searched = true;
    draw(findRecords(m_book.book(), *query));
    return true;
}

void FindForm::draw(const FindView& found)
{
    m_grid->setUpdatesEnabled(false);
    const int cols = int(found.View.Headings.size());
    m_grid->setRows(1);
    m_grid->setCols(cols);
    m_grid->setRowHeight(0, 400);
    int used = 0;
    for (int col = 0; col < cols; ++col) {
        const int width =
            col < int(Widths.size()) ? Widths[std::size_t(col)] : widthTwips(m_grid) - used - 300;
        m_grid->setColWidth(col, width);
        used += width;
        m_grid->setCellText(0, col, cellText(found.View.Headings[std::size_t(col)]));
        m_grid->setHeadingAlignment(col, Qt::AlignHCenter);
        // Amounts to the right, so that their points line up.
        m_grid->setColAlignment(col, col == 3 ? Qt::AlignRight : Qt::AlignLeft);
    }
    for (const std::vector<Text>& row : found.View.Rows) {
        QString line;
        for (std::size_t col = 0; col < row.size(); ++col) {
            if (col > 0)
                line += QLatin1Char('\t');
            line += cellText(row[col]);
        }
        m_grid->appendRow(line);
    }
    m_grid->setUpdatesEnabled(true);
    m_records = found.Records;
    m_grid->setCurrentRow(m_records.empty() ? -1 : 1);
    m_summary->setText(fromAnsi(found.Summary));
}

void FindForm::rowActivated(int row)
{
    if (row < 1 || std::size_t(row) > m_records.size())
        return;
    const FoundRecord& record = m_records[std::size_t(row - 1)];
    const QDate today = m_today();
    if (record.Year < today.year() - YearsBack || record.Year > today.year()) {
        m_messenger.tell(statementYearsMessage(today), Picture::Information);
        return;
    }
    if (isFutureMonth(record.Month, record.Year, today)) {
        m_messenger.tell(futureMonthMessage(), Picture::Exclamation);
        return;
    }
    m_chosen = record;
    accept();
}

} // namespace varnet::forms
