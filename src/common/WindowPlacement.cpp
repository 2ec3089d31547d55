/*
 * Computes a wished position from the main window, then corrects each axis on its own against the
 * available area.
 */
#include "common/WindowPlacement.h"

namespace WindowPlacement {

QPoint OverMainWindow(const QRect& mainWindow, const QSize& own, const QRect& available)
{
    int top = mainWindow.top() + 23;
    // Centred in floating point, the fraction cut toward zero.
    int left = mainWindow.left() + int((double(mainWindow.width()) - double(own.width())) / 2.0);
    // Summed by hand because QRect::bottom() and right() give the last pixel inside, one less than
    // this edge.
    const int availableBottom = available.top() + available.height();
    const int availableRight = available.left() + available.width();

    // Example: a wished top of 123 with height 600 and a bottom edge at 700 becomes 100.
    if (available.top() + 28 <= top) {
        if (availableBottom < top + own.height())
            top = availableBottom - own.height();
    } else {
        top = available.top() + 28;
    }
    if (available.left() <= left) {
        if (availableRight < left + own.width())
            left = availableRight - own.width();
    } else {
        left = available.left();
    }
    return {left, top};
}

} // namespace WindowPlacement
