#include "forms/import/importform.h"

#include "book/figures/household.h"
#include "book/import/qifstatement.h"
#include "book/records/ansi.h"
#include "book/records/format.h"
#include "forms/messages/messenger.h"
#include "platform/controls.h"
#include "platform/grid.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableView>

#include <array>
#include <set>

namespace varnet::forms {

using namespace platform;

namespace {

enum Column { ImportCol, DateCol, AmountCol, KindCol, FirstCol, PlaceCol, StatusCol, ColCount };

struct ColumnLayout {
    const char16_t* heading;
    int width; // twips
    Qt::Alignment alignment;
};

constexpr std::array<ColumnLayout, ColCount> Columns = {{
    {u"Import", 690, Qt::AlignHCenter},
    {u"Date", 930, Qt::AlignLeft},
    {u"Amount", 1080, Qt::AlignRight},
    {u"Kind", 990, Qt::AlignLeft},
    {u"Item / Method", 1800, Qt::AlignLeft},
    {u"Place", 2430, Qt::AlignLeft},
    {u"Status", 2340, Qt::AlignLeft},
}};

constexpr std::array<ImportKind, 3> Kinds = {ImportKind::Payment, ImportKind::Purchase,
                                             ImportKind::Advance};
constexpr std::array<DateOrder, 3> Orders = {DateOrder::MDY, DateOrder::DMY, DateOrder::YMD};

// The window's rows (twips). The account line, for a file of several
// accounts, pushes the card line and what is under it down by AccountShift;
// a CSV file's columns frame and the date order line come between the card
// line and the grid, which always ends at GridBottom.
constexpr int ClientHeight = 7920;
constexpr int AccountShift = 420;
constexpr int ColumnsTop = 960;
constexpr int ColumnsHeight = 2700;
constexpr int GridTop = 990;
constexpr int GridBottom = 6540;
constexpr int UnderGrid = GridBottom + 90; // the kind list and the import box

QString kindCaption(ImportKind kind)
{
    QString name = kindName(kind);
    name[0] = name[0].toUpper();
    return name;
}

// The most of a text a cell of the grid is given: more than its widest column
// shows of the narrowest characters, so that a cell of megabytes (a CSV cell
// may hold them) is not laid out whole only to be cut at the cell's edge.
constexpr qsizetype MaxCellText = 256;

// The book's text of a cell, no longer than a cell is given and one more
// character, which says that it goes on.
QString cellStart(const Text& text)
{
    return fromAnsi(std::string_view(text).substr(0, std::size_t(MaxCellText) + 1));
}

QString rowText(const ImportRow& row, int column)
{
    switch (column) {
    case ImportCol:
        return row.Taken ? QStringLiteral("Yes") : QStringLiteral("No");
    case DateCol:
        return fromAnsi(row.Date);
    case AmountCol:
        return fromAnsi(formatNumber(row.Amount, "#,##0.00"));
    case KindCol:
        return kindCaption(row.Kind);
    case FirstCol:
        return cellStart(row.First);
    case PlaceCol:
        return cellStart(row.Place);
    case StatusCol:
        return statusText(row);
    default:
        return {};
    }
}

// A grid cell shows one line; a text with line breaks or tabs (a CSV cell may
// hold them) would break the row. A text longer than MaxCellText ends in an
// ellipsis, as the grid ends any text it cannot show whole.
QString cellText(QStringView text)
{
    QString shown;
    if (text.size() > MaxCellText) {
        qsizetype cut = MaxCellText - 1;
        if (text[cut - 1].isHighSurrogate())
            --cut;
        shown = text.left(cut).toString() + QChar(0x2026);
    } else {
        shown = text.toString();
    }
    for (QChar& c : shown)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return shown;
}

QString settingsKey(const QString& layoutKey)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(layoutKey.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// The rows a remembered header is looked for in, beyond the one the guess
// found: the lines a bank writes above its table are fewer.
constexpr qsizetype RememberedHeaderRows = 64;

// The layout remembered for the file: under the key of the layout guessed,
// else under a header row the user chose before among the first rows, which
// then is the start row.
std::optional<CsvLayout> rememberedLayout(const CsvTable& table, const CsvLayout& guessed)
{
    QSettings settings;
    settings.beginGroup(ImportForm::layoutsGroup());
    const QStringList saved = settings.childGroups();
    const auto lookUp = [&](const QString& layoutKey) -> std::optional<CsvLayout> {
        if (layoutKey.isEmpty() || !saved.contains(settingsKey(layoutKey)))
            return std::nullopt;
        settings.beginGroup(settingsKey(layoutKey));
        QVariantMap values;
        for (const QString& key : settings.childKeys())
            values[key] = settings.value(key);
        settings.endGroup();
        return csvLayoutFromSettings(values);
    };
    if (table.rowCount() == 0)
        return std::nullopt;
    std::optional<CsvLayout> found = lookUp(csvLayoutKey(table, guessed));
    if (found && found->HeaderRow)
        found->StartRow = guessed.StartRow; // the row whose text is the key
    for (qsizetype row = 0; !found && row < std::min(table.rowCount(), RememberedHeaderRows);
         ++row) {
        CsvLayout header = guessed;
        header.HeaderRow = true;
        header.StartRow = int(row);
        found = lookUp(csvLayoutKey(table, header));
        if (found && !found->HeaderRow)
            found.reset();
        if (found)
            found->StartRow = int(row);
    }
    if (found)
        found->StartRow = std::min(found->StartRow, int(table.rowCount() - 1));
    return found;
}

void rememberLayout(const QString& layoutKey, const CsvLayout& layout)
{
    if (layoutKey.isEmpty())
        return;
    QSettings settings;
    settings.beginGroup(ImportForm::layoutsGroup());
    settings.beginGroup(settingsKey(layoutKey));
    // The header row itself, for whoever reads the settings file.
    settings.setValue(QStringLiteral("headerRow"), layoutKey);
    const QVariantMap values = csvLayoutToSettings(layout);
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key(), it.value());
}

} // namespace

QString ImportForm::layoutsGroup() { return QStringLiteral("CsvLayouts"); }

ImportForm::ImportForm(Messenger& messenger, QWidget* parent)
    : Form(QStringLiteral("ImportForm"), Kind::Dialog, parent)
    , m_messenger(messenger)
{
    setWindowTitle(QStringLiteral("Import Statement"));
    setClientSizeTwips(10800, ClientHeight);
    setBackColor(client(), colorFromBgr(WindowGrey));
    setFont(uiFont(9.75));

    m_fileLabel = addControl<Label>(client(), QStringLiteral("Label1"), 120, 150, 900, 285);
    m_fileLabel->setText(QStringLiteral("File:"));
    m_fileName = addControl<Label>(client(), QStringLiteral("lblFile"), 1050, 150, 6450, 285);
    m_encodingLabel =
        addControl<Label>(client(), QStringLiteral("lblEncoding"), 7560, 150, 3120, 285);
    m_encodingLabel->setHorizontalAlignment(Qt::AlignRight);
    m_accountLabel = addControl<Label>(client(), QStringLiteral("Label4"), 120, 570, 900, 285);
    m_accountLabel->setText(QStringLiteral("Acco&unt:"));
    m_accountList =
        addControl<ComboList>(client(), QStringLiteral("lstAccount"), 1050, 510, 4500, 360);
    m_accountLabel->setBuddy(m_accountList);
    m_cardLabel = addControl<Label>(client(), QStringLiteral("Label2"), 120, 570, 900, 285);
    m_cardLabel->setText(QStringLiteral("Ca&rd:"));
    m_cardList = addControl<ComboList>(client(), QStringLiteral("lstCard"), 1050, 510, 4500, 360);
    m_cardLabel->setBuddy(m_cardList);

    buildColumnsFrame();

    m_dateOrderText =
        addControl<Label>(client(), QStringLiteral("lblDateOrder"), 120, 1020, 10560, 285);

    m_grid = addControl<Grid>(client(), QStringLiteral("Grid"), 120, GridTop, 10560,
                              GridBottom - GridTop);
    m_grid->setFont(uiFont(9.75));
    setBackColor(m_grid, colorFromBgr(FieldWhite));
    setForeColor(m_grid, colorFromBgr(GridText));
    m_grid->setCols(ColCount);
    for (int c = 0; c < ColCount; ++c) {
        m_grid->setCellText(0, c, QString::fromUtf16(Columns[std::size_t(c)].heading));
        m_grid->setColWidth(c, Columns[std::size_t(c)].width);
        m_grid->setColAlignment(c, Columns[std::size_t(c)].alignment);
        m_grid->setHeadingAlignment(c, Columns[std::size_t(c)].alignment);
    }
    m_grid->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Tab leaves the grid for the next control rather than walk its cells.
    m_grid->view()->setTabKeyNavigation(false);
    m_grid->view()->installEventFilter(this);
    m_grid->view()->setAccessibleName(QStringLiteral("Transactions of the statement"));

    m_kindLabel =
        addControl<Label>(client(), QStringLiteral("Label3"), 120, UnderGrid + 45, 600, 285);
    m_kindLabel->setText(QStringLiteral("&Kind:"));
    m_kindList =
        addControl<ComboList>(client(), QStringLiteral("lstKind"), 750, UnderGrid, 1800, 360);
    m_kindLabel->setBuddy(m_kindList);
    for (const ImportKind kind : Kinds)
        m_kindList->addItem(kindCaption(kind));
    m_importBox = addControl<QCheckBox>(client(), QStringLiteral("chkImport"), 2760, UnderGrid + 15,
                                        3600, 330);
    m_importBox->setText(QStringLiteral("&Import the chosen rows"));

    m_summary =
        addControl<Label>(client(), QStringLiteral("lblSummary"), 120, UnderGrid + 480, 7700, 600);
    m_problemLabel =
        addControl<Label>(client(), QStringLiteral("lblProblem"), 120, UnderGrid + 480, 7700, 690);
    m_problemLabel->setWrapAnywhere(true);
    setForeColor(m_problemLabel, colorFromBgr(0x000000C0));
    m_problemLabel->hide();

    m_okBtn = addControl<QPushButton>(client(), QStringLiteral("OKBtn"), 8040, ClientHeight - 570,
                                      1215, 420);
    m_okBtn->setText(QStringLiteral("&OK"));
    m_okBtn->setDefault(true);
    m_cancelBtn = addControl<QPushButton>(client(), QStringLiteral("CancelBtn"), 9405,
                                          ClientHeight - 570, 1215, 420);
    m_cancelBtn->setText(QStringLiteral("&Cancel"));
    setCancelButton(m_cancelBtn);

    connect(m_accountList, &ComboList::selected, this, &ImportForm::accountChosen);
    connect(m_cardList, &ComboList::selected, this, &ImportForm::cardChosen);
    connect(m_kindList, &ComboList::selected, this, &ImportForm::kindChosen);
    connect(m_importBox, &QCheckBox::clicked, this, &ImportForm::importToggled);
    connect(m_grid->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { showChosenRow(); });
    connect(m_grid->view(), &QAbstractItemView::doubleClicked, this,
            [this] { toggleChosenRows(); });
    connect(m_okBtn, &QPushButton::clicked, this, &ImportForm::okClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &ImportForm::cancelClicked);
}

ImportForm::~ImportForm() = default;

void ImportForm::buildColumnsFrame()
{
    m_columnsFrame = addControl<Frame>(client(), QStringLiteral("fraColumns"), 120, ColumnsTop,
                                       10560, ColumnsHeight);
    m_columnsFrame->setTitle(QStringLiteral("Columns of the file"));

    struct ListLayout {
        ComboList** list;
        const char16_t* name;
        const char16_t* caption;
        int left;
        int top;
    };
    // Each access key once in the window, OK's O and Cancel's C among them.
    const std::array<ListLayout, 9> lists = {{
        {&m_dateList, u"lstDateColumn", u"&Date:", 150, 330},
        {&m_amountList, u"lstAmountColumn", u"&Amount:", 3630, 330},
        {&m_descriptionList, u"lstDescriptionColumn", u"Descri&ption:", 7110, 330},
        {&m_debitList, u"lstDebitColumn", u"Char&ges:", 150, 780},
        {&m_creditList, u"lstCreditColumn", u"Cr&edits:", 3630, 780},
        {&m_orderList, u"lstDateOrder", u"Da&te order:", 7110, 780},
        {&m_separatorList, u"lstSeparator", u"&Separator:", 150, 1230},
        {&m_decimalList, u"lstDecimal", u"Deci&mals:", 3630, 1230},
        {&m_typeList, u"lstTypeColumn", u"T&ype:", 7110, 1230},
    }};
    for (const ListLayout& layout : lists) {
        auto* label = new Label(m_columnsFrame);
        label->setText(QString::fromUtf16(layout.caption));
        placeTwips(label, layout.left, layout.top + 45, 1260, 285);
        auto* list = addControl<ComboList>(m_columnsFrame, QString::fromUtf16(layout.name),
                                           layout.left + 1290, layout.top, 2070, 360);
        label->setBuddy(list);
        *layout.list = list;
        if (list == m_orderList)
            m_orderCaption = label;
    }
    m_orderList->addItem(QStringLiteral("Month Day Year"));
    m_orderList->addItem(QStringLiteral("Day Month Year"));
    m_orderList->addItem(QStringLiteral("Year Month Day"));
    m_separatorList->addItem(QStringLiteral("Comma"));
    m_separatorList->addItem(QStringLiteral("Semicolon"));
    m_decimalList->addItem(QStringLiteral("Point"));
    m_decimalList->addItem(QStringLiteral("Comma"));

    // The line the statement starts on: its header, or its first
    // transaction without one.
    auto* startCaption = new Label(m_columnsFrame);
    startCaption->setText(QStringLiteral("Start &line:"));
    placeTwips(startCaption, 150, 1725, 1260, 285);
    m_startSpin =
        addControl<QSpinBox>(m_columnsFrame, QStringLiteral("spnStartLine"), 1440, 1680, 900, 360);
    m_startSpin->setMinimum(1);
    // A line typed counts once it is whole (Enter, or the focus leaving).
    m_startSpin->setKeyboardTracking(false);
    startCaption->setBuddy(m_startSpin);
    m_startLabel =
        addControl<Label>(m_columnsFrame, QStringLiteral("lblStartLine"), 2490, 1725, 4000, 285);
    m_headerBox = addControl<QCheckBox>(m_columnsFrame, QStringLiteral("chkHeaderRow"), 6600, 1695,
                                        3800, 330);
    m_headerBox->setText(QStringLiteral("Start line &names the columns"));
    m_chargesBox = addControl<QCheckBox>(m_columnsFrame, QStringLiteral("chkChargesPositive"), 150,
                                         2115, 4700, 330);
    m_chargesBox->setText(QStringLiteral("C&harges are written without a minus sign"));
    m_signLabel =
        addControl<Label>(m_columnsFrame, QStringLiteral("lblSignRule"), 4950, 2145, 5460, 480);
    m_signLabel->setWrapAnywhere(true); // two lines for a long column name

    // Before the lists' reading: the order then counts as chosen.
    connect(m_orderList, &ComboList::selected, this, [this] {
        if (m_guard == 0)
            m_orderSource = OrderSource::Chosen;
    });
    for (ComboList* list : {m_dateList, m_amountList, m_descriptionList, m_debitList, m_creditList,
                            m_orderList, m_separatorList, m_decimalList, m_typeList})
        connect(list, &ComboList::selected, this, [this] {
            if (m_guard == 0)
                m_csv ? readCsvAgain() : readQifAgain();
        });
    for (QCheckBox* box : {m_headerBox, m_chargesBox})
        connect(box, &QCheckBox::clicked, this, [this] { readCsvAgain(); });
    connect(m_startSpin, &QSpinBox::valueChanged, this, &ImportForm::startLineChosen);
}

std::optional<StatementImport> ImportForm::askImport(const CardBook& book, ImportSource source,
                                                     int currentCard, QDate today)
{
    m_book = &book;
    m_source = std::move(source);
    m_today = today;
    m_import.reset();
    m_problem.clear();
    m_accepted = false;

    m_csv = !m_source.statement.has_value();
    const bool csv = m_csv;
    m_account = 0;
    m_orderSource = OrderSource::Guessed;
    const int fallback = book.Cards.contains(currentCard) ? currentCard : 1;
    const int accounts = csv ? 1 : m_source.statement->accountCount();
    const QString account = csv ? QString() : m_source.statement->accountNumber(0);
    m_card = cardForAccount(book, account, fallback);
    QString shown = QFileInfo(m_source.fileName).fileName();
    if (!csv) {
        shown += QStringLiteral("  (%1").arg(m_source.statement->Format);
        if (accounts > 1)
            shown += QStringLiteral(", %1 accounts").arg(accounts);
        else if (!account.isEmpty())
            shown += QStringLiteral(", account %1").arg(account);
        shown += u')';
    } else {
        shown += QStringLiteral("  (CSV)");
    }
    m_fileName->setText(shown);
    m_encodingLabel->setText(m_source.encoding.isEmpty()
                                 ? QString()
                                 : QStringLiteral("Characters: %1").arg(m_source.encoding));
    fillCardList();

    if (csv) {
        m_layout = guessCsvLayout(m_source.csvText);
        const Result<CsvTable> table = splitCsv(m_source.csvText, m_layout.Separator);
        if (table)
            if (std::optional<CsvLayout> remembered = rememberedLayout(table.value(), m_layout)) {
                m_layout = *remembered;
                m_orderSource = OrderSource::Saved;
            }
        placeControls();
        showLayout();
        readCsvAgain();
    } else {
        setStatement(std::move(*m_source.statement), true);
        m_source.statement.reset();
        fillAccountList();
        placeControls();
        if (m_import->statement().Dates) {
            ++m_guard;
            m_orderList->setListIndex(
                int(std::find(Orders.begin(), Orders.end(), m_import->statement().Dates->Order) -
                    Orders.begin()));
            --m_guard;
        }
        showDateOrder();
    }

    showModal();
    m_book = nullptr;
    if (!m_accepted)
        return std::nullopt;
    std::optional<StatementImport> result = std::move(m_import);
    m_import.reset();
    return result;
}

void ImportForm::onActivate()
{
    centerForm(this);
    m_grid->setFocus();
}

void ImportForm::placeControls()
{
    const bool csv = m_csv;
    const bool qif = !csv && m_import && m_import->statement().Dates.has_value();
    const bool accounts = !csv && m_import && m_import->accountCount() > 1;
    const int shift = accounts ? AccountShift : 0;
    m_accountLabel->setVisible(accounts);
    m_accountList->setVisible(accounts);
    placeTwips(m_cardLabel, 120, 570 + shift, 900, 285);
    placeTwips(m_cardList, 1050, 510 + shift, 4500, 360);
    placeTwips(m_columnsFrame, 120, ColumnsTop + shift, 10560, ColumnsHeight);
    m_columnsFrame->setVisible(csv);
    placeDateOrderList();
    // The line on the dates' order, for the files that do not name it.
    const bool dateLine = csv || qif;
    m_dateOrderText->setVisible(dateLine);
    const int top = (csv ? ColumnsTop + ColumnsHeight + 60 : GridTop) + shift;
    placeTwips(m_dateOrderText, 120, top + 30, 10560, 285);
    const int gridTop = dateLine ? top + 360 : top;
    placeTwips(m_grid, 120, gridTop, 10560, GridBottom - gridTop);

    // Tab follows the window from top to bottom.
    std::vector<QWidget*> order;
    if (accounts)
        order.push_back(m_accountList);
    order.push_back(m_cardList);
    if (qif)
        order.push_back(m_orderList);
    if (csv)
        order.insert(order.end(), {m_dateList, m_amountList, m_descriptionList, m_debitList,
                                   m_creditList, m_orderList, m_separatorList, m_decimalList,
                                   m_typeList, m_startSpin, m_headerBox, m_chargesBox});
    order.insert(order.end(), {m_grid->view(), m_kindList, m_importBox, m_okBtn, m_cancelBtn});
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

// The date order list belongs to the CSV columns' frame; a QIF file, which has
// no columns, offers it beside the card list.
void ImportForm::placeDateOrderList()
{
    const bool csv = m_csv;
    QWidget* parent = csv ? static_cast<QWidget*>(m_columnsFrame) : client();
    if (m_orderList->parentWidget() != parent) {
        m_orderCaption->setParent(parent);
        m_orderList->setParent(parent);
    }
    const bool accounts = !csv && m_import && m_import->accountCount() > 1;
    const int left = csv ? 7110 : 5760;
    const int top = csv ? 780 : 510 + (accounts ? AccountShift : 0);
    placeTwips(m_orderCaption, left, top + 45, 1260, 285);
    placeTwips(m_orderList, left + 1290, top, 2070, 360);
    const bool shown = csv || (m_import && m_import->statement().Dates.has_value());
    m_orderCaption->setVisible(shown);
    m_orderList->setVisible(shown);
}

// Each account by its masked number and its count of rows.
void ImportForm::fillAccountList()
{
    ++m_guard;
    m_accountList->clear();
    if (m_import && m_import->accountCount() > 1) {
        std::vector<int> counts(std::size_t(m_import->accountCount()), 0);
        for (const ImportRow& row : m_import->rows())
            ++counts[std::size_t(row.Source.Account)];
        for (int a = 0; a < m_import->accountCount(); ++a) {
            const QString number = m_import->statement().accountNumber(a);
            const QString masked = number.isEmpty()
                                       ? QStringLiteral("(no number)")
                                       : fromAnsi(maskedAccountNumber(toDefinedAnsi(number)));
            const int count = counts[std::size_t(a)];
            m_accountList->addItem(
                QStringLiteral("%1  (%2 %3)")
                    .arg(masked)
                    .arg(count)
                    .arg(count == 1 ? QStringLiteral("row") : QStringLiteral("rows")));
        }
        m_accountList->setListIndex(m_account);
    }
    --m_guard;
}

void ImportForm::accountChosen(int position)
{
    if (m_guard > 0 || position < 0 || !m_import || position >= m_import->accountCount())
        return;
    m_account = position;
    m_card = m_import->card(m_account);
    ++m_guard;
    m_cardList->setListIndex(m_card - 1);
    --m_guard;
    fillGrid();
    showSummary();
}

// A QIF file read again in the order the date order list shows.
void ImportForm::readQifAgain()
{
    if (m_source.qifBytes.isEmpty())
        return;
    const DateOrder order = Orders[std::size_t(std::max(0, m_orderList->listIndex()))];
    Result<Statement> read = readQif(m_source.qifBytes, order);
    if (!read)
        return; // read once already; the order changes no line that refuses the file
    setStatement(std::move(read).value());
    showDateOrder();
}

// The line above the grid: the order the dates are read in, and why.
void ImportForm::showDateOrder()
{
    std::optional<DateOrderGuess> guess;
    DateOrder order = DateOrder::MDY;
    if (m_csv) {
        order = m_layout.Order;
        const Result<CsvTable> table = splitCsv(m_source.csvText, m_layout.Separator);
        if (table)
            guess = csvDateOrder(table.value(), m_layout);
    } else if (m_import && m_import->statement().Dates) {
        guess = m_import->statement().Dates;
        order = Orders[std::size_t(std::max(0, m_orderList->listIndex()))];
    } else {
        return;
    }
    QString text;
    switch (m_orderSource) {
    case OrderSource::Saved:
        text = datesReadIn(order) + QStringLiteral(", as saved for this file's header row.");
        break;
    case OrderSource::Chosen:
        if (!guess || guess->Order != order) {
            text = datesReadIn(order) + QStringLiteral(", as chosen.");
            break;
        }
        [[fallthrough]];
    case OrderSource::Guessed:
        text = guess && guess->Order == order ? dateOrderText(*guess) : datesReadIn(order) + u'.';
        break;
    }
    m_dateOrderText->setText(text);
}

void ImportForm::fillCardList()
{
    ++m_guard;
    m_cardList->clear();
    for (const CardRecord& card : m_book->Cards)
        m_cardList->addItem(fromAnsi(cardLabel(card, "  ")));
    m_cardList->setListIndex(m_card - 1);
    --m_guard;
}

// The column lists: "(none)", then the columns by the start row's names, or
// by number without a header row.
void ImportForm::fillColumnLists()
{
    const Result<CsvTable> table = splitCsv(m_source.csvText, m_layout.Separator);
    QStringList first;
    m_rowLines.clear();
    if (table && table.value().rowCount() > 0) {
        const CsvTable& rows = table.value();
        m_layout.StartRow = std::clamp(m_layout.StartRow, 0, int(rows.rowCount() - 1));
        first = rows.cells(m_layout.StartRow, MaxCsvColumns);
        m_rowLines.reserve(std::size_t(rows.rowCount()));
        for (qsizetype r = 0; r < rows.rowCount(); ++r)
            m_rowLines.push_back(rows.line(r));
    }
    m_csvColumns = int(first.size());
    for (ComboList* list :
         {m_dateList, m_amountList, m_descriptionList, m_debitList, m_creditList, m_typeList}) {
        list->clear();
        list->addItem(QStringLiteral("(none)"));
        for (int c = 0; c < m_csvColumns; ++c) {
            const QString name = cellText(QStringView(first[c]).trimmed().left(40));
            list->addItem(m_layout.HeaderRow && !name.isEmpty()
                              ? name
                              : QStringLiteral("Column %1").arg(c + 1));
        }
    }
}

// The lists and boxes show m_layout.
void ImportForm::showLayout()
{
    ++m_guard;
    fillColumnLists();
    const auto position = [this](int column) {
        return column >= 0 && column < m_csvColumns ? column + 1 : 0;
    };
    m_dateList->setListIndex(position(m_layout.DateColumn));
    m_amountList->setListIndex(position(m_layout.AmountColumn));
    m_descriptionList->setListIndex(position(m_layout.DescriptionColumn));
    m_debitList->setListIndex(position(m_layout.DebitColumn));
    m_creditList->setListIndex(position(m_layout.CreditColumn));
    m_orderList->setListIndex(
        int(std::find(Orders.begin(), Orders.end(), m_layout.Order) - Orders.begin()));
    m_separatorList->setListIndex(m_layout.Separator == u';' ? 1 : 0);
    m_decimalList->setListIndex(m_layout.DecimalMark == u',' ? 1 : 0);
    m_typeList->setListIndex(position(m_layout.TypeColumn));
    m_headerBox->setChecked(m_layout.HeaderRow);
    m_chargesBox->setChecked(m_layout.ChargesPositive);
    m_startSpin->setMaximum(std::max(1, m_rowLines.empty() ? 1 : m_rowLines.back()));
    m_startSpin->setValue(m_rowLines.empty() ? 1 : m_rowLines[std::size_t(m_layout.StartRow)]);
    showStartAndSigns();
    --m_guard;
}

// Where the statement starts and how the amounts' signs are read, under the
// choices; the boxes that do not count under them are off.
void ImportForm::showStartAndSigns()
{
    m_startLabel->setText(
        QStringLiteral("The statement starts on line %1.")
            .arg(m_rowLines.empty() ? 1 : m_rowLines[std::size_t(m_layout.StartRow)]));
    const bool oneColumn = m_layout.AmountColumn >= 0;
    const bool typed = oneColumn && m_layout.TypeColumn >= 0;
    m_typeList->setEnabled(oneColumn);
    m_chargesBox->setEnabled(oneColumn && !typed);
    QString rule;
    if (typed)
        rule = QStringLiteral("Charges and credits as the column \"%1\" says.")
                   .arg(m_typeList->text());
    else if (!oneColumn)
        rule = QStringLiteral("Charges and credits are in columns of their own.");
    else if (m_layout.ChargesPositive)
        rule = QStringLiteral("Charges are the amounts without a minus sign.");
    else
        rule = QStringLiteral("Charges are the amounts with a minus sign.");
    m_signLabel->setText(rule);
}

CsvLayout ImportForm::layoutFromLists() const
{
    CsvLayout layout;
    layout.Separator = m_separatorList->listIndex() == 1 ? QChar(u';') : QChar(u',');
    layout.DecimalMark = m_decimalList->listIndex() == 1 ? QChar(u',') : QChar(u'.');
    layout.HeaderRow = m_headerBox->isChecked();
    layout.ChargesPositive = m_chargesBox->isChecked();
    layout.DateColumn = m_dateList->listIndex() - 1;
    layout.AmountColumn = m_amountList->listIndex() - 1;
    layout.DescriptionColumn = m_descriptionList->listIndex() - 1;
    layout.DebitColumn = m_debitList->listIndex() - 1;
    layout.CreditColumn = m_creditList->listIndex() - 1;
    layout.TypeColumn = m_typeList->listIndex() - 1;
    layout.StartRow = m_layout.StartRow; // moved by startLineChosen alone
    layout.Order = Orders[std::size_t(std::max(0, m_orderList->listIndex()))];
    return layout;
}

// The CSV file read again with the columns the lists show.
void ImportForm::readCsvAgain()
{
    const CsvLayout chosen = layoutFromLists();
    const bool resplit =
        chosen.Separator != m_layout.Separator || chosen.HeaderRow != m_layout.HeaderRow;
    m_layout = chosen;
    if (resplit) {
        showLayout(); // other columns, or their names
        m_layout = layoutFromLists();
    }
    showStartAndSigns();

    showDateOrder();
    Result<Statement> read = readCsv(m_source.csvText, m_layout);
    if (!read) {
        m_problem = read.error();
        m_import.reset();
        fillGrid();
        showSummary();
        return;
    }
    m_problem.clear();
    setStatement(std::move(read).value());
}

// The statement starts on another line: the row that starts there, or the
// next one the way the user moves (the lines of a quoted cell's breaks and
// blank lines start no row), with the columns and the dates' order guessed
// again under it.
void ImportForm::startLineChosen(int line)
{
    if (m_guard > 0 || m_rowLines.empty())
        return;
    const int current = m_rowLines[std::size_t(m_layout.StartRow)];
    if (line == current)
        return;
    int row = 0;
    if (line > current) {
        const auto next = std::lower_bound(m_rowLines.begin(), m_rowLines.end(), line);
        row = int((next == m_rowLines.end() ? m_rowLines.end() - 1 : next) - m_rowLines.begin());
    } else {
        const auto after = std::upper_bound(m_rowLines.begin(), m_rowLines.end(), line);
        row = after == m_rowLines.begin() ? 0 : int(after - m_rowLines.begin()) - 1;
    }
    m_layout = layoutFromLists();
    m_layout.StartRow = row;
    m_layout = guessCsvColumns(m_source.csvText, m_layout);
    m_orderSource = OrderSource::Guessed;
    showLayout();
    readCsvAgain();
}

// The import of `statement`: each account's card found by its number, or the
// card chosen so far for a statement read again.
void ImportForm::setStatement(Statement statement, bool matchAccounts)
{
    m_import.emplace(std::move(statement), m_today);
    if (matchAccounts) {
        m_import->matchCards(*m_book, m_card);
        m_card = m_import->card(m_account);
    } else {
        m_import->setCard(*m_book, m_card, m_account);
    }
    fillGrid();
    showSummary();
}

void ImportForm::fillGrid()
{
    m_grid->setRows(1);
    m_shownRows.clear();
    m_gridRows.clear();
    if (m_import) {
        QString line;
        m_gridRows.assign(m_import->rows().size(), -1);
        for (std::size_t i = 0; i < m_import->rows().size(); ++i) {
            const ImportRow& row = m_import->rows()[i];
            if (row.Source.Account != m_account)
                continue;
            m_gridRows[i] = int(m_shownRows.size());
            m_shownRows.push_back(int(i));
            line.clear();
            for (int c = 0; c < ColCount; ++c) {
                if (c > 0)
                    line.append(u'\t');
                line.append(cellText(rowText(row, c)));
            }
            m_grid->appendRow(line);
        }
    }
    if (m_grid->rows() > 1)
        m_grid->view()->selectRow(0);
    showChosenRow();
}

void ImportForm::showRow(int row)
{
    const int gridRow = m_gridRows[std::size_t(row)];
    if (gridRow < 0)
        return;
    const ImportRow& r = m_import->rows()[std::size_t(row)];
    for (int c = 0; c < ColCount; ++c)
        m_grid->setCellText(gridRow + 1, c, cellText(rowText(r, c)));
}

void ImportForm::showSummary()
{
    m_problemLabel->setVisible(!m_problem.isEmpty());
    m_summary->setVisible(m_problem.isEmpty());
    if (!m_problem.isEmpty()) {
        m_problemLabel->setText(QStringLiteral("The file cannot be read with these columns. ") +
                                m_problem);
        return;
    }
    if (!m_import) {
        m_summary->clear();
        return;
    }
    const int rows = int(m_import->rows().size());
    const QString accounts = m_import->accountCount() > 1
                                 ? QStringLiteral(" in %1 accounts").arg(m_import->accountCount())
                                 : QString();
    m_summary->setText(
        QStringLiteral("%1 transactions%6: %2 new, %3 already in the book, %4 refused. "
                       "%5 will be imported.")
            .arg(rows)
            .arg(m_import->count(ImportStatus::New))
            .arg(m_import->count(ImportStatus::Duplicate))
            .arg(m_import->count(ImportStatus::Refused))
            .arg(m_import->takenCount())
            .arg(accounts));
}

std::vector<int> ImportForm::chosenRows() const
{
    std::set<int> rows;
    if (!m_import)
        return {};
    for (const QModelIndex& index : m_grid->view()->selectionModel()->selectedRows())
        rows.insert(index.row());
    const int count = int(m_shownRows.size());
    std::vector<int> chosen;
    for (const int row : rows)
        if (row >= 0 && row < count)
            chosen.push_back(m_shownRows[std::size_t(row)]);
    return chosen;
}

// The kind list and the import box show the first chosen row.
void ImportForm::showChosenRow()
{
    const std::vector<int> rows = chosenRows();
    const bool any = !rows.empty();
    m_kindList->setEnabled(any);
    m_kindLabel->setEnabled(any);
    const bool takeable =
        any && std::any_of(rows.begin(), rows.end(), [this](int row) {
            return m_import->rows()[std::size_t(row)].Status != ImportStatus::Refused;
        });
    m_importBox->setEnabled(takeable);
    ++m_guard;
    if (any) {
        const ImportRow& first = m_import->rows()[std::size_t(rows.front())];
        m_kindList->setListIndex(
            int(std::find(Kinds.begin(), Kinds.end(), first.Kind) - Kinds.begin()));
        m_importBox->setChecked(first.Taken);
    } else {
        m_importBox->setChecked(false);
    }
    --m_guard;
}

void ImportForm::cardChosen(int position)
{
    if (m_guard > 0 || position < 0)
        return;
    m_card = position + 1;
    if (!m_import)
        return;
    m_import->setCard(*m_book, m_card, m_account);
    // Other accounts' rows may stop or start being duplicates of these.
    for (int row = 0; row < int(m_import->rows().size()); ++row)
        showRow(row);
    showChosenRow();
    showSummary();
}

void ImportForm::kindChosen(int position)
{
    if (m_guard > 0 || position < 0 || position >= int(Kinds.size()) || !m_import)
        return;
    for (const int row : chosenRows())
        m_import->setKind(*m_book, row, Kinds[std::size_t(position)]);
    // A kind changes which rows are duplicates anywhere in the file.
    for (int row = 0; row < int(m_import->rows().size()); ++row)
        showRow(row);
    showChosenRow();
    showSummary();
}

void ImportForm::importToggled(bool checked)
{
    if (m_guard > 0 || !m_import)
        return;
    for (const int row : chosenRows()) {
        if (m_import->setTaken(row, checked))
            showRow(row);
    }
    showChosenRow();
    showSummary();
}

// Space and a double click turn the chosen rows' import on or off.
void ImportForm::toggleChosenRows()
{
    const std::vector<int> rows = chosenRows();
    if (rows.empty())
        return;
    const bool taken = m_import->rows()[std::size_t(rows.front())].Taken;
    importToggled(!taken);
}

bool ImportForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid->view() && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space) {
        toggleChosenRows();
        return true;
    }
    return Form::eventFilter(watched, event);
}

void ImportForm::okClicked()
{
    if (!m_import) {
        m_messenger.tell(QStringLiteral("    The file cannot be read with these columns:") +
                             LineBreak + LineBreak + QStringLiteral("    ") + m_problem,
                         Picture::Exclamation);
        m_dateList->setFocus();
        return;
    }
    if (m_import->takenCount() == 0) {
        m_messenger.tell(QStringLiteral("    No transaction is marked for import."),
                         Picture::Information);
        m_grid->setFocus();
        return;
    }
    if (m_csv) {
        // Remembered under the header row the chosen separator gives.
        const Result<CsvTable> table = splitCsv(m_source.csvText, m_layout.Separator);
        if (table)
            rememberLayout(csvLayoutKey(table.value(), m_layout), m_layout);
    }
    m_accepted = true;
    accept();
}

void ImportForm::cancelClicked()
{
    m_accepted = false;
    reject();
}

} // namespace varnet::forms
