#include "ui/common/FramedRow.h"

#include "platform/EventPump.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

namespace FramedRow {

namespace {

void Select(QAbstractItemView& view)
{
    QItemSelectionModel* selection = view.selectionModel();
    if (!selection || !view.model() || !view.hasFocus())
        return;
    const QModelIndex current = view.currentIndex();
    const QModelIndexList selected = selection->selectedRows();
    if (!selected.isEmpty()) {
        if (!current.isValid() || !selection->isRowSelected(current.row(), current.parent()))
            selection->setCurrentIndex(selected.first(), QItemSelectionModel::NoUpdate);
        return;
    }
    // The view frames its current row whenever it has the focus (Qt makes the first row
    // current as the focus arrives). Once the keyboard has moved the focus in the window, the
    // user works by keys and the framed row becomes the selected one; before that, a frame on
    // a row that Return does not act on misleads, so none is shown.
    if (!view.window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
        if (current.isValid())
            selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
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
