#include "platform/controls.h"

#include "platform/look.h"
#include "platform/twips.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSvgRenderer>
#include <QTextLayout>
#include <QValidator>

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnet::platform {

// Returns the number that OptionArray::add stores in the control's property, or -1 for a control
// without one, so that 0 stays a real index.
int arrayIndex(const QObject* control)
{
    const QVariant index = control->property(IndexProperty);
    return index.isValid() ? index.toInt() : -1;
}

namespace {

// The focus leaves a control for another one of the program, not because the
// window lost the activation or a menu opened.
bool movesToAnotherControl(const QFocusEvent* event)
{
    return event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason;
}

} // namespace

// ---------------------------------------------------------------- Label

Label::Label(QWidget* parent)
    : QLabel(parent)
{
    // Plain text keeps characters such as < and & in the data from being read as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QLabel::setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::setBorder(bool on)
{
    m_border = on;
    // The margin of one pixel keeps the text off the border that paintEvent draws, and it also
    // narrows contentsRect, so the text may wrap differently once the border is on.
    setContentsMargins(on ? QMargins(1, 1, 1, 1) : QMargins());
    update();
}

void Label::setHorizontalAlignment(Qt::Alignment horizontal)
{
    // Only the horizontal part of the argument counts; the text stays at the top whatever vertical
    // flag is passed.
    QLabel::setAlignment((horizontal & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
}

void Label::setWrapAnywhere(bool on)
{
    m_wrapAnywhere = on;
    update();
}

namespace {

// Lays out `text` in paragraphs within `width`; calls `line` for each line
// with its vertical position. Returns the height used.
template <typename LineFunction>
int layOutText(const QString& text, const QFont& font, int width, Qt::Alignment alignment,
               LineFunction line)
{
    // Measuring in textHeight and drawing in paintEvent both come through here, so the measured
    // height and the painted lines agree. A word too long for the width is broken inside the word.
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QFontMetricsF metrics(font);
    qreal y = 0;
    const QStringList paragraphs = text.split(u'\n');
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine textLine = layout.createLine(); textLine.isValid();
             textLine = layout.createLine()) {
            textLine.setLineWidth(width);
            textLine.setPosition(QPointF(0, y));
            // Each line advances by the line spacing of the font, and y runs on across paragraphs,
            // so a later paragraph starts below the earlier ones.
            y += metrics.lineSpacing();
        }
        layout.endLayout();
        // The callback runs once for each paragraph, after its layout is finished, and gets the
        // whole layout with its lines already in position.
        line(layout);
    }
    return int(std::ceil(y));
}

} // namespace

int Label::textHeight() const
{
    const int width = contentsRect().width();
    if (m_wrapAnywhere)
        return layOutText(text(), font(), width, alignment(), [](const QTextLayout&) {});
    return heightForWidth(width);
}

bool Label::textFits() const
{
    const int line = std::max(1, fontMetrics().lineSpacing());
    // Rounds to the nearest whole line, so a few extra pixels do not count as another line. With a
    // line spacing of 16, a height of 33 gives (33 + 8) / 16 = 2 lines and a height of 40 gives 3.
    const int needed = (textHeight() + line / 2) / line;
    // Room is rounded down but is at least one line, so a label lower than its font still fits a
    // single line of text.
    const int room = std::max(1, contentsRect().height() / line);
    return needed <= room;
}

void Label::growToFit(int maxWidthTwips)
{
    const int limit = twips(maxWidthTwips);
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    QRect area = geometry();
    // Widens by one pixel at a time and measures again, because a wider label wraps differently.
    // It stops at the limit even when the text still does not fit; the height is never changed.
    while (!textFits() && area.width() < limit) {
        // The edge the text is aligned to stays in place: right-aligned text grows to the left.
        // Centred text grows left at an even width and right at an odd one, so 100 to 102 pixels
        // adds one on each side.
        if (horizontal & Qt::AlignRight)
            area.setLeft(area.left() - 1);
        else if (horizontal & Qt::AlignHCenter && area.width() % 2 == 0)
            area.setLeft(area.left() - 1);
        else
            area.setRight(area.right() + 1);
        setGeometry(area);
    }
}

void Label::paintEvent(QPaintEvent* event)
{
    if (m_wrapAnywhere) {
        QPainter painter(this);
        const QRect area = contentsRect();
        painter.setClipRect(area);
        // Only the disabled state changes the colour here; a label in an inactive window keeps the
        // active colour.
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        layOutText(text(), font(), area.width(), alignment(),
                   [&](const QTextLayout& layout) { layout.draw(&painter, area.topLeft()); });
    } else {
        QLabel::paintEvent(event);
    }
    if (m_border) {
        QPainter painter(this);
        painter.setPen(colorFromBgr(WindowText));
        // A rectangle drawn with a pen one pixel wide reaches one pixel past its width and height,
        // so it is reduced to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Label::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Accepting the event keeps it from going on to the parent, where a Frame would report a
    // double click of its own.
    event->accept();
    Q_EMIT doubleClicked();
}

// ---------------------------------------------------------------- TextBox

// Lets text that did not come from an accepted key press (pasted, dropped)
// through the key filter, one character at a time.
class TextBox::FilterValidator : public QValidator {
public:
    explicit FilterValidator(TextBox* box)
        : QValidator(box)
        , m_box(box)
    {}

    State validate(QString& input, int&) const override
    {
        // Text set by the program and keys that the filter has already passed go through without
        // asking the filter again.
        if (!m_box->m_filter || m_box->m_keyAccepted)
            return Acceptable;
        // m_lastText still holds the text before this change, because it is updated by
        // textChanged, which comes after validation.
        const QString& before = m_box->m_lastText;
        const qsizetype shorter = std::min(before.size(), input.size());
        qsizetype prefix = 0;
        while (prefix < shorter && before[prefix] == input[prefix])
            ++prefix;
        qsizetype suffix = 0;
        // Stopping at shorter - prefix keeps prefix and suffix from overlapping. From "11" to
        // "111" the prefix is 2 and the suffix 0, so one inserted "1" remains; without the limit
        // the length would be negative.
        while (suffix < shorter - prefix &&
               before[before.size() - 1 - suffix] == input[input.size() - 1 - suffix])
            ++suffix;
        // What lies between the common prefix and suffix is new. From "12.50" to "12a.50" the
        // prefix is 2 and the suffix 3, which leaves "a". A pure deletion leaves nothing and is
        // accepted.
        const QStringView inserted = QStringView(input).mid(prefix, input.size() - prefix - suffix);
        for (const QChar c : inserted) {
            // One refused character rejects the whole change, so a paste is taken completely or
            // not at all.
            if (!m_box->m_filter(c))
                return Invalid;
        }
        return Acceptable;
    }

private:
    TextBox* m_box;
};

TextBox::TextBox(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_lastText = text;
        m_leftInPlace = false;
    });
}

TextBox::~TextBox() = default;

void TextBox::setKeyFilter(KeyFilter filter)
{
    m_filter = std::move(filter);
    // The validator is made once and belongs to the text box. Taking the filter away later leaves
    // it installed, and it then accepts everything.
    if (m_filter && !m_validator) {
        m_validator = new FilterValidator(this);
        setValidator(m_validator);
    }
}

void TextBox::setText(const QString& text)
{
    // The program may set text that the filter would refuse from the user. QLineEdit::setText is
    // not virtual, so a call through a QLineEdit pointer does not get this exemption.
    m_keyAccepted = true;
    QLineEdit::setText(text);
    m_keyAccepted = false;
}

void TextBox::clear() { setText(QString()); }

void TextBox::keyPressEvent(QKeyEvent* event)
{
    if (!m_filter) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Keys held with Ctrl, Alt or Meta are commands and access keys, not text.
    const bool command =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    QChar typed;
    // The filter sees Backspace as character 8 and has to accept it if the user is to erase with
    // that key. Delete and the arrow keys are not printable text and pass to QLineEdit unasked.
    if (event->key() == Qt::Key_Backspace)
        typed = QChar(8);
    else if (const QString text = event->text(); !command && text.size() == 1 && text[0].isPrint())
        typed = text[0];

    if (typed.isNull()) {
        // Commands such as paste also take this path. m_keyAccepted is still false here, so the
        // validator checks what they insert.
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (!m_filter(typed)) {
        // A refused key is consumed, so that it does not travel on to the parent widget.
        event->accept();
        return;
    }
    m_keyAccepted = true;
    QLineEdit::keyPressEvent(event);
    m_keyAccepted = false;
}

void TextBox::keyReleaseEvent(QKeyEvent* event)
{
    QLineEdit::keyReleaseEvent(event);
    Q_EMIT keyReleased(event->key());
}

void TextBox::leaveInPlace()
{
    if (m_leftInPlace)
        return;
    // Set after the signal: a handler that rewrites the text changes it.
    Q_EMIT focusLost();
    m_leftInPlace = true;
}

void TextBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (movesToAnotherControl(event))
        m_leftInPlace = false;
}

void TextBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (movesToAnotherControl(event) && !std::exchange(m_leftInPlace, false))
        Q_EMIT focusLost();
}

