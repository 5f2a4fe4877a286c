#include "forms/main/filecommands.h"

#include "book/editing/openbook.h"
#include "book/editing/recovery.h"
#include "book/file/bookio.h"
#include "book/file/booklock.h"
#include "book/records/ansi.h"
#include "forms/main/newform.h"
#include "forms/messages/messenger.h"
#include "forms/messages/savequestion.h"
#include "platform/opendialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTimer>

#include <chrono>

namespace varnet::forms {

namespace {

const QString BookFilter = QStringLiteral("Varnet (*.VNT)|*.VNT");

// The longest a change waits before its recovery file is written.
constexpr std::chrono::milliseconds RecoveryInterval = std::chrono::minutes(2);

QString text(const Text& bytes) { return fromAnsi(bytes); }

// The file a name chosen in NewForm names, which the user agreed to replace
// when there is one.
std::optional<FileStamp> agreedFile(const Text& path)
{
    Result<FileStamp> stamp = stampOfFile(decodeBookPath(path));
    if (!stamp)
        return std::nullopt;
    return stamp.value();
}

} // namespace

FileCommands::FileCommands(OpenBook& book, Messenger& messenger, QWidget* window,
                           QString recoveryFolder)
    : m_book(book)
    , m_messenger(messenger)
    , m_window(window)
    , m_recovery(std::make_unique<Recovery>(std::move(recoveryFolder)))
{
    // Each change goes to the journal as it is made; a tick writes the
    // whole book only when the journal cannot hold it (one look at the
    // book's file while it can).
    m_recoveryTimer = new QTimer(m_window);
    m_recoveryTimer->setObjectName(QStringLiteral("recoveryTimer"));
    m_recoveryTimer->setInterval(RecoveryInterval);
    QObject::connect(m_recoveryTimer, &QTimer::timeout, m_recoveryTimer,
                     [this] { recoveryTick(); });
    if (!m_recovery->folder().isEmpty()) {
        m_recoveryTimer->start();
        m_book.setChangeLog(m_recovery.get());
    }
    m_recovery->startFrom(m_book);
}

FileCommands::~FileCommands() { m_book.setChangeLog(nullptr); }

QString FileCommands::defaultRecoveryFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("recovery"));
}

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
    m_book.setFile(*path, *path, agreedFile(*path));
    changesDropped();
    // Its file's lock is taken when the book is first saved.
    m_lock.reset();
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

void FileCommands::readAhead(const QString& path)
{
    m_readAhead = std::make_unique<BookReadAhead>(path);
}

FileCommands::Opened FileCommands::openNamed(const QString& path)
{
    // Whatever this open does, the read begun ahead is used now or dropped.
    const std::unique_ptr<BookReadAhead> ahead = std::move(m_readAhead);
    // The changes restored at start-up are newer than that book's file.
    if (m_book.changed() && !m_book.path().empty() &&
        QFileInfo(decodeBookPath(m_book.path())).absoluteFilePath() ==
            QFileInfo(path).absoluteFilePath()) {
        m_recent.add(path);
        return Opened::Read;
    }
    if (!offerToSave(replaceQuestion()))
        return Opened::Cancelled;
    if (!QFileInfo::exists(path) && !isDanglingLink(path)) {
        m_book.clear();
        m_book.setFile(encodeBookPath(path), toAnsi(QFileInfo(path).fileName()));
        changesDropped();
        m_lock.reset();
        return Opened::NewFile;
    }
    return read(path, ahead.get());
}

// A book of the recent list that is gone is told and leaves the list.
bool FileCommands::stillThere(const QString& path)
{
    if (QFileInfo::exists(path))
        return true;
    m_messenger.tell(QFileInfo(path).fileName() + QStringLiteral(" no longer exists."),
                     Picture::Information);
    m_recent.remove(path);
    return false;
}

FileCommands::Opened FileCommands::openRecent(const QString& path)
{
    // No question about the book on the screen for a book that cannot come.
    if (!stillThere(path))
        return Opened::Cancelled;
    if (!offerToSave(replaceQuestion()))
        return Opened::Cancelled;
    // Gone while the question was up: the book on the screen stays.
    if (!stillThere(path))
        return Opened::Cancelled;
    return read(path);
}

void FileCommands::refuseUnusableName(UnusableName name)
{
    m_messenger.tell(name == UnusableName::Folder
                         ? QStringLiteral("The name of this file's folder cannot be used. Rename "
                                          "the folder and open the file again.")
                         : QStringLiteral("The name of this file cannot be used. Rename the file "
                                          "and open it again."),
                     Picture::Exclamation);
}

