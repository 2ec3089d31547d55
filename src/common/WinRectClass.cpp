/*
 * Derives the title-bar strip from the content rectangle and compares it with screen areas, one
 * edge after another, leaving at the first edge that fails.
 */
#include "common/WinRectClass.h"

#include <QGuiApplication>
#include <QScreen>

RectClass WinRectClass::Header() const
{
    return RectClass(Left(), Top() - HeaderHeight(), Width(), HeaderHeight());
}

bool WinRectClass::HeaderOnScreen(const RectClass& s) const
{
    const RectClass h = Header();
    const qint64 d = mDiff;
    const qint64 headerHeight = HeaderHeight();
    // With s.Top() at 0 the strip's top must exceed 0 + 10 - 22 = -12; at -11, 11 of its 22 rows
    // remain on the screen.
    if (!(h.Top() > s.Top() + d - headerHeight))
        return false;
    if (!(h.Top() + h.Height() <= s.Top() + s.Height() + headerHeight - d))
        return false;
    if (!(h.Left() > s.Left() + d - h.Width()))
        return false;
    // The strip's width cancels out: its left edge may lie at most mDiff before the screen's right
    // edge.
    return h.Left() + h.Width() <= s.Left() + s.Width() + h.Width() - d;
}

bool WinRectClass::HeaderOnAnyScreen(const std::vector<RectClass>& screens) const
{
    for (const RectClass& screen : screens)
        if (HeaderOnScreen(screen))
            return true;
    return false;
}

std::vector<RectClass> WinRectClass::AvailableScreenAreas()
{
    std::vector<RectClass> areas;
    const QList<QScreen*> screens = QGuiApplication::screens(); // primary first
    for (const QScreen* screen : screens)
        if (screen)
            areas.emplace_back(*screen);
    return areas;
}
