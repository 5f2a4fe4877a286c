#pragma once

// The grey frames the statement window and its entry dialog group their boxes
// in. The labels in them are left transparent, so that they take the frame's
// face as the style draws it.

#include <QString>

class QWidget;

namespace varnet::platform {
class Frame;
} // namespace varnet::platform

namespace varnet::forms {

// A grey frame titled `caption` at (left, top), width by height twips, in
// `parent`.
platform::Frame* addFrame(QWidget* parent, const QString& name, const QString& caption, int left,
                          int top, int width, int height);

} // namespace varnet::forms
