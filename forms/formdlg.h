#pragma once

// The message dialog and ShowMessage, through which every message and every
// yes/no question of the program reaches the user.
//
// A window that reports something calls Messenger::ShowMessage with the text,
// which of the three pictures to show and which of the buttons Yes, No and OK
// to offer. The Messenger owns the one FormDialog of the run (created on first
// use, then only shown and hidden) and the BookState whose flags carry the
// answer: Yes sets MessageResult true, No sets it false, OK leaves it and sets
// DialogOK true. ShowMessage returns MessageResult once the dialog is hidden.
//
//   if (messenger.ShowMessage(u"    Delete ?"_s, true, false, false, true, true, false)) ...
//   messenger.tell(u"Choose a card before continuing."_s, Picture::Exclamation);
//
// The text is shown as given: leading blanks stay, the line breaks the program
// writes (line feed then carriage return) break lines, and lines too long for
// the dialog wrap; a text taller than the message area makes the dialog grow.
// The dialog closes only through its visible buttons: neither Escape nor the
// window manager closes it, and no button is the default, so Enter and Space
// press the focused button and nothing else.

#include "platform/form.h"

#include <QString>

#include <memory>

class QPushButton;

namespace varnet {
struct BookState;
}

namespace varnet::platform {
class Frame;
class Image;
class Label;
} // namespace varnet::platform

namespace varnet::forms {

class FormDialog : public platform::Form {
    Q_OBJECT

public:
    explicit FormDialog(BookState& state);

    // Shows `text` and exactly the requested pictures and buttons at the next
    // showing.
    void prepare(const QString& text, bool question, bool exclamation, bool information, bool yes,
                 bool no, bool ok);

protected:
    void onLoad() override;

private:
    void fitText();

    BookState& m_state;
    platform::Frame* m_errorFrame;
    platform::Label* m_msgLabel;
    platform::Image* m_exImage;
    platform::Image* m_infoImage;
    platform::Image* m_qImage;
    QPushButton* m_yesBtn;
    QPushButton* m_okBtn;
    QPushButton* m_noBtn;
};

enum class Picture { Question, Exclamation, Information };

class Messenger {
public:
    explicit Messenger(BookState& state);
    ~Messenger();
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    // Shows the message dialog modally with `text`, the pictures whose flags are
    // set and the buttons whose flags are set; returns MessageResult when it has
    // been hidden (after an OK-only message, the value it held before).
    bool ShowMessage(const QString& text, bool question, bool exclamation, bool information,
                     bool yes, bool no, bool ok);

    // A question with the question picture, Yes and No; returns the answer.
    bool ask(const QString& text);
    // A message with one picture and OK alone.
    void tell(const QString& text, Picture picture);

    FormDialog& dialog();

private:
    BookState& m_state;
    std::unique_ptr<FormDialog> m_dialog;
};

} // namespace varnet::forms
