#include "forms/messages/messenger.h"

namespace varnet::forms {

Messenger::Messenger() = default;
Messenger::~Messenger() = default;

FormDialog& Messenger::dialog()
{
    if (!m_dialog) {
        m_dialog = std::make_unique<FormDialog>();
        m_dialog->load();
    }
    return *m_dialog;
}

Answer Messenger::showMessage(const QString& text, Picture picture, Buttons buttons)
{
    return dialog().run(text, picture, buttons);
}

bool Messenger::ask(const QString& text)
{
    return showMessage(text, Picture::Question, Buttons::YesNo) == Answer::Yes;
}

void Messenger::tell(const QString& text, Picture picture)
{
    showMessage(text, picture, Buttons::Ok);
}

} // namespace varnet::forms
