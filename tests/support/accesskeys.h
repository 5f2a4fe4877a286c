#pragma once

// The access keys of a window: the letter after '&' in the captions of its
// labels that lead to a control, its buttons and check boxes, its frames and
// the menus of its menu bar, which Alt and the letter reach from anywhere in
// the window; and, each on its own, the items of every menu. A key taken twice
// in one of them reaches only one of its controls.
//
//   QCOMPARE(accessKeyClashes(form.get()), QStringList());

#include <QString>
#include <QStringList>

class QWidget;

namespace varnet::testing {

// The access key of a caption ("&Card:" gives 'C'; "&&" is an ampersand and no
// key), in upper case; a null character for none.
QChar accessKeyOf(const QString& caption);

// Each key taken more than once in the window or in one of its menus, as
// "'C' in ImportForm: Label2 \"&Card:\", CancelBtn \"&Cancel\"". Controls of
// another window the window owns (a dialog it opens) are that window's.
QStringList accessKeyClashes(const QWidget* window);

} // namespace varnet::testing
