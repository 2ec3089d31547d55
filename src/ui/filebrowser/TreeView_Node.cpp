/*
 * Keeps a tree of server files in which each parent owns its children and each child knows its
 * holder and place. Adding, removing and sorting finish by renumbering through Place, because the
 * item model builds its indexes from those numbers. A node made for a file also registers itself
 * as that file's observer, and must be unregistered before it lets go of the file or dies. No view
 * is told of changes made here, so a tree on display is changed through the model.
 */
#include "ui/filebrowser/TreeView_Node.h"

#include "common/MessageDialog.h"
#include "ui/filebrowser/FileIconPicture.h"

#include <algorithm>

TreeView_Node::TreeView_Node(bool container) : container(container) {}

TreeView_Node::TreeView_Node(const FileClassPtr& file) : m_FileClass(file)
{
    if (!file)
        return;
    // Takes over the open state the file already has, so a node made anew for the same file starts
    // with it.
    expanded = file->Expand();
    file->AddRefreshControl(this);
    if (file->Directory())
        container = true;
}

TreeView_Node::~TreeView_Node()
{
    // Observer lists hold plain pointers: leave none behind.
    if (m_FileClass)
        m_FileClass->RemovRefreshControl(this);
    for (const TreeView_NodePtr& child : children) {
        child->RemovRefreshControl(this);
        // A child may outlive this node when someone else holds it, so its plain back link is
        // cleared. The check spares a child that has since been placed under another holder.
        if (child->m_Holder == this) {
            child->m_Holder = nullptr;
            child->m_Position = -1;
        }
    }
}

// Renumbers from the given place to the end; places before it are unaffected. After place 1 of 4
// is taken out, the former 2 and 3 become 1 and 2.
void TreeView_Node::Place(qint64 from)
{
    for (auto i = size_t(std::max<qint64>(from, 0)); i < children.size(); ++i) {
        children[i]->m_Holder = this;
        children[i]->m_Position = qint64(i);
    }
}

void TreeView_Node::TakeOut(qint64 position)
{
    // A copy, not a reference: it keeps the child alive after erase drops the list's share.
    const TreeView_NodePtr child = children[size_t(position)];
    children.erase(children.begin() + position);
    child->m_Holder = nullptr;
    child->m_Position = -1;
    Place(position);
}

void TreeView_Node::AppendChild(const TreeView_NodePtr& child)
{
    if (!child || !container || child.get() == this)
        return;
    // Sets the depth of the child alone; nodes already below it keep theirs.
    child->Depth(m_Depth + 1);
    children.push_back(child);
    Place(qint64(children.size()) - 1);
}

void TreeView_Node::InsertChild(qint64 position, const TreeView_NodePtr& child)
{
    if (!child || !container || child.get() == this)
        return;
    const auto at = std::clamp<qint64>(position, 0, CountChildren());
    child->Depth(m_Depth + 1);
    children.insert(children.begin() + at, child);
    Place(at);
}

void TreeView_Node::ChildrenCheck()
{
    // Runs backwards so that a removal shifts only places already checked. The children dropped
    // here keep their file and observer link, unlike those that go through Detach.
    for (qint64 i = CountChildren() - 1; i >= 0; --i) {
        const FileClassPtr& file = children[size_t(i)]->m_FileClass;
        if (!file || file->Deleted())
            TakeOut(i);
    }
    OrderChildrenByName();
}

void TreeView_Node::OrderChildrenByName()
{
    std::stable_sort(children.begin(), children.end(),
                     [](const TreeView_NodePtr& a, const TreeView_NodePtr& b) {
                         return a->GetName().compare(b->GetName(), Qt::CaseInsensitive) < 0;
                     });
    // Sorting moves the pointers only, so all stored places must be written again.
    Place(0);
}

bool TreeView_Node::ContainsNode(const TreeView_NodePtr& node, bool deeper) const
{
    if (!node)
        return false;
    for (const TreeView_NodePtr& child : children) {
        if (child == node || child->m_FileClass == node->m_FileClass)
            return true;
    }
    if (deeper) {
        for (const TreeView_NodePtr& child : children) {
            // Passing false ends the search at the grandchildren.
            if (child->ContainsNode(node, false))
                return true;
        }
    }
    return false;
}

