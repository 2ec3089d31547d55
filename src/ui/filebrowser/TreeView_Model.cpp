/*
 * Presents the node tree to Qt's views by storing a plain node pointer in each index. Going down,
 * index reads the holder's child list; going up, parent and IndexOf use the holder and position
 * kept in the node, so neither searches among siblings. The root has no index of its own: the
 * invalid index stands for it in both directions. Structural changes are made between the begin
 * and end calls of QAbstractItemModel, so that views drop or shift their indexes before a node
 * pointer goes stale.
 */
#include "ui/filebrowser/TreeView_Model.h"

#include <algorithm>

TreeView_Model::TreeView_Model(QObject* parent)
    : QAbstractItemModel(parent), m_root(std::make_shared<TreeView_Node>(true)), m_headers(ColumnCount)
{
}

void TreeView_Model::SetRoot(const TreeView_NodePtr& root)
{
    beginResetModel();
    // The old root may die here and take its nodes with it, which is why the reset is announced
    // first. A null root becomes an empty container, so m_root is never null.
    m_root = root ? root : std::make_shared<TreeView_Node>(true);
    endResetModel();
}

void TreeView_Model::AppendChildren(const TreeView_NodePtr& node, const QList<TreeView_NodePtr>& nodes)
{
    if (!node || !node->IsContainer() || nodes.isEmpty() || !InTree(node.get()))
        return;
    const QModelIndex parent = IndexOf(node.get());
    const int first = int(node->CountChildren());
    // Qt wants the first and last new row, both inclusive: 3 nodes added to 2 children are rows 2
    // to 4. An empty list would give a last row before the first, hence the early return. The list
    // must hold neither null nor the node itself, because AppendChild skips those and the
    // announced count would not match.
    beginInsertRows(parent, first, first + int(nodes.size()) - 1);
    for (const TreeView_NodePtr& child : nodes)
        node->AppendChild(child);
    endInsertRows();
}

void TreeView_Model::InsertChild(const TreeView_NodePtr& node, qint64 position, const TreeView_NodePtr& child)
{
    if (!node || !node->IsContainer() || !child || !InTree(node.get()))
        return;
    // Clamped before the announcement so that the view hears the row really used: with 3 children,
    // position 9 becomes 3 and -1 becomes 0.
    const int at = int(std::clamp<qint64>(position, 0, node->CountChildren()));
    beginInsertRows(IndexOf(node.get()), at, at);
    node->InsertChild(at, child);
    endInsertRows();
}

void TreeView_Model::RemoveChildren(const TreeView_NodePtr& node)
{
    // A node outside the tree is emptied without signals, since no view has rows for it; an empty
    // node has no row range to announce.
    if (!node || node->CountChildren() == 0 || !InTree(node.get())) {
        if (node)
            node->RemoveAllChildNodes();
        return;
    }
    beginRemoveRows(IndexOf(node.get()), 0, int(node->CountChildren()) - 1);
    node->RemoveAllChildNodes();
    endRemoveRows();
}

void TreeView_Model::SetHeaderTexts(const QStringList& texts)
{
    m_headers = texts;
    // Pads or cuts the list to the column count, whatever number of texts was given.
    m_headers.resize(ColumnCount);
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

TreeView_Node* TreeView_Model::NodeAt(const QModelIndex& index) const
{
    // Another model's internal pointer need not be a node, so the owner is checked before the
    // cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<TreeView_Node*>(index.internalPointer());
}

TreeView_NodePtr TreeView_Model::NodePtrAt(const QModelIndex& index) const
{
    TreeView_Node* node = NodeAt(index);
    return node ? node->shared_from_this() : nullptr;
}

bool TreeView_Model::InTree(const TreeView_Node* node) const
{
    // Climbs the holder links, so the cost is the node's depth and not the tree's size. The root
    // itself counts as inside, which lets children be added to it.
    for (const TreeView_Node* up = node; up; up = up->Holder()) {
        if (up == m_root.get())
            return true;
    }
    return false;
}

QModelIndex TreeView_Model::IndexOf(const TreeView_Node* node, int column) const
{
    // The invalid index for the root is what the insert and remove calls need as the parent of
    // top-level rows.
    if (!node || node == m_root.get() || !InTree(node))
        return {};
    return createIndex(int(node->Position()), column, const_cast<TreeView_Node*>(node));
}

TreeView_Node* TreeView_Model::NodeOrRoot(const QModelIndex& parent) const
{
    // A valid index of another model gives nullptr, not the root, so callers must check.
    return parent.isValid() ? NodeAt(parent) : m_root.get();
}

QModelIndex TreeView_Model::index(int row, int column, const QModelIndex& parent) const
{
    // Only column 0 has children, as Qt's views expect; parent therefore answers column 0 indexes
    // too.
    if (column < 0 || column >= ColumnCount || (parent.isValid() && parent.column() != 0))
        return {};
    const TreeView_Node* holder = NodeOrRoot(parent);
    if (!holder || row < 0 || row >= holder->CountChildren())
        return {};
    return createIndex(row, column, holder->Children()[size_t(row)].get());
}

QModelIndex TreeView_Model::parent(const QModelIndex& child) const
{
    const TreeView_Node* node = NodeAt(child);
    if (!node)
        return {};
    const TreeView_Node* holder = node->Holder();
    if (!holder || holder == m_root.get())
        return {};
    return createIndex(int(holder->Position()), 0, const_cast<TreeView_Node*>(holder));
}

int TreeView_Model::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    const TreeView_Node* node = NodeOrRoot(parent);
    return node ? int(node->CountChildren()) : 0;
}

int TreeView_Model::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

bool TreeView_Model::hasChildren(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return false;
    const TreeView_Node* node = NodeOrRoot(parent);
    // A folder shows its disclosure control before its contents are loaded.
    return node && (node->IsContainer() || node->CountChildren() > 0);
}

QVariant TreeView_Model::data(const QModelIndex& index, int role) const
{
    // The rows are painted by the delegate; only the date's whole text is told here.
    if (role != Qt::ToolTipRole || index.column() != 1)
        return {};
    const TreeView_Node* node = NodeAt(index);
    const FileClassPtr file = node ? node->FileClass() : nullptr;
    return file ? QVariant(file->LastWriteTime().DateTimeDisplayString()) : QVariant();
}

QVariant TreeView_Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return m_headers.value(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (section == 2 ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

Qt::ItemFlags TreeView_Model::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TreeView_Model::RowChanged(const TreeView_Node* node)
{
    // A node outside the tree gives an invalid index and no signal.
    const QModelIndex first = IndexOf(node, 0);
    if (first.isValid())
        emit dataChanged(first, IndexOf(node, ColumnCount - 1));
}
