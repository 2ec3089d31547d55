#pragma once

#include <QStyledItemDelegate>

class TreeView_ListBox;

// Paints the cells of the server file tree from their nodes: the striped background shared
// with the order list, then icon and name, modification date, or size. Reads the node
// straight from the index, so painting never walks the tree.
class TreeView_Delegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    // Text positions are baselines, in pixels from the cell's top left corner.
    static constexpr int NameX = 18;
    static constexpr int DateX = 5;
    static constexpr int SizeRight = 80;
    static constexpr int Baseline = 13;
    static constexpr int IconY = 2;
    static constexpr int TextPointSize = 10;

    explicit TreeView_Delegate(TreeView_ListBox* list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The highlight behind a selected name and its text colour.
    static QColor NameHighlight();
    // Date and size texts: black, or the palette's text colour in dark mode.
    static QColor DetailTextColour(const QPalette& palette, bool dark);

  private:
    // Event_CellTextPaint: false when the row has no node or file (nothing drawn).
    bool PaintContents(QPainter& g, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    TreeView_ListBox* m_list;
};