bool TreeView_Node::TakeDragOver()
{
    const bool mark = m_DragOver;
    m_DragOver = false;
    return mark;
}

qint64 TreeView_Node::FileStatus()
{
    MessageDialog::Inform(QStringLiteral("???"));
    return 0;
}

TreeView_NodePtr TreeView_Node::GetChild(qint64 index) const
{
    if (index < 1 || index > CountChildren())
        return nullptr;
    return children[size_t(index - 1)];
}

TreeView_NodePtr TreeView_Node::GetNextChild(const TreeView_NodePtr& after) const
{
    if (!after)
        return children.empty() ? nullptr : children.front();
    if (after->m_Holder != this)
        return nullptr;
    // Positions count from 0 and GetChild from 1, so the next one is position + 2: after the first
    // child (0) comes GetChild(2). Past the last child that gives nullptr.
    return GetChild(after->m_Position + 2);
}

QString TreeView_Node::GetName() const
{
    return m_FileClass ? m_FileClass->Name()->Text() : QString();
}

bool TreeView_Node::IsExpanded() const
{
    return m_FileClass ? m_FileClass->Expand() : expanded;
}

TreeView_NodePtr TreeView_Node::ParentOf(const TreeView_NodePtr& node)
{
    if (!node || !node->m_Holder)
        return nullptr;
    // The holder answers when it is this node or lies below it.
    for (TreeView_Node* up = node->m_Holder; up; up = up->m_Holder) {
        if (up == this)
            return node->m_Holder->shared_from_this();
    }
    return nullptr;
}

void TreeView_Node::Detach(const TreeView_NodePtr& child)
{
    // Unregisters first, as the file is the only way to the observer list; once it is null the
    // destructor no longer does this.
    if (child->m_FileClass)
        child->m_FileClass->RemovRefreshControl(child.get());
    child->m_FileClass = nullptr;
}

void TreeView_Node::RemoveAllChildNodes()
{
    // Taking from the end leaves nothing to renumber. Anyone still holding a removed child finds
    // it without a file.
    for (qint64 i = CountChildren() - 1; i >= 0; --i) {
        Detach(children[size_t(i)]);
        TakeOut(i);
    }
}

void TreeView_Node::RemoveNode(qint64 index)
{
    if (index < 1 || index > CountChildren())
        return;
    Detach(children[size_t(index - 1)]);
    TakeOut(index - 1);
}

void TreeView_Node::RemoveNode(const TreeView_NodePtr& node)
{
    if (!node)
        return;
    for (qint64 i = 0; i < CountChildren();) {
        const TreeView_NodePtr child = children[size_t(i)];
        if (child == node) {
            Detach(child);
            TakeOut(i);
            // The index stays, because the next child has moved into this place. The search goes
            // on after a match and also enters the other children.
            continue;
        }
        child->RemoveNode(node);
        ++i;
    }
}

void TreeView_Node::SetChildExpanded(bool value)
{
    if (!container)
        return;
    expanded = value;
    if (m_FileClass) {
        m_FileClass->Expand(value);
        m_FileClass->SubFileClassesExpand(value);
    }
}

void TreeView_Node::SetContainer(bool value)
{
    container = value;
    if (!value) {
        // The back links are cleared while the list still reaches the children, since some may
        // live on elsewhere.
        for (const TreeView_NodePtr& child : children) {
            child->m_Holder = nullptr;
            child->m_Position = -1;
        }
        children.clear();
        expanded = false;
    }
}

void TreeView_Node::SetExpanded(bool value)
{
    if (!container)
        return;
    expanded = value;
    if (m_FileClass)
        m_FileClass->Expand(value);
}

const QIcon* TreeView_Node::Thumbnail() const
{
    return m_FileClass ? FileIconPicture(m_FileClass->Icon()) : nullptr;
}

void TreeView_Node::RefreshControlEvent()
{
    // Changes the flag only: unlike SetContainer(false), this keeps the child nodes. While the
    // flag is false, AppendChild and InsertChild do nothing.
    if (m_FileClass)
        isContainer(m_FileClass->SubFileClassesCount() > 0);
}
