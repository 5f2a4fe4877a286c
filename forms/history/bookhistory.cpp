#include "forms/history/bookhistory.h"

#include "book/editing/bookchange.h"
#include "book/editing/openbook.h"

#include <QUndoCommand>
#include <QUndoStack>

namespace varnet::forms {

namespace {

// One step: an edit already applied, with the edit that takes it back and
// the revisions the book has before and after it.
class EditStep : public QUndoCommand {
public:
    EditStep(OpenBook& book, BookEdit edit, BookEdit inverse, OpenBook::Revision before,
             OpenBook::Revision after)
        : QUndoCommand(editName(edit))
        , m_book(book)
        , m_edit(std::move(edit))
        , m_inverse(std::move(inverse))
        , m_before(before)
        , m_after(after)
    {}

    void undo() override { m_edit = m_book.apply(m_inverse, m_before); }

    // QUndoStack::push runs redo() at once: the edit is in the book already.
    void redo() override
    {
        if (m_pushed) {
            m_pushed = false;
            return;
        }
        m_inverse = m_book.apply(m_edit, m_after);
    }

private:
    OpenBook& m_book;
    BookEdit m_edit;
    BookEdit m_inverse;
    OpenBook::Revision m_before;
    OpenBook::Revision m_after;
    bool m_pushed = true;
};

QString prefixed(const QString& prefix, const QString& name)
{
    return name.isEmpty() ? prefix : prefix + u' ' + name;
}

} // namespace

BookHistory::BookHistory(OpenBook& book, QObject* parent)
    : QObject(parent)
    , m_book(book)
    , m_stack(new QUndoStack(this))
{
    connect(m_stack, &QUndoStack::indexChanged, this, &BookHistory::moved);
    connect(&m_book.notifier(), &BookNotifier::changed, this, &BookHistory::bookChanged);
}

BookHistory::~BookHistory() = default;

bool BookHistory::make(const BookEdit& edit)
{
    const OpenBook::Revision before = m_book.revision();
    BookEdit inverse = m_book.apply(edit);
    if (changesNothing(inverse))
        return false;
    m_stack->push(new EditStep(m_book, edit, std::move(inverse), before, m_book.revision()));
    Q_EMIT made(m_stack->index());
    return true;
}

int BookHistory::index() const { return m_stack->index(); }

int BookHistory::count() const { return m_stack->count(); }

bool BookHistory::canUndo(int floor) const { return m_stack->index() > floor; }

bool BookHistory::canRedo() const { return m_stack->canRedo(); }

void BookHistory::undo(int floor)
{
    if (!canUndo(floor))
        return;
    m_stack->undo();
    Q_EMIT walked(m_stack->index());
}

void BookHistory::redo()
{
    if (!canRedo())
        return;
    m_stack->redo();
    Q_EMIT walked(m_stack->index());
}

QString BookHistory::undoText(int floor) const
{
    return prefixed(QStringLiteral("&Undo"), canUndo(floor) ? m_stack->undoText() : QString());
}

QString BookHistory::redoText() const
{
    return prefixed(QStringLiteral("&Redo"), m_stack->redoText());
}

void BookHistory::followSave()
{
    if (!m_book.changed() && !m_stack->isClean())
        m_stack->setClean();
}

bool BookHistory::atSavedState() const { return m_stack->isClean(); }

void BookHistory::clear() { m_stack->clear(); }

// Another book, or none: its history is not this one.
void BookHistory::bookChanged(const BookChange& change)
{
    if (change.wholeBook)
        clear();
}

} // namespace varnet::forms
