#include "forms/statement/addform.h"

#include "book/editing/bookchange.h"
#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "book/editing/statement.h"
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "book/records/format.h"
#include "forms/history/bookhistory.h"
#include "forms/messages/futuremonth.h"
#include "forms/messages/messenger.h"
#include "forms/statement/add2form.h"
#include "forms/statement/dateform.h"
#include "forms/statement/intform.h"
#include "forms/statement/panelframe.h"
#include "platform/controls.h"
#include "platform/look.h"
#include "platform/pictures.h"
#include "platform/twips.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <array>

namespace varnet::forms {

using namespace platform;

namespace {

QString text(const Text& bytes) { return fromAnsi(bytes); }
QString plain(Currency amount) { return text(plainDecimal(amount)); }

QString padded(int before, const char16_t* caption, int after)
{
    return QString(before, u' ') + QString::fromUtf16(caption) + QString(after, u' ');
}

} // namespace

// The interest and balance values: bordered labels that a double click opens
// the interest and balance dialog on. They also take the focus, so that the
// keyboard reaches that dialog too (Enter or Space).
class AddForm::FigureBox : public Label {
public:
    FigureBox(QWidget* parent, std::function<void()> open)
        : Label(parent)
        , m_open(std::move(open))
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            event->accept();
            m_open();
            return;
        default:
            Label::keyPressEvent(event);
        }
    }
    void focusInEvent(QFocusEvent* event) override
    {
        Label::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        Label::focusOutEvent(event);
        update();
    }
    void paintEvent(QPaintEvent* event) override
    {
        Label::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter painter(this);
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }

private:
    std::function<void()> m_open;
};

AddForm::AddForm(OpenBook& book, BookHistory& history, Messenger& messenger, Clock today,
                 QWidget* parent)
    : Form(QStringLiteral("AddForm"), Kind::Dialog, parent)
    , m_book(book)
    , m_history(history)
    , m_messenger(messenger)
    , m_today(std::move(today))
{
    setWindowTitle(QStringLiteral("Monthly Statement"));
    // F1 opens the statement window's topic of the help.
    setHelpContext(HelpContext);
    // Closed only through OK and Cancel.
    setControlBox(false);
    setClientSizeTwips(8805, 6795);
    setBackColor(this, colorFromBgr(WindowGrey));
    setBackColor(client(), colorFromBgr(WindowGrey));
    setFont(uiFont(9.75));

    buildModeFrame();
    buildSelectionFrames();
    buildLists();

    m_okBtn = addControl<QPushButton>(client(), QStringLiteral("OKBtn"), 6870, 195, 1185, 465);
    m_okBtn->setText(QStringLiteral("&OK"));
    m_okBtn->setDefault(true);
    m_cancelBtn =
        addControl<QPushButton>(client(), QStringLiteral("CancelBtn"), 6885, 930, 1200, 465);
    m_cancelBtn->setText(QStringLiteral("&Cancel"));
    setCancelButton(m_cancelBtn);
    connect(m_okBtn, &QPushButton::clicked, this, [this] { closeWindow(true); });
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { closeWindow(false); });

    setTabOrder();
    buildUndoKeys();

    m_entryDialog = std::make_unique<Add2Form>(m_messenger, m_today, this);
}

// The window has no menu bar: the Edit menu's keys are actions of its own.
void AddForm::buildUndoKeys()
{
    const auto action = [this](const QString& name, const QList<QKeySequence>& keys) {
        auto* item = new QAction(this);
        item->setObjectName(name);
        item->setShortcuts(keys);
        item->setShortcutContext(Qt::WindowShortcut);
        addAction(item);
        return item;
    };
    m_undoAction = action(QStringLiteral("UndoItem"), {QKeySequence(Qt::CTRL | Qt::Key_Z)});
    m_redoAction =
        action(QStringLiteral("RedoItem"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                            QKeySequence(Qt::CTRL | Qt::Key_Y)});
    connect(m_undoAction, &QAction::triggered, this, [this] { m_history.undo(m_historyFloor); });
    connect(m_redoAction, &QAction::triggered, this, [this] { m_history.redo(); });
    connect(&m_history, &BookHistory::moved, this, &AddForm::updateUndoKeys);
    connect(&m_book.notifier(), &BookNotifier::changed, this, &AddForm::bookChanged);
    updateUndoKeys();
}

