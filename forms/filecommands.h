#pragma once

// The main window's file commands: New, Open, Save, and the question before
// the program ends.
//
// They work on the one OpenBook of the run: before the book is replaced or the
// program ends they offer to save unsaved changes, and they never go on when
// the user asked for a save that did not complete. A file that cannot be read
// is reported and leaves an empty book without a file, so that a later Save
// cannot write over a file that was never read. What the window shows after
// each command (caption, lists, grid) is the main window's.

#include <QString>

#include <memory>

class QWidget;

namespace varnet {
class OpenBook;
}

namespace varnet::forms {

class Messenger;
class NewForm;

class FileCommands {
public:
    // `window` is the main window, the parent of the dialogs.
    FileCommands(OpenBook& book, Messenger& messenger, QWidget* window);
    ~FileCommands();
    FileCommands(const FileCommands&) = delete;
    FileCommands& operator=(const FileCommands&) = delete;

    enum class Opened {
        Cancelled,  // nothing changed
        Read,       // the book now is the file's
        Unreadable, // reported; the book is empty and has no file
        NewFile,    // no file has the name: an empty book under it
    };

    // New: offers to save, then asks for the new book's name. True when the
    // book was emptied under that name.
    bool newBook();
    // Open: offers to save, then the Open dialog, then reads the chosen file.
    Opened open();
    // Opens the book named on the command line, as Open opens a chosen file;
    // a name that no file has yet starts an empty book under that name.
    Opened openNamed(const QString& path);
    // Saves the book, asking for a name first when it has no file. True when
    // the book was written; a failure is reported.
    bool save();

    // The question of Exit and the question when the main window is closed.
    enum class Ending { Exit, Close };
    // Offers to save before the program ends. False when the user asked for a
    // save that did not complete: the program must not end then.
    bool mayEnd(Ending ending);

private:
    NewForm& newForm();
    bool offerToSave(const QString& question);
    Opened read(const QString& path);
    QString replaceQuestion() const;

    OpenBook& m_book;
    Messenger& m_messenger;
    QWidget* m_window;
    std::unique_ptr<NewForm> m_newForm;
};

} // namespace varnet::forms
