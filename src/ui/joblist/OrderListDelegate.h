#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Paints the order list's cells: the striped background shared with the server file tree
// (StripedRowBackground), and for the in-house seller the order number in the look
// of a link. The view then draws its selection highlight and the text as usual.
class OrderListDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    explicit OrderListDelegate(QObject* parent = nullptr);

    static QColor LinkColor() { return QColor(0x00, 0x00, 0xAA); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The options a cell is drawn with (exposed for checks of the link look).
    QStyleOptionViewItem StyleFor(const QStyleOptionViewItem& base, const QModelIndex& index) const;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
