#pragma once

// The controls the windows are made of: real Qt widgets with the few events
// and habits the windows rely on added. Create them with addControl<T>()
// (twips.h) so that each gets its name and place in one line.
//
//   command button   QPushButton: setText(u"&OK"_s) (the ampersand marks the
//                    access key), setDefault(true) for the Enter button; clicked.
//   label            Label
//   text box         TextBox, MultiLineTextBox
//   list box         ListBox
//   drop-down list   ComboList (no typing), SortedComboBox (typing, sorted)
//   frame            Frame
//   option buttons   OptionArray
//   picture box      PictureButton
//   image            Image
//   line             Line (and ButtonEdges, the four lines round a picture button)
//   timer            QTimer: setInterval(ms), start()/stop(); timeout fires once
//                    per interval while it runs.
//   menus            menus.h;  grid  grid.h
//
// Arrays of controls (option buttons, menu items) share one objectName, the
// array's name, and carry their position in the dynamic property "index".

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QSvgRenderer;

namespace varnet::platform {

// The dynamic property that holds a control's position in its array.
inline constexpr char IndexProperty[] = "index";

// The position of an array member (its "index" property), -1 for a control
// that belongs to no array.
int arrayIndex(const QObject* control);

// A label: plain text, drawn from the top left and wrapped at word boundaries
// within its width, transparent unless it gets a
// background colour (setBackColor). setHorizontalAlignment(Qt::AlignRight) or
// Qt::AlignHCenter moves the text sideways; it stays at the top. Double clicks
// are reported and do not reach the container.
class Label : public QLabel {
    Q_OBJECT

public:
    explicit Label(QWidget* parent = nullptr);

    // A single line round the label in the window-text colour (black), whatever
    // the colour of the text.
    void setBorder(bool on);

    void setHorizontalAlignment(Qt::Alignment horizontal);

    // Also break words that are wider than the label (long file names), so that
    // no text is cut off at the right.
    void setWrapAnywhere(bool on);

    // The height the text needs at the label's current width, in pixels.
    int textHeight() const;

    // True when every line of the text shows in the label's height (a line
    // whose bottom pixels of spacing are cut counts as shown).
    bool textFits() const;
    // Widens the label, away from its alignment (both ways when centred), until
    // its text fits (textFits) or it is `maxWidthTwips` wide. A layout made for
    // a narrow face cuts a label's last line off in a wider one; this lets the
    // label take the room its window leaves it.
    void growToFit(int maxWidthTwips);

Q_SIGNALS:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool m_wrapAnywhere = false;
    bool m_border = false;
};

// A single-line text box.
//
// The key filter sees every character the user types, and the backspace key
// as QChar(8), before the box takes it; returning false refuses it. Text that
// arrives otherwise (pasted, dropped) passes the filter character by character
// and is refused as a whole when the filter refuses one. Texts the program
// puts in with setText() are not filtered.
//
// focusLost fires when the focus moves from the box to another control of the
// program (not when the window loses the activation, e.g. while a message is
// shown). textChanged (QLineEdit's) fires for every change, also for setText().
//
// Enter presses the window's default button while the focus stays in the box,
// so the box is never left: OK handlers call leaveFocusedBox() first, and the
// text they read is the one leaving would have shown.
class TextBox : public QLineEdit {
    Q_OBJECT

public:
    using KeyFilter = std::function<bool(QChar)>;

    explicit TextBox(QWidget* parent = nullptr);
    ~TextBox() override;

    void setKeyFilter(KeyFilter filter);

    // The program's own texts pass by the key filter.
    void setText(const QString& text);
    void clear();

