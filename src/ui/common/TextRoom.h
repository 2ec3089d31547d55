#pragma once

#include <QRect>

class QWidget;

// Where a control draws its caption, by the style in use: inside a button's frame, beside a
// check box's indicator, within a label's margins, inside a text field's frame. A caption
// is whole when its width and height fit in this rectangle.
namespace TextRoom {

QRect Of(const QWidget* control);

} // namespace TextRoom
