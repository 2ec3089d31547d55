/*
 * Changes two steps of header painting and leaves the rest to the base style. The label's
 * rectangle is computed as if no section were sorted, and the arrow gets a small rectangle of its
 * own at the section's top edge. When the label is drawn, a caption too wide for its rectangle is
 * replaced by an elided one in a copy of the option.
 */
#include "ui/common/TopSortArrowStyle.h"

#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QWidget>

void TopSortArrowStyle::Apply(QWidget* header)
{
    auto* style = new TopSortArrowStyle();
    // QWidget::setStyle takes no ownership, so the parent is what deletes the style with the
    // header.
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
        // With no indicator in the copy, the base style sets no room aside for the arrow.
        QStyleOptionHeader plain(*header);
        plain.sortIndicator = QStyleOptionHeader::None;
        return QProxyStyle::subElementRect(element, &plain, widget);
    }
    if (element == SE_HeaderArrow) {
        constexpr int kWidth = 7;
        constexpr int kHeight = 4;
        const QRect& section = header->rect;
        // In a section from 0 to 99 the centre is 49, so the arrow covers 46 to 52.
        return QRect(section.center().x() - kWidth / 2, section.top() + 1, kWidth, kHeight);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

void TopSortArrowStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const
{
    const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
    const auto* view = qobject_cast<const QHeaderView*>(widget);
    // Qt::ElideNone asks for no shortening, so such a header keeps the base drawing.
    if (element != CE_HeaderLabel || !header || !view || view->textElideMode() == Qt::ElideNone) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The room a caption has: its label rectangle less the header's four pixels of margin.
    const int room = header->rect.width() - 4;
    if (header->fontMetrics.horizontalAdvance(header->text) <= room) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionHeader shortened(*header);
    shortened.text = header->fontMetrics.elidedText(header->text, view->textElideMode(), room);
    QProxyStyle::drawControl(element, &shortened, painter, widget);
}
