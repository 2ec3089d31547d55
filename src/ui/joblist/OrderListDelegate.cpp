#include "ui/joblist/OrderListDelegate.h"

#include "model/BaseCustomerRules.h"
#include "platform/DarkMode.h"

#include <QPainter>

OrderListDelegate::OrderListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QColor OrderListDelegate::RowColor(qint64 row, bool dark)
{
    const bool odd = row % 2 != 0;
    if (dark)
        return odd ? QColor(0x3F, 0x3F, 0x3F) : QColor(0x33, 0x33, 0x33);
    return odd ? QColor(0xF6, 0xF6, 0xF6) : QColor(0xFF, 0xFF, 0xFF);
}

void OrderListDelegate::PaintBackground(QPainter* painter, const QRect& cell, qint64 row, bool dark)
{
    painter->fillRect(cell, RowColor(row, dark));
    painter->setPen(QPen(SeparatorColor(), 1));
    painter->drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
}

void OrderListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    painter->save();
    PaintBackground(painter, option.rect, index.row(), DarkMode::IsDarkMode());
    painter->restore();
    QStyledItemDelegate::paint(painter, option, index);
}

QStyleOptionViewItem OrderListDelegate::StyleFor(const QStyleOptionViewItem& base,
                                                 const QModelIndex& index) const
{
    QStyleOptionViewItem option = base;
    initStyleOption(&option, index);
    return option;
}

void OrderListDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() != 0 || !Globals::IsOrvenwaldSaller())
        return;
    option->font.setUnderline(true);
    option->palette.setColor(QPalette::Text, LinkColor());
    option->palette.setColor(QPalette::HighlightedText, LinkColor());
}
