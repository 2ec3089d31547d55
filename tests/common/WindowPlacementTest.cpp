/*
 * Checks where a small window is placed over its main window. It is centred across, set 23 below
 * the main window's top and then moved as far as needed to stay within the available area.
 */
#include "common/WindowPlacement.h"

#include <gtest/gtest.h>

// The delivery-date window (238 x 322) over a main window, on a screen whose available area
// may start below a panel or right of one.
TEST(WindowPlacement, OverMainWindowTable)
{
    const QSize own(238, 322);
    const QRect screen(0, 0, 1920, 1080);
    const QRect belowPanel(0, 40, 1920, 1040);
    const QRect rightScreen(1920, 0, 1280, 1024);
    // Across, the position is the main window's left plus half the difference in width: (800 -
    // 238) / 2 = 281. Integer division cuts toward zero, so -137 / 2 gives -68. The top is at
    // least 28 below the area's top: 4 + 23 = 27 becomes 28. The lowest top is 1080 - 322 = 758.
    const struct Case {
        const char* name;
        QRect main;
        QRect available;
        QPoint expected;
    } cases[] = {
        {"centred, 23 below the top", QRect(100, 80, 800, 600), screen, QPoint(100 + 281, 103)},
        {"odd difference cut toward zero", QRect(100, 80, 801, 600), screen, QPoint(100 + 281, 103)},
        {"narrower main window: starts left of it", QRect(100, 80, 100, 600), screen, QPoint(100 - 69, 103)},
        {"narrower, negative half cut toward zero", QRect(100, 80, 101, 600), screen, QPoint(100 - 68, 103)},
        {"top + 23 exactly at available top + 28", QRect(100, 5, 800, 600), screen, QPoint(381, 28)},
        {"top + 23 above available top + 28", QRect(100, 4, 800, 600), screen, QPoint(381, 28)},
        {"main above the screen", QRect(100, -300, 800, 600), screen, QPoint(381, 28)},
        {"below a panel", QRect(100, 40, 800, 600), belowPanel, QPoint(381, 68)},
        {"exactly at the panel's top + 28", QRect(100, 45, 800, 600), belowPanel, QPoint(381, 68)},
        {"bottom edge exactly on the screen's", QRect(100, 735, 800, 300), screen, QPoint(381, 758)},
        {"bottom edge beyond the screen's", QRect(100, 736, 800, 300), screen, QPoint(381, 758)},
        {"bottom beyond an area below a panel", QRect(100, 900, 800, 300), belowPanel, QPoint(381, 758)},
        {"left of the screen", QRect(-500, 80, 800, 600), screen, QPoint(0, 103)},
        {"exactly at the left edge", QRect(-281, 80, 800, 600), screen, QPoint(0, 103)},
        {"right edge beyond the screen's", QRect(1500, 80, 800, 600), screen, QPoint(1920 - 238, 103)},
        {"right edge exactly on the screen's", QRect(1401, 80, 800, 600), screen, QPoint(1682, 103)},
        {"a screen right of the first", QRect(2000, 80, 800, 600), rightScreen, QPoint(2281, 103)},
        {"left of a screen right of the first", QRect(1800, 80, 300, 600), rightScreen, QPoint(1920, 103)},
        {"right beyond a screen right of the first", QRect(3000, 80, 800, 600), rightScreen,
         QPoint(3200 - 238, 103)},
    };
    // The largest left is the area's left plus its width minus 238, so 1682 on the first screen
    // and 2962 on the right one. QRect::right() is one less than left plus width and would put
    // these rows off by one. The left limit is the area's own left edge, so 1800 + 31 = 1831
    // becomes 1920 on the right screen.
    for (const Case& c : cases)
        EXPECT_EQ(WindowPlacement::OverMainWindow(c.main, own, c.available), c.expected) << c.name;
}
