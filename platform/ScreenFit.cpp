#include "platform/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QRect fitOnScreen(QSize designed, QSize minimum, QMargins frame, QRect area)
{
    const int width = std::max(minimum.width(), std::min(designed.width(), area.width() - frame.left() - frame.right()));
    const int height =
        std::max(minimum.height(), std::min(designed.height(), area.height() - frame.top() - frame.bottom()));
    // Centred; a window larger than the area (its minimum does not fit)
    // keeps its top left corner on the area's.
    const int outerWidth = width + frame.left() + frame.right();
    const int outerHeight = height + frame.top() + frame.bottom();
    const int x = area.x() + std::max(0, (area.width() - outerWidth) / 2) + frame.left();
    const int y = area.y() + std::max(0, (area.height() - outerHeight) / 2) + frame.top();
    return {x, y, width, height};
}

void openOnScreen(QWidget *window, QSize designed)
{
    const QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        window->resize(designed);
        return;
    }
    // A window of fixed size keeps it; it is placed all the same.
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    const QRect place = fitOnScreen(designed, minimum, DesignedFrame, screen->availableGeometry());
    window->resize(place.size());
    // A top-level window's position is its frame's.
    window->move(place.topLeft() - QPoint(DesignedFrame.left(), DesignedFrame.top()));
}
