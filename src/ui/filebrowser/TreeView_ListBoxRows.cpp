// The row lookups of the tree list: display rows, counted from 0 down the shown tree.
#include "ui/filebrowser/TreeView_ListBox.h"
#include "ui/filebrowser/TreeView_Model.h"

#include <QHeaderView>
#include <QScrollBar>
#include <vector>

bool TreeView_ListBox::IsOpen(const TreeView_Node* node) const
{
    // A folder without child nodes counts as closed even when the view has it expanded, so Walk
    // never puts an empty level on its stack for it.
    return node->CountChildren() > 0 && isExpanded(m_model->IndexOf(node));
}

// Goes depth first with a stack of its own instead of recursion. With A open over A1 and A2,
// followed by B, the rows are A 0, A1 1, A2 2, B 3; with A closed, B is row 1. The callback must
// not change the tree, since references into the child lists are held across it.
qint64 TreeView_ListBox::Walk(const std::function<bool(const TreeView_NodePtr&, qint64)>& stop) const
{
    ++m_walks;
    const TreeView_NodePtr root = m_model->Root();
    if (!root)
        return -1;
    // Each level: the node whose children are being listed and the next place among them.
    std::vector<std::pair<const TreeView_Node*, size_t>> levels{{root.get(), 0}};
    qint64 row = 0;
    while (!levels.empty()) {
        auto& [holder, next] = levels.back();
        if (next >= holder->Children().size()) {
            levels.pop_back();
            continue;
        }
        // The place moves on before the level below is pushed: emplace_back may move the stack's
        // storage, after which holder and next must not be used.
        const TreeView_NodePtr& node = holder->Children()[next++];
        if (stop(node, row))
            return row;
        ++row;
        if (IsOpen(node.get()))
            levels.emplace_back(node.get(), 0);
    }
    return -1;
}

TreeView_NodePtr TreeView_ListBox::GetNodeAtRow(qint64 row) const
{
    if (row < 0)
        return nullptr;
    TreeView_NodePtr found;
    Walk([&](const TreeView_NodePtr& node, qint64 r) {
        if (r != row)
            return false;
        found = node;
        return true;
    });
    return found;
}

qint64 TreeView_ListBox::GetNodeRow(const TreeView_NodePtr& node) const
{
    if (!node)
        return -1;
    // Compares node identity, not the file. A node inside a closed folder has no row and gives -1.
    return Walk([&](const TreeView_NodePtr& n, qint64) { return n == node; });
}

qint64 TreeView_ListBox::GetNodeRowByFilePath(const QString& path) const
{
    return Walk([&](const TreeView_NodePtr& n, qint64) {
        const FileClassPtr file = n->FileClass();
        return file && file->StrPath().compare(path, Qt::CaseInsensitive) == 0;
    });
}

qint64 TreeView_ListBox::GetNodeRowByID(const QString& id) const
{
    return Walk([&](const TreeView_NodePtr& n, qint64) {
        const FileClassPtr file = n->FileClass();
        return file && file->FIleID()->Text().compare(id, Qt::CaseInsensitive) == 0;
    });
}

TreeView_NodePtr TreeView_ListBox::GetNodeByFilePath(const QString& path) const
{
    // One walk: the node is taken where the path is found.
    TreeView_NodePtr found;
    Walk([&](const TreeView_NodePtr& n, qint64) {
        const FileClassPtr file = n->FileClass();
        if (!file || file->StrPath().compare(path, Qt::CaseInsensitive) != 0)
            return false;
        found = n;
        return true;
    });
    return found;
}

qint64 TreeView_ListBox::RowCount() const
{
    qint64 count = 0;
    // Never stopping makes the walk visit each shown row, so the cost grows with the open part of
    // the tree.
    Walk([&](const TreeView_NodePtr&, qint64) {
        ++count;
        return false;
    });
    return count;
}

bool TreeView_ListBox::HasHeader() const
{
    return !isHeaderHidden();
}

qint64 TreeView_ListBox::ScrollPosition() const
{
    return m_rowHeight > 0 ? verticalOffset() / m_rowHeight : 0;
}

qint64 TreeView_ListBox::DisplayRowAt(int viewportY) const
{
    // The offset is added before dividing, so a partly scrolled top row is counted rightly: y 10
    // at offset 40 with 18 pixel rows gives 50 / 18 = 2. There is no upper bound; GetNodeAtRow
    // answers nullptr past the last row.
    return m_rowHeight > 0 ? (viewportY + verticalOffset()) / m_rowHeight : 0;
}

qint64 TreeView_ListBox::GetRow(qint64 y) const
{
    const qint64 h = m_rowHeight;
    if (h == 0)
        return ScrollPosition();
    // Here y includes the header, taken as one row high: y 60 with 18 pixel rows gives 42 / 18 =
    // 2, plus the top row.
    return (HasHeader() ? (y - h) / h : y / h) + ScrollPosition();
}

TreeView_NodePtr TreeView_ListBox::GetNodeAtMouseY(qint64 y) const
{
    return GetNodeAtRow(GetRow(y));
}

qint64 TreeView_ListBox::GetYByRow(qint64 row) const
{
    // Row 5 with 18 pixel rows and top row 2 gives 90 + 19 - 36 = 73.
    return row * m_rowHeight + 19 - ScrollPosition() * m_rowHeight;
}

TreeView_NodePtr TreeView_ListBox::ParentOf(const TreeView_NodePtr& node) const
{
    const TreeView_NodePtr root = m_model->Root();
    return root ? root->ParentOf(node) : nullptr;
}

qint64 TreeView_ListBox::RowDepth(qint64 row) const
{
    const TreeView_NodePtr node = GetNodeAtRow(row);
    if (!node)
        return 0;
    const TreeView_Node* root = m_model->Root().get();
    qint64 depth = 1;
    // Counts holders up to the root, so a top-level row has depth 1 and its child 2; 0 means no
    // such row.
    for (const TreeView_Node* up = node->Holder(); up && up != root; up = up->Holder())
        ++depth;
    return depth;
}
