#include "ui/common/TopSortArrowStyle.h"

#include <QStyleOptionHeader>
#include <QWidget>

void TopSortArrowStyle::Apply(QWidget* header)
{
    auto* style = new TopSortArrowStyle();
    style->setParent(header);
    header->setStyle(style);
}

QRect TopSortArrowStyle::subElementRect(SubElement element, const QStyleOption* option,
                                        const QWidget* widget) const
{
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (!header || header->sortIndicator == QStyleOptionHeader::None)
        return QProxyStyle::subElementRect(element, option, widget);
    if (element == SE_HeaderLabel) {
        QStyleOptionHeader plain(*header);
        plain.sortIndicator = QStyleOptionHeader::None;
        return QProxyStyle::subElementRect(element, &plain, widget);
    }
    if (element == SE_HeaderArrow) {
        constexpr int kWidth = 7;
        constexpr int kHeight = 4;
        const QRect& section = header->rect;
        return QRect(section.center().x() - kWidth / 2, section.top() + 1, kWidth, kHeight);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}
