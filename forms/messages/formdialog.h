#pragma once

// The message dialog: one text, one of three pictures and either OK alone or
// Yes and No. Every message and every yes/no question of the program is shown
// in it, through Messenger (messenger.h), which owns the one FormDialog of the
// run.
//
// The text is shown as given: leading blanks stay, the line breaks the program
// writes (line feed then carriage return) break lines, and lines too long for
// the dialog wrap; a text taller than the message area makes the dialog grow.
// The dialog closes only through its visible buttons: neither Escape nor the
// window manager closes it, and no button is the default, so Enter and Space
// press the focused button and nothing else.

#include "platform/form.h"

#include <QString>

class QPushButton;

namespace varnet::platform {
class Frame;
class Image;
class Label;
} // namespace varnet::platform

namespace varnet::forms {

enum class Picture { Question, Exclamation, Information };
enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

class FormDialog : public platform::Form {
    Q_OBJECT

public:
    FormDialog();

    // Shows `text` with `picture` and `buttons` modally and returns the button
    // that closed the dialog.
    Answer run(const QString& text, Picture picture, Buttons buttons);

protected:
    void onLoad() override;

private:
    void prepare(const QString& text, Picture picture, Buttons buttons);
    void fitText();
    void answer(Answer answer);

    Answer m_answer = Answer::Ok;
    platform::Frame* m_errorFrame;
    platform::Label* m_msgLabel;
    platform::Image* m_exImage;
    platform::Image* m_infoImage;
    platform::Image* m_qImage;
    QPushButton* m_yesBtn;
    QPushButton* m_okBtn;
    QPushButton* m_noBtn;
};

} // namespace varnet::forms
