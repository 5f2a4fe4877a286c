/*
 * Creates the program's start window; it is returned hidden and without a parent, so showing and
 * deleting it are left to the caller.
 */
#include "forms.h"

#include <QMainWindow>

namespace varnet::forms {

QWidget* CreateStartWindow()
{
    auto* window = new QMainWindow;
    window->setObjectName(QStringLiteral("MainForm"));
    window->setWindowTitle(QStringLiteral("Varnet 1.0"));
    return window;
}

} // namespace varnet::forms