void AddForm::updateUndoKeys()
{
    m_undoAction->setEnabled(m_history.canUndo(m_historyFloor));
    m_undoAction->setText(m_history.undoText(m_historyFloor));
    m_redoAction->setEnabled(m_history.canRedo());
    m_redoAction->setText(m_history.redoText());
}

// What the window shows follows the book: its own changes, an undo or redo.
void AddForm::bookChanged(const BookChange& change)
{
    if (!isVisible())
        return;
    if (change.tables & BookChange::Cards)
        fillCardList();
    if (change.concerns(m_shown.card, key()))
        refresh();
}

AddForm::~AddForm() = default;

void AddForm::setCardChooser(CardChooser chooser) { m_chooseCard = std::move(chooser); }

void AddForm::buildModeFrame()
{
    m_entryFrame = addFrame(client(), QStringLiteral("Frame4"), QStringLiteral("Add/Edit/Delete"),
                            90, 75, 5955, 1500);
    m_modeFrame = addFrame(m_entryFrame, QStringLiteral("Frame6"), {}, 4710, 180, 1095, 1185);
    m_modes = new OptionArray(QStringLiteral("chkAddDelEdit"), this);
    // As wide as the frame allows, so that "Delete" shows whole beside its
    // button in the desktop's font.
    m_modes->add(m_modeFrame, QStringLiteral("Add"), 135, 180, 930, 285);
    m_modes->add(m_modeFrame, QStringLiteral("Edit"), 135, 495, 930, 285);
    m_modes->add(m_modeFrame, QStringLiteral("Delete"), 135, 810, 930, 285);
    m_modes->setChosen(0);
    connect(m_modes, &OptionArray::chosen, this, &AddForm::modeChosen);

    struct ButtonLayout {
        PictureButton** button;
        const char16_t* name;
        int left;
        int width;
        quint32 color;
        const QString& icon;
        const char16_t* description;
        const char16_t* labelName;
        const char16_t* caption;
        int labelLeft;
        int firstLine;
        int lineLeft;
        int lineRight;
    };
    const std::array<ButtonLayout, 3> buttons = {{
        {&m_paymentButton, u"Picture1", 495, 600, BlueButtonFace, pictures::Payment,
         u"Add a payment", u"Label2", u"Payment", 360, 1, 480, 1095},
        {&m_advanceButton, u"Picture3", 2010, 585, YellowButtonFace, pictures::Advance,
         u"Add a cash advance", u"Label3", u"Advance", 1920, 9, 1995, 2610},
        {&m_purchaseButton, u"Picture2", 3510, 585, RedButtonFace, pictures::Purchase,
         u"Add a purchase", u"Label1", u"Purchase", 3345, 5, 3495, 4110},
    }};
    for (const ButtonLayout& layout : buttons) {
        auto* button = addControl<PictureButton>(m_entryFrame, QString::fromUtf16(layout.name),
                                                 layout.left, 450, layout.width, 555);
        button->setBackColor(colorFromBgr(layout.color));
        button->setIcon(QIcon(layout.icon));
        button->setDescription(QString::fromUtf16(layout.description));
        *layout.button = button;

        // The caption under the picture, as wide as it needs.
        auto* label = addControl<Label>(m_entryFrame, QString::fromUtf16(layout.labelName),
                                        layout.labelLeft, 1080, 1050, 285);
        label->setText(QString::fromUtf16(layout.caption));
        label->setWordWrap(false);

        // Left, top, right and bottom edge, as (x1, y1, x2, y2) in twips.
        const std::array<std::array<int, 4>, 4> points = {{
            {layout.lineLeft, 435, layout.lineLeft, 1020},
            {layout.lineLeft, 435, layout.lineRight, 435},
            {layout.lineRight, 435, layout.lineRight, 1020},
            {layout.lineLeft, 1020, layout.lineRight, 1020},
        }};
        std::array<Line*, 4> lines{};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto* line = new Line(m_entryFrame);
            line->setObjectName(QStringLiteral("Line%1").arg(layout.firstLine + int(i)));
            line->setThickness(2);
            line->setPoints(points[i][0], points[i][1], points[i][2], points[i][3]);
            lines[i] = line;
        }
        const ButtonEdges edges{lines[0], lines[1], lines[2], lines[3]};
        edges.showRaised();
        edges.follow(button);
    }
    connect(m_paymentButton, &PictureButton::clicked, this,
            [this] { addRecord(EntryKind::Payment); });
    connect(m_purchaseButton, &PictureButton::clicked, this,
            [this] { addRecord(EntryKind::Purchase); });
    connect(m_advanceButton, &PictureButton::clicked, this,
            [this] { addRecord(EntryKind::Advance); });
}

