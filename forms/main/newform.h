#pragma once

// The file-name dialog: asks for the name of a new book, for New and for the
// first Save of a book that has no file yet.
//
// The name is 1 to 8 letters, digits or underscores; the key filter refuses
// any other character as it is typed. OK checks the name, and a name whose
// file exists already is taken only when the user agrees to replace that file.
// The result is the book's path: the name followed by ".VNT", in the current
// directory. The box is emptied after every use.

#include "platform/form.h"

#include <optional>
#include <string>

class QPushButton;

namespace varnet::platform {
class Label;
class TextBox;
} // namespace varnet::platform

namespace varnet::forms {

class Messenger;

class NewForm : public platform::Form {
    Q_OBJECT

public:
    explicit NewForm(Messenger& messenger, QWidget* parent = nullptr);

    // Shows the dialog modally: the path of the chosen name (Windows-1252
    // bytes, as the book keeps it), or nothing when the user cancelled.
    std::optional<std::string> askPath();

protected:
    void onActivate() override;

private:
    bool acceptKey(QChar key);
    void okClicked();
    void cancelClicked();

    Messenger& m_messenger;
    std::string m_path;
    platform::Label* m_promptLabel;
    platform::TextBox* m_nameBox;
    QPushButton* m_okBtn;
    QPushButton* m_cancelBtn;
};

} // namespace varnet::forms
