#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>

namespace varnet::platform {

QRect twipsRect(int left, int top, int width, int height)
{
    return {twips(left), twips(top), twips(width), twips(height)};
}

void placeTwips(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(twipsRect(left, top, width, height));
}

int widthTwips(const QWidget* widget) { return toTwips(widget->width()); }
int heightTwips(const QWidget* widget) { return toTwips(widget->height()); }

QSize screenSizeTwips(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all the result is a default QSize, which is invalid (-1 by -1), not zero.
    if (!screen)
        return {};
    const QSize size = screen->geometry().size();
    return {toTwips(size.width()), toTwips(size.height())};
}

} // namespace varnet::platform
