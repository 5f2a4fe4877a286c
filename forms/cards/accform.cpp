#include "forms/cards/accform.h"

#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "book/records/format.h"
#include "forms/messages/messenger.h"
#include "platform/controls.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QApplication>
#include <QPushButton>

#include <array>
#include <string_view>

namespace varnet::forms {

using namespace platform;

namespace {

// The formats the boxes take when the focus leaves them.
constexpr std::string_view InterestFormat = "00.00";
constexpr std::string_view LimitFormat = "###,###.00";
constexpr std::string_view DueDayFormat = "##";

Text textOf(const QLineEdit* box) { return toAnsi(box->text()); }

} // namespace

AccForm::AccForm(Messenger& messenger, QWidget* parent)
    : Form(QStringLiteral("AccForm"), Kind::Dialog, parent)
    , m_messenger(messenger)
{
    setWindowTitle(QStringLiteral("Account"));
    setClientSizeTwips(6690, 3660);
    setBackColor(this, colorFromBgr(WindowGrey));
    setBackColor(client(), colorFromBgr(WindowGrey));
    setFont(uiFont(9.75));
    const QColor frameBack = colorFromBgr(PanelGrey);

    m_typeFrame = addControl<Frame>(client(), QStringLiteral("Frame2"), 180, 135, 3120, 825);
    m_typeFrame->setTitle(QStringLiteral("            Account Type           "));
    setBackColor(m_typeFrame, frameBack);
    m_accList = addControl<ComboList>(m_typeFrame, QStringLiteral("AccList"), 315, 360, 2445, 360);
    for (const char16_t* kind :
         {u"Visa", u"MasterCard", u"Discover", u"American Express", u"Dept./Other Store"})
        m_accList->addItem(QString::fromUtf16(kind));

    m_accountFrame = addControl<Frame>(client(), QStringLiteral("Frame1"), 180, 1170, 3120, 2355);
    m_accountFrame->setTitle(QStringLiteral("       Account Information         "));
    setBackColor(m_accountFrame, frameBack);
    auto* numberLabel =
        addControl<Label>(m_accountFrame, QStringLiteral("Label1"), 105, 435, 855, 240);
    numberLabel->setText(QStringLiteral("Number:"));
    m_numBox = addControl<TextBox>(m_accountFrame, QStringLiteral("NumBox"), 135, 675, 2715, 390);
    auto* loanLabel =
        addControl<Label>(m_accountFrame, QStringLiteral("LoanLabel"), 150, 1485, 1230, 240);
    loanLabel->setText(QStringLiteral("Credit Limit:"));
    m_limitBox =
        addControl<TextBox>(m_accountFrame, QStringLiteral("LimitBox"), 135, 1725, 1230, 390);
    auto* rateLabel =
        addControl<Label>(m_accountFrame, QStringLiteral("Label2"), 1575, 1485, 1380, 270);
    rateLabel->setText(QStringLiteral("Interest Rate:"));
    m_intBox = addControl<TextBox>(m_accountFrame, QStringLiteral("IntBox"), 1800, 1710, 825, 405);

    m_datesFrame = addControl<Frame>(client(), QStringLiteral("Frame3"), 3420, 1170, 3120, 2355);
    m_datesFrame->setTitle(QStringLiteral("             Account Dates           "));
    setBackColor(m_datesFrame, frameBack);
    // Each date's caption stands right-aligned before its box and may grow to
    // `room` twips wide where its face is wider than the layout's.
    const auto addDateCaption = [this](const char16_t* name, const char16_t* text, int left,
                                       int top, int width, int height, int room) {
        auto* label =
            addControl<Label>(m_datesFrame, QString::fromUtf16(name), left, top, width, height);
        label->setText(QString::fromUtf16(text));
        label->setHorizontalAlignment(Qt::AlignRight);
        label->growToFit(room);
    };
    addDateCaption(u"Label5", u"Member Since:", 360, 675, 1455, 240, 1755);
    m_memBox = addControl<TextBox>(m_datesFrame, QStringLiteral("MemBox"), 1890, 540, 1005, 375);
    addDateCaption(u"Label7", u"Expiration Date:", 225, 1215, 1575, 240, 1740);
    m_expBox = addControl<TextBox>(m_datesFrame, QStringLiteral("ExpBox"), 1890, 1125, 1005, 360);
    addDateCaption(u"Label3", u"Payment Due day:", 270, 1845, 1875, 270, 2100);
    m_txtDueDay =
        addControl<TextBox>(m_datesFrame, QStringLiteral("txtDueDay"), 2205, 1755, 375, 360);

    m_okBtn = addControl<QPushButton>(client(), QStringLiteral("OKBtn"), 5130, 315, 1215, 420);
    m_okBtn->setDefault(true);
    m_cancelBtn =
        addControl<QPushButton>(client(), QStringLiteral("CancelBtn"), 3735, 315, 1215, 420);
    m_cancelBtn->setText(QStringLiteral("&Cancel"));
    setCancelButton(m_cancelBtn);

    const std::array<QWidget*, 9> order = {m_accList, m_numBox,    m_limitBox, m_intBox,   m_memBox,
                                           m_expBox,  m_txtDueDay, m_okBtn,    m_cancelBtn};
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    for (TextBox* box : {m_intBox, m_limitBox, m_txtDueDay})
        connect(box, &TextBox::focusLost, this, [this, box] { formatOnLeaving(box); });
    connect(m_okBtn, &QPushButton::clicked, this, &AccForm::okClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &AccForm::cancelClicked);

    prepareNewCard();
}

void AccForm::onLoad() { centerForm(this); }

void AccForm::prepareNewCard()
{
    m_editing = false;
    m_okBtn->setText(QStringLiteral("Continue"));
    m_accList->setListIndex(KindVisa);
    for (TextBox* box : {m_numBox, m_limitBox, m_intBox, m_txtDueDay, m_memBox, m_expBox})
        box->clear();
}

void AccForm::setAccount(const AccountData& account)
{
    m_editing = true;
    m_okBtn->setText(QStringLiteral("&OK"));
    // A kind the list does not offer (a damaged file) leaves no kind chosen,
    // which OK reports.
    const bool known = account.CardKind >= 0 && account.CardKind < m_accList->count();
    m_accList->setListIndex(known ? account.CardKind : -1);
    m_numBox->setText(fromAnsi(account.AccountNumber));
    m_limitBox->setText(fromAnsi(plainDecimal(account.CreditLimit)));
    m_intBox->setText(fromAnsi(plainDecimal(account.InterestRate)));
    m_txtDueDay->setText(QString::number(account.PaymentDueDay));
    m_memBox->setText(fromAnsi(account.MemberSince));
    m_expBox->setText(fromAnsi(account.ExpirationDate));
}

std::optional<AccountData> AccForm::askAccount()
{
    m_result.reset();
    // Each showing starts on the kind list (the focus is put there when the
    // dialog closes, and here for its first showing).
    m_accList->setFocus(Qt::OtherFocusReason);
    const bool accepted = showModal();
    if (m_editing)
        m_okBtn->setText(QStringLiteral("&Continue"));
    m_editing = false;
    if (!accepted)
        return std::nullopt;
    return m_result;
}

void AccForm::formatOnLeaving(TextBox* box)
{
    const std::string_view format = box == m_intBox     ? InterestFormat
                                    : box == m_limitBox ? LimitFormat
                                                        : DueDayFormat;
    if (const std::optional<Currency> value = readAmount(textOf(box)))
        box->setText(fromAnsi(formatNumber(*value, format)));
}

void AccForm::okClicked()
{
    // Enter presses OK without the focus leaving the box the user typed in:
    // that box takes its format first, as it would have on leaving, so the
    // result does not depend on how OK was pressed.
    leaveFocusedBox(this);
    std::optional<AccountData> account = checkedAccount();
    if (!account)
        return;
    m_result = std::move(account);
    m_accList->setFocus(Qt::OtherFocusReason);
    accept();
}

// The checks of OK, in their order; the first that fails is told, with the
// focus on its box, and gives nothing.
std::optional<AccountData> AccForm::checkedAccount()
{
    const auto fail = [this](const QString& message, Picture picture, QWidget* box) {
        m_messenger.tell(message, picture);
        box->setFocus(Qt::OtherFocusReason);
        return std::nullopt;
    };
    if (m_accList->text().isEmpty())
        return fail(QStringLiteral("Need Account Type."), Picture::Information, m_accList);
    if (m_numBox->text().isEmpty())
        return fail(QStringLiteral("Need Account Number."), Picture::Information, m_numBox);
    if (m_limitBox->text().isEmpty())
        return fail(QStringLiteral("Need Account Credit Limit"), Picture::Information, m_limitBox);
    if (m_intBox->text().isEmpty())
        return fail(QStringLiteral("Need Account Interest Rate"), Picture::Information, m_intBox);

    const Text interestText = textOf(m_intBox);
    const Currency leading = leadingNumber(interestText);
    if (leading > Currency::fromUnits(99) || leading < Currency())
        return fail(LineBreak + QStringLiteral("Interest Rate must be between 0 and 99"),
                    Picture::Exclamation, m_intBox);
    const std::optional<Currency> interest = readAmount(interestText);
    if (!interest)
        return fail(QStringLiteral("Enter numbers only in the 'Interest Rate' box."),
                    Picture::Exclamation, m_intBox);
    const std::optional<Currency> limit = readAmount(textOf(m_limitBox));
    if (!limit)
        return fail(QStringLiteral("Enter numbers only in the 'Credit Limit' box."),
                    Picture::Exclamation, m_limitBox);
    const std::optional<Integer> dueDay = readInteger16(textOf(m_txtDueDay));
    if (!dueDay)
        return fail(QStringLiteral("Enter a valid day in the 'Payment Due' box."),
                    Picture::Exclamation, m_txtDueDay);
    if (*dueDay > 31)
        return fail(QStringLiteral("Payment Due day cannot be greater than 31."),
                    Picture::Information, m_txtDueDay);

    AccountData account;
    account.CardKind = static_cast<Integer>(m_accList->listIndex());
    account.AccountNumber = rightTrimmed(textOf(m_numBox));
    account.CreditLimit = *limit;
    account.InterestRate = *interest;
    account.PaymentDueDay = *dueDay;
    account.MemberSince = rightTrimmed(textOf(m_memBox));
    account.ExpirationDate = rightTrimmed(textOf(m_expBox));
    return account;
}

void AccForm::cancelClicked()
{
    m_accList->setFocus(Qt::OtherFocusReason);
    reject();
}

} // namespace varnet::forms