FileCommands::Opened FileCommands::read(const QString& path, BookReadAhead* ahead)
{
    // A link to no file is no new book: a save would write where it leads.
    if (isDanglingLink(path)) {
        m_messenger.tell(QFileInfo(path).fileName() +
                             QStringLiteral(" points to a file that does not exist."),
                         Picture::Exclamation);
        m_book.clear();
        changesDropped();
        return Opened::Unreadable;
    }
    // A crash (a save in place that did not finish, a damaged file) left the
    // whole book in its recovery file: offered before the file is read.
    if (!m_recovery->folder().isEmpty()) {
        if (const std::optional<RecoveryFile> recovery =
                pendingRecoveryOf(m_recovery->folder(), encodeBookPath(path));
            recovery && offer(*recovery) == Offer::Restored) {
            m_recent.add(path);
            return Opened::Read;
        }
    }
    std::optional<std::unique_ptr<BookLock>> lock = lockToOpen(path);
    if (!lock)
        return Opened::Cancelled;
    Result<OpenBook> loaded = loadBookFile(path, ahead);
    if (!loaded) {
        m_messenger.tell(QStringLiteral("Incompatible or corrupted File."), Picture::Information);
        // The file was never read, so a later Save must not write over it.
        m_book.clear();
        changesDropped();
        m_lock.reset();
        return Opened::Unreadable;
    }
    m_book = std::move(loaded).value();
    changesDropped();
    m_lock = std::move(*lock);
    m_recent.add(path);
    return Opened::Read;
}

// The lock of the book at `path`, to become this copy's once the book is
// read: none when no folder can hold it, or when another running copy holds
// it and the user opens the book all the same. Nothing when the user would
// rather not open a book that another copy has open.
std::optional<std::unique_ptr<BookLock>> FileCommands::lockToOpen(const QString& path)
{
    if (m_lock && m_lock->isFor(path))
        return std::move(m_lock);
    auto lock = std::make_unique<BookLock>(path);
    switch (lock->take()) {
    case BookLock::Outcome::Taken:
        return lock;
    case BookLock::Outcome::NoPlace:
        return std::unique_ptr<BookLock>();
    case BookLock::Outcome::HeldElsewhere:
        break;
    }
    const BookLockOwner owner = lock->owner().value_or(BookLockOwner{});
    // The date as the book writes its dates, month first, with a 24-hour
    // time: the same in every language.
    const QString since = owner.since.toString(QStringLiteral("MM/dd/yy HH:mm"));
    if (!m_messenger.ask(
            QFileInfo(path).fileName() + QStringLiteral(" is open in another Varnet (") +
            owner.user + QStringLiteral(" on ") + owner.host + QStringLiteral(" since ") + since +
            QStringLiteral(").") + LineBreak + LineBreak + QStringLiteral("Open it anyway?")))
        return std::nullopt;
    return std::unique_ptr<BookLock>();
}

// The book is now the file's at `path`: its lock becomes this copy's when no
// other running copy holds it. The lock of the book's previous file goes.
void FileCommands::holdLockOf(const QString& path)
{
    if (m_lock && m_lock->isFor(path))
        return;
    m_lock.reset();
    auto lock = std::make_unique<BookLock>(path);
    if (lock->take() == BookLock::Outcome::Taken)
        m_lock = std::move(lock);
}

// Before a save replaces the file: when another program changed it since the
// book was read from it or saved to it, the user decides.
bool FileCommands::mayReplace(const QString& path)
{
    if (!changedSince(path, m_book.fileStamp()))
        return true;
    return m_messenger.showMessage(text(m_book.title()) +
                                       QStringLiteral(" was changed outside Varnet since it was "
                                                      "opened.") +
                                       LineBreak + LineBreak + QStringLiteral("Replace it?"),
                                   Picture::Exclamation, Buttons::YesNo) == Answer::Yes;
}

void FileCommands::tellSaveFailure(const QString& path, const QString& reason)
{
    QString message = QStringLiteral("The book could not be saved to ") + path +
                      QStringLiteral(":") + LineBreak + LineBreak + reason;
    if (m_book.changed())
        message += LineBreak + LineBreak + QStringLiteral("Its changes are still open in Varnet.");
    m_messenger.tell(message, Picture::Exclamation);
}

bool FileCommands::save()
{
    if (m_book.path().empty()) {
        const std::optional<Text> path = newForm().askPath();
        if (!path)
            return false;
        m_book.setFile(*path, *path, agreedFile(*path));
    }

    const QString path = decodeBookPath(m_book.path());
    if (!mayReplace(path))
        return false;
    if (!reportSave(saveBookFile(m_book, m_recovery.get()), path))
        return false;
    changesDropped();
    holdLockOf(path);
    m_recent.add(path);
    return true;
}

