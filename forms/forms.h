#pragma once

class QWidget;

namespace varnet::forms {

// The window the program starts with.
QWidget* CreateStartWindow();

} // namespace varnet::forms
