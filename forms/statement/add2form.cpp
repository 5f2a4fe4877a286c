#include "forms/statement/add2form.h"

#include "book/records/ansi.h"
#include "book/records/format.h"
#include "forms/messages/messenger.h"
#include "forms/statement/panelframe.h"
#include "platform/controls.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QPushButton>
#include <QStringList>

namespace varnet::forms {

using namespace platform;

namespace {

// What each kind of record shows: the caption, the lower frame (the place,
// hidden for an advance) and the upper one, each with its entries.
struct KindLayout {
    const char16_t* caption;
    const char16_t* placeCaption;
    QStringList placeEntries;
    const char16_t* descriptionCaption;
    QStringList descriptionEntries;
};

KindLayout layoutOf(EntryKind kind)
{
    switch (kind) {
    case EntryKind::Payment:
        return {u"Payment Addition",
                u"Place of Payment",
                {QStringLiteral("Mail"), QStringLiteral("Bank"), QStringLiteral("Person")},
                u"Method of Payment",
                {QStringLiteral("Check"), QStringLiteral("Cash"), QStringLiteral("Money Order")}};
    case EntryKind::Purchase:
        return {u"Purchase Addition",
                u"Place of Purchase",
                {QStringLiteral("Dept. Store"), QStringLiteral("Grocery Store"),
                 QStringLiteral("Auto Store"), QStringLiteral("Restaurant"),
                 QStringLiteral("Mail Catalogue")},
                u"Item Purchased",
                {QStringLiteral("Clothing"), QStringLiteral("Groceries"),
                 QStringLiteral("Houseware"), QStringLiteral("Tools")}};
    case EntryKind::Advance:
        break;
    }
    return {
        u"Advance Addition",
        u"Place",
        {},
        u"Place of Advance",
        {QStringLiteral("Bank"), QStringLiteral("Finance Company"), QStringLiteral("Money Store")}};
}

// The value a date box is warned about: its leading number, 0 for none.
Currency valueOf(const TextBox* box) { return leadingNumber(toAnsi(box->text())); }

// A number in a date box is written with two digits (7 becomes 07); any other
// text stays as typed.
void twoDigits(TextBox* box)
{
    if (const std::optional<Currency> value = readAmount(toAnsi(box->text())))
        box->setText(fromAnsi(formatNumber(*value, "00")));
}

Label* addLabel(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                int width, int height)
{
    auto* label = addControl<Label>(parent, name, left, top, width, height);
    label->setText(caption);
    // One line each: a caption a little too wide for the desktop's font is cut
    // at its end rather than lose its last word to a second line.
    label->setWordWrap(false);
    // Transparent, so that it takes the frame's face as the style draws it.
    return label;
}

} // namespace

Add2Form::Add2Form(Messenger& messenger, Clock today, QWidget* parent)
    : Form(QStringLiteral("Add2Form"), Kind::Dialog, parent)
    , m_messenger(messenger)
    , m_today(std::move(today))
{
    setWindowTitle(QStringLiteral("Adding..."));
    setControlBox(false);
    setClientSizeTwips(4830, 3150);
    setBackColor(this, colorFromBgr(WindowGrey));
    setBackColor(client(), colorFromBgr(WindowGrey));
    setFont(uiFont(9.75));

    // The amount box is wider than the layout's 825 twips, and the date boxes
    // sit 195 twips further right, in the room the frame has there: amounts up
    // to 32,767.49 then show whole in the desktop's font.
    constexpr int DateShift = 195;
    m_amountDateFrame = addFrame(client(), QStringLiteral("Frame3"), {}, 135, 135, 4560, 735);
    m_amountLabel = addLabel(m_amountDateFrame, QStringLiteral("Label4"),
                             QStringLiteral("Amount  $:"), 45, 270, 1080, 240);
    m_amtBox = addControl<TextBox>(m_amountDateFrame, QStringLiteral("AmtBox"), 1125, 225,
                                   825 + DateShift + 135, 360);
    m_dateLabel = addLabel(m_amountDateFrame, QStringLiteral("Label5"), QStringLiteral("Date:"),
                           2115 + DateShift, 270, 555, 240);
    m_monthBox = addControl<TextBox>(m_amountDateFrame, QStringLiteral("MonthBox"),
                                     2655 + DateShift, 225, 420, 360);
    m_monthDaySlash = addLabel(m_amountDateFrame, QStringLiteral("Label6"), QStringLiteral("/"),
                               3150 + DateShift, 225, 105, 375);
    m_monthDaySlash->setFont(uiFont(13.5));
    m_dayBox = addControl<TextBox>(m_amountDateFrame, QStringLiteral("DayBox"), 3285 + DateShift,
                                   225, 420, 360);
    m_dayYearSlash = addLabel(m_amountDateFrame, QStringLiteral("Label7"), QStringLiteral("/"),
                              3780 + DateShift, 225, 105, 375);
    m_dayYearSlash->setFont(uiFont(13.5));
    m_yearBox = addControl<TextBox>(m_amountDateFrame, QStringLiteral("YearBox"), 3960 + DateShift,
                                    225, 375, 360);

    m_itemFrame =
        addFrame(client(), QStringLiteral("Frame2"), QStringLiteral("Item"), 180, 1035, 3165, 960);
    m_itemBox =
        addControl<SortedComboBox>(m_itemFrame, QStringLiteral("Combo2"), 135, 360, 2850, 360);
    m_placeFrame =
        addFrame(client(), QStringLiteral("Frame1"), QStringLiteral("Place"), 180, 2115, 3165, 915);
    m_placeBox =
        addControl<SortedComboBox>(m_placeFrame, QStringLiteral("Combo1"), 135, 360, 2850, 360);

    m_okBtn = addControl<QPushButton>(client(), QStringLiteral("OKBtn"), 3465, 1035, 1185, 420);
    m_okBtn->setText(QStringLiteral("&OK"));
    m_okBtn->setDefault(true);
    m_cancelBtn =
        addControl<QPushButton>(client(), QStringLiteral("CancelBtn"), 3465, 1620, 1170, 420);
    m_cancelBtn->setText(QStringLiteral("&Cancel"));
    setCancelButton(m_cancelBtn);

    setTabOrder(m_amtBox, m_monthBox);
    setTabOrder(m_monthBox, m_dayBox);
    setTabOrder(m_dayBox, m_yearBox);
    setTabOrder(m_yearBox, m_itemBox);
    setTabOrder(m_itemBox, m_placeBox);
    setTabOrder(m_placeBox, m_okBtn);
    setTabOrder(m_okBtn, m_cancelBtn);

    connect(m_amtBox, &TextBox::focusLost, this, &Add2Form::amountLeft);
    connect(m_dayBox, &QLineEdit::textEdited, this, &Add2Form::dayEdited);
    connect(m_monthBox, &TextBox::focusLost, this, &Add2Form::monthLeft);
    connect(m_dayBox, &TextBox::focusLost, this, [this] { twoDigits(m_dayBox); });
    connect(m_yearBox, &TextBox::focusLost, this, [this] { twoDigits(m_yearBox); });
    for (TextBox* box : {m_monthBox, m_dayBox, m_yearBox})
        connect(box, &TextBox::keyReleased, this, [this, box] { dateKeyReleased(box); });
    connect(m_okBtn, &QPushButton::clicked, this, &Add2Form::okClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &Add2Form::cancelClicked);
}

void Add2Form::onLoad()
{
    centerForm(this);
    const QDate today = m_today();
    m_monthBox->setText(today.toString(QStringLiteral("MM")));
    m_dayBox->clear();
    m_yearBox->setText(today.toString(QStringLiteral("yy")));
}

void Add2Form::prepare(EntryKind kind)
{
    const KindLayout layout = layoutOf(kind);
    setWindowTitle(QString::fromUtf16(layout.caption));
    m_placeFrame->setTitle(QString::fromUtf16(layout.placeCaption));
    m_itemFrame->setTitle(QString::fromUtf16(layout.descriptionCaption));
    m_placeBox->clear();
    m_itemBox->clear();
    m_placeBox->addItems(layout.placeEntries);
    m_itemBox->addItems(layout.descriptionEntries);
    // An advance has no place of its own but the one in the upper box.
    m_placeFrame->setVisible(kind != EntryKind::Advance);
}

std::optional<TransactionEntry> Add2Form::askNew(EntryKind kind)
{
    load();
    prepare(kind);
    const std::optional<TransactionEntry> entry = ask();
    afterUse(entry.has_value());
    return entry;
}

std::optional<TransactionEntry> Add2Form::askEdit(EntryKind kind, const TransactionEntry& entry)
{
    load();
    prepare(kind);
    const QString date = fromAnsi(entry.EntryDate);
    m_amtBox->setText(fromAnsi(plainDecimal(entry.Amount)));
    m_itemBox->setText(fromAnsi(entry.Description));
    m_placeBox->setText(fromAnsi(entry.Place));
    m_monthBox->setText(date.left(2));
    m_dayBox->setText(date.mid(3, 2));
    m_yearBox->setText(date.size() >= 2 ? date.right(2) : date);
    const std::optional<TransactionEntry> edited = ask();
    afterUse(true);
    return edited;
}

std::optional<TransactionEntry> Add2Form::ask()
{
    if (!showModal())
        return std::nullopt;
    return m_entry;
}

// What is emptied after every use; the month and the year stay.
void Add2Form::afterUse(bool emptyDay)
{
    m_placeFrame->setVisible(true);
    m_placeBox->clear();
    m_itemBox->clear();
    m_amtBox->clear();
    if (emptyDay)
        m_dayBox->clear();
}

void Add2Form::amountLeft()
{
    if (const std::optional<Currency> value = readAmount(toAnsi(m_amtBox->text())))
        m_amtBox->setText(fromAnsi(formatNumber(*value, "###,###.00")));
}

void Add2Form::dayEdited()
{
    if (valueOf(m_dayBox) <= Currency::fromUnits(31))
        return;
    m_messenger.tell(QStringLiteral("Day can not be greater than 31."), Picture::Information);
    m_dayBox->setFocus();
    // The key that made a third digit is released while the message is up, so
    // the box would not hear of it; it is emptied as that release would have.
    dateKeyReleased(m_dayBox);
}

void Add2Form::monthLeft()
{
    if (valueOf(m_monthBox) > Currency::fromUnits(12)) {
        m_messenger.tell(QStringLiteral("Month can not be greater than 12"), Picture::Information);
        m_monthBox->setFocus();
    }
    twoDigits(m_monthBox);
}

void Add2Form::dateKeyReleased(TextBox* box)
{
    if (box->text().size() <= 2)
        return;
    beep();
    box->clear();
}

void Add2Form::refuse(const QString& message, QWidget* focus)
{
    m_messenger.tell(message, Picture::Information);
    focus->setFocus();
}

void Add2Form::okClicked()
{
    // Enter presses OK with the focus still in a box: it takes its format
    // first (and the month its warning), so that the entry is what the boxes
    // show.
    leaveFocusedBox(this);
    const Text amount = toAnsi(m_amtBox->text());
    const Text month = toAnsi(m_monthBox->text());
    const Text day = toAnsi(m_dayBox->text());
    const Text year = toAnsi(m_yearBox->text());
    switch (checkEntry({amount, month, day, year})) {
    case EntryProblem::NoDate:
        refuse(QStringLiteral("Need 'Date' to continue."), m_monthBox);
        return;
    case EntryProblem::NoAmount:
        refuse(QStringLiteral("Enter Money amount in 'Amount Box'."), m_amtBox);
        return;
    case EntryProblem::AmountNotANumber:
        refuse(QStringLiteral("Enter numbers only in 'Amount Box'."), m_amtBox);
        return;
    case EntryProblem::DayNotANumber:
        refuse(QStringLiteral("Enter numbers only in 'Day Box'."), m_dayBox);
        return;
    case EntryProblem::MonthNotANumber:
        refuse(QStringLiteral("Enter numbers only in 'Month Box'."), m_monthBox);
        return;
    case EntryProblem::YearNotANumber:
        refuse(QStringLiteral("Enter numbers only in 'Year Box'."), m_yearBox);
        return;
    case EntryProblem::None:
        break;
    }
    m_entry = {readAmount(amount).value_or(Currency()), toAnsi(m_itemBox->text()),
               toAnsi(m_placeBox->text()), month + "/" + day + "/" + year};
    // The next showing starts in the amount box.
    m_amtBox->setFocus();
    accept();
}

void Add2Form::cancelClicked()
{
    m_amtBox->setFocus();
    reject();
}

} // namespace varnet::forms
