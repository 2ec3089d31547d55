#pragma once

#include "ui/filebrowser/TreeView_Node.h"

#include <QAbstractItemModel>
#include <QList>
#include <QStringList>

// The item model of the server file tree: each index points at its node directly, so the
// view and the painting find a row's node without walking the tree. Rows carry no text:
// the delegate paints them from the node's file. Every change of the node tree goes
// through the operations below so that the view follows it.
class TreeView_Model : public QAbstractItemModel {
    Q_OBJECT
  public:
    static constexpr int ColumnCount = 3; // name, modification date, size

    explicit TreeView_Model(QObject* parent = nullptr);

    TreeView_NodePtr Root() const { return m_root; }
    // Replaces the whole tree.
    void SetRoot(const TreeView_NodePtr& root);
    // Appends the nodes under a container node of the tree.
    void AppendChildren(const TreeView_NodePtr& node, const QList<TreeView_NodePtr>& nodes);
    // Inserts one node under a container node of the tree before its child at position.
    void InsertChild(const TreeView_NodePtr& node, qint64 position, const TreeView_NodePtr& child);
    // Takes every child of a node of the tree out (RemoveAllChildNodes).
    void RemoveChildren(const TreeView_NodePtr& node);
    void SetHeaderTexts(const QStringList& texts);
    // The node's file changed: its row is painted anew.
    void RowChanged(const TreeView_Node* node);

    // The node of an index; nullptr for the invalid index and for foreign indexes.
    TreeView_Node* NodeAt(const QModelIndex& index) const;
    TreeView_NodePtr NodePtrAt(const QModelIndex& index) const;
    // The index of a node in the tree; invalid for the root and for nodes outside the tree.
    QModelIndex IndexOf(const TreeView_Node* node, int column = 0) const;
    // Whether the node hangs below the current root.
    bool InTree(const TreeView_Node* node) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

  private:
    TreeView_Node* NodeOrRoot(const QModelIndex& parent) const;

    TreeView_NodePtr m_root;
    QStringList m_headers;
};
