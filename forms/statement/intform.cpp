#include "forms/statement/intform.h"

#include "book/records/ansi.h"
#include "book/records/format.h"
#include "forms/messages/messenger.h"
#include "platform/controls.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QPushButton>

namespace varnet::forms {

using namespace platform;

namespace {

const QString EnterLater =
    QStringLiteral("If you don't know yet then enter 0 and enter correct amount later.");

// A white label with a border and centred text, in `color`.
Label* addValueLabel(QWidget* parent, const QString& name, int left, int top, int width, int height,
                     quint32 color)
{
    auto* label = addControl<Label>(parent, name, left, top, width, height);
    label->setBorder(true);
    label->setHorizontalAlignment(Qt::AlignHCenter);
    setBackColor(label, colorFromBgr(FieldWhite));
    setForeColor(label, colorFromBgr(color));
    return label;
}

// Leaving a box writes an amount in `pattern`; any other text stays as typed.
void formatOnLeaving(TextBox* box, const char* pattern)
{
    QObject::connect(box, &TextBox::focusLost, box, [box, pattern] {
        if (const std::optional<Currency> value = readAmount(toAnsi(box->text())))
            box->setText(fromAnsi(formatNumber(*value, pattern)));
    });
}

} // namespace

IntForm::IntForm(Messenger& messenger, QWidget* parent)
    : Form(QStringLiteral("frmInt"), Kind::Dialog, parent)
    , m_messenger(messenger)
{
    setWindowTitle(QStringLiteral("Varnet"));
    // Closed only through OK: no close button, and Escape does nothing.
    setControlBox(false);
    setClientSizeTwips(4335, 3060);
    setBackColor(this, colorFromBgr(PanelGrey));
    setBackColor(client(), colorFromBgr(PanelGrey));
    setFont(uiFont(9.75));

    m_txtInt = addControl<TextBox>(client(), QStringLiteral("txtInt"), 2475, 1215, 1275, 360);
    m_txtBal = addControl<TextBox>(client(), QStringLiteral("txtBal"), 2475, 1665, 1275, 360);
    m_okBtn = addControl<QPushButton>(client(), QStringLiteral("OKBtn"), 1215, 2340, 1950, 420);
    m_okBtn->setText(QStringLiteral("&OK"));
    m_okBtn->setDefault(true);
    m_interestLabel = addControl<Label>(client(), QStringLiteral("Label1"), 360, 1305, 2040, 240);
    m_interestLabel->setText(QStringLiteral("Enter Interest Paid:"));
    m_interestLabel->setHorizontalAlignment(Qt::AlignHCenter);
    m_balanceLabel = addControl<Label>(client(), QStringLiteral("Label2"), 810, 1755, 1545, 240);
    m_balanceLabel->setText(QStringLiteral("Enter Balance:"));
    m_balanceLabel->setHorizontalAlignment(Qt::AlignHCenter);
    m_lblYear = addValueLabel(client(), QStringLiteral("lblYear"), 2385, 450, 735, 285, DateRed);
    m_lblMonth = addValueLabel(client(), QStringLiteral("lblMonth"), 1035, 450, 1410, 285, DateRed);
    m_lblCard = addValueLabel(client(), QStringLiteral("lblCard"), 90, 90, 4155, 285, CardBlue);

    setTabOrder(m_txtInt, m_txtBal);
    setTabOrder(m_txtBal, m_okBtn);

    formatOnLeaving(m_txtInt, "##0.00");
    formatOnLeaving(m_txtBal, "##,##0.00");
    connect(m_okBtn, &QPushButton::clicked, this, &IntForm::okClicked);
}

void IntForm::onLoad() { centerForm(this); }

std::optional<IntForm::Figures> IntForm::askFigures(const Month& month, const QString& interest,
                                                    const QString& balance)
{
    m_creditLimit = month.creditLimit;
    m_lblCard->setText(month.card);
    m_lblMonth->setText(month.monthName);
    m_lblYear->setText(QString::number(month.year));
    m_txtInt->setText(interest);
    m_txtBal->setText(balance);
    const bool accepted = showModal();
    m_txtInt->clear();
    m_txtBal->clear();
    if (!accepted)
        return std::nullopt;
    return m_figures;
}

void IntForm::refuse(const QString& message, TextBox* box)
{
    m_messenger.tell(message, Picture::Exclamation);
    box->setFocus();
}

void IntForm::okClicked()
{
    // Enter presses OK with the focus still in a box: it takes its format
    // first, so that the figures stored are the ones shown.
    leaveFocusedBox(this);
    const Text interestText = toAnsi(m_txtInt->text());
    const Text balanceText = toAnsi(m_txtBal->text());
    if (interestText.empty()) {
        refuse(QStringLiteral("Enter interest paid for this month from Monthly Statement.") +
                   LineBreak + LineBreak + EnterLater,
               m_txtInt);
        return;
    }
    if (balanceText.empty()) {
        refuse(QStringLiteral("Enter Balance for this month from Monthly Statement.") + LineBreak +
                   LineBreak + EnterLater,
               m_txtBal);
        return;
    }
    const std::optional<Currency> interest = readAmount(interestText);
    if (!interest) {
        refuse(QStringLiteral("Enter valid numbers in 'Interest' box"), m_txtInt);
        return;
    }
    const std::optional<Currency> balance = readAmount(balanceText);
    if (!balance) {
        refuse(QStringLiteral("Enter valid numbers in 'Balance' box"), m_txtBal);
        return;
    }
    if (*balance > m_creditLimit) {
        refuse(QStringLiteral("Balance cannot be greater than the 'Credit Limit'.") + LineBreak +
                   LineBreak + QStringLiteral("The limit for this credit card is ") +
                   fromAnsi(formatNumber(m_creditLimit, "###,##0.00")),
               m_txtBal);
        return;
    }
    m_figures = {*interest, *balance};
    // The next showing starts in the interest box.
    m_txtInt->setFocus();
    accept();
}

} // namespace varnet::forms
