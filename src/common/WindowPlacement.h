#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a window opened over the main window goes (the delivery-date window, the transfer
// window, the job wizard): 23 pixels below the main window's top, centred over it, then
// kept on the available screen area: not above its top + 28 and not left of its left edge,
// moved up or left where it would pass the bottom or right edge.
namespace WindowPlacement {

// mainWindow and the result are content areas (without the window frame).
QPoint OverMainWindow(const QRect& mainWindow, const QSize& own, const QRect& available);

} // namespace WindowPlacement
