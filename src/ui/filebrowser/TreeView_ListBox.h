#pragma once

#include "model/RefreshControl.h"
#include "ui/filebrowser/TreeView_Node.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QTreeView>
#include <QUrl>
#include <functional>

class TreeView_Model;
class TreeView_Delegate;

// The tree list of the server file browser: one order folder on the file store with three
// columns (name, modification date, size). The top level is read from the file service
// by ReloadRoot; a folder's rows are made anew, collapsed, each time it is opened.
//
// Rows are found by walking the shown tree (display rows count from 0, -1 is no row);
// whether a folder is open is always the view's own expanded state, so every lookup
// agrees with what the user sees. Painting goes from the index to the node directly.
class TreeView_ListBox : public QTreeView, public RefreshControl {
    Q_OBJECT
  public:
    // Answers whether a key was dealt with: key text, the selected nodes.
    using KeyPressHandler = std::function<bool(const QString&, const QList<TreeView_NodePtr>&)>;

    explicit TreeView_ListBox(QWidget* parent = nullptr);
    ~TreeView_ListBox() override;

    // Columns, header texts, row height; the list starts empty and disabled.
    void INIT();
    // The larger of 18 pixels and the text height of the list's font.
    void SetRowHeight();

    // Sets the folder and reloads it; an empty path empties the list, forgets the folder
    // and answers false. Another folder's rows go before the listing.
    bool ReloadRoot(const QString& path);
    // Reloads the current folder's top level from the file service (nothing without one).
    // False when it could not be listed: the rows shown then stay as they were.
    bool ReloadRoot();
    QString CurrentFolder() const { return m_currentFolder; }
    // Empties the list and the tree and disables the list; raises NoSelectedNode.
    void Clear();
    // Adds a node as the last top-level row unless it, or a node of its file, is there.
    // Asking for a rebuild changes nothing more.
    void Append(const TreeView_NodePtr& node, bool rebuild);

    // Shows an entry that has just been added on the server (an uploaded file) where it
    // went: as a top-level row, or inside its folder, which is opened down from the top
    // level; folders made on the way get their rows too, and the entry takes the dates the
    // service gave it. Entries outside the current folder, and entries already shown, change
    // nothing.
    void ShowAddedEntry(const FileClassPtr& file);

    void ExpandNode(const TreeView_NodePtr& node);
    void CollapseNode(const TreeView_NodePtr& node);
    // The nodes of the selected rows, top to bottom.
    QList<TreeView_NodePtr> GetSelectedNodes() const;
    // Selects the node's row alone; nullptr or a node without a row selects nothing.
    void SelectNode(const TreeView_NodePtr& node);
    void SelectNodeByID(const QString& id);
    void SelectAllNodes();
    bool IsMouseInside() const { return mouseInside; }
    TreeView_NodePtr GetRoot() const;
    qint64 TreeHeight() const { return m_iTreeHeight; }
    void TreeHeight(qint64 value);
    void TreeHeigthSwitch(bool backwards);
    void SetKeyPressHandler(KeyPressHandler handler) { m_keyPress = std::move(handler); }

    // Row lookups over the shown tree.
    TreeView_NodePtr GetNodeAtRow(qint64 row) const;
    qint64 GetNodeRow(const TreeView_NodePtr& node) const;
    qint64 GetNodeRowByFilePath(const QString& path) const;
    qint64 GetNodeRowByID(const QString& id) const;
    TreeView_NodePtr GetNodeByFilePath(const QString& path) const;
    qint64 GetRow(qint64 y) const;
    TreeView_NodePtr GetNodeAtMouseY(qint64 y) const;
    qint64 GetYByRow(qint64 row) const;
    TreeView_NodePtr ParentOf(const TreeView_NodePtr& node) const;
    qint64 RowDepth(qint64 row) const;
    qint64 RowCount() const;

    qint64 DefaultRowHeight() const { return m_rowHeight; }
    void DefaultRowHeight(qint64 height);
    bool HasHeader() const;
    // The display row at the top of the view.
    qint64 ScrollPosition() const;
    // The display row painted at a vertical position of the viewport.
    qint64 DisplayRowAt(int viewportY) const;
    // The stripe of the row, with the selection highlight over it.
    void PaintRowBackground(QPainter& g, const QRect& cell, qint64 row, bool selected) const;
    // The node's name cell in viewport coordinates, after the indentation; empty when the
    // node has no row.
    QRect NameCellRect(const TreeView_NodePtr& node) const;
    // Shows the node's row (scrolling as needed).
    void ScrollToNode(const TreeView_NodePtr& node);
    // How many tree walks the row lookups have made (the painting makes none).
    qint64 WalkCount() const { return m_walks; }

  signals:
    void SelectedNode(const QList<TreeView_NodePtr>& nodes);
    void NoSelectedNode();
    void MouseDownEvent();
    void OpenContextMenu();
    // F2 asks for the rename of the selected row, as on the desktop.
    void RenameKey();
    // Local files and folders were dropped on the list (the drop's URLs, in order).
    void DropObject(const QList<QUrl>& urls);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Files dragged over the list select the folder a drop would go into; nothing is ever
    // dragged out of it.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

  private:
    void Event_ExpandRow(const QModelIndex& index);
    // A folder's listing failed: its rows close, unread, and a message names the folder.
    void ListingFailedFor(const TreeView_NodePtr& node);
    // Gives an open folder node one child row per entry.
    void FillChildren(const TreeView_NodePtr& node, const QList<FileClassPtr>& entries);
    // Adds rows for the entries that the node's folder keeps and that have none, each at its
    // place by name.
    void ShowNewEntries(const TreeView_NodePtr& node);
    void Event_CollapseRow(const QModelIndex& index);
    void doSelectedNode();
    bool IsOpen(const TreeView_Node* node) const;
    // Walks the shown nodes in display order until stop(node, row) answers true; answers
    // that row, or -1.
    qint64 Walk(const std::function<bool(const TreeView_NodePtr&, qint64)>& stop) const;
    void ForgetTopLevel();
    void DragOverRow(qint64 row);

    TreeView_Model* m_model;
    TreeView_Delegate* m_delegate;
    QString m_currentFolder;
    bool doNoSelectEvent = false;
    bool mouseInside = false;
    qint64 m_iMouseInRow = 0;
    qint64 m_iTreeHeight = 1;
    qint64 m_rowHeight = 18;
    quint64 m_generation = 0; // counts Clear calls: a load that waited may be stale
    // Rows opened while their folder's listing was on its way for another row: that listing
    // fills them.
    QList<std::weak_ptr<TreeView_Node>> m_waitingForListing;
    KeyPressHandler m_keyPress;
    mutable qint64 m_walks = 0;
};
