#pragma once

// How the windows tell the user something or ask a yes/no question
// (showMessage, ask, tell): through the one message dialog of the run,
// FormDialog, created on first use and afterwards only shown and hidden.
//
//   if (messenger.ask(u"    Delete ?"_s + ...))
//       ...
//   messenger.tell(u"Choose a card before continuing."_s, Picture::Exclamation);
//
// The answer is returned to the caller; the messenger keeps none.

#include "forms/messages/formdialog.h"

#include <QString>

#include <memory>

namespace varnet::forms {

// A message marks a line break with line feed and carriage return, in that
// order; the message dialog shows it as one break.
inline const QString LineBreak = QStringLiteral("\n\r");

class Messenger {
public:
    Messenger();
    ~Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    // Shows the message dialog modally with `text`, `picture` and `buttons`;
    // returns the button that closed it.
    Answer showMessage(const QString& text, Picture picture, Buttons buttons);

    // A question with the question picture, Yes and No; true for Yes.
    bool ask(const QString& text);
    // A message with one picture and OK alone.
    void tell(const QString& text, Picture picture);

    FormDialog& dialog();

private:
    std::unique_ptr<FormDialog> m_dialog;
};

} // namespace varnet::forms
