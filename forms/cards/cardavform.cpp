#include "forms/cards/cardavform.h"

#include "book/editing/openbook.h"
#include "book/records/ansi.h"
#include "book/records/cardbook.h"
#include "forms/messages/messenger.h"
#include "platform/controls.h"
#include "platform/look.h"
#include "platform/twips.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

namespace varnet::forms {

using namespace platform;

namespace {

// Where the chooser opens on the screen, in twips; it is not centred.
constexpr int FormLeft = 3435;
constexpr int FormTop = 2985;

// A Visa or MasterCard line: the bank, five blanks, the kind.
constexpr std::string_view KindSeparator = "     ";

} // namespace

CardAvForm::CardAvForm(const OpenBook& book, Messenger& messenger, QWidget* parent)
    : Form(QStringLiteral("CardAvForm"), Kind::Dialog, parent)
    , m_book(book)
    , m_messenger(messenger)
{
    setWindowTitle(QStringLiteral("Credit Card Edit"));
    setClientSizeTwips(3975, 4035);
    setBackColor(this, colorFromBgr(PanelGrey));
    setBackColor(client(), colorFromBgr(PanelGrey));
    setFont(uiFont(9.75));

    m_cardList = addControl<ListBox>(client(), QStringLiteral("CardList"), 180, 585, 3615, 2670);
    setBackColor(m_cardList, colorFromBgr(FieldWhite));
    m_cancelBtn =
        addControl<QPushButton>(client(), QStringLiteral("CancelBtn"), 540, 3420, 1215, 420);
    m_cancelBtn->setText(QStringLiteral("&Cancel"));
    m_questionLabel = addControl<Label>(client(), QStringLiteral("Label1"), 180, 180, 1950, 240);
    m_questionLabel->setText(QStringLiteral("Which Credit Card?"));
    m_questionLabel->growToFit(3615);
    m_okBtn = addControl<QPushButton>(client(), QStringLiteral("OKBtn"), 2340, 3420, 1215, 420);
    m_okBtn->setText(QStringLiteral("&OK"));
    m_okBtn->setDefault(true);
    setCancelButton(m_cancelBtn);

    setTabOrder(m_cardList, m_cancelBtn);
    setTabOrder(m_cancelBtn, m_okBtn);

    m_cardList->installEventFilter(this);

    connect(m_okBtn, &QPushButton::clicked, this, &CardAvForm::okClicked);
    connect(m_cardList, &ListBox::doubleClicked, this, &CardAvForm::okClicked);
    connect(m_cancelBtn, &QPushButton::clicked, this, &CardAvForm::reject);
}

void CardAvForm::onLoad()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
    move(origin + QPoint(twips(FormLeft), twips(FormTop)));
}

std::optional<int> CardAvForm::chooseCard()
{
    // Filled here as well as on activation, so that the lines are there even
    // on a desktop that shows the window without activating it.
    fillList();
    // Each showing starts on the list. The focus is set before the window
    // comes up, since a desktop may not report the activation of a window
    // that was the active one when it was hidden.
    m_cardList->setFocus(Qt::OtherFocusReason);
    const bool accepted = showModal();
    const int chosen = m_cardList->listIndex() + 1;
    m_cardList->clear();
    if (!accepted || !m_book.hasCard(chosen))
        return std::nullopt;
    return chosen;
}

void CardAvForm::onActivate() { fillList(); }

// Rebuilds the lines from the book. The book cannot change while the chooser
// is up, so a line the user had selected stays selected (after the message
// that asks for a card, or when the desktop activates the window again).
void CardAvForm::fillList()
{
    const int selected = m_cardList->listIndex();
    m_cardList->clear();
    for (const CardRecord& card : m_book.book().Cards)
        m_cardList->addItem(fromAnsi(cardLabel(card, KindSeparator)));
    m_cardList->setListIndex(selected);
}

// The list puts its focus frame on the first line without selecting it, and an
// arrow key would then select the line after it: the first Down or Up selects
// the framed line instead, so that the keyboard reaches every card.
bool CardAvForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_cardList && event->type() == QEvent::KeyPress && m_cardList->listIndex() < 0 &&
        m_cardList->count() > 0) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) &&
            key->modifiers() == Qt::NoModifier) {
            m_cardList->setListIndex(std::max(m_cardList->currentRow(), 0));
            return true;
        }
    }
    return Form::eventFilter(watched, event);
}

void CardAvForm::okClicked()
{
    // The check is on the line's text: a store card without an institution
    // gives an empty line, which names no card to the user either.
    if (m_cardList->text().isEmpty()) {
        m_messenger.tell(QStringLiteral("Choose a card before continuing."), Picture::Exclamation);
        return;
    }
    accept();
}

} // namespace varnet::forms
