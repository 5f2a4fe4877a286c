#include "forms/statement/dateform.h"

#include "book/editing/selection.h"
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "forms/messages/futuremonth.h"
#include "forms/messages/messenger.h"
#include "platform/controls.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QPushButton>

namespace varnet::forms {

using namespace platform;

DateForm::DateForm(Messenger& messenger, Clock today, QWidget* parent)
    : Form(QStringLiteral("DateForm"), Kind::Dialog, parent)
    , m_messenger(messenger)
    , m_today(std::move(today))
    , m_firstYear(m_today().year() - YearsBack)
{
    setWindowTitle(QStringLiteral("Date?"));
    setClientSizeTwips(4065, 2160);
    setBackColor(this, colorFromBgr(PanelGrey));
    setBackColor(client(), colorFromBgr(PanelGrey));
    setFont(uiFont(9.75));

    // Created in their tab order: the year list first, so it has the focus
    // when the dialog is first shown.
    m_yearCombo =
        addControl<ComboList>(client(), QStringLiteral("YearCombo"), 1530, 855, 1095, 360);
    m_monthCombo =
        addControl<ComboList>(client(), QStringLiteral("MonthCombo"), 1125, 450, 1815, 360);
    m_cancelBtn =
        addControl<QPushButton>(client(), QStringLiteral("CancelBtn"), 540, 1530, 1215, 420);
    m_cancelBtn->setText(QStringLiteral("&Cancel"));
    m_okBtn = addControl<QPushButton>(client(), QStringLiteral("OKBtn"), 2340, 1530, 1215, 420);
    m_okBtn->setText(QStringLiteral("&Ok"));
    m_okBtn->setDefault(true);
    m_promptLabel = addControl<Label>(client(), QStringLiteral("Label1"), 135, 135, 3810, 270);
    m_promptLabel->setText(QStringLiteral("Choose Month and Year."));
    m_promptLabel->setHorizontalAlignment(Qt::AlignHCenter);
    setCancelButton(m_cancelBtn);

    setTabOrder(m_yearCombo, m_monthCombo);
    setTabOrder(m_monthCombo, m_cancelBtn);
    setTabOrder(m_cancelBtn, m_okBtn);

    for (int month = 1; month <= 12; ++month)
        m_monthCombo->addItem(fromAnsi(monthName(month)));
    m_monthCombo->setListIndex(0);
    const int lastYear = m_firstYear + YearsBack;
    fillYearList(m_yearCombo, m_firstYear, lastYear, lastYear, QStringLiteral(" "));

    connect(m_okBtn, &QPushButton::clicked, this, &DateForm::okClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &DateForm::reject);
}

void DateForm::onLoad() { centerForm(this); }

std::optional<MonthOfYear> DateForm::chooseMonth()
{
    if (!showModal())
        return std::nullopt;
    return chosen();
}

MonthOfYear DateForm::chosen() const
{
    return {m_monthCombo->listIndex() + 1, m_firstYear + m_yearCombo->listIndex()};
}

void DateForm::okClicked()
{
    const MonthOfYear choice = chosen();
    if (isFutureMonth(choice.month, choice.year, m_today())) {
        m_messenger.tell(futureMonthMessage(), Picture::Exclamation);
        return;
    }
    accept();
}

} // namespace varnet::forms
