#pragma once

// The help window: the program's help file (a Qt Help collection, .qhc) with
// its contents tree, its keyword index and the topic browser.
//
//   HelpTabs      "Contents": HelpContents, the tree of topics
//                 "Index":    HelpSearch, the search box, over HelpIndex, the
//                             keywords that hold its text
//   HelpBrowser   the topic, with HelpBack and HelpForward
//
// The window is made from a help file that has been checked to open
// (open()), so a missing or damaged file never replaces a window that works.
// Qt Help fills the tree and the index in the background; what is asked for
// before they are ready (the search of a keyword, the topic's place in the
// tree) is done as soon as they are.
//
// Topics are found by the identifiers of the help's keywords: "contents" is
// the contents page and "context-N" the topic of help context N.

#include <QString>
#include <QUrl>
#include <QWidget>

#include <memory>

class QHelpEngine;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTabWidget;
class QTextBrowser;
struct QHelpLink;

namespace varnet::forms {

class HelpForm : public QWidget {
    Q_OBJECT

public:
    enum class Problem { None, Missing, Damaged };

    // The help window on `collectionFile`; nullptr, with `problem` set, when
    // the file is missing or cannot be read. Nothing is written to the file.
    static std::unique_ptr<HelpForm> open(const QString& collectionFile, Problem& problem);
    ~HelpForm() override;

    const QString& collectionFile() const { return m_collectionFile; }

    // The contents tree, and the contents page in the browser.
    void showContents();
    // The index with `keyword` in the search box, which gets the focus; when
    // the keyword is found in one entry of the index only, its topic shows.
    void showSearch(const QString& keyword);
    // The topic of help context `context`; the contents for a number that the
    // help has no topic for.
    void showContext(int context);
    // Shows `topic` (a qthelp: address) in the browser; false when the help
    // does not hold it.
    bool showTopic(const QUrl& topic);
    QUrl topic() const;

    // Brings the window up for the window of `caller`.
    void present(QWidget* caller);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HelpForm(QHelpEngine* engine, QString collectionFile, QUrl contentsPage);

    void buildWindow();
    QUrl topicOf(const QString& identifier) const;
    void searchChanged(const QString& text);
    void indexReady();
    void openUniqueMatch();
    void contentsReady();
    void showInContents(const QUrl& topic);
    void contentsClicked(const QModelIndex& index);
    void documentsChosen(const QList<QHelpLink>& documents);
    void topicShown(const QUrl& topic);

    QHelpEngine* m_engine;
    QString m_collectionFile;
    QUrl m_contentsPage;
    bool m_placed = false;
    bool m_indexReady = false;
    bool m_openMatchWhenReady = false;

    QTabWidget* m_tabs = nullptr;
    QWidget* m_contents = nullptr;
    QWidget* m_indexPage = nullptr;
    QLineEdit* m_search = nullptr;
    QWidget* m_index = nullptr;
    QTextBrowser* m_browser = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
};

} // namespace varnet::forms
