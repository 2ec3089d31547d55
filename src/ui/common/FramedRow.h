#pragma once

#include <Qt>

class QAbstractItemView;

// The row that shows the focus frame is the row that Return, F2 and the arrows act on.
namespace FramedRow {

// Called as the focus arrives in a list whose rows show the focus frame. With a selection,
// the frame moves onto it. Without one: once the keyboard has moved the focus in the window
// (Tab), the framed row (the first when none is) becomes the selected row; before that (the
// focus came from a load, a message that closed, the window's activation) no row is framed,
// so the first arrow key starts at the top. A mouse press chooses its own row and is left
// alone.
void SelectOnFocus(QAbstractItemView& view, Qt::FocusReason reason);

} // namespace FramedRow
