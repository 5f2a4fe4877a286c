#include "forms/help/aboutform.h"

#include "platform/controls.h"
#include "platform/look.h"
#include "platform/pictures.h"
#include "platform/twips.h"
#include "varnet/version.h"

#include <QPushButton>
#include <QTimer>

namespace varnet::forms {

using namespace platform;

AboutForm::AboutForm(QWidget* parent)
    : Form(QStringLiteral("frmAbout"), Kind::Dialog, parent)
{
    setWindowTitle(ProgramTitle);
    setControlBox(false);
    setClientSizeTwips(4860, 3645);
    setBackColor(this, colorFromBgr(PanelGrey));
    setBackColor(client(), colorFromBgr(PanelGrey));
    setFont(uiFont(9.75));

    m_cardsPicture = addControl<Image>(client(), QStringLiteral("Image1"), 780, 225, 3330, 1800);
    m_cardsPicture->setPicture(pictures::CreditCards);
    m_cardsPicture->setAccessibleName(QStringLiteral("Four credit cards"));

    m_versionLabel = addControl<Label>(client(), QStringLiteral("Label1"), 795, 2340, 2325, 315);
    m_versionLabel->setText(QStringLiteral("Varnet, version 1.0"));
    m_descriptionLabel =
        addControl<Label>(client(), QStringLiteral("Label2"), 795, 2640, 3135, 315);
    m_descriptionLabel->setText(QStringLiteral("The household's card book"));

    m_btnOK = addControl<QPushButton>(client(), QStringLiteral("btnOK"), 1065, 3015, 2715, 525);
    m_btnOK->setText(QStringLiteral("&OK"));
    m_btnOK->setDefault(true);
    m_btnOK->setVisible(false);
    // Escape closes the box as OK does; while the button is hidden, at
    // start-up, nothing closes it.
    setCancelButton(m_btnOK);
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);

    m_startUpTimer = new QTimer(this);
    m_startUpTimer->setObjectName(QStringLiteral("Timer2"));
    m_startUpTimer->setInterval(StartUpMilliseconds);
    m_startUpTimer->setTimerType(Qt::PreciseTimer);
    // It fires once: the start it continues may show messages, whose loops
    // must not see it fire again.
    m_startUpTimer->setSingleShot(true);
    connect(m_startUpTimer, &QTimer::timeout, this, &AboutForm::timeUp);
}

void AboutForm::onLoad() { centerForm(this); }

void AboutForm::showAtStartUp(const StartUpClock& clock)
{
    m_btnOK->setVisible(false);
    showModeless();
    if (clock)
        clock(*m_startUpTimer);
    else
        m_startUpTimer->start();
}

void AboutForm::endStartUp()
{
    m_btnOK->setVisible(true);
    m_startUpTimer->stop();
    hide();
}

void AboutForm::showWithOkButton()
{
    m_btnOK->setVisible(true);
    // The box of the start-up was made before the main window, so it lies
    // below it; without a window manager that brings a window it shows to
    // the front, it would come up hidden behind it.
    if (isLoaded())
        raise();
    showModal();
}

} // namespace varnet::forms