bool FileCommands::reportSave(const SaveReport& saved, const QString& path)
{
    switch (saved.outcome()) {
    case SaveReport::Outcome::Replaced:
        return true;
    case SaveReport::Outcome::InPlace:
        if (m_toldInPlace.insert(m_book.path()).second)
            m_messenger.tell(text(m_book.title()) +
                                 QStringLiteral(" is saved in place: this folder cannot hold a "
                                                "backup."),
                             Picture::Information);
        return true;
    case SaveReport::Outcome::BackupFailed:
        m_messenger.tell(QStringLiteral("The backup ") + QFileInfo(path).fileName() +
                             QStringLiteral(".bak could not be written: ") + saved.error() +
                             LineBreak + LineBreak + QStringLiteral("The book was not saved."),
                         Picture::Exclamation);
        return false;
    case SaveReport::Outcome::Failed:
        tellSaveFailure(path, saved.error());
        return false;
    }
    return false;
}

bool FileCommands::saveAs()
{
    platform::SaveRequest request;
    request.name = QStringLiteral("SaveDialog");
    request.caption = QStringLiteral("Save As");
    request.filter = BookFilter;
    // The dialog opens at the book's own file, or in the current folder (where
    // New names its books) for a book without one.
    request.suggested = m_book.path().empty()
                            ? QDir::currentPath() + QLatin1Char('/')
                            : QFileInfo(decodeBookPath(m_book.path())).absoluteFilePath();
    // A file that is there already is replaced only once the user agreed.
    const std::optional<platform::SaveChoice> chosen =
        askFileToWrite(m_messenger, m_window, request);
    if (!chosen)
        return false;
    const QString path = chosen->path;
    // The book's own file is saved as Save saves it, asking first when
    // another program changed it.
    if (!m_book.path().empty() && sameBookFile(path, decodeBookPath(m_book.path())))
        return save();
    if (!reportSave(saveBookFileAs(m_book, path, m_recovery.get()), path))
        return false;
    changesDropped();
    holdLockOf(path);
    m_recent.add(path);
    return true;
}

bool FileCommands::mayEnd(Ending ending)
{
    const QString title = text(m_book.title());
    const QString question =
        ending == Ending::Exit
            ? QStringLiteral("    Save ") + LineBreak + LineBreak + QStringLiteral("     ") +
                  title + LineBreak + LineBreak + QStringLiteral("     before closing it?")
            : QStringLiteral("    Save ") + LineBreak + LineBreak + QStringLiteral("     ") +
                  title.toUpper() + LineBreak + LineBreak + QStringLiteral(" before closing it?");
    if (!offerToSave(question))
        return false;
    // The program ends: changes the user chose not to save go with it.
    changesDropped();
    return true;
}

// --- Recovery --------------------------------------------------------------

// The book's changes were saved, or dropped with the book: its recovery file
// and journal go, and the book as it stands is the next journal's base.
void FileCommands::changesDropped()
{
    m_recovery->discard();
    m_recovery->startFrom(m_book);
}

void FileCommands::writeRecoveryNow()
{
    if (!m_book.changed() || m_recovery->folder().isEmpty())
        return;
    // A recovery file that cannot be written is not worth a message every two
    // minutes: the book itself is still open and can be saved.
    static_cast<void>(m_recovery->write(m_book));
}

void FileCommands::recoveryTick() { writeRecoveryNow(); }

// Asks whether to restore the changes `recovery` holds; Yes makes them the
// open book, No removes the file.
FileCommands::Offer FileCommands::offer(const RecoveryFile& recovery)
{
    const QLocale locale;
    const QString name =
        recovery.bookPath.empty() ? QStringLiteral("untitled") : text(recovery.title);
    const QString when = locale.toString(recovery.written.date(), QLocale::ShortFormat) +
                         QLatin1Char(' ') +
                         locale.toString(recovery.written.time(), QLocale::ShortFormat);
    if (!m_messenger.ask(
            QStringLiteral("Varnet was not closed properly. Restore the unsaved changes of ") +
            name + QStringLiteral(" from ") + when + QStringLiteral("?"))) {
        removeRecovery(recovery.file);
        return Offer::Dropped;
    }
    Result<OpenBook> restored = m_recovery->restore(recovery);
    if (!restored) {
        m_messenger.tell(QStringLiteral("Incompatible or corrupted File."), Picture::Information);
        return Offer::Unreadable;
    }
    m_book = std::move(restored).value();
    if (!m_book.path().empty())
        holdLockOf(decodeBookPath(m_book.path()));
    return Offer::Restored;
}

bool FileCommands::offerRecovery()
{
    if (m_recovery->folder().isEmpty())
        return false;
    for (const RecoveryFile& recovery : pendingRecoveries(m_recovery->folder())) {
        if (offer(recovery) == Offer::Restored)
            return true;
    }
    return false;
}

} // namespace varnet::forms
