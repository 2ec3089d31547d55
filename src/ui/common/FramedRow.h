#pragma once

#include <Qt>

class QAbstractItemView;

// The row that shows the focus frame is the row that Return, F2 and the arrows act on.
namespace FramedRow {

// Called as the focus arrives in a list whose rows show the focus frame. With a selection,
// the frame moves onto it. Without one: when Tab brought the focus, the framed row (the first
// when none is) becomes the selected row; when it came any other way (a load, a message that
// closed, the window's activation), no row is framed, so the first arrow key starts at the
// top and nothing is chosen for the user. A mouse press chooses its own row and is left alone.
void SelectOnFocus(QAbstractItemView& view, Qt::FocusReason reason);

} // namespace FramedRow
