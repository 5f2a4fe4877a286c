#include "forms/main/recentbooks.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace varnet::forms {

namespace {

const QString FilesKey = QStringLiteral("RecentBooks/files");

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// What two paths of one file have in common: the file's own path with every
// link resolved while it exists, the path as written otherwise.
QString identity(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? absoluteClean(path) : canonical;
}

} // namespace

bool sameBookFile(const QString& a, const QString& b) { return identity(a) == identity(b); }

RecentList::RecentList(const QStringList& paths)
{
    // Added oldest first, so that the newest ends up first.
    for (auto it = paths.crbegin(); it != paths.crend(); ++it)
        add(*it);
}

void RecentList::add(const QString& path)
{
    if (path.isEmpty())
        return;
    remove(path);
    m_paths.prepend(absoluteClean(path));
    while (m_paths.size() > Capacity)
        m_paths.removeLast();
}

bool RecentList::remove(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString file = identity(path);
    return m_paths.removeIf([&file](const QString& kept) { return identity(kept) == file; }) > 0;
}

RecentList RecentBooks::load() const
{
    const QSettings settings;
    return RecentList(settings.value(FilesKey).toStringList());
}

void RecentBooks::add(const QString& path)
{
    RecentList list = load();
    list.add(path);
    store(list);
}

void RecentBooks::remove(const QString& path)
{
    RecentList list = load();
    list.remove(path);
    store(list);
}

void RecentBooks::clear() { store(RecentList()); }

void RecentBooks::store(const RecentList& list)
{
    QSettings settings;
    if (list.isEmpty())
        settings.remove(FilesKey);
    else
        settings.setValue(FilesKey, list.paths());
    if (m_changed)
        m_changed();
}

} // namespace varnet::forms