void AddForm::buildSelectionFrames()
{
    const QColor blue = colorFromBgr(CardBlue);
    const QColor red = colorFromBgr(DateRed);
    const QColor green = colorFromBgr(0x0000FF00);

    m_cardFrame = addFrame(client(), QStringLiteral("Frame7"), padded(19, u"Credit Card", 18), 90,
                           1635, 3570, 1140);
    m_cardList = addControl<ComboList>(m_cardFrame, QStringLiteral("lstCard"), 135, 510, 3330, 360);
    setForeColor(m_cardList, blue);
    connect(m_cardFrame, &Frame::doubleClicked, this, &AddForm::chooseCard);
    connect(m_cardList, &ComboList::selected, this, &AddForm::cardSelected);

    m_dateFrame = addFrame(client(), QStringLiteral("Frame5"), padded(7, u"Month / Year", 7), 3720,
                           1635, 2325, 1140);
    m_monthList =
        addControl<ComboList>(m_dateFrame, QStringLiteral("lstMonth"), 435, 300, 1560, 360);
    setForeColor(m_monthList, red);
    m_yearList = addControl<ComboList>(m_dateFrame, QStringLiteral("lstYear"), 735, 720, 975, 360);
    setForeColor(m_yearList, red);
    connect(m_dateFrame, &Frame::doubleClicked, this, &AddForm::chooseDate);
    connect(m_monthList, &ComboList::selected, this, &AddForm::dateSelected);
    connect(m_yearList, &ComboList::selected, this, &AddForm::dateSelected);

    m_figuresFrame = addFrame(client(), QStringLiteral("Frame9"),
                              padded(5, u"Interest / Balance", 6), 6090, 1635, 2640, 1140);
    auto* interestLabel =
        addControl<Label>(m_figuresFrame, QStringLiteral("Label6"), 165, 375, 1410, 240);
    interestLabel->setText(QStringLiteral("Interest Paid:"));
    auto* balLabel =
        addControl<Label>(m_figuresFrame, QStringLiteral("BalLabel"), 195, 765, 1005, 240);
    balLabel->setText(QStringLiteral("Balance:"));
    const auto open = [this] { enterFigures(); };
    m_intBox = new FigureBox(m_figuresFrame, open);
    m_intBox->setObjectName(QStringLiteral("IntBox"));
    placeTwips(m_intBox, 1620, 330, 870, 330);
    m_balBox = new FigureBox(m_figuresFrame, open);
    m_balBox->setObjectName(QStringLiteral("BalBox"));
    placeTwips(m_balBox, 1215, 705, 1275, 330);
    for (Label* box : {m_intBox, m_balBox}) {
        box->setBorder(true);
        // One figure, in the middle of its box.
        box->QLabel::setAlignment(Qt::AlignCenter);
        box->setWordWrap(false);
        setForeColor(box, green);
    }
    m_intBox->setAccessibleName(QStringLiteral("Interest paid"));
    m_balBox->setAccessibleName(QStringLiteral("Balance"));
    // The captions beside the values belong to the frame too.
    for (Label* label : {static_cast<Label*>(interestLabel), balLabel, m_intBox, m_balBox})
        connect(label, &Label::doubleClicked, this, &AddForm::enterFigures);
    connect(m_figuresFrame, &Frame::doubleClicked, this, &AddForm::enterFigures);
}

