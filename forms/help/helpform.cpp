#include "forms/help/helpform.h"

#include "platform/form.h"
#include "platform/pictures.h"
#include "platform/twips.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHideEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QSvgRenderer>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace varnet::forms {

using platform::twips;

namespace {

const QString ContentsIdentifier = QStringLiteral("contents");
const QString Caption = QStringLiteral("Varnet Help");

QString contextIdentifier(int context) { return QStringLiteral("context-%1").arg(context); }

// An SVG picture drawn for the screen's pixel ratio, so that the pictures of
// the topics stay sharp at every scale. The topics give each picture its size.
QImage sharpPicture(const QByteArray& svg, qreal ratio)
{
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QImage image(renderer.defaultSize() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

// The topic browser: reads the topics and their pictures from the help file,
// and nothing from anywhere else.
class HelpBrowser : public QTextBrowser {
public:
    HelpBrowser(const QHelpEngineCore& engine, QWidget* parent)
        : QTextBrowser(parent)
        , m_engine(engine)
    {
        setOpenExternalLinks(false);
    }

    QVariant loadResource(int type, const QUrl& name) override
    {
        const QUrl url = name.isRelative() ? m_page.resolved(name) : name;
        if (url.scheme() != QLatin1StringView("qthelp"))
            return {};
        const QByteArray bytes = m_engine.fileData(url);
        if (bytes.isEmpty())
            return {};
        if (type == QTextDocument::ImageResource &&
            url.path().endsWith(QLatin1StringView(".svg"), Qt::CaseInsensitive))
            return sharpPicture(bytes, devicePixelRatioF());
        return bytes;
    }

protected:
    // The page's style sheet is read while the page is taken in, before
    // source() names it: relative names are resolved against the page being
    // shown.
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override
    {
        m_page = name.isRelative() ? m_page.resolved(name) : name;
        QTextBrowser::doSetSource(name, type);
    }

private:
    const QHelpEngineCore& m_engine;
    QUrl m_page;
};

} // namespace

std::unique_ptr<HelpForm> HelpForm::open(const QString& collectionFile, Problem& problem)
{
    problem = Problem::None;
    // Qt Help would make an empty collection of a file that is not there.
    if (!QFileInfo(collectionFile).isFile()) {
        problem = Problem::Missing;
        return nullptr;
    }
    auto engine = std::make_unique<QHelpEngine>(collectionFile);
    engine->setReadOnly(true);
    if (!engine->setupData() || engine->registeredDocumentations().isEmpty()) {
        problem = Problem::Damaged;
        return nullptr;
    }
    // A collection whose help file is missing or broken holds no pages.
    const QList<QHelpLink> contents = engine->documentsForIdentifier(ContentsIdentifier);
    if (contents.isEmpty() || engine->fileData(contents.first().url).isEmpty()) {
        problem = Problem::Damaged;
        return nullptr;
    }
    return std::unique_ptr<HelpForm>(
        new HelpForm(engine.release(), collectionFile, contents.first().url));
}

HelpForm::HelpForm(QHelpEngine* engine, QString collectionFile, QUrl contentsPage)
    : QWidget(nullptr, Qt::Window)
    , m_engine(engine)
    , m_collectionFile(std::move(collectionFile))
    , m_contentsPage(std::move(contentsPage))
{
    // The engine is the first child, so it goes first: its views let go of
    // its models then.
    m_engine->setParent(this);
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(Caption);
    setWindowIcon(QIcon(platform::pictures::ProgramIcon));
    buildWindow();
}

HelpForm::~HelpForm() = default;

void HelpForm::buildWindow()
{
    auto* layout = new QVBoxLayout(this);

    auto* bar = new QHBoxLayout;
    m_back =
        new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), QStringLiteral("&Back"), this);
    m_back->setObjectName(QStringLiteral("HelpBack"));
    m_back->setEnabled(false);
    m_forward = new QPushButton(style()->standardIcon(QStyle::SP_ArrowForward),
                                QStringLiteral("&Forward"), this);
    m_forward->setObjectName(QStringLiteral("HelpForward"));
    m_forward->setEnabled(false);
    bar->addWidget(m_back);
    bar->addWidget(m_forward);
    bar->addStretch();
    layout->addLayout(bar);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    m_tabs = new QTabWidget(splitter);
    m_tabs->setObjectName(QStringLiteral("HelpTabs"));

    QHelpContentWidget* contents = m_engine->contentWidget();
    contents->setObjectName(QStringLiteral("HelpContents"));
    contents->setHeaderHidden(true);
    contents->setUniformRowHeights(true);
    m_contents = contents;
    m_tabs->addTab(contents, QStringLiteral("&Contents"));

