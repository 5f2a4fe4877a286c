#include "forms/import/importcommands.h"

#include "book/editing/openbook.h"
#include "book/editing/selection.h"
#include "forms/history/bookhistory.h"
#include "forms/import/importform.h"
#include "forms/messages/messenger.h"
#include "platform/form.h"
#include "platform/opendialog.h"

#include <QFileInfo>
#include <QSettings>

namespace varnet::forms {

namespace {

const QString StatementFilter =
    QStringLiteral("Statements (*.ofx *.qfx *.qif *.csv)|*.ofx;*.qfx;*.qif;*.csv");
const QString ImportFolderKey = QStringLiteral("Import/folder");

} // namespace

ImportCommands::ImportCommands(OpenBook& book, BookHistory& history, const Selection& selection,
                               Messenger& messenger, Clock today, QWidget* window)
    : m_book(book)
    , m_history(history)
    , m_selection(selection)
    , m_messenger(messenger)
    , m_today(std::move(today))
    , m_window(window)
{}

ImportCommands::~ImportCommands() = default;

std::optional<StatementImport> ImportCommands::importStatement()
{
    if (m_book.cardCount() == 0)
        return std::nullopt;
    QSettings settings;
    const std::optional<QString> path = platform::askOpenFileName(
        m_window, StatementFilter, settings.value(ImportFolderKey).toString(),
        QStringLiteral("Import Statement"));
    if (!path)
        return std::nullopt;
    settings.setValue(ImportFolderKey, QFileInfo(*path).absolutePath());

    Result<ImportSource> source = [&path] {
        platform::WaitCursor wait;
        return readImportSource(*path);
    }();
    const QString name = QFileInfo(*path).fileName();
    if (!source) {
        m_messenger.tell(QStringLiteral("    ") + name + QStringLiteral(" cannot be imported.") +
                             LineBreak + LineBreak + QStringLiteral("    ") + source.error(),
                         Picture::Exclamation);
        return std::nullopt;
    }
    if (source.value().isEmpty()) {
        m_messenger.tell(QStringLiteral("    ") + name + QStringLiteral(" holds no transactions."),
                         Picture::Information);
        return std::nullopt;
    }

    if (!m_importForm)
        m_importForm = std::make_unique<ImportForm>(m_messenger, m_window);
    std::optional<StatementImport> import = m_importForm->askImport(
        m_book.book(), std::move(source).value(), m_selection.card(), m_today());
    if (!import || !m_book.hasCard(import->card()) || !m_history.make(import->importEdit(m_book)))
        return std::nullopt;
    return import;
}

} // namespace varnet::forms
