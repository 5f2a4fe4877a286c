#pragma once

// The file-name dialog: asks for the name of a new book, for New and for the
// first Save of a book that has no file yet.
//
// The name is 1 to 8 letters, digits or underscores; the key filter refuses
// any other character as it is typed. OK sets BookPath to the name followed by
// ".VNT" (in the current directory) and DialogOK true; Cancel sets DialogOK
// false and leaves BookPath alone. MessageResult tells the mode: true when the
// name is asked for Save, in which case BookTitle becomes the new path here;
// for New the caller empties the book. A name whose file exists already is
// taken only when the user agrees to replace that file.

#include "platform/form.h"

class QPushButton;

namespace varnet {
struct BookState;
}

namespace varnet::platform {
class Label;
class TextBox;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

class NewForm : public platform::Form {
    Q_OBJECT

public:
    NewForm(BookState& state, Messenger& messenger, QWidget* parent = nullptr);

protected:
    void onActivate() override;

private:
    bool acceptKey(QChar key);
    void okClicked();
    void cancelClicked();

    BookState& m_state;
    Messenger& m_messenger;
    platform::Label* m_label1;
    platform::TextBox* m_nameBox;
    QPushButton* m_okBtn;
    QPushButton* m_cancelBtn;
};

} // namespace varnet::forms
