#pragma once
// Where a window opens on a screen that may be smaller than the window was
// designed for (a large scale factor on a small screen): inside the
// screen's available area, shrunk to it where needed but never below the
// window's minimum, and never above or left of the area, so that its title
// bar and the top of its client area stay within reach.
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The frame a window manager draws around the client area, as the
// program's home system draws it at 96 dots per inch (the main window's
// 696 × 538 around its 688 × 504): a guess before the window is shown, and
// more than most frames take.
inline constexpr QMargins DesignedFrame{4, 30, 4, 4};

// The client area of a window designed at `designed`, with the `minimum`
// its layout allows, framed by `frame`, opened on `area`: the designed
// size where the area holds it, centred on the area.
QRect fitOnScreen(QSize designed, QSize minimum, QMargins frame, QRect area);

// Resizes and moves the top-level `window` so: designed at `designed`, on
// the available area of the screen it opens on.
void openOnScreen(QWidget *window, QSize designed);
