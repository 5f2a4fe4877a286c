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
// An item array is one handler for several items that reports the position:
//
//   auto* items = new MenuItemArray(u"AccBankMonthItem"_s, this);
//   items->add(edit, u"&Account Data"_s);       // index 0
//   connect(items, &MenuItemArray::clicked, this, [this](int index) { ... });

#include <QList>
#include <QObject>
#include <QString>

class QAction;
class QKeySequence;
class QMenu;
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

Q_SIGNALS:
    void clicked(int index);

private:
    QString m_name;
    QList<QAction*> m_items;
};

} // namespace varnet::platform
