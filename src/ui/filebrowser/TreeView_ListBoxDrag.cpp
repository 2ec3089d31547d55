// Files dragged from the desktop over the tree list: the selection shows the folder that a
// drop at the pointer would go into. Only local files are taken; nothing pumps events here.
#include "common/AppFlags.h"
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/filebrowser/TreeView_Model.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>

namespace {

bool CarriesLocalFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return true;
    return false;
}

} // namespace

void TreeView_ListBox::dragEnterEvent(QDragEnterEvent* event)
{
    if (!CarriesLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    mouseInside = true;
    selectionModel()->clearSelection();
    viewport()->update();
    event->acceptProposedAction();
}

void TreeView_ListBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (!CarriesLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    // A drop is never refused here; the panel decides what it takes.
    event->acceptProposedAction();
    // A move delivered here is over the tree, whatever the crossing events said last: the
    // pointer's leave to the window the drag began in may be handled after the drag came in.
    if (AppFlags::DisableAction())
        return;
    DragOverRow(DisplayRowAt(event->position().toPoint().y()));
}

void TreeView_ListBox::DragOverRow(qint64 row)
{
    viewport()->update();
    m_iMouseInRow = row;
    const TreeView_NodePtr node = GetNodeAtRow(row);
    if (!node)
        return;
    const FileClassPtr file = node->FileClass();
    if (!file)
        return;
    if (file->Directory() && !file->ReadOnly())
        SelectNode(node);
    else if (file->ParentFolder() && node->Parent())
        SelectNode(node->Parent());
    else
        selectionModel()->clearSelection();
}

void TreeView_ListBox::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The selection stays: it is what a drop finds.
    mouseInside = false;
    event->accept();
}

void TreeView_ListBox::dropEvent(QDropEvent* event)
{
    if (!CarriesLocalFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The drop's own point names its folder: the last move over that row may have come while an
    // action ran, when the selection does not follow the pointer.
    if (!AppFlags::DisableAction())
        DragOverRow(DisplayRowAt(event->position().toPoint().y()));
    emit DropObject(event->mimeData()->urls());
}

QRect TreeView_ListBox::NameCellRect(const TreeView_NodePtr& node) const
{
    if (!node || GetNodeRow(node) < 0)
        return {};
    return visualRect(m_model->IndexOf(node.get(), 0));
}

void TreeView_ListBox::ScrollToNode(const TreeView_NodePtr& node)
{
    if (node && GetNodeRow(node) >= 0)
        scrollTo(m_model->IndexOf(node.get(), 0));
}