void leaveFocusedBox(const QWidget* window)
{
    if (auto* box = qobject_cast<TextBox*>(window->focusWidget()))
        box->leaveInPlace();
}

// ---------------------------------------------------------------- MultiLineTextBox

MultiLineTextBox::MultiLineTextBox(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // Tab moves on to the next control instead of entering a tab character.
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

QString MultiLineTextBox::text() const
{
    QString text = toPlainText();
    // Callers get line breaks as CR LF, while the editor holds LF alone; setText converts in the
    // other direction.
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void MultiLineTextBox::setText(const QString& text) { setPlainText(withQtLineBreaks(text)); }

void MultiLineTextBox::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (movesToAnotherControl(event))
        Q_EMIT focusLost();
}

// ---------------------------------------------------------------- ListBox

ListBox::ListBox(QWidget* parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // Only a double click on an entry is reported, not one on the empty area below the entries.
    if (itemAt(event->position().toPoint()))
        Q_EMIT doubleClicked();
}

int ListBox::listIndex() const
{
    // Goes by the selection and not by the current row, since Qt can have a current row that is
    // not selected.
    const QList<QListWidgetItem*> items = selectedItems();
    return items.isEmpty() ? -1 : row(items.first());
}

void ListBox::setListIndex(int index)
{
    // Any index out of range, -1 included, means that nothing is chosen. The selection and the
    // current row are both reset, as they are separate states.
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

QString ListBox::text() const { return itemText(listIndex()); }

QString ListBox::itemText(int index) const
{
    // There is no item for -1, so text() is empty when nothing is chosen.
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text() : QString();
}

// ---------------------------------------------------------------- ComboList

ComboList::ComboList(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(false);
    // QComboBox chooses the first entry added to an empty list, and moves to a
    // neighbour when the chosen entry is removed; the list keeps "none" instead
    // and reports neither change.
    connect(model(), &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
        // The flag is raised before the rows change and lowered after Qt has adjusted its index,
        // so the index changes in between do not emit selected.
        m_changingEntries = true;
        m_noneChosen = currentIndex() < 0;
    });
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_noneChosen) {
            const QSignalBlocker quiet(this);
            setCurrentIndex(-1);
        }
        m_changingEntries = false;
    });
    connect(model(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                m_changingEntries = true;
                // Only removal of the chosen entry itself leads to "none". When an earlier entry
                // goes, the same entry stays chosen under a lower index.
                m_chosenRemoved = currentIndex() >= first && currentIndex() <= last;
            });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_chosenRemoved) {
            const QSignalBlocker quiet(this);
            setCurrentIndex(-1);
        }
        m_changingEntries = false;
    });
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The program's own setCurrentIndex is reported like a choice by the user; a change to
        // "none" is not.
        if (!m_changingEntries && index >= 0)
            Q_EMIT selected(index);
    });
}