    m_indexPage = new QWidget;
    auto* indexLayout = new QVBoxLayout(m_indexPage);
    auto* searchLabel =
        new QLabel(QStringLiteral("&Type the first letters of a word:"), m_indexPage);
    searchLabel->setWordWrap(true);
    m_search = new QLineEdit(m_indexPage);
    m_search->setObjectName(QStringLiteral("HelpSearch"));
    m_search->setClearButtonEnabled(true);
    searchLabel->setBuddy(m_search);
    QHelpIndexWidget* index = m_engine->indexWidget();
    index->setObjectName(QStringLiteral("HelpIndex"));
    m_index = index;
    indexLayout->addWidget(searchLabel);
    indexLayout->addWidget(m_search);
    indexLayout->addWidget(index, 1);
    m_tabs->addTab(m_indexPage, QStringLiteral("&Index"));

    auto* browser = new HelpBrowser(*m_engine, splitter);
    browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser = browser;
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({twips(3900), twips(7500)});
    m_tabs->setMinimumWidth(twips(2400));
    m_browser->setMinimumWidth(twips(3600));
    resize(twips(11700), twips(8400));

    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpForm::topicShown);
    for (const auto& [keys, slot] : {std::pair{QKeySequence::Back, &QTextBrowser::backward},
                                     std::pair{QKeySequence::Forward, &QTextBrowser::forward}}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, m_browser, slot);
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);

    connect(contents, &QHelpContentWidget::linkActivated, this,
            [this](const QUrl& link) { showTopic(link); });
    connect(contents, &QAbstractItemView::clicked, this, &HelpForm::contentsClicked);
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, this,
            &HelpForm::contentsReady);

    connect(m_search, &QLineEdit::textChanged, this, &HelpForm::searchChanged);
    connect(m_search, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    m_search->installEventFilter(this);
    connect(index, &QHelpIndexWidget::documentActivated, this,
            [this](const QHelpLink& document) { showTopic(document.url); });
    connect(index, &QHelpIndexWidget::documentsActivated, this, &HelpForm::documentsChosen);
    connect(m_engine->indexModel(), &QHelpIndexModel::indexCreated, this, &HelpForm::indexReady);
}

QUrl HelpForm::topicOf(const QString& identifier) const
{
    const QList<QHelpLink> documents = m_engine->documentsForIdentifier(identifier);
    return documents.isEmpty() ? QUrl() : documents.first().url;
}

void HelpForm::showContents()
{
    m_tabs->setCurrentWidget(m_contents);
    showTopic(m_contentsPage);
    m_contents->setFocus();
}

void HelpForm::showSearch(const QString& keyword)
{
    m_tabs->setCurrentWidget(m_indexPage);
    if (m_search->text() == keyword)
        searchChanged(keyword);
    else
        m_search->setText(keyword);
    m_search->selectAll();
    m_search->setFocus();
    if (m_browser->source().isEmpty())
        showTopic(m_contentsPage);
    if (m_indexReady)
        openUniqueMatch();
    else
        m_openMatchWhenReady = true;
}

void HelpForm::showContext(int context)
{
    const QUrl topic = topicOf(contextIdentifier(context));
    if (topic.isEmpty() || !showTopic(topic)) {
        showContents();
        return;
    }
    m_tabs->setCurrentWidget(m_contents);
    m_browser->setFocus();
}

bool HelpForm::showTopic(const QUrl& topic)
{
    if (m_engine->fileData(topic).isEmpty())
        return false;
    if (m_browser->source() != topic)
        m_browser->setSource(topic);
    return true;
}

QUrl HelpForm::topic() const { return m_browser->source(); }

void HelpForm::topicShown(const QUrl& topic)
{
    const QString title = m_browser->documentTitle();
    setWindowTitle(title.isEmpty() || title == Caption ? Caption
                                                       : Caption + QStringLiteral(" - ") + title);
    showInContents(topic);
}

void HelpForm::searchChanged(const QString& text)
{
    static_cast<QHelpIndexWidget*>(m_index)->filterIndices(text);
}

void HelpForm::indexReady()
{
    m_indexReady = true;
    searchChanged(m_search->text());
    if (m_openMatchWhenReady) {
        m_openMatchWhenReady = false;
        openUniqueMatch();
    }
}

// A keyword that only one entry of the index holds leads straight to its
// topic, as the desktop's help viewers do.
void HelpForm::openUniqueMatch()
{
    const QHelpIndexModel* model = m_engine->indexModel();
    if (m_search->text().isEmpty() || model->rowCount() != 1)
        return;
    const QString keyword = model->data(model->index(0, 0), Qt::DisplayRole).toString();
    const QList<QHelpLink> documents = m_engine->documentsForKeyword(keyword);
    if (documents.size() == 1)
        showTopic(documents.first().url);
}

