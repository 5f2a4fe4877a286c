#include "tests/support/accesskeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QWidget>

#include <map>
#include <utility>
#include <vector>

namespace varnet::testing {

QChar accessKeyOf(const QString& caption)
{
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].toUpper();
    }
    return {};
}

namespace {

// The captions of one scope of keys, each with the name of what carries it.
using Captions = std::vector<std::pair<QString, QString>>;

QString nameOf(const QObject* object)
{
    const QString name = object->objectName();
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name;
}

void addActions(Captions& captions, const QList<QAction*>& actions)
{
    for (const QAction* action : actions)
        if (!action->isSeparator() && !action->text().isEmpty())
            captions.emplace_back(nameOf(action), action->text());
}

void clashesIn(QStringList& clashes, const QString& scope, const Captions& captions)
{
    std::map<QChar, QStringList> owners;
    for (const auto& [owner, caption] : captions) {
        const QChar key = accessKeyOf(caption);
        if (!key.isNull())
            owners[key].append(QStringLiteral("%1 \"%2\"").arg(owner, caption));
    }
    for (const auto& [key, named] : owners)
        if (named.size() > 1)
            clashes.append(QStringLiteral("'%1' in %2: %3").arg(key).arg(scope, named.join(u", ")));
}

} // namespace

QStringList accessKeyClashes(const QWidget* window)
{
    QStringList clashes;
    Captions captions;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        if (widget->window() != window)
            continue; // a menu, or a dialog of the window's own
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->buddy())
                captions.emplace_back(nameOf(label), label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            captions.emplace_back(nameOf(button), button->text());
        } else if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
            captions.emplace_back(nameOf(frame), frame->title());
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                captions.emplace_back(nameOf(tabs), tabs->tabText(i));
        } else if (const auto* bar = qobject_cast<const QMenuBar*>(widget)) {
            addActions(captions, bar->actions());
        }
    }
    clashesIn(clashes, nameOf(window), captions);
    for (const QMenu* menu : window->findChildren<QMenu*>()) {
        Captions items;
        addActions(items, menu->actions());
        clashesIn(clashes, nameOf(menu), items);
    }
    return clashes;
}

} // namespace varnet::testing