void fillYearList(ComboList* list, int first, int last, int year, const QString& prefix)
{
    const auto entry = [&prefix](int y) { return prefix + QString::number(y); };
    const bool offered = list->count() == last - first + 1 && list->itemText(0) == entry(first) &&
                         list->itemText(list->count() - 1) == entry(last);
    if (!offered) {
        list->clear();
        for (int y = first; y <= last; ++y)
            list->addItem(entry(y));
    }
    list->setListIndex(std::clamp(year, first, last) - first);
}

// ---------------------------------------------------------------- SortedComboBox

SortedComboBox::SortedComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // An editable combo box gets a completer together with its edit field, so this has to follow
    // setEditable.
    setCompleter(nullptr);
}

void SortedComboBox::addItem(const QString& text)
{
    int position = 0;
    // Relies on the entries being in order already. An equal text goes behind the present one:
    // "pear" added to "apple", "Pear" lands at position 2.
    while (position < count() &&
           QString::compare(itemText(position), text, Qt::CaseInsensitive) <= 0)
        ++position;
    const int chosen = currentIndex();
    const QString typed = currentText();
    const QSignalBlocker quiet(this);
    insertItem(position, text);
    // Inserting into an empty list can choose the new entry and overwrite what the user typed. The
    // index is reset first and the text put back last, because changing the index rewrites the
    // edit field.
    if (chosen < 0) {
        setCurrentIndex(-1);
        setEditText(typed);
    }
}

