#include "ui/joblist/OrderListDelegate.h"

#include "model/BaseCustomerRules.h"
#include "ui/common/StripedRowBackground.h"

#include <QPainter>

OrderListDelegate::OrderListDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void OrderListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    StripedRowBackground::CellBackgroundPaint(*painter, option.rect, index.row());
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
    // A text wider than its column (a long date, a long name) ends in an ellipsis, as the
    // platform's lists do: the column keeps its width, the user can widen it, and the tool tip
    // holds the whole text.
    option->textElideMode = Qt::ElideRight;
    if (index.column() != 0 || !Globals::IsOrvenwaldSaller())
        return;
    option->font.setUnderline(true);
    option->palette.setColor(QPalette::Text, LinkColor());
    option->palette.setColor(QPalette::HighlightedText, LinkColor());
}
