#include "ui/joblist/OrderListDelegate.h"

#include "model/BaseCustomerRules.h"
#include "ui/common/DateInPlace.h"
#include "ui/common/StripedRowBackground.h"
#include "ui/joblist/OrderListModel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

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
    // A date wider than its column shows to the minute; the tool tip keeps the whole text.
    const QVariant toMinute = index.data(OrderListModel::ToMinuteRole);
    if (toMinute.isValid()) {
        const QStyle* style = option->widget ? option->widget->style() : QApplication::style();
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, option, option->widget) + 1;
        option->text = DateInPlace::For(option->text, toMinute.toString(), QFontMetrics(option->font),
                                        option->rect.width() - 2 * margin)
                           .text;
    }
    if (index.column() != 0 || !Globals::IsOrvenwaldSaller())
        return;
    option->font.setUnderline(true);
    option->palette.setColor(QPalette::Text, LinkColor());
    option->palette.setColor(QPalette::HighlightedText, LinkColor());
}
