#pragma once

#include <QProxyStyle>

// Column headers that show the sort arrow small and centred above the caption, as desktop
// list views do, instead of beside it: in the narrow columns of the lists the arrow would
// otherwise take the room of the caption and cut it.
class TopSortArrowStyle : public QProxyStyle {
  public:
    // The style is owned by `header`, which starts using it.
    static void Apply(QWidget* header);

    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override;
    // A caption wider than its room is shortened as the header's elide mode says: the header
    // itself leaves it whole and cut at both edges.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};
