#include "platform/menus.h"

#include "platform/controls.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace varnet::platform {

namespace {

QMenu* namedMenu(QWidget* parent, const QString& name, const QString& caption)
{
    auto* menu = new QMenu(caption, parent);
    menu->setObjectName(name);
    // The entry shown in the bar or parent menu is this separate action, so it needs the name as
    // well.
    menu->menuAction()->setObjectName(name);
    return menu;
}

} // namespace

QMenu* addMenu(QMenuBar* bar, const QString& name, const QString& caption)
{
    QMenu* menu = namedMenu(bar, name, caption);
    bar->addMenu(menu);
    return menu;
}

QMenu* addSubmenu(QMenu* menu, const QString& name, const QString& caption)
{
    QMenu* submenu = namedMenu(menu, name, caption);
    menu->addMenu(submenu);
    return submenu;
}

QAction* addItem(QMenu* menu, const QString& name, const QString& caption)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    return item;
}

QAction* addItem(QMenu* menu, const QString& name, const QString& caption,
                 const QKeySequence& shortcut)
{
    QAction* item = addItem(menu, name, caption);
    item->setShortcut(shortcut);
    return item;
}

QAction* addSeparator(QMenu* menu, const QString& name)
{
    QAction* separator = menu->addSeparator();
    separator->setObjectName(name);
    return separator;
}

MenuItemArray::MenuItemArray(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name)
{
    setObjectName(name);
}

QAction* MenuItemArray::add(QMenu* menu, const QString& caption)
{
    const int index = count();
    QAction* item = addItem(menu, m_name, caption);
    item->setProperty(IndexProperty, index);
    m_items.append(item);
    return item;
}

} // namespace varnet::platform