void SortedComboBox::addItems(const QStringList& texts)
{
    for (const QString& text : texts)
        addItem(text);
}

void SortedComboBox::clear()
{
    QComboBox::clear();
    clearEditText();
}

void SortedComboBox::keyPressEvent(QKeyEvent* event)
{
    // With the list closed, Enter is left to the parent, where a dialog can use it for its default
    // button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !view()->isVisible()) {
        event->ignore();
        return;
    }
    QComboBox::keyPressEvent(event);
}

// ---------------------------------------------------------------- Frame

Frame::Frame(QWidget* parent)
    : QGroupBox(parent)
{}

void Frame::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    Q_EMIT doubleClicked();
}

// ---------------------------------------------------------------- OptionArray

OptionArray::OptionArray(const QString& name, QObject* parent)
    : QButtonGroup(parent)
    , m_name(name)
{
    setObjectName(name);
    setExclusive(true);
    connect(this, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Switching options toggles two buttons, one off and one on; only the one switched on is
        // reported.
        if (checked)
            Q_EMIT chosen(id);
    });
}

QRadioButton* OptionArray::add(QWidget* container, const QString& caption, int left, int top,
                               int width, int height)
{
    // The next index is the number of buttons so far, so options must be added in index order,
    // starting at 0, and not be removed in between.
    const int index = int(buttons().size());
    auto* option = addControl<QRadioButton>(container, m_name, left, top, width, height);
    option->setProperty(IndexProperty, index);
    option->setText(caption);
    addButton(option, index);
    return option;
}

QRadioButton* OptionArray::option(int index) const
{
    return qobject_cast<QRadioButton*>(button(index));
}

void OptionArray::setChosen(int index)
{
    // An index without a button changes nothing. Choosing an option that was not checked emits
    // chosen, just as a click does.
    if (QAbstractButton* chosenButton = button(index))
        chosenButton->setChecked(true);
}

// ---------------------------------------------------------------- PictureButton

PictureButton::PictureButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setIconSize(QSize(32, 32));
    // These handlers follow the button's own signals, so the flag tells mouseReleaseEvent whether
    // a press is still waiting for its release.
    connect(this, &QAbstractButton::pressed, this, [this] { m_showingPressed = true; });
    connect(this, &QAbstractButton::released, this, [this] { m_showingPressed = false; });
}

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    // QAbstractButton reports no release when the mouse button comes up
    // outside without the pointer having been seen leaving.
    QAbstractButton::mouseReleaseEvent(event);
    // If the base class has emitted released, the flag is already false. Otherwise the signal is
    // sent here, which also clears the flag, so listeners such as ButtonEdges do not stay in the
    // pressed look.
    if (m_showingPressed && event->button() == Qt::LeftButton)
        Q_EMIT released();
}

void PictureButton::setBackColor(const QColor& color)
{
    m_background = color;
    update();
}

void PictureButton::setDescription(const QString& text)
{
    setToolTip(text);
    setAccessibleName(text);
}

QSize PictureButton::sizeHint() const { return iconSize(); }

void PictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(),
                     m_background.isValid() ? m_background : palette().color(QPalette::Button));
    const QSize size = iconSize();
    const QRect iconRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2),
                         size);
    icon().paint(&painter, iconRect, Qt::AlignCenter,
                 isEnabled() ? QIcon::Normal : QIcon::Disabled);
    if (hasFocus()) {
        // Painted in device-independent pixels, so the frame keeps its width
        // in the device's pixels at every scale. The line of the highlighted
        // text's colour inside it sets it off from a background of the
        // highlight's own hue.
        const QRectF outer = rect();
        const auto frame = [&painter](const QRectF& r, qreal width, const QColor& color) {
            painter.fillRect(QRectF(r.left(), r.top(), r.width(), width), color);
            painter.fillRect(QRectF(r.left(), r.bottom() - width, r.width(), width), color);
            painter.fillRect(QRectF(r.left(), r.top(), width, r.height()), color);
            painter.fillRect(QRectF(r.right() - width, r.top(), width, r.height()), color);
        };
        frame(outer, FocusFrameWidth, palette().color(QPalette::Highlight));
        frame(outer.adjusted(FocusFrameWidth, FocusFrameWidth, -FocusFrameWidth, -FocusFrameWidth),
              1, palette().color(QPalette::HighlightedText));
    }
}

void PictureButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

// ---------------------------------------------------------------- Image

Image::Image(QWidget* parent)
    : QWidget(parent)
{}

