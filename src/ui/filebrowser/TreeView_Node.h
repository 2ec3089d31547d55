#pragma once

#include "model/FileClass.h"
#include "model/RefreshControl.h"

#include <QIcon>
#include <QString>
#include <memory>
#include <vector>

class TreeView_Node;
using TreeView_NodePtr = std::shared_ptr<TreeView_Node>;

// One node of the server file tree: a server file, its child nodes in display order, its
// depth and whether it is open. A node owns its children; the links back (Parent, the
// holder) never keep a node alive. Child positions count from 1 in the operations below.
class TreeView_Node : public RefreshControl, public std::enable_shared_from_this<TreeView_Node> {
  public:
    // A node without a file (the tree list's root is made with true).
    explicit TreeView_Node(bool container);
    // A node showing the file; a container when the file is a folder.
    explicit TreeView_Node(const FileClassPtr& file);
    ~TreeView_Node() override;

    // Adds the child at the end (only to a container) one level deeper than this node.
    void AppendChild(const TreeView_NodePtr& child);
    // Adds the child before the child at position (from 0; the end when beyond it).
    void InsertChild(qint64 position, const TreeView_NodePtr& child);
    // Drops children without a file or whose file is deleted, then orders by name.
    void ChildrenCheck();
    // Stable order by name, without regard to case.
    void OrderChildrenByName();
    // Whether the node, or a node of the same file, is a child (with deeper, a grandchild).
    bool ContainsNode(const TreeView_NodePtr& node, bool deeper) const;
    qint64 CountChildren() const { return qint64(children.size()); }
    qint64 GetChildCount() const { return CountChildren(); }
    qint64 Depth() const { return m_Depth; }
    void Depth(qint64 value) { m_Depth = value; }
    // Marks the node as dragged over; TakeDragOver answers the mark and clears it.
    void DragOver() { m_DragOver = true; }
    bool TakeDragOver();
    FileClassPtr FileClass() const { return m_FileClass; }
    // Changes no observer link.
    void FileClass(const FileClassPtr& file) { m_FileClass = file; }
    // A placeholder that shows "???" and answers 0.
    qint64 FileStatus();
    TreeView_NodePtr GetChild(qint64 index) const;
    TreeView_NodePtr GetNextChild(const TreeView_NodePtr& after) const;
    QString GetName() const;
    bool IsContainer() const { return container; }
    void isContainer(bool value) { container = value; }
    // The file's open state; the node's own for a node without a file.
    bool IsExpanded() const;
    // The node under which this one was made when its folder was opened.
    TreeView_NodePtr Parent() const { return m_Parent.lock(); }
    void Parent(const TreeView_NodePtr& node) { m_Parent = node; }
    // This node or the descendant whose children hold the node; nullptr when none does.
    TreeView_NodePtr ParentOf(const TreeView_NodePtr& node);
    void RemoveAllChildNodes();
    void RemoveNode(qint64 index);
    void RemoveNode(const TreeView_NodePtr& node);
    void SetChildExpanded(bool value);
    // false also empties the children (nothing detached) and closes the node.
    void SetContainer(bool value);
    void SetExpanded(bool value);
    // The file's icon picture; nullptr without a file.
    const QIcon* Thumbnail() const;

    // For the item model: the node whose children hold this one, and the place there
    // (from 0); nullptr and -1 while the node is in no list.
    TreeView_Node* Holder() const { return m_Holder; }
    qint64 Position() const { return m_Position; }
    const std::vector<TreeView_NodePtr>& Children() const { return children; }

  protected:
    // Event_RefreshControl: a container exactly when the file has children.
    void RefreshControlEvent() override;

  private:
    // Takes the child's file and its observer link away.
    void Detach(const TreeView_NodePtr& child);
    void Place(qint64 from);
    void TakeOut(qint64 position);

    std::vector<TreeView_NodePtr> children;
    bool container = false;
    bool expanded = false;
    qint64 m_Depth = 0;
    bool m_DragOver = false;
    FileClassPtr m_FileClass;
    std::weak_ptr<TreeView_Node> m_Parent;
    TreeView_Node* m_Holder = nullptr;
    qint64 m_Position = -1;
};
