#pragma once

// The undo history of the open book: the edits made since it was opened,
// created or emptied, each one step that Undo takes back and Redo makes
// again.
//
// A command that changes the book hands its edit (book/editing/bookedit.h) to
// make(), which applies it and keeps it with its inverse as the newest step
// of a QUndoStack; undo() and redo() apply the one or the other. Each step
// remembers the book's revision before and after it, so that undoing back to
// the records last saved leaves the book without changes. What changed the
// book tells through its notifier, so nobody redraws after an undo by hand.
// When the whole book is replaced or emptied (Open, New) the history is
// dropped.
//
//   BookHistory history(book);
//   history.make(AddPayment{payment});     // the payment is in the book
//   history.undoText();                    // "&Undo Add Payment"
//   history.undo();                        // and gone again
//
// A window that may reach back only to the steps made since it opened gives
// undo() the index it opened at (a floor): below it nothing is undone.

// moc (Qt 6.4) cannot read the C++20 standard headers the book's headers use.
#ifndef Q_MOC_RUN
#include "book/editing/bookedit.h"
#endif

#include <QObject>
#include <QString>

class QUndoStack;

namespace varnet {
class OpenBook;
struct BookChange;
} // namespace varnet

namespace varnet::forms {

class BookHistory : public QObject {
    Q_OBJECT

public:
    explicit BookHistory(OpenBook& book, QObject* parent = nullptr);
    ~BookHistory() override;

    // Applies `edit` and keeps it as the newest step, dropping the steps that
    // were undone. False, keeping no step, when the edit changed nothing.
    bool make(const BookEdit& edit);

    // The steps made so far and not undone: the index a window opening now
    // gives as its floor.
    int index() const;
    int count() const;
    bool canUndo(int floor = 0) const;
    bool canRedo() const;
    // Takes back the newest step, when the history is above `floor`.
    void undo(int floor = 0);
    void redo();

    // The texts of the Edit menu's items: "&Undo Add Payment", "&Redo Delete
    // Card", "&Undo" and "&Redo" alone when there is nothing to take back or
    // make again.
    QString undoText(int floor = 0) const;
    QString redoText() const;

    // The book was saved: the state it is in now is the one without changes
    // (the history's clean state). Nothing when the book still has changes.
    void followSave();
    bool atSavedState() const;

    // Drops every step.
    void clear();

    QUndoStack& stack() { return *m_stack; }

Q_SIGNALS:
    // A step was made, undone or redone, or the history was dropped.
    void moved();
    // Step `index` (1 the oldest) was made, dropping those that were undone.
    void made(int index);
    // Undo or Redo has brought the book back to its state after `index`
    // steps.
    void walked(int index);

private:
    void bookChanged(const BookChange& change);

    OpenBook& m_book;
    QUndoStack* m_stack;
};

} // namespace varnet::forms