void HelpForm::contentsReady()
{
    auto* contents = static_cast<QHelpContentWidget*>(m_contents);
    contents->expandToDepth(0);
    showInContents(m_browser->source());
}

void HelpForm::showInContents(const QUrl& topic)
{
    auto* contents = static_cast<QHelpContentWidget*>(m_contents);
    const QModelIndex place = contents->indexOf(topic);
    if (!place.isValid())
        return;
    contents->setCurrentIndex(place);
    contents->scrollTo(place);
}

void HelpForm::contentsClicked(const QModelIndex& index)
{
    if (const QHelpContentItem* item = m_engine->contentModel()->contentItemAt(index))
        showTopic(item->url());
}

// A keyword of several topics: the user picks one.
void HelpForm::documentsChosen(const QList<QHelpLink>& documents)
{
    QMenu menu(this);
    for (const QHelpLink& document : documents)
        menu.addAction(document.title)->setData(document.url);
    const QRect item = static_cast<QHelpIndexWidget*>(m_index)->visualRect(
        static_cast<QHelpIndexWidget*>(m_index)->currentIndex());
    if (const QAction* chosen = menu.exec(m_index->mapToGlobal(item.bottomLeft())))
        showTopic(chosen->data().toUrl());
}

bool HelpForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_behind && event->type() == QEvent::Hide && !event->spontaneous()) {
        windowBehindGone();
        return false;
    }
    // The arrow and page keys in the search box move through the index.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QApplication::sendEvent(m_index, event);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

bool onOffscreenPlatform()
{
    return QGuiApplication::platformName() == QLatin1StringView("offscreen");
}

} // namespace

void HelpForm::present(QWidget* caller)
{
    // The top modal window blocks all the others; the help comes in front of
    // it. A modal window that is not on Qt's stack (one not shown by the
    // desktop) still blocks in its own loop, so the caller's counts as well.
    QWidget* behind = QApplication::activeModalWidget();
    if (behind == this)
        behind = m_behind;
    QWidget* callerWindow = caller ? caller->window() : nullptr;
    if (!behind && callerWindow && callerWindow != this && callerWindow->isModal() &&
        callerWindow->isVisible())
        behind = callerWindow;

    if (!isVisible() && !m_placed) {
        platform::centerForm(this);
        m_placed = true;
    }
    if (behind != m_behind)
        setWindowBehind(behind);
    showInFrontOf(behind);
    raise();
    activateWindow();
    // The offscreen platform, which the window tests run on, does not hand the
    // activation to a window shown a second time; desktops do.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && !isActiveWindow() && onOffscreenPlatform())
            QApplication::setActiveWindow(this);
    });
}

void HelpForm::setWindowBehind(QWidget* window)
{
    if (m_behind)
        m_behind->removeEventFilter(this);
    disconnect(m_behindDestroyed);
    m_behind = window;
    m_focusBehind = window ? window->focusWidget() : nullptr;
    if (!window)
        return;
    window->installEventFilter(this);
    m_behindDestroyed = connect(window, &QObject::destroyed, this, &HelpForm::windowBehindGone);
}

// Shows the window modal in front of `behind`, or as a window of its own when
// that is nullptr. Qt takes a new modality only at the next showing.
void HelpForm::showInFrontOf(QWidget* behind)
{
    const Qt::WindowModality modality = behind ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != modality) {
        if (isVisible()) {
            const QScopedValueRollback reshowing(m_reshowing, true);
            hide();
        }
        setWindowModality(modality);
    }
    // Its place on the desktop: above the window behind it.
    create();
    if (QWindow* handle = windowHandle()) {
        QWindow* parent = nullptr;
        if (behind) {
            behind->winId(); // makes its window handle
            parent = behind->windowHandle();
        }
        handle->setTransientParent(parent);
    }
    show();
}

// The modal window went while the help was in front of it: the help stays,
// and no longer blocks the windows that are left.
void HelpForm::windowBehindGone()
{
    setWindowBehind(nullptr);
    if (isVisible() && windowModality() != Qt::NonModal)
        showInFrontOf(nullptr);
}

void HelpForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_reshowing && !event->spontaneous())
        giveFocusBack();
}

void HelpForm::giveFocusBack()
{
    const QPointer<QWidget> behind = m_behind;
    const QPointer<QWidget> focus = m_focusBehind;
    setWindowBehind(nullptr);
    setWindowModality(Qt::NonModal);
    if (!behind || !behind->isVisible())
        return;
    // The control gets the focus as the window becomes active again.
    if (focus && focus->window() == behind && focus->isVisible() && focus->isEnabled())
        focus->setFocus(Qt::ActiveWindowFocusReason);
    behind->activateWindow();
    if (!behind->isActiveWindow() && onOffscreenPlatform())
        QApplication::setActiveWindow(behind);
}

} // namespace varnet::forms
