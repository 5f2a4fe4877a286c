#include "forms/messages/formdialog.h"

#include "platform/controls.h"
#include "platform/look.h"
#include "platform/pictures.h"
#include "platform/twips.h"

#include <QPushButton>

namespace varnet::forms {

using namespace platform;

namespace {

// The message area as laid out; fitText() grows the dialog below it when a
// text needs more height.
constexpr int ClientWidth = 4395;
constexpr int ClientHeight = 2565;
constexpr QRect ErrorFrameRect(90, 90, 4200, 1725);
constexpr QRect MsgLabelRect(855, 225, 3255, 1410);
constexpr int ButtonTop = 1935;

QPushButton* addButton(QWidget* parent, const QString& name, const QString& caption, int left)
{
    auto* button = addControl<QPushButton>(parent, name, left, ButtonTop, 1185, 510);
    button->setText(caption);
    button->setDefault(false);
    return button;
}

Image* addPicture(QWidget* parent, const QString& name, const QString& picture,
                  const QString& description, const QRect& place)
{
    auto* image =
        addControl<Image>(parent, name, place.x(), place.y(), place.width(), place.height());
    image->setPicture(picture);
    image->setAccessibleName(description);
    image->hide();
    return image;
}

} // namespace

FormDialog::FormDialog()
    : Form(QStringLiteral("FormDialog"))
{
    setWindowTitle(QStringLiteral("Varnet"));
    setControlBox(false);
    setClientSizeTwips(ClientWidth, ClientHeight);
    setBackColor(this, colorFromBgr(WindowGrey));
    setFont(uiFont(9.75));

    m_errorFrame =
        addControl<Frame>(client(), QStringLiteral("ErrorFrame"), ErrorFrameRect.x(),
                          ErrorFrameRect.y(), ErrorFrameRect.width(), ErrorFrameRect.height());
    setBackColor(m_errorFrame, colorFromBgr(PanelGrey));

    m_msgLabel = addControl<Label>(m_errorFrame, QStringLiteral("MsgLabel"), MsgLabelRect.x(),
                                   MsgLabelRect.y(), MsgLabelRect.width(), MsgLabelRect.height());
    m_msgLabel->setWrapAnywhere(true);
    setBackColor(m_msgLabel, colorFromBgr(PanelGrey));

    m_exImage = addPicture(m_errorFrame, QStringLiteral("ExImage"), pictures::Exclamation,
                           QStringLiteral("Exclamation"), QRect(135, 225, 570, 1365));
    m_infoImage = addPicture(m_errorFrame, QStringLiteral("InfoImage"), pictures::Information,
                             QStringLiteral("Information"), QRect(135, 270, 690, 1230));
    m_qImage = addPicture(m_errorFrame, QStringLiteral("QImage"), pictures::Question,
                          QStringLiteral("Question"), QRect(135, 270, 735, 1200));

    m_yesBtn = addButton(client(), QStringLiteral("YesBtn"), QStringLiteral("&Yes"), 405);
    m_okBtn = addButton(client(), QStringLiteral("OKBtn"), QStringLiteral("&OK"), 1575);
    m_noBtn = addButton(client(), QStringLiteral("NoBtn"), QStringLiteral("&No"), 2745);
    setTabOrder(m_yesBtn, m_okBtn);
    setTabOrder(m_okBtn, m_noBtn);

    connect(m_yesBtn, &QPushButton::clicked, this, [this] { answer(Answer::Yes); });
    connect(m_noBtn, &QPushButton::clicked, this, [this] { answer(Answer::No); });
    connect(m_okBtn, &QPushButton::clicked, this, [this] { answer(Answer::Ok); });
}

void FormDialog::answer(Answer answer)
{
    m_answer = answer;
    accept();
}

Answer FormDialog::run(const QString& text, Picture picture, Buttons buttons)
{
    prepare(text, picture, buttons);
    m_answer = Answer::Ok;
    showModal();
    return m_answer;
}

void FormDialog::onLoad() { centerForm(this); }

void FormDialog::prepare(const QString& text, Picture picture, Buttons buttons)
{
    m_msgLabel->setText(withQtLineBreaks(text));
    m_qImage->setVisible(picture == Picture::Question);
    m_exImage->setVisible(picture == Picture::Exclamation);
    m_infoImage->setVisible(picture == Picture::Information);
    m_yesBtn->setVisible(buttons == Buttons::YesNo);
    m_noBtn->setVisible(buttons == Buttons::YesNo);
    m_okBtn->setVisible(buttons == Buttons::Ok);
    fitText();

    // The first offered button in tab order takes the focus.
    for (QPushButton* button : {m_yesBtn, m_okBtn, m_noBtn}) {
        if (!button->isHidden()) {
            button->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

void FormDialog::fitText()
{
    placeTwips(m_msgLabel, MsgLabelRect.x(), MsgLabelRect.y(), MsgLabelRect.width(),
               MsgLabelRect.height());
    const int extra = std::max(0, toTwips(m_msgLabel->textHeight() - m_msgLabel->height()));
    placeTwips(m_msgLabel, MsgLabelRect.x(), MsgLabelRect.y(), MsgLabelRect.width(),
               MsgLabelRect.height() + extra);
    placeTwips(m_errorFrame, ErrorFrameRect.x(), ErrorFrameRect.y(), ErrorFrameRect.width(),
               ErrorFrameRect.height() + extra);
    for (QPushButton* button : {m_yesBtn, m_okBtn, m_noBtn})
        button->move(button->x(), twips(ButtonTop + extra));
    setClientSizeTwips(ClientWidth, ClientHeight + extra);
}

} // namespace varnet::forms