void AddForm::buildLists()
{
    const QColor white = colorFromBgr(FieldWhite);
    struct ListLayout {
        ListBox** list;
        const char16_t* frameName;
        const char16_t* caption;
        std::array<int, 4> frame;
        const char16_t* name;
        std::array<int, 4> place;
        EntryKind kind;
    };
    const std::array<ListLayout, 3> lists = {{
        {&m_payList,
         u"Frame3",
         u"Payments",
         {105, 2850, 4680, 1185},
         u"PayList",
         {135, 315, 4485, 750},
         EntryKind::Payment},
        {&m_advList,
         u"Frame2",
         u"Advances",
         {4845, 2850, 3900, 1185},
         u"AdvList",
         {135, 315, 3570, 750},
         EntryKind::Advance},
        {&m_purList,
         u"Frame1",
         u"Purchases",
         {90, 4095, 8625, 2625},
         u"PurList",
         {180, 360, 8355, 2190},
         EntryKind::Purchase},
    }};
    for (const ListLayout& layout : lists) {
        const auto& f = layout.frame;
        Frame* frame = addFrame(client(), QString::fromUtf16(layout.frameName),
                                QString::fromUtf16(layout.caption), f[0], f[1], f[2], f[3]);
        const auto& p = layout.place;
        auto* list =
            addControl<ListBox>(frame, QString::fromUtf16(layout.name), p[0], p[1], p[2], p[3]);
        setBackColor(list, white);
        setForeColor(list, colorFromBgr(WindowText));
        list->installEventFilter(this);
        const EntryKind kind = layout.kind;
        connect(list, &ListBox::doubleClicked, this, [this, kind] { lineDoubleClicked(kind); });
        *layout.list = list;
    }
}

