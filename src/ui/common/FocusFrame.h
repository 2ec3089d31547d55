#pragma once

#include <QRect>

class QPainter;
class QWidget;

// The style's focus rectangle, for controls whose own painting shows no focus: a check box
// without a caption, a default button (whose frame looks the same with and without the
// focus), a list without a current row.
namespace FocusFrame {

// Draws it at rect, in the painter's coordinates, while the widget has the focus (as the
// style draws it: after the keyboard has moved the focus in the window).
void Paint(QPainter& painter, const QWidget& widget, const QRect& rect);

// Draws it over the widget's own painting, inside its edge, from now on.
void Install(QWidget* widget);

} // namespace FocusFrame
