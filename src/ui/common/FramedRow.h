#pragma once

#include <Qt>

class QAbstractItemView;

// The row that shows the focus frame is the row that Return, F2 and the arrows act on.
namespace FramedRow {

// Called as the focus arrives in a list whose rows show the focus frame (the keyboard has
// moved the focus in its window): with nothing selected, the framed row (the first without
// one) becomes the selected row; with a selection, the frame moves onto it. A mouse press
// chooses its own row and is left alone.
void SelectOnFocus(QAbstractItemView& view, Qt::FocusReason reason);

} // namespace FramedRow
