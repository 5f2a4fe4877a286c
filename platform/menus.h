#pragma once

// Menus as the windows declare them: a menu, its items, separators and
// submenus, each with its name (the QAction's objectName, and for menus also
// the QMenu's), an ampersand in a caption for the access key, and no shortcut
// key unless one is given.
//
//   QMenu* file = addMenu(menuBar(), u"MenuFile"_s, u"&File"_s);
//   connect(addItem(file, u"NewItem"_s, u"&New..."_s), &QAction::triggered, this, ...);
//   addSeparator(file, u"Sep1"_s);
//   QMenu* edit = addSubmenu(cardMenu, u"EditItem"_s, u"&Edit"_s);
//   edit->menuAction()->setEnabled(false);      // the whole submenu
//
// A window lays a menu out as a table, one line per item in the menu's order,
// each item connected to its own command, so that moving a line moves the item
// with its command:
//
//   const std::array<MenuLine<MainForm>, 3> lines = {{
//       {u"NewItem", u"&New...", {}, &MainForm::newCommand},
//       {u"Sep1"},                                             // a separator
//       {u"ExitItem", u"E&xit", {}, &MainForm::exitCommand},
//   }};
//   addLines(file, this, *this, lines);
//
// An item array names several items alike: each has the array's objectName
// and its position in the "index" property, by which tests and accessibility
// tools tell them apart. Each is still its own item with its own command:
//
//   auto* items = new MenuItemArray(u"AccBankMonthItem"_s, this);
//   addLines(*items, edit, this, *this, editLines);    // index 0, 1, ...

#include <QAction>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <functional>

class QMenuBar;

namespace varnet::platform {

QMenu* addMenu(QMenuBar* bar, const QString& name, const QString& caption);
QMenu* addSubmenu(QMenu* menu, const QString& name, const QString& caption);
QAction* addItem(QMenu* menu, const QString& name, const QString& caption);
// An item with a shortcut key that works from anywhere in the menu's window
// while the item is enabled.
QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                 const QKeySequence& shortcut);
QAction* addSeparator(QMenu* menu, const QString& name);

class MenuItemArray : public QObject {
    Q_OBJECT

public:
    MenuItemArray(const QString& name, QObject* parent);

    // Appends the next item (index 0, 1, ...) to `menu`; its objectName is the
    // array's name and its "index" property the position.
    QAction* add(QMenu* menu, const QString& caption);
    QAction* item(int index) const { return m_items.value(index); }
    int count() const { return int(m_items.size()); }

private:
    QString m_name;
    QList<QAction*> m_items;
};

// One line of a menu's table, run on `Receiver`: an item and its command, a
// separator (a line without a caption), or a submenu, which `submenu` fills.
// An item array's lines have no name of their own. The texts are read while
// the lines are added.
template <typename Receiver>
struct MenuLine {
    QStringView name = {};
    QStringView caption = {};
    QKeySequence key = {};
    std::function<void(Receiver&)> command = {};
    // Where the window keeps the item (or the submenu's item), when it does.
    QAction** keep = nullptr;
    std::function<void(Receiver&, QMenu*)> submenu = {};
};

namespace menus {

template <typename Receiver>
QAction* connected(QAction* item, QObject* context, Receiver& receiver,
                   const MenuLine<Receiver>& line)
{
    if (line.keep)
        *line.keep = item;
    if (line.command)
        QObject::connect(item, &QAction::triggered, context,
                         [&receiver, command = line.command] { command(receiver); });
    return item;
}

} // namespace menus

// Appends `lines` to `menu`; each item's command runs on `receiver` while
// `context` (the window) exists.
template <typename Receiver, std::size_t N>
void addLines(QMenu* menu, QObject* context, Receiver& receiver,
              const std::array<MenuLine<Receiver>, N>& lines)
{
    for (const MenuLine<Receiver>& line : lines) {
        const QString name = line.name.toString();
        if (line.caption.isNull()) {
            menus::connected(addSeparator(menu, name), context, receiver, line);
        } else if (line.submenu) {
            QMenu* submenu = addSubmenu(menu, name, line.caption.toString());
            menus::connected(submenu->menuAction(), context, receiver, line);
            line.submenu(receiver, submenu);
        } else {
            const QString caption = line.caption.toString();
            menus::connected(line.key.isEmpty() ? addItem(menu, name, caption)
                                                : addItem(menu, name, caption, line.key),
                             context, receiver, line);
        }
    }
}

// Appends `lines` to `menu` as the next items of `items`.
template <typename Receiver, std::size_t N>
void addLines(MenuItemArray& items, QMenu* menu, QObject* context, Receiver& receiver,
              const std::array<MenuLine<Receiver>, N>& lines)
{
    for (const MenuLine<Receiver>& line : lines) {
        QAction* item = items.add(menu, line.caption.toString());
        if (!line.key.isEmpty())
            item->setShortcut(line.key);
        menus::connected(item, context, receiver, line);
    }
}

} // namespace varnet::platform
