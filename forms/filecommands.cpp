#include "forms/filecommands.h"

#include "book/ansi.h"
#include "book/openbook.h"
#include "forms/messenger.h"
#include "forms/newform.h"
#include "platform/opendialog.h"

#include <QFileInfo>

namespace varnet::forms {

namespace {

const QString BookFilter = QStringLiteral("Varnet (*.VNT)|*.VNT");

// Message texts break lines with line feed then carriage return.
const QString Break = QStringLiteral("\n\r");

QString text(const Text& bytes) { return fromAnsi(bytes); }

} // namespace

FileCommands::FileCommands(OpenBook& book, Messenger& messenger, QWidget* window)
    : m_book(book)
    , m_messenger(messenger)
    , m_window(window)
{}

FileCommands::~FileCommands() = default;

NewForm& FileCommands::newForm()
{
    if (!m_newForm)
        m_newForm = std::make_unique<NewForm>(m_messenger, m_window);
    return *m_newForm;
}

// The question of Open and New, before the book on the screen is replaced.
QString FileCommands::replaceQuestion() const
{
    return QStringLiteral("Save ") + text(m_book.title()).toLower() +
           QStringLiteral(" before closing it?");
}

// Asks the question when the book has unsaved changes; on Yes saves the book.
// False when the user asked for the save and it did not complete, so the
// caller must not discard the book.
bool FileCommands::offerToSave(const QString& question)
{
    if (!m_book.changed())
        return true;
    if (!m_messenger.ask(question))
        return true;
    return save();
}

bool FileCommands::newBook()
{
    if (!offerToSave(replaceQuestion()))
        return false;
    const std::optional<Text> path = newForm().askPath();
    if (!path)
        return false;
    m_book.clear();
    m_book.setFile(*path, *path);
    return true;
}

FileCommands::Opened FileCommands::open()
{
    if (!offerToSave(replaceQuestion()))
        return Opened::Cancelled;
    const std::optional<QString> path = platform::askOpenFileName(m_window, BookFilter);
    if (!path)
        return Opened::Cancelled;
    return read(*path);
}

FileCommands::Opened FileCommands::openNamed(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        m_book.clear();
        m_book.setFile(encodeBookPath(path), toAnsi(QFileInfo(path).fileName()));
        return Opened::NewFile;
    }
    return read(path);
}

FileCommands::Opened FileCommands::read(const QString& path)
{
    Result<OpenBook> loaded = loadBookFile(path);
    if (!loaded) {
        m_messenger.tell(QStringLiteral("Incompatible or corrupted File."), Picture::Information);
        // The file was never read, so a later Save must not write over it.
        m_book.clear();
        return Opened::Unreadable;
    }
    m_book = std::move(loaded).value();
    return Opened::Read;
}

bool FileCommands::save()
{
    if (m_book.path().empty()) {
        const std::optional<Text> path = newForm().askPath();
        if (!path)
            return false;
        m_book.setFile(*path, *path);
    }

    const Status saved = saveBookFile(m_book);
    if (!saved) {
        m_messenger.tell(QStringLiteral("The book could not be saved to ") +
                             decodeBookPath(m_book.path()) + QStringLiteral(":") + Break + Break +
                             saved.error() + Break + Break +
                             QStringLiteral("Its changes are still open in Varnet."),
                         Picture::Exclamation);
        return false;
    }
    return true;
}

bool FileCommands::mayEnd(Ending ending)
{
    const QString title = text(m_book.title());
    const QString question =
        ending == Ending::Exit
            ? QStringLiteral("    Save ") + Break + Break + QStringLiteral("     ") + title +
                  Break + Break + QStringLiteral("     before closing it?")
            : QStringLiteral("    Save ") + Break + Break + QStringLiteral("     ") +
                  title.toUpper() + Break + Break + QStringLiteral(" before closing it?");
    return offerToSave(question);
}

} // namespace varnet::forms
