#include "forms/cards/bankform.h"

#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "platform/controls.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QPushButton>

#include <array>

namespace varnet::forms {

using namespace platform;

namespace {

Text trimmedText(const QString& text) { return rightTrimmed(toAnsi(text)); }

} // namespace

BankForm::BankForm(QWidget* parent)
    : Form(QStringLiteral("BankForm"), Kind::Dialog, parent)
{
    setWindowTitle(QStringLiteral("Institution"));
    setClientSizeTwips(4035, 5700);
    setBackColor(this, colorFromBgr(WindowGrey));
    setBackColor(client(), colorFromBgr(WindowGrey));
    setFont(uiFont(9.75));

    m_institutionFrame =
        addControl<Frame>(client(), QStringLiteral("Frame1"), 210, 120, 3630, 4755);
    m_institutionFrame->setTitle(QStringLiteral("Bank/Finance Co./Institution"));
    setBackColor(m_institutionFrame, colorFromBgr(PanelGrey));

    // Each label may grow to `room` twips wide where its face is wider than
    // the layout's.
    struct Caption {
        const char16_t* name;
        const char16_t* text;
        int left, top, width, height, room;
    };
    const std::array<Caption, 7> labels = {{
        {u"Label4", u"City:", 180, 2175, 510, 240, 1500},
        {u"Label3", u"Address:", 225, 1230, 930, 225, 1500},
        {u"Label2", u"State:", 225, 2985, 600, 225, 1500},
        {u"Label1", u"Name:", 195, 435, 675, 240, 1500},
        {u"Label5", u"zip:", 2040, 3000, 435, 255, 1350},
        {u"Label6", u"Lost/other Phone Number:", 1890, 3825, 1500, 450, 1650},
        {u"Label7", u"Information Phone Number:", 90, 3825, 1500, 465, 1710},
    }};
    for (const Caption& caption : labels) {
        auto* label = addControl<Label>(m_institutionFrame, QString::fromUtf16(caption.name),
                                        caption.left, caption.top, caption.width, caption.height);
        label->setText(QString::fromUtf16(caption.text));
        label->growToFit(caption.room);
    }

    m_nameBox =
        addControl<TextBox>(m_institutionFrame, QStringLiteral("NameBox"), 195, 675, 3195, 375);
    m_addressBox = addControl<MultiLineTextBox>(m_institutionFrame, QStringLiteral("AddressBox"),
                                                195, 1455, 3195, 675);
    m_cityBox =
        addControl<TextBox>(m_institutionFrame, QStringLiteral("CityBox"), 195, 2415, 3195, 360);
    m_stateBox =
        addControl<TextBox>(m_institutionFrame, QStringLiteral("StateBox"), 225, 3240, 510, 360);
    m_zipBox =
        addControl<TextBox>(m_institutionFrame, QStringLiteral("zipBox"), 2040, 3255, 1350, 360);
    m_infoPhoneBox =
        addControl<TextBox>(m_institutionFrame, QStringLiteral("Tel1Box"), 90, 4320, 1680, 360);
    m_lostPhoneBox =
        addControl<TextBox>(m_institutionFrame, QStringLiteral("Tel2Box"), 1890, 4320, 1635, 360);

    m_cancelBtn =
        addControl<QPushButton>(client(), QStringLiteral("CancelBtn"), 585, 5130, 1215, 420);
    m_cancelBtn->setText(QStringLiteral("&Cancel"));
    m_okBtn = addControl<QPushButton>(client(), QStringLiteral("OKBtn"), 2205, 5130, 1215, 420);
    m_okBtn->setText(QStringLiteral("&OK"));
    m_okBtn->setDefault(true);
    setCancelButton(m_cancelBtn);

    const std::array<QWidget*, 9> order = {m_nameBox,      m_addressBox, m_cityBox,
                                           m_stateBox,     m_zipBox,     m_infoPhoneBox,
                                           m_lostPhoneBox, m_cancelBtn,  m_okBtn};
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(m_stateBox, &TextBox::focusLost, this,
            [this] { m_stateBox->setText(m_stateBox->text().toUpper()); });
    connect(m_okBtn, &QPushButton::clicked, this, &BankForm::okClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &BankForm::cancelClicked);
}

void BankForm::onLoad() { centerForm(this); }

void BankForm::setInstitution(const InstitutionData& institution)
{
    m_nameBox->setText(fromAnsi(institution.Institution));
    m_addressBox->setText(fromAnsi(institution.Address));
    m_cityBox->setText(fromAnsi(institution.City));
    m_stateBox->setText(fromAnsi(institution.State));
    m_zipBox->setText(fromAnsi(institution.Zip));
    m_infoPhoneBox->setText(fromAnsi(institution.InfoPhone));
    m_lostPhoneBox->setText(fromAnsi(institution.LostPhone));
}

std::optional<InstitutionData> BankForm::askInstitution()
{
    // The focus is set before the window comes up as well, for a desktop that
    // does not report the activation of a window shown again.
    m_nameBox->setFocus(Qt::OtherFocusReason);
    m_justShown = true;
    const bool accepted = showModal();
    m_justShown = false;
    if (!accepted)
        return std::nullopt;
    return institution();
}

// The focus goes to the name when the window comes up; the desktop handing
// the activation back later (after another program) leaves it where it is.
void BankForm::onActivate()
{
    if (!m_justShown)
        return;
    m_justShown = false;
    m_nameBox->setFocus(Qt::OtherFocusReason);
}

InstitutionData BankForm::institution() const
{
    InstitutionData institution;
    institution.Institution = trimmedText(m_nameBox->text());
    institution.Address = trimmedText(m_addressBox->text());
    institution.City = trimmedText(m_cityBox->text());
    institution.State = trimmedText(m_stateBox->text());
    institution.Zip = trimmedText(m_zipBox->text());
    institution.InfoPhone = trimmedText(m_infoPhoneBox->text());
    institution.LostPhone = trimmedText(m_lostPhoneBox->text());
    return institution;
}

void BankForm::okClicked()
{
    // Enter presses OK while the state box may still have the focus: the
    // state takes its capitals first, as on leaving the box.
    leaveFocusedBox(this);
    m_nameBox->setFocus(Qt::OtherFocusReason);
    accept();
}

void BankForm::cancelClicked()
{
    m_nameBox->setFocus(Qt::OtherFocusReason);
    reject();
}

} // namespace varnet::forms