    // Fires focusLost now, as the focus leaving would, while the box keeps the
    // focus. Until the box gets the focus again or its text changes it counts
    // as left: the focus moving on afterwards fires nothing more, so that a
    // warning given on leaving is not given twice.
    void leaveInPlace();

Q_SIGNALS:
    void focusLost();
    void keyReleased(int key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class FilterValidator;
    friend class FilterValidator;

    KeyFilter m_filter;
    FilterValidator* m_validator = nullptr;
    QString m_lastText; // the text before the change being validated
    bool m_keyAccepted = false;
    bool m_leftInPlace = false;
};

// The text box of `window` that has the focus, if one has, is left in place
// (TextBox::leaveInPlace): its number takes the box's format, as leaving the
// box gives it. OK handlers call this before they read the boxes.
void leaveFocusedBox(const QWidget* window);

// A text box of several lines. Tab moves on to the next control. Its text uses
// carriage return and line feed between lines, as texts stored by the program
// do; setText() takes any line breaks.
class MultiLineTextBox : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit MultiLineTextBox(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

Q_SIGNALS:
    void focusLost();

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// A list box with one selectable line at a time.
class ListBox : public QListWidget {
    Q_OBJECT

public:
    explicit ListBox(QWidget* parent = nullptr);

    // The selected line, -1 when none is. A line that merely has the keyboard
    // focus frame is not selected.
    int listIndex() const;
    void setListIndex(int index);
    // The selected line's text; empty when none is selected.
    QString text() const;
    QString itemText(int index) const;

Q_SIGNALS:
    // A double click on a line.
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// A drop-down list without typing.
//
// selected(position) fires whenever the position changes to an entry, whether
// the user chose it or the program set it with setListIndex(); setting the
// position it already has fires nothing. Adding entries to an empty list
// selects none (listIndex() stays -1), and neither adding, removing nor
// clear() fires selected; so after clear() and refilling, setting any position
// fires selected, the first entry included. Setting -1 (no entry) fires
// nothing.
class ComboList : public QComboBox {
    Q_OBJECT

public:
    explicit ComboList(QWidget* parent = nullptr);

    int listIndex() const { return currentIndex(); }
    void setListIndex(int index) { setCurrentIndex(index); }
    // The chosen entry's text; empty when none is chosen.
    QString text() const { return currentText(); }

Q_SIGNALS:
    void selected(int position);

private:
    bool m_changingEntries = false;
    bool m_noneChosen = false;
    bool m_chosenRemoved = false;
};

// Makes `list` offer the years `first` to `last`, oldest first, each written
// after `prefix`, and chooses `year` in it, or the nearest year offered. A list
// that offers these years already keeps its entries; any other is emptied and
// filled again.
void fillYearList(ComboList* list, int first, int last, int year, const QString& prefix = {});

// A drop-down box with typing whose entries stay sorted alphabetically
// (letter case ignored) in whatever order they are added. Any typed text is
// accepted and kept as typed (no completion); typing does not add entries.
// Enter in the box goes to the window's default button.
class SortedComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit SortedComboBox(QWidget* parent = nullptr);

    void addItem(const QString& text);
    void addItems(const QStringList& texts);
    // Removes every entry and empties the text.
    void clear();

    QString text() const { return currentText(); }
    void setText(const QString& text) { setEditText(text); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A frame: a box with an optional caption round other controls, which are its
// children placed relative to its top left corner. Captions are shown as given,
// leading blanks included.
class Frame : public QGroupBox {
    Q_OBJECT

public:
    explicit Frame(QWidget* parent = nullptr);

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

// An array of option buttons: chosen(index) fires when a button becomes the
// chosen one, by the user or by setChosen().
class OptionArray : public QButtonGroup {
    Q_OBJECT

public:
    OptionArray(const QString& name, QObject* parent);

    // Adds the next button (index 0, 1, ...) to `container`.
    QRadioButton* add(QWidget* container, const QString& caption, int left, int top, int width,
                      int height);
    QRadioButton* option(int index) const;

    int chosenIndex() const { return checkedId(); }
    void setChosen(int index);

Q_SIGNALS:
    void chosen(int index);

private:
    QString m_name;
};

// A picture box used as a button: a background colour with a 32 x 32 icon in
// the middle. pressed() and released() are the mouse-down and mouse-up events
// (released() also fires when the pointer leaves the box while the button is
// down, and pressed() again when it returns); clicked() follows a release over
// the box. With the focus, Enter and Space press it (Enter does not reach the
// window's default button), and a frame in the highlight colour, two
// device-independent pixels wide, shows the focus at every scale. Give every
// one a description: it becomes the tooltip and the name screen readers
// announce.
class PictureButton : public QAbstractButton {
    Q_OBJECT

public:
    // The focus frame's width in device-independent pixels.
    static constexpr qreal FocusFrameWidth = 2;

    explicit PictureButton(QWidget* parent = nullptr);

    void setBackColor(const QColor& color);
    void setDescription(const QString& text);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_background;
    bool m_showingPressed = false;
};

// A picture stretched to the control's rectangle (SVG pictures stay sharp at
// every scale).
class Image : public QWidget {
    Q_OBJECT

public:
    explicit Image(QWidget* parent = nullptr);
    ~Image() override;

    // A picture file or resource (":/pictures/question.svg").
    void setPicture(const QString& path);
    QString picture() const { return m_path; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    std::unique_ptr<QSvgRenderer> m_svg;
    QPixmap m_pixmap;
};

// A line between two points of its container (twips), `thickness` pixels wide
// and centred on the points. It takes no mouse input.
class Line : public QWidget {
    Q_OBJECT

public:
    explicit Line(QWidget* parent = nullptr);

    void setPoints(int x1, int y1, int x2, int y2);
    void setThickness(int pixels);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void updateGeometryFromPoints();

    QPoint m_from;
    QPoint m_to;
    int m_thickness = 1;
    QColor m_color;
};

// The four edge lines just outside a picture button. Raised: left and top
// white, right and bottom in the window-text colour; sunken the other way
// round.
struct ButtonEdges {
    Line* left = nullptr;
    Line* top = nullptr;
    Line* right = nullptr;
    Line* bottom = nullptr;

    void showRaised() const;
    void showSunken() const;
    // Sunken while the mouse button is down on `button`, raised again on release.
    void follow(PictureButton* button) const;
};

} // namespace varnet::platform
