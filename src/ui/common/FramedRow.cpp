#include "ui/common/FramedRow.h"

#include "platform/EventPump.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace FramedRow {

namespace {

void Select(QAbstractItemView& view)
{
    QItemSelectionModel* selection = view.selectionModel();
    // The style frames the current row once the keyboard has moved the focus in the window;
    // before that no row shows a frame and the selection stays as the mouse left it.
    if (!selection || !view.model() || !view.hasFocus() ||
        !view.window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    const QModelIndex current = view.currentIndex();
    const QModelIndexList selected = selection->selectedRows();
    if (!selected.isEmpty()) {
        if (!current.isValid() || !selection->isRowSelected(current.row(), current.parent()))
            selection->setCurrentIndex(selected.first(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex framed = current.isValid() ? current : view.model()->index(0, 0);
    if (framed.isValid())
        selection->setCurrentIndex(framed, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace

void SelectOnFocus(QAbstractItemView& view, Qt::FocusReason reason)
{
    if (reason == Qt::MouseFocusReason)
        return;
    // A selection is an action of the list's owner (it may ask the service): never inside a
    // wait, where the focus may arrive with the window's activation.
    EventPump::OutsideWaits(&view, [list = &view] { Select(*list); });
}

} // namespace FramedRow
