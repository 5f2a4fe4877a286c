#include "platform/controls.h"
#include "platform/form.h"
#include "platform/look.h"
#include "platform/menus.h"
#include "platform/twips.h"
#include "tests/support/modal.h"
#include "tests/support/windowtest.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <array>

using namespace varnet::platform;
using namespace varnet::testing;
using namespace Qt::StringLiterals;

class ControlsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function and again before every data row. A failure here makes Qt
    // Test skip the body of that test.
    void init() { QVERIFY(fixture.setUp()); }
    void cleanup() { fixture.tearDown(); }

    void colours_data()
    {
        // The values hold red in the low byte, then green, then blue, the reverse of the usual RGB
        // order. The grey row has three equal bytes and would pass with the order swapped, so the
        // red and blue rows are what pin it down.
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QColor>("color");
        QTest::newRow("red is the low byte") << quint32(0x000000FF) << QColor(255, 0, 0);
        QTest::newRow("blue is the third byte") << quint32(0x00FF0000) << QColor(0, 0, 255);
        QTest::newRow("grey") << quint32(0x00C0C0C0) << QColor(192, 192, 192);
        // WindowText is resolved through the palette, so the expected colour is read from the
        // running application and the row holds under any colour scheme.
        QTest::newRow("window text from the palette")
            << WindowText << QApplication::palette().color(QPalette::WindowText);
    }

    void colours()
    {
        QFETCH(quint32, value);
        QFETCH(QColor, color);
        QCOMPARE(colorFromBgr(value), color);
    }

    void lineBreaks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // LF CR counts as one break. The text holds two such pairs and must give two line feeds; a
        // conversion that looked for CR LF first would find LF, CR LF, CR and give three.
        QTest::newRow("LF CR pairs") << QStringLiteral("a\n\r\n\rb") << QStringLiteral("a\n\nb");
        QTest::newRow("CR LF pair") << QStringLiteral("a\r\nb") << QStringLiteral("a\nb");
        QTest::newRow("lone breaks") << QStringLiteral("a\nb\rc") << QStringLiteral("a\nb\nc");
        // Only the break itself changes: the blanks before and after it stay, since they are part
        // of the caption's layout.
        QTest::newRow("blanks kept")
            << QStringLiteral("    Save \n\r     x") << QStringLiteral("    Save \n     x");
    }

    void lineBreaks()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(withQtLineBreaks(text), shown);
    }

    // The main window's lists rely on the selection event for positions the
    // program sets, and on silence while entries are added or cleared.
    void comboListReportsEveryChangeOfPosition()
    {
        ComboList list;
        QSignalSpy selected(&list, &ComboList::selected);
        list.addItems(
            {QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March")});
        QCOMPARE(list.listIndex(), -1);
        QCOMPARE(list.text(), QString());
        QCOMPARE(selected.count(), 0);

        // Moving to 0 and then to 2 gives two signals. Setting 2 again changes nothing and must
        // stay silent.
        list.setListIndex(0);
        list.setListIndex(2);
        list.setListIndex(2); // already there
        QCOMPARE(selected.count(), 2);
        QCOMPARE(selected.at(0).at(0).toInt(), 0);
        QCOMPARE(selected.at(1).at(0).toInt(), 2);

        // Losing the chosen entry takes the index from 2 to -1 without a signal, and so do the
        // clear and the new entry after it: the count is still 2.
        list.removeItem(2); // the chosen entry
        QCOMPARE(list.listIndex(), -1);
        list.clear();
        list.addItem(QStringLiteral("1995"));
        QCOMPARE(list.listIndex(), -1);
        QCOMPARE(selected.count(), 2);

        // The third signal comes from the program setting 0, the fourth from the Down key moving
        // to 1, so both routes report in the same way.
        list.addItem(QStringLiteral("1996"));
        list.setListIndex(0);
        list.show();
        list.setFocus();
        QTest::keyClick(&list, Qt::Key_Down); // the user's choice
        QCOMPARE(list.listIndex(), 1);
        QCOMPARE(selected.count(), 4);
    }

    void yearListOffersTheYearsAsked_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("refilled");

        const QStringList five = {u"2022"_s, u"2023"_s, u"2024"_s, u"2025"_s, u"2026"_s};
        QTest::newRow("empty, this year")
            << QStringList() << 2026 << QString() << five << 4 << true;
        QTest::newRow("empty, an earlier year")
            << QStringList() << 2023 << QString() << five << 1 << true;
        QTest::newRow("written after a blank")
            << QStringList() << 2026 << u" "_s
            << QStringList{u" 2022"_s, u" 2023"_s, u" 2024"_s, u" 2025"_s, u" 2026"_s} << 4 << true;
        QTest::newRow("a year before the first") << five << 2019 << QString() << five << 0 << false;
        QTest::newRow("a year after the last") << five << 2030 << QString() << five << 4 << false;
        QTest::newRow("last year's years")
            << QStringList{u"2021"_s, u"2022"_s, u"2023"_s, u"2024"_s, u"2025"_s} << 2025
            << QString() << five << 3 << true;
        QTest::newRow("the same years without the blank")
            << five << 2024 << u" "_s
            << QStringList{u" 2022"_s, u" 2023"_s, u" 2024"_s, u" 2025"_s, u" 2026"_s} << 2 << true;
    }

    void yearListOffersTheYearsAsked()
    {
        QFETCH(QStringList, before);
        QFETCH(int, year);
        QFETCH(QString, prefix);
        QFETCH(QStringList, after);
        QFETCH(int, chosen);
        QFETCH(bool, refilled);

        ComboList list;
        list.addItems(before);
        QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
        fillYearList(&list, 2022, 2026, year, prefix);
        QStringList entries;
        for (int i = 0; i < list.count(); ++i)
            entries.append(list.itemText(i));
        QCOMPARE(entries, after);
        QCOMPARE(list.listIndex(), chosen);
        QCOMPARE(!inserted.isEmpty(), refilled);
    }

    void listBoxIndexIsTheSelectedLine()
    {
        Form form(QStringLiteral("CardAvForm"));
        // The four numbers are left, top, width and height in twips. The control is created inside
        // the form's client area and addressed through the returned pointer.
        auto* list =
            addControl<ListBox>(form.client(), QStringLiteral("CardList"), 180, 585, 3615, 2670);
        list->addItems({QStringLiteral("First Bank     Visa"), QStringLiteral("Discover")});
        QSignalSpy doubleClicks(list, &ListBox::doubleClicked);
        // The callback has to be registered before showModal, which does not come back until the
        // window is hidden.
        const auto step = whenModal(QStringLiteral("CardAvForm"), [&](QWidget* window) {
            // Focus arrives through the event loop, so the check waits for it. It matters here
            // because focus can give the list a current line, and the index must follow the
            // selection instead.
            QTRY_VERIFY(list->hasFocus());
            // The keyboard focus frame on the first line is not a choice.
            QCOMPARE(list->listIndex(), -1);
            QCOMPARE(list->text(), QString());
            // visualItemRect gives viewport coordinates, so the double click is sent to the
            // viewport and not to the list itself.
            const QRect second = list->visualItemRect(list->item(1));
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
            QCOMPARE(list->listIndex(), 1);
            QCOMPARE(list->text(), QStringLiteral("Discover"));
            QCOMPARE(doubleClicks.count(), 1);
            window->hide();
        });
        form.showModal();
        QVERIFY(step.ran());
        list->clear();
        QCOMPARE(list->listIndex(), -1);
    }

    // The file-name box refuses everything but letters, digits, the underscore
    // and backspace, also when the text comes from the clipboard.
    void keyFilterRefusesCharacters()
    {
        TextBox box;
        QString refused;
        // The filter returns true to accept a character. Backspace is named as character 8 so that
        // deleting stays possible, and the limit of 128 is needed because isLetterOrNumber also
        // accepts letters and digits outside ASCII.
        box.setKeyFilter([&](QChar c) {
            const bool ok =
                c == QChar(8) || c == u'_' || (c.isLetterOrNumber() && c.unicode() < 128);
            if (!ok)
                refused += c;
            return ok;
        });
        box.show();
        box.setFocus();
        // Of the nine characters typed, the dot, the blank and the hyphen are refused in that
        // order, which leaves six in the box.
        QTest::keyClicks(&box, QStringLiteral("ab.c d-1_"));
        QCOMPARE(box.text(), QStringLiteral("abcd1_"));
        QCOMPARE(refused, QStringLiteral(". -"));
        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(box.text(), QStringLiteral("abcd1"));

        // One refused character rejects the whole paste: x and y would pass alone, but the slash
        // keeps the text as it was. The next paste, without a slash, is appended at the cursor.
        QApplication::clipboard()->setText(QStringLiteral("x/y"));
        box.paste();
        QCOMPARE(box.text(), QStringLiteral("abcd1"));
        QCOMPARE(refused, QStringLiteral(". -/"));
        QApplication::clipboard()->setText(QStringLiteral("xy"));
        box.paste();
        QCOMPARE(box.text(), QStringLiteral("abcd1xy"));

        // Text set by the program bypasses the filter: the dot and the blank go in, and the list
        // of refused characters does not grow.
        box.setText(QStringLiteral("set.by program"));
        QCOMPARE(box.text(), QStringLiteral("set.by program"));
        QCOMPARE(refused, QStringLiteral(". -/"));
        box.clear();
        QCOMPARE(box.text(), QString());
        QCOMPARE(refused, QStringLiteral(". -/"));
    }

    // Leaving a box reformats it; a message shown meanwhile must not.
    void focusLostOnlyWhenTheFocusMovesToAnotherControl()
    {
        Form form(QStringLiteral("AccForm"));
        auto* limit =
            addControl<TextBox>(form.client(), QStringLiteral("LimitBox"), 135, 135, 1230, 390);
        auto* rate =
            addControl<TextBox>(form.client(), QStringLiteral("IntBox"), 135, 735, 825, 405);
        Form message(QStringLiteral("FormDialog"));
        QSignalSpy lost(limit, &TextBox::focusLost);
        const auto step = whenModal(QStringLiteral("AccForm"), [&](QWidget* window) {
            limit->setFocus();
            QTRY_VERIFY(limit->hasFocus());
            // This second callback serves the message's own modal loop, which runs inside the loop
            // of the first form, so it too must be in place before showModal.
            const auto shown =
                whenModal(QStringLiteral("FormDialog"), [](QWidget* dialog) { dialog->hide(); });
            message.showModal();
            QVERIFY(shown.ran());
            // Focus returns to the box once the message has gone. Waiting for that first means the
            // zero below covers both the loss and the return of focus.
            QTRY_VERIFY(limit->hasFocus());
            QCOMPARE(lost.count(), 0);
            // Tab follows the order of creation, from the limit box to the rate box. This is a
            // real move to another control, so exactly one signal is due.
            QTest::keyClick(limit, Qt::Key_Tab);
            QVERIFY(rate->hasFocus());
            QCOMPARE(lost.count(), 1);
            window->hide();
        });
        form.showModal();
        QVERIFY(step.ran());
    }

    // Enter presses OK with the focus still in a box: leaving the box in place
    // runs its leaving once, and the focus moving on afterwards not again,
    // unless the box had the focus again or its text changed.
    void leavingInPlaceRunsTheLeavingOnce()
    {
        Form form(QStringLiteral("AccForm"));
        auto* limit =
            addControl<TextBox>(form.client(), QStringLiteral("LimitBox"), 135, 135, 1230, 390);
        auto* rate =
            addControl<TextBox>(form.client(), QStringLiteral("IntBox"), 135, 735, 825, 405);
        QSignalSpy lost(limit, &TextBox::focusLost);
        const auto step = whenModal(QStringLiteral("AccForm"), [&](QWidget* window) {
            limit->setFocus();
            QTRY_VERIFY(limit->hasFocus());
            leaveFocusedBox(window);
            leaveFocusedBox(window);
            QCOMPARE(lost.count(), 1);
            QVERIFY(limit->hasFocus());
            rate->setFocus();
            QCOMPARE(lost.count(), 1);

            limit->setFocus();
            leaveFocusedBox(window);
            QCOMPARE(lost.count(), 2);
            QTest::keyClick(limit, Qt::Key_5);
            rate->setFocus();
            QCOMPARE(lost.count(), 3);
            window->hide();
        });
        form.showModal();
        QVERIFY(step.ran());
    }

    void sortedComboBoxKeepsEntriesSortedAndTextAsTyped()
    {
        Form form(QStringLiteral("Add2Form"));
        auto* combo = addControl<SortedComboBox>(form.client(), QStringLiteral("Combo2"), 135, 360,
                                                 2850, 360);
        auto* ok =
            addControl<QPushButton>(form.client(), QStringLiteral("OKBtn"), 3465, 1035, 1185, 420);
        // As the default button, OK should answer Return pressed in the combo box. The check below
        // that the count is still 3 shows that Return does not add the typed text as an entry.
        ok->setDefault(true);
        QSignalSpy okClicks(ok, &QPushButton::clicked);
        // The order ignores case: a plain comparison of character codes would put "check" last,
        // after "Money Order". Adding entries must also leave the text empty.
        combo->addItems(
            {QStringLiteral("Money Order"), QStringLiteral("check"), QStringLiteral("Cash")});
        QCOMPARE(combo->itemText(0), QStringLiteral("Cash"));
        QCOMPARE(combo->itemText(1), QStringLiteral("check"));
        QCOMPARE(combo->itemText(2), QStringLiteral("Money Order"));
        QCOMPARE(combo->text(), QString());

        const auto step = whenModal(QStringLiteral("Add2Form"), [&](QWidget* window) {
            combo->setFocus();
            QTRY_VERIFY(combo->hasFocus());
            // The keys go to whichever widget holds the focus, since an editable combo box can
            // take its input through an inner line edit.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("C"));
            QCOMPARE(combo->text(), QStringLiteral("C")); // no completion to "Cash"
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(okClicks.count(), 1);
            QCOMPARE(combo->count(), 3);
            window->hide();
        });
        form.showModal();
        QVERIFY(step.ran());
        combo->clear();
        QCOMPARE(combo->count(), 0);
        QCOMPARE(combo->text(), QString());
    }

    // Double clicks on a label go to the label, not to the frame round it.
    void doubleClicksReachTheControlClicked()
    {
        // The point (190, 90) is near the frame's lower right corner, clear of the label. A count
        // of one on each side shows that the label's double click is not passed on to its parent
        // as well.
        Frame frame;
        frame.resize(200, 100);
        auto* label = addControl<Label>(&frame, QStringLiteral("Label6"), 165, 375, 1410, 240);
        QSignalSpy frameClicks(&frame, &Frame::doubleClicked);
        QSignalSpy labelClicks(label, &Label::doubleClicked);
        frame.show();
        QTest::mouseDClick(label, Qt::LeftButton);
        QTest::mouseDClick(&frame, Qt::LeftButton, {}, QPoint(190, 90));
        QCOMPARE(labelClicks.count(), 1);
        QCOMPARE(frameClicks.count(), 1);
    }

    // The year and month boxes of the interest dialog: red text, black border.
    void labelBorderStaysBlackWhateverTheTextColour()
    {
        Label label;
        label.resize(49, 19);
        label.setText(QStringLiteral("1995"));
        setForeColor(&label, colorFromBgr(0x000000FF));
        setBackColor(&label, colorFromBgr(0x00FFFFFF));
        label.setBorder(true);
        // Columns 0 and 48 are the outermost of the 49 pixels, and row 9 is the middle of 19. The
        // one-pixel border leaves 47 by 17 for the contents.
        const QImage shot = label.grab().toImage();
        QCOMPARE(shot.pixelColor(0, 9), colorFromBgr(WindowText));
        QCOMPARE(shot.pixelColor(48, 9), colorFromBgr(WindowText));
        QCOMPARE(label.contentsRect(), QRect(1, 1, 47, 17));
    }

    // A label whose text its layout's width cuts off in the face in use grows
    // away from its alignment until the text fits, never past its limit; one
    // that fits stays as laid out.
    void labelGrowsToFitItsText_data()
    {
        QTest::addColumn<int>("alignment");
        QTest::addColumn<int>("height"); // twips: one line or two
        QTest::newRow("left-aligned, one line") << int(Qt::AlignLeft) << 240;
        QTest::newRow("right-aligned, one line") << int(Qt::AlignRight) << 240;
        QTest::newRow("centred, two lines") << int(Qt::AlignHCenter) << 465;
    }

    void labelGrowsToFitItsText()
    {
        QFETCH(int, alignment);
        QFETCH(int, height);

        QWidget window;
        window.setFont(uiFont(9.75));
        // A width of 300 twips is far too narrow for the text. The textFits check below confirms
        // that in the font in use, as otherwise there would be nothing to grow.
        auto* label = addControl<Label>(&window, QStringLiteral("Label7"), 1500, 100, 300, height);
        label->setHorizontalAlignment(Qt::Alignment(alignment));
        label->setText(QStringLiteral("Information Phone Number:"));
        const QRect before = label->geometry();
        QVERIFY(!label->textFits());

        label->growToFit(600);
        QVERIFY(label->width() <= twips(600));
        QCOMPARE(label->height(), before.height());
        QCOMPARE(label->y(), before.y());
        // The edge the text is aligned to must stay put, so that the label grows towards its free
        // side. A centred label may shift by one pixel, because an odd number of added pixels
        // cannot be split evenly.
        if (alignment == Qt::AlignRight)
            QCOMPARE(label->geometry().right(), before.right());
        if (alignment == Qt::AlignLeft)
            QCOMPARE(label->x(), before.x());
        if (alignment == Qt::AlignHCenter)
            QVERIFY(std::abs(label->geometry().center().x() - before.center().x()) <= 1);

        // The second call starts from the label as already grown. With ample room it must stop at
        // the width the text needs, short of the limit, and a repeated call must then change
        // nothing.
        label->growToFit(6000);
        QVERIFY(label->textFits());
        QVERIFY(label->width() < twips(6000));
        const QRect fitted = label->geometry();
        label->growToFit(6000);
        QCOMPARE(label->geometry(), fitted);
    }

    void arraysReportTheIndex()
    {
        QWidget frame;
        OptionArray modes(QStringLiteral("chkAddDelEdit"), &frame);
        for (const QString& caption :
             {QStringLiteral("Add"), QStringLiteral("Edit"), QStringLiteral("Delete")})
            modes.add(&frame, caption, 135, 180 + 315 * int(modes.buttons().size()), 870, 285);
        QSignalSpy chosen(&modes, &OptionArray::chosen);
        modes.setChosen(0);
        frame.show();
        QTest::mouseClick(modes.option(2), Qt::LeftButton);
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(1).at(0).toInt(), 2);
        QCOMPARE(modes.chosenIndex(), 2);
        QCOMPARE(modes.option(2)->objectName(), QStringLiteral("chkAddDelEdit"));
        QCOMPARE(arrayIndex(modes.option(2)), 2);

        // A menu item array: each item runs the command of its own line.
        struct Commands {
            QStringList ran;
            void account() { ran.append(QStringLiteral("account")); }
            void bank() { ran.append(QStringLiteral("bank")); }
        } commands;
        QMenu menu;
        MenuItemArray items(QStringLiteral("AccBankMonthItem"), &menu);
        const std::array<MenuLine<Commands>, 2> lines = {{
            {.caption = u"&Account Data", .command = &Commands::account},
            {.caption = u"&Bank Data", .command = &Commands::bank},
        }};
        addLines(items, &menu, &menu, commands, lines);
        QCOMPARE(items.count(), 2);
        QCOMPARE(menu.actions(), (QList<QAction*>{items.item(0), items.item(1)}));
        items.item(1)->trigger();
        items.item(0)->trigger();
        QCOMPARE(commands.ran, (QStringList{QStringLiteral("bank"), QStringLiteral("account")}));
        QCOMPARE(items.item(1)->objectName(), QStringLiteral("AccBankMonthItem"));
        QCOMPARE(items.item(1)->text(), QStringLiteral("&Bank Data"));
        QCOMPARE(arrayIndex(items.item(1)), 1);
    }

    // A menu's table: items, separators and a submenu in the table's order,
    // named, with their shortcut keys, each item running its own command.
    void menuTablesConnectEachItem()
    {
        struct Commands {
            QStringList ran;
            void open() { ran.append(QStringLiteral("open")); }
            bool save()
            {
                ran.append(QStringLiteral("save"));
                return true;
            }
            void fillRecent(QMenu* submenu) { addItem(submenu, QStringLiteral("RecentItem"), {}); }
        } commands;
        QWidget window;
        QMenu menu(&window);
        QAction* kept = nullptr;
        const std::array<MenuLine<Commands>, 4> lines = {{
            {u"OpenItem", u"&Open...", {}, &Commands::open},
            {.name = u"RecentMenu", .caption = u"Open &Recent", .submenu = &Commands::fillRecent},
            {u"Sep2"},
            {u"SaveItem", u"&Save...", QKeySequence(Qt::CTRL | Qt::Key_S), &Commands::save, &kept},
        }};
        addLines(&menu, &window, commands, lines);

        const QList<QAction*> items = menu.actions();
        QCOMPARE(items.size(), 4);
        QStringList names;
        for (const QAction* item : items)
            names.append(item->objectName());
        QCOMPARE(names, (QStringList{QStringLiteral("OpenItem"), QStringLiteral("RecentMenu"),
                                     QStringLiteral("Sep2"), QStringLiteral("SaveItem")}));
        QVERIFY(items[0]->shortcut().isEmpty());
        QVERIFY(items[2]->isSeparator());
        QCOMPARE(items[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(kept, items[3]);
        QVERIFY(items[1]->menu());
        QCOMPARE(items[1]->menu()->objectName(), QStringLiteral("RecentMenu"));
        QCOMPARE(items[1]->text(), QStringLiteral("Open &Recent"));
        QCOMPARE(items[1]->menu()->actions().size(), 1);

        items[3]->trigger();
        items[0]->trigger();
        QCOMPARE(commands.ran, (QStringList{QStringLiteral("save"), QStringLiteral("open")}));
    }

    // The press effect: sunken while the mouse button is down, raised on
    // release, also when released outside the button; a click only inside.
    void pictureButtonPressEffect()
    {
        QWidget strip;
        strip.resize(300, 100);
        auto* button =
            addControl<PictureButton>(&strip, QStringLiteral("Picture2"), 90, 105, 555, 615);
        button->setDescription(QStringLiteral("New card book"));
        ButtonEdges edges;
        edges.left = addControl<Line>(&strip, QStringLiteral("Line5"), 0, 0, 0, 0);
        edges.top = addControl<Line>(&strip, QStringLiteral("Line6"), 0, 0, 0, 0);
        edges.right = addControl<Line>(&strip, QStringLiteral("Line7"), 0, 0, 0, 0);
        edges.bottom = addControl<Line>(&strip, QStringLiteral("Line8"), 0, 0, 0, 0);
        // The button spans 90 to 645 twips across and 105 to 720 down. The lines run 15 twips
        // outside that, for example at 75 on the left and 660 on the right.
        edges.left->setPoints(75, 90, 75, 720);
        edges.top->setPoints(75, 90, 645, 90);
        edges.right->setPoints(660, 90, 660, 705);
        edges.bottom->setPoints(90, 735, 660, 735);
        for (Line* line : {edges.left, edges.top, edges.right, edges.bottom})
            line->setThickness(2);
        // Sets the starting colours, white at the left and dark at the bottom; follow then ties
        // the lines to the button, and a press swaps the two.
        edges.showRaised();
        edges.follow(button);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        strip.show();

        const QColor white(255, 255, 255);
        const QColor dark = colorFromBgr(WindowText);
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(edges.left->color(), dark);
        QCOMPARE(edges.bottom->color(), white);
        // The position is relative to the button, and x = 200 lies well beyond its right edge. The
        // edges must still return to raised, while no click is reported.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 10)); // outside
        QCOMPARE(edges.left->color(), white);
        QCOMPARE(edges.bottom->color(), dark);
        QCOMPARE(clicks.count(), 0);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(button->toolTip(), QStringLiteral("New card book"));
        QCOMPARE(button->accessibleName(), QStringLiteral("New card book"));

        // The left edge line lies in the two pixels just left of the button.
        const QImage shot = strip.grab().toImage();
        // Ten pixels down keeps the sample away from the corner where the left and top lines meet.
        // The third pixel to the left must show the strip's own background, which proves the line
        // is no thicker than two.
        const int y = button->y() + 10;
        QCOMPARE(shot.pixelColor(button->x() - 1, y), white);
        QCOMPARE(shot.pixelColor(button->x() - 2, y), white);
        QVERIFY(shot.pixelColor(button->x() - 3, y) != white);
    }

    // With the focus, Enter (either key) and Space press the picture button;
    // Enter does not reach the window's default button.
    void keysPressTheFocusedPictureButton()
    {
        Form form(QStringLiteral("AddForm"));
        auto* button = addControl<PictureButton>(form.client(), QStringLiteral("Picture1"), 495,
                                                 450, 600, 555);
        auto* ok =
            addControl<QPushButton>(form.client(), QStringLiteral("OKBtn"), 1500, 450, 1185, 465);
        ok->setDefault(true);
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QSignalSpy oks(ok, &QAbstractButton::clicked);
        const auto step = whenModal(QStringLiteral("AddForm"), [&](QWidget* window) {
            button->setFocus();
            QTRY_VERIFY(button->hasFocus());
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space})
                QTest::keyClick(button, key);
            QCOMPARE(clicks.count(), 3);
            QCOMPARE(oks.count(), 0);
            window->hide();
        });
        form.showModal();
        QVERIFY(step.ran());
    }

    // The focus frame: at every scale, two device-independent pixels of the
    // highlight colour at the button's edges, then one of the highlighted
    // text's colour; without the focus, the background up to the edge.
    void pictureButtonFocusFrame_data()
    {
        QTest::addColumn<int>("scale");
        QTest::newRow("100%") << 1;
        QTest::newRow("200%") << 2;
    }

    void pictureButtonFocusFrame()
    {
        QFETCH(int, scale);

        Form form(QStringLiteral("AddForm"));
        auto* button = addControl<PictureButton>(form.client(), QStringLiteral("Picture1"), 495,
                                                 450, 600, 555);
        const QColor blue = colorFromBgr(0x00FF0000);
        button->setBackColor(blue);
        auto* other =
            addControl<QPushButton>(form.client(), QStringLiteral("OKBtn"), 1500, 450, 1185, 465);
        const auto rendered = [&] {
            QImage image(button->size() * scale, QImage::Format_ARGB32);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::transparent);
            button->render(&image);
            return image;
        };
        // The device pixels `depth` from each edge, half way along it.
        const auto ring = [](const QImage& image, int depth) {
            const int w = image.width();
            const int h = image.height();
            return QList<QColor>{
                image.pixelColor(depth, h / 2), image.pixelColor(w - 1 - depth, h / 2),
                image.pixelColor(w / 2, depth), image.pixelColor(w / 2, h - 1 - depth)};
        };
        const auto all = [](const QColor& color) { return QList<QColor>(4, color); };
        const QColor highlight = button->palette().color(QPalette::Highlight);
        const QColor inner = button->palette().color(QPalette::HighlightedText);
        const auto step = whenModal(QStringLiteral("AddForm"), [&](QWidget* window) {
            button->setFocus();
            QTRY_VERIFY(button->hasFocus());
            const QImage focused = rendered();
            for (int depth = 0; depth < 2 * scale; ++depth)
                QCOMPARE(ring(focused, depth), all(highlight));
            QCOMPARE(ring(focused, 2 * scale), all(inner));
            other->setFocus();
            QTRY_VERIFY(!button->hasFocus());
            QCOMPARE(ring(rendered(), 0), all(blue));
            window->hide();
        });
        form.showModal();
        QVERIFY(step.ran());
    }

private:
    // One fixture object serves the whole run, so tearDown has to leave it ready for the next
    // setUp.
    WindowTest fixture;
};

// Widgets need an application object, which this main creates before running the slots. The moc
// output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
