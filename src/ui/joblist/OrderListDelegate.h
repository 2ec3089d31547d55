#pragma once

#include <QColor>
#include <QStyledItemDelegate>

// Paints the order list's cells: rows striped by their number (light or dark), a grey line
// at the right edge of every cell, and for the in-house seller the order number in the look
// of a link. The view then draws its selection highlight and the text as usual.
class OrderListDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    explicit OrderListDelegate(QObject* parent = nullptr);

    // The stripe of a row (0 is the list's first row, not the first visible one).
    static QColor RowColor(qint64 row, bool dark);
    static QColor SeparatorColor() { return QColor(0xD9, 0xD9, 0xD9); }
    static QColor LinkColor() { return QColor(0x00, 0x00, 0xAA); }

    // Stripe and separator of one cell rectangle.
    static void PaintBackground(QPainter* painter, const QRect& cell, qint64 row, bool dark);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The options a cell is drawn with (exposed for checks of the link look).
    QStyleOptionViewItem StyleFor(const QStyleOptionViewItem& base, const QModelIndex& index) const;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
