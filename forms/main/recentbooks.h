#pragma once

// The books opened or saved last, for File > Open Recent.
//
// RecentList is the list itself, a plain value: full paths, the newest first,
// each file once, at most six. Two paths name the same file when they lead to
// it through the same folders, links resolved (sameBookFile); a path whose
// file is gone is compared as written, made absolute and clean.
//
// RecentBooks keeps the list in the program's settings (QSettings, key
// "RecentBooks/files"), the one place that touches them: each change reads the
// list there, changes it and writes it back, so that two programs running at
// once do not drop each other's books, and then tells whoever listens (the
// main window redraws its menu).
//
//   RecentBooks recent;
//   recent.add(u"/home/ann/HOUSE.VNT"_s);   // first in the list
//   recent.load().paths();                  // {"/home/ann/HOUSE.VNT", ...}

#include <QString>
#include <QStringList>

#include <functional>

namespace varnet::forms {

// True when `a` and `b` name the same file.
bool sameBookFile(const QString& a, const QString& b);

class RecentList {
public:
    static constexpr int Capacity = 6;

    RecentList() = default;
    // The list as stored: each path made absolute and clean, later mentions of
    // a file dropped, empty texts dropped, cut to Capacity.
    explicit RecentList(const QStringList& paths);

    const QStringList& paths() const { return m_paths; }
    bool isEmpty() const { return m_paths.isEmpty(); }

    // Puts `path` first; another mention of its file goes, and the oldest
    // book leaves a full list.
    void add(const QString& path);
    // Takes `path`'s file out of the list; false when it was not there.
    bool remove(const QString& path);
    void clear() { m_paths.clear(); }

    friend bool operator==(const RecentList&, const RecentList&) = default;

private:
    QStringList m_paths;
};

class RecentBooks {
public:
    RecentList load() const;

    void add(const QString& path);
    void remove(const QString& path);
    void clear();

    // Runs after every change of the list.
    void setChangedHandler(std::function<void()> changed) { m_changed = std::move(changed); }

private:
    void store(const RecentList& list);

    std::function<void()> m_changed;
};

} // namespace varnet::forms
