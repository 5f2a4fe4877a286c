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
//
// Beside the main window the help is a window of its own that the user can
// leave open while working. A modal window that is open blocks every other
// window, the help too: the help asked for while one is open (F1 in the
// statement window) comes in front of it, modal itself, and takes the mouse
// and keys until it is closed; closing it hands the activation and the focus
// back to that window and the control that had it. Should that window go
// first, the help stays up as a window of its own again.

#include <QMetaObject>
#include <QPointer>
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

    // Brings the window up for the window of `caller`: in front of the modal
    // window that is open, else beside the others.
    void present(QWidget* caller);

    // The modal window the help is in front of; nullptr when there is none.
    QWidget* windowBehind() const { return m_behind; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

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

    void setWindowBehind(QWidget* window);
    void windowBehindGone();
    void showInFrontOf(QWidget* behind);
    void giveFocusBack();

    QHelpEngine* m_engine;
    QString m_collectionFile;
    QUrl m_contentsPage;
    bool m_placed = false;
    bool m_indexReady = false;
    bool m_openMatchWhenReady = false;

    // The modal window the help came in front of, and its control that had
    // the focus then.
    QPointer<QWidget> m_behind;
    QPointer<QWidget> m_focusBehind;
    QMetaObject::Connection m_behindDestroyed;
    // Set while the window is hidden only to be shown again with another
    // modality: that hide is no closing.
    bool m_reshowing = false;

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