// The tab order follows the window from the top left: the picture buttons,
// the mode buttons, the card, month and year, the values, the three lists,
// then OK and Cancel.
void AddForm::setTabOrder()
{
    const std::array<QWidget*, 16> order = {
        m_paymentButton,    m_advanceButton,    m_purchaseButton, m_modes->option(0),
        m_modes->option(1), m_modes->option(2), m_cardList,       m_monthList,
        m_yearList,         m_intBox,           m_balBox,         m_payList,
        m_advList,          m_purList,          m_okBtn,          m_cancelBtn};
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

void AddForm::onLoad()
{
    centerForm(this);
    const QDate now = today();
    {
        ListGuard guard(m_guardDepth);
        for (int month = 1; month <= 12; ++month)
            m_monthList->addItem(text(monthName(month)));
        m_monthList->setListIndex(now.month() - 1);
        fillYearList(m_yearList, now.year() - YearsBack, now.year(), now.year());
    }
    m_shown.month = now.month();
    m_shown.year = now.year();
    m_monthListIndex = m_monthList->listIndex();
    m_yearListIndex = m_yearList->listIndex();
    m_entryDialog->load();
}

void AddForm::openOn(int card, int month, int year)
{
    load();
    m_historyFloor = m_history.index();
    updateUndoKeys();
    m_chosenRecord.reset();
    m_shown = {card, month, year};
    setDateLists(month, year);
    refresh();
    focusFirstControl();
}

// Every opening starts on the payment button, whatever had the focus when the
// window last closed; in Edit and Delete mode, where the picture buttons are
// disabled, on the payments list. The window is hidden here: the control
// becomes its focus, which it takes when it comes up.
void AddForm::focusFirstControl()
{
    QWidget* first = m_mode == Mode::Add ? static_cast<QWidget*>(m_paymentButton) : m_payList;
    first->setFocus(Qt::OtherFocusReason);
}

// Each time the window becomes active (it is shown, or a dialog it opened has
// closed) it shows the book as it stands.
void AddForm::onActivate()
{
    if (!isVisible())
        return;
    fillCardList();
    refresh();
}

std::string AddForm::key() const { return monthKey(m_shown.year, m_shown.card, m_shown.month); }

int AddForm::yearOfPosition(int position) const { return m_yearList->itemText(position).toInt(); }

int AddForm::positionOfYear(int year) const
{
    const int first = yearOfPosition(0);
    return year - first;
}

// The month and year lists on `month` of `year`, remembered as the last shown.
void AddForm::setDateLists(int month, int year)
{
    ListGuard guard(m_guardDepth);
    m_monthList->setListIndex(month - 1);
    m_yearList->setListIndex(positionOfYear(year));
    m_monthListIndex = m_monthList->listIndex();
    m_yearListIndex = m_yearList->listIndex();
}

void AddForm::fillCardList()
{
    ListGuard guard(m_guardDepth);
    m_cardList->clear();
    const CardBook& book = m_book.book();
    for (const CardRecord& card : book.Cards)
        m_cardList->addItem(text(cardLabel(card, "    ")));
    // A card that went with the book in the meantime leaves the first one.
    if (!m_book.hasCard(m_shown.card))
        m_shown.card = m_book.cardCount() > 0 ? 1 : 0;
    m_cardList->setListIndex(m_shown.card - 1);
}

// The three lists and the two values of the shown card and month, with the
// month's balance record found or made.
void AddForm::refresh()
{
    m_payList->clear();
    m_purList->clear();
    m_advList->clear();
    if (!m_book.hasCard(m_shown.card)) {
        m_intBox->setText(QStringLiteral("0"));
        m_balBox->setText(QStringLiteral("0"));
        return;
    }
    const std::string monthKey = key();
    const CardBook& book = m_book.book();
    const auto fill = [](ListBox* list, const auto& table, const std::vector<int>& positions) {
        QStringList lines;
        lines.reserve(qsizetype(positions.size()));
        for (const int position : positions)
            lines.append(text(statementLine(table.at(position))));
        list->addItems(lines);
    };
    fill(m_payList, book.Payments, m_book.paymentsOf(monthKey));
    fill(m_purList, book.Purchases, m_book.purchasesOf(monthKey));
    fill(m_advList, book.Advances, m_book.advancesOf(monthKey));
    selectChosenRecord();

    // A book whose balance table is full has no record for a new month: its
    // figures are zeros, as a record of zeros would give.
    if (const int position = m_book.findOrCreateBalance(monthKey)) {
        const BalanceRecord& balance = book.Balances.at(position);
        m_intBox->setText(plain(balance.InterestPaid));
        m_balBox->setText(plain(balance.Balance));
    } else {
        m_intBox->setText(QStringLiteral("0"));
        m_balBox->setText(QStringLiteral("0"));
    }
}

ListBox* AddForm::listOf(EntryKind kind) const
{
    return kind == EntryKind::Payment    ? m_payList
           : kind == EntryKind::Purchase ? m_purList
                                         : m_advList;
}

std::vector<int> AddForm::positionsOf(EntryKind kind) const
{
    const std::string monthKey = key();
    return kind == EntryKind::Payment    ? m_book.paymentsOf(monthKey)
           : kind == EntryKind::Purchase ? m_book.purchasesOf(monthKey)
                                         : m_book.advancesOf(monthKey);
}

void AddForm::selectRecord(EntryKind kind, int position)
{
    m_chosenRecord = ChosenRecord{kind, position, m_shown};
    selectChosenRecord();
    if (listOf(kind)->listIndex() >= 0)
        listOf(kind)->setFocus(Qt::OtherFocusReason);
}

void AddForm::selectChosenRecord()
{
    if (!m_chosenRecord || m_chosenRecord->month != m_shown)
        return;
    const std::vector<int> positions = positionsOf(m_chosenRecord->kind);
    const auto line = std::find(positions.begin(), positions.end(), m_chosenRecord->position);
    if (line != positions.end())
        listOf(m_chosenRecord->kind)->setListIndex(int(line - positions.begin()));
}

void AddForm::cardSelected(int position)
{
    m_shown.card = position + 1;
    if (m_guardDepth > 0)
        return;
    refresh();
}

// A choice in the month or the year list; the other list shows the rest of
// the date.
void AddForm::dateSelected()
{
    if (m_guardDepth > 0)
        return;
    const int month = m_monthList->listIndex() + 1;
    const int year = yearOfPosition(m_yearList->listIndex());
    if (isFutureMonth(month, year, today())) {
        m_messenger.tell(futureMonthMessage(), Picture::Exclamation);
        ListGuard guard(m_guardDepth);
        m_monthList->setListIndex(m_monthListIndex);
        m_yearList->setListIndex(m_yearListIndex);
        return;
    }
    m_shown.month = month;
    m_shown.year = year;
    m_monthListIndex = m_monthList->listIndex();
    m_yearListIndex = m_yearList->listIndex();
    refresh();
}

// The date dialog: the chosen month and year are shown, and the lists follow
// them, so that what OK hands back to the main window is what the window shows.
void AddForm::chooseDate()
{
    if (!m_dateDialog)
        m_dateDialog = std::make_unique<DateForm>(m_messenger, m_today, this);
    const std::optional<MonthOfYear> chosen = m_dateDialog->chooseMonth();
    if (!chosen)
        return;
    m_shown.month = chosen->month;
    m_shown.year = chosen->year;
    setDateLists(chosen->month, chosen->year);
    refresh();
}

// A cancelled chooser keeps the card the window shows.
void AddForm::chooseCard()
{
    if (!m_chooseCard)
        return;
    m_payList->clear();
    m_purList->clear();
    m_advList->clear();
    const std::optional<int> card = m_chooseCard();
    if (card && m_book.hasCard(*card)) {
        m_shown.card = *card;
        ListGuard guard(m_guardDepth);
        m_cardList->setListIndex(*card - 1);
    }
    refresh();
}

void AddForm::modeChosen(int index)
{
    const auto chosen = Mode(index + 1);
    if (chosen == m_mode)
        return;
    if (chosen != Mode::Add && m_mode == Mode::Add)
        m_messenger.tell(QStringLiteral("Payment, Advance, and Purchase icons are disabled while "
                                        "'Editing' and 'Deleting'") +
                             LineBreak + LineBreak +
                             QStringLiteral("Double click on items to Edit or Delete."),
                         Picture::Information);
    m_mode = chosen;
    const bool adding = chosen == Mode::Add;
    for (PictureButton* button : {m_paymentButton, m_purchaseButton, m_advanceButton})
        button->setEnabled(adding);
}

void AddForm::addRecord(EntryKind kind)
{
    if (m_mode != Mode::Add || !m_book.hasCard(m_shown.card))
        return;
    const std::optional<TransactionEntry> entry = m_entryDialog->askNew(kind);
    if (entry) {
        const std::string monthKey = key();
        switch (kind) {
        case EntryKind::Payment:
            m_history.make(AddPayment{newPayment(*entry, monthKey)});
            break;
        case EntryKind::Purchase:
            m_history.make(AddPurchase{newPurchase(*entry, monthKey)});
            break;
        case EntryKind::Advance:
            m_history.make(AddAdvance{newAdvance(*entry, monthKey)});
            break;
        }
    }
}

// Line n of a list is the n-th record of its kind with the shown month's key.
void AddForm::lineDoubleClicked(EntryKind kind)
{
    if (m_mode == Mode::Add)
        return;
    const int line = listOf(kind)->listIndex();
    if (line < 0)
        return;
    // An edit or a deletion moves records: the line chosen for the window is
    // chosen no more.
    m_chosenRecord.reset();
    const std::vector<int> positions = positionsOf(kind);
    if (line >= int(positions.size()))
        return;
    const int position = positions[std::size_t(line)];
    if (m_mode == Mode::Edit)
        editRecord(kind, position);
    else
        deleteRecord(kind, position);
}

void AddForm::editRecord(EntryKind kind, int position)
{
    const CardBook& book = m_book.book();
    switch (kind) {
    case EntryKind::Payment: {
        const PaymentRecord payment = book.Payments.at(position);
        if (const auto entry = m_entryDialog->askEdit(kind, entryOf(payment)))
            m_history.make(ReplacePayment{position, editedPayment(payment, *entry)});
        break;
    }
    case EntryKind::Purchase: {
        const PurchaseRecord purchase = book.Purchases.at(position);
        if (const auto entry = m_entryDialog->askEdit(kind, entryOf(purchase)))
            m_history.make(ReplacePurchase{position, editedPurchase(purchase, *entry)});
        break;
    }
    case EntryKind::Advance: {
        const AdvanceRecord advance = book.Advances.at(position);
        if (const auto entry = m_entryDialog->askEdit(kind, entryOf(advance)))
            m_history.make(ReplaceAdvance{position, editedAdvance(advance, *entry)});
        break;
    }
    }
}

void AddForm::deleteRecord(EntryKind kind, int position)
{
    const CardBook& book = m_book.book();
    const QString gap = QStringLiteral("    ");
    QString question;
    switch (kind) {
    case EntryKind::Payment: {
        const PaymentRecord& payment = book.Payments.at(position);
        question = QStringLiteral("Delete Payment ?") + LineBreak + LineBreak +
                   plain(payment.Amount) + gap + text(payment.Place) + gap + text(payment.Method);
        break;
    }
    case EntryKind::Purchase: {
        const PurchaseRecord& purchase = book.Purchases.at(position);
        question = QStringLiteral("Delete ") + plain(purchase.Amount) + gap + text(purchase.Item) +
                   gap + text(purchase.Place) + gap + text(purchase.EntryDate);
        break;
    }
    case EntryKind::Advance: {
        const AdvanceRecord& advance = book.Advances.at(position);
        question = QStringLiteral("Delete ") + plain(advance.Amount) + gap + text(advance.Place) +
                   gap + text(advance.EntryDate);
        break;
    }
    }
    if (m_messenger.showMessage(question, Picture::Exclamation, Buttons::YesNo) == Answer::Yes) {
        switch (kind) {
        case EntryKind::Payment:
            m_history.make(RemovePayment{position});
            break;
        case EntryKind::Purchase:
            m_history.make(RemovePurchase{position});
            break;
        case EntryKind::Advance:
            m_history.make(RemoveAdvance{position});
            break;
        }
    }
}

// Interest and balance, in every mode: the dialog's two amounts go into the
// month's balance record.
void AddForm::enterFigures()
{
    if (!m_book.hasCard(m_shown.card))
        return;
    const std::string monthKey = key();
    const int position = m_book.findOrCreateBalance(monthKey);
    if (position == 0) {
        // Told before the dialog opens, so that nothing typed is lost.
        m_messenger.tell(
            QStringLiteral("The interest and balance of ") + text(monthName(m_shown.month)) +
                QLatin1Char(' ') + QString::number(m_shown.year) +
                QStringLiteral(" cannot be entered: this book holds the "
                               "interest and balance of ") +
                QString::number(MaxBalanceRecords) +
                QStringLiteral(" months, the most a book file can store.") + LineBreak + LineBreak +
                QStringLiteral("Deleting a card that is no longer needed makes "
                               "room for more."),
            Picture::Exclamation);
        return;
    }
    if (!m_figuresDialog)
        m_figuresDialog = std::make_unique<IntForm>(m_messenger, this);
    const CardRecord& card = m_book.book().Cards.at(m_shown.card);
    const IntForm::Month month{text(cardLabel(card, "  ")), text(monthName(m_shown.month)),
                               m_shown.year, card.CreditLimit};
    const std::optional<IntForm::Figures> figures =
        m_figuresDialog->askFigures(month, m_intBox->text(), m_balBox->text());
    if (figures)
        m_history.make(
            SetMonthFigures{position, monthKey, figures->interestPaid, figures->balance});
    // The figures are the month's last entry: the next Enter closes the
    // window, rather than open the dialog again from the interest box.
    m_okBtn->setFocus(Qt::OtherFocusReason);
}

// OK and Cancel take nothing back: the changes are in the book already. Each
// table that is empty gets a record of 0 for the shown month, dated this month
// after OK and undated after Cancel.
void AddForm::closeWindow(bool ok)
{
    if (m_book.hasCard(m_shown.card))
        m_book.addPlaceholders(key(), ok ? placeholderDate(today()) : Text());
    if (ok)
        accept();
    else
        reject();
}

// Enter on a line in Edit or Delete mode acts on it as a double click does,
// instead of pressing OK.
bool AddForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_mode != Mode::Add) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            const EntryKind kind = watched == m_payList   ? EntryKind::Payment
                                   : watched == m_purList ? EntryKind::Purchase
                                                          : EntryKind::Advance;
            lineDoubleClicked(kind);
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

} // namespace varnet::forms
