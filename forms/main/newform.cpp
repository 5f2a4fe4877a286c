#include "forms/main/newform.h"

#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "forms/messages/messenger.h"
#include "platform/controls.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QFileInfo>
#include <QPushButton>

namespace varnet::forms {

using namespace platform;

NewForm::NewForm(Messenger& messenger, QWidget* parent)
    : Form(QStringLiteral("NewForm"), Kind::Dialog, parent)
    , m_messenger(messenger)
{
    setWindowTitle(QStringLiteral("New File"));
    setControlBox(false);
    setClientSizeTwips(4110, 1875);
    setBackColor(client(), colorFromBgr(PanelGrey));
    setFont(uiFont(9.75));

    m_promptLabel = addControl<Label>(client(), QStringLiteral("Label1"), 1080, 360, 1725, 240);
    m_promptLabel->setText(QStringLiteral("Enter File Name:"));
    m_nameBox = addControl<TextBox>(client(), QStringLiteral("NameBox"), 1080, 600, 2025, 390);
    m_okBtn = addControl<QPushButton>(client(), QStringLiteral("OKBtn"), 2430, 1215, 1215, 420);
    m_okBtn->setText(QStringLiteral("&OK"));
    m_okBtn->setDefault(true);
    m_cancelBtn =
        addControl<QPushButton>(client(), QStringLiteral("CancelBtn"), 540, 1215, 1215, 420);
    m_cancelBtn->setText(QStringLiteral("&Cancel"));
    setCancelButton(m_cancelBtn);

    setTabOrder(m_nameBox, m_okBtn);
    setTabOrder(m_okBtn, m_cancelBtn);

    m_nameBox->setKeyFilter([this](QChar key) { return acceptKey(key); });
    connect(m_okBtn, &QPushButton::clicked, this, &NewForm::okClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &NewForm::cancelClicked);
}

std::optional<std::string> NewForm::askPath()
{
    m_path.clear();
    if (!showModal())
        return std::nullopt;
    return m_path;
}

void NewForm::onActivate()
{
    centerForm(this);
    m_nameBox->setFocus();
}

bool NewForm::acceptKey(QChar key)
{
    const char16_t c = key.unicode();
    const bool allowed = c == 8 || c == u'_' || (c >= u'A' && c <= u'Z') ||
                         (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    if (!allowed)
        m_messenger.tell(QStringLiteral("That key is not allowed"), Picture::Exclamation);
    return allowed;
}

void NewForm::okClicked()
{
    const Text name = rightTrimmed(toAnsi(m_nameBox->text()));
    if (name.size() > 8) {
        m_messenger.tell(QStringLiteral("File name must be 8 characters or less"),
                         Picture::Exclamation);
        m_nameBox->setFocus();
        return;
    }
    if (name.empty()) {
        m_messenger.tell(QStringLiteral("Enter a file name"), Picture::Information);
        m_nameBox->setFocus();
        return;
    }
    const Text path = name + ".VNT";
    // The name of a file that is there already would have it written over at
    // the next Save, unread: only when the user says so.
    if (QFileInfo::exists(fromAnsi(path))) {
        const bool replace = m_messenger.ask(QStringLiteral("    ") + fromAnsi(path) +
                                             QStringLiteral(" already exists.") + LineBreak +
                                             LineBreak + QStringLiteral("    Replace it?"));
        if (!replace) {
            m_nameBox->setFocus();
            return;
        }
    }
    m_path = path;
    accept();
    m_nameBox->clear();
}

void NewForm::cancelClicked()
{
    m_nameBox->clear();
    reject();
}

} // namespace varnet::forms
