#include "forms/statement/panelframe.h"

#include "platform/controls.h"
#include "platform/look.h"
#include "platform/twips.h"

namespace varnet::forms {

using namespace platform;

Frame* addFrame(QWidget* parent, const QString& name, const QString& caption, int left, int top,
                int width, int height)
{
    auto* frame = addControl<Frame>(parent, name, left, top, width, height);
    frame->setTitle(caption);
    setBackColor(frame, colorFromBgr(PanelGrey));
    return frame;
}

} // namespace varnet::forms
