/*
 * Positions items by moving or stretching their design rectangles by the difference between the
 * container's present size and its design size. Adding an item records an entry, and setGeometry
 * goes through the entries when Qt lays out the container. Each pass starts from the stored design
 * rectangle, not from the present one, so repeated resizing adds up no error.
 */
#include "ui/common/AnchorLayout.h"

#include <QWidget>
#include <QWidgetItem>

AnchorLayout::AnchorLayout(QWidget* container, QSize designSize) : QLayout(container), mDesignSize(designSize)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    setSizeConstraint(QLayout::SetNoConstraint);
}

AnchorLayout::~AnchorLayout()
{
    // The layout owns its items. Deleting a QWidgetItem leaves its widget alive, which belongs to
    // its parent.
    for (const Entry& e : mEntries)
        delete e.item;
}

void AnchorLayout::Add(QWidget* widget, const QRect& design, Qt::Edges anchors)
{
    addChildWidget(widget);
    mEntries.append({new QWidgetItem(widget), design, anchors});
    widget->setGeometry(design);
    invalidate();
}

QRect AnchorLayout::Place(const QRect& design, Qt::Edges anchors, QSize designSize, QSize size)
{
    // For a design of 400 x 300 shown at 500 x 280, dx is 100 and dy is -20. A widget at x 10, 80
    // wide, becomes 180 wide when anchored left and right, and moves to x 110 when anchored right
    // only.
    const int dx = size.width() - designSize.width();
    const int dy = size.height() - designSize.height();
    int left = design.x();
    int width = design.width();
    if (anchors.testFlag(Qt::RightEdge)) {
        if (anchors.testFlag(Qt::LeftEdge))
            width += dx;
        else
            left += dx;
    }
    int top = design.y();
    int height = design.height();
    if (anchors.testFlag(Qt::BottomEdge)) {
        if (anchors.testFlag(Qt::TopEdge))
            height += dy;
        else
            top += dy;
    }
    // A container much smaller than its design could make a stretched size negative, so it stops
    // at zero.
    return {left, top, qMax(0, width), qMax(0, height)};
}

void AnchorLayout::addItem(QLayoutItem* item)
{
    // Items without a design rectangle keep where they are put at the origin.
    mEntries.append({item, QRect(QPoint(0, 0), item->sizeHint()), Qt::LeftEdge | Qt::TopEdge});
}

QLayoutItem* AnchorLayout::itemAt(int index) const
{
    return index >= 0 && index < mEntries.size() ? mEntries[index].item : nullptr;
}

QLayoutItem* AnchorLayout::takeAt(int index)
{
    if (index < 0 || index >= mEntries.size())
        return nullptr;
    // The entry is dropped without deleting the item, which now belongs to the caller.
    return mEntries.takeAt(index).item;
}

void AnchorLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    for (const Entry& e : mEntries) {
        const QRect place = Place(e.design, e.anchors, mDesignSize, rect.size()).translated(rect.topLeft());
        // Widgets get exactly their place: the design, not their size hints, decides.
        if (QWidget* widget = e.item->widget())
            widget->setGeometry(place);
        else
            e.item->setGeometry(place);
    }
}