Image::~Image() = default;

void Image::setPicture(const QString& path)
{
    m_path = path;
    // Both kinds of picture are dropped first, so that an earlier one cannot be painted after a
    // change of format or a failed load.
    m_svg.reset();
    m_pixmap = QPixmap();
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) {
        m_svg = std::make_unique<QSvgRenderer>(path);
        if (!m_svg->isValid())
            qWarning("Image %s: cannot read the picture %s", qPrintable(objectName()),
                     qPrintable(path));
    } else if (!m_pixmap.load(path)) {
        qWarning("Image %s: cannot read the picture %s", qPrintable(objectName()),
                 qPrintable(path));
    }
    update();
}

void Image::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the whole widget without keeping its proportions. One that could
    // not be read paints nothing.
    if (m_svg && m_svg->isValid())
        m_svg->render(&painter, QRectF(rect()));
    else if (!m_pixmap.isNull())
        painter.drawPixmap(rect(), m_pixmap);
}

// ---------------------------------------------------------------- Line

Line::Line(QWidget* parent)
    : QWidget(parent)
    , m_color(colorFromBgr(WindowText))
{
    // The widget covers the whole rectangle around its line, so without this a slanted line would
    // take clicks meant for the controls beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Line::setPoints(int x1, int y1, int x2, int y2)
{
    m_from = QPoint(x1, y1);
    m_to = QPoint(x2, y2);
    updateGeometryFromPoints();
}

void Line::setThickness(int pixels)
{
    m_thickness = std::max(1, pixels);
    updateGeometryFromPoints();
}

void Line::setColor(const QColor& color)
{
    m_color = color;
    update();
}

void Line::updateGeometryFromPoints()
{
    // Room for the thickness on every side, so that the square ends fit.
    const QRect span = QRect(QPoint(twips(m_from.x()), twips(m_from.y())),
                             QPoint(twips(m_to.x()), twips(m_to.y())))
                           .normalized();
    setGeometry(span.adjusted(-m_thickness, -m_thickness, m_thickness, m_thickness));
    update();
}

void Line::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The points are relative to the parent, while painting is relative to the widget, whose
    // corner also includes the margin for the thickness.
    const QPoint origin = geometry().topLeft();
    const QPoint from = QPoint(twips(m_from.x()), twips(m_from.y())) - origin;
    const QPoint to = QPoint(twips(m_to.x()), twips(m_to.y())) - origin;
    if (from.x() == to.x() || from.y() == to.y()) {
        // Straight lines as exact pixel rectangles: a thickness of 2 at x covers
        // the pixels x - 1 and x.
        const int before = m_thickness / 2;
        const QRect area = QRect(from, to).normalized().adjusted(-before, -before, 0, 0);
        // The band reaches past both ends. With thickness 2 and a line from (2,2) to (2,32), the
        // area starts at (1,1) and is 32 high, so the band covers x 1 to 2 and y 1 to 33.
        const QRect band = from.x() == to.x()
                               ? QRect(area.left(), area.top(), m_thickness, area.height() + before)
                               : QRect(area.left(), area.top(), area.width() + before, m_thickness);
        painter.fillRect(band, m_color);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, m_thickness, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(from, to);
}

// ---------------------------------------------------------------- ButtonEdges

namespace {

// Raised, a button is lit from the top left; sunken, the light falls the
// other way.
void colorEdges(const ButtonEdges& edges, bool raised)
{
    const QColor light = colorFromBgr(LightEdge);
    const QColor dark = colorFromBgr(WindowText);
    const QColor& topLeft = raised ? light : dark;
    const QColor& bottomRight = raised ? dark : light;
    edges.left->setColor(topLeft);
    edges.top->setColor(topLeft);
    edges.right->setColor(bottomRight);
    edges.bottom->setColor(bottomRight);
}

} // namespace

void ButtonEdges::showRaised() const { colorEdges(*this, true); }

void ButtonEdges::showSunken() const { colorEdges(*this, false); }

void ButtonEdges::follow(PictureButton* button) const
{
    // The handlers keep a copy, so this object may go away after the call. The connections end
    // with the left line, and the other three lines must live as long as it does. Nothing is
    // coloured until the first press, so the caller sets the initial look.
    const ButtonEdges edges = *this;
    QObject::connect(button, &QAbstractButton::pressed, left, [edges] { edges.showSunken(); });
    QObject::connect(button, &QAbstractButton::released, left, [edges] { edges.showRaised(); });
}

} // namespace varnet::platform
