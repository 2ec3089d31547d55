/*
 * Checks whether a window's title strip can still be reached on a screen. Header derives the strip
 * from the content rectangle, HeaderOnScreen tests it against one screen, and HeaderOnAnyScreen
 * does so for a list of screens.
 */
#include "common/WinRectClass.h"

#include <gtest/gtest.h>

namespace {

struct HeaderCase {
    const char* name;
    RectClass screen;
    qint64 left, top, width, height;
    bool onScreen;
};

TEST(WinRectClass, HeaderIsTheStripAboveTheContent)
{
    // The rectangle given is the content without its title strip. The strip is 22 high and lies
    // above it, so its top is 200 - 22 = 178.
    const RectClass h = WinRectClass(100, 200, 700, 500).Header();
    EXPECT_EQ(h.Left(), 100);
    EXPECT_EQ(h.Top(), 178);
    EXPECT_EQ(h.Width(), 700);
    EXPECT_EQ(h.Height(), 22);
}

TEST(WinRectClass, HeaderOnScreenTable)
{
    const RectClass main(0, 0, 1920, 1040);
    const RectClass left(-1280, 0, 1280, 1024);    // a second screen left of the first
    const RectClass offset(1920, 300, 1600, 870);  // a screen below-right with a task bar on top
    const RectClass above(200, -1080, 1920, 1080); // a screen above the first
    // The strip must reach more than 10 into the screen from the left or top, and at least 10 from
    // the right or bottom. On main, a top of 10 puts the strip's lower edge at 10, which is
    // refused, and 11 passes. At the bottom 1052 - 22 = 1030 = 1040 - 10 still passes. Sideways,
    // -689 + 700 = 11 passes and 10 does not, while a left of 1910 passes and 1911 does not. The
    // other screens shift these limits by their origin, so 300 + 10 = 310 is refused on offset.
    const HeaderCase cases[] = {
        {"plain", main, 100, 100, 700, 600, true},
        {"top at the margin", main, 100, 10, 700, 600, false},
        {"top just inside", main, 100, 11, 700, 600, true},
        {"bottom just inside", main, 100, 1052, 700, 600, true},
        {"bottom just outside", main, 100, 1053, 700, 600, false},
        {"right edge at the margin", main, -690, 100, 700, 600, false},
        {"right edge just inside", main, -689, 100, 700, 600, true},
        {"left edge just inside", main, 1910, 100, 700, 600, true},
        {"left edge just outside", main, 1911, 100, 700, 600, false},
        {"on the left screen", left, -1000, 200, 700, 600, true},
        {"left screen window against the first", main, -1000, 200, 700, 600, false},
        {"offset origin inside", offset, 2000, 400, 700, 600, true},
        {"offset origin top margin", offset, 2000, 310, 700, 600, false},
        {"offset origin top just inside", offset, 2000, 311, 700, 600, true},
        {"offset origin bottom", offset, 2000, 1182, 700, 600, true},
        {"offset origin below", offset, 2000, 1183, 700, 600, false},
        {"offset origin left", offset, 1231, 400, 700, 600, true},
        {"offset origin left outside", offset, 1230, 400, 700, 600, false},
        {"offset origin right", offset, 3510, 400, 700, 600, true},
        {"offset origin right outside", offset, 3511, 400, 700, 600, false},
        {"screen above, negative top", above, 300, -1000, 700, 600, true},
        {"screen above, strip hidden at its top", above, 300, -1070, 700, 600, false},
    };
    for (const auto& c : cases) {
        const WinRectClass w(c.left, c.top, c.width, c.height);
        EXPECT_EQ(w.HeaderOnScreen(c.screen), c.onScreen) << c.name;
    }
}

TEST(WinRectClass, AnyScreenStopsAtTheFirstThatFits)
{
    const std::vector<RectClass> screens = {RectClass(0, 0, 1920, 1040), RectClass(-1280, 0, 1280, 1024)};
    // Fits just the second screen, so a miss on the first must not end the search.
    EXPECT_TRUE(WinRectClass(-1000, 200, 700, 600).HeaderOnAnyScreen(screens));
    EXPECT_TRUE(WinRectClass(100, 100, 700, 600).HeaderOnAnyScreen(screens));
    EXPECT_FALSE(WinRectClass(4000, 100, 700, 600).HeaderOnAnyScreen(screens));
    // With no screens there is nothing to fit, so the answer is false.
    EXPECT_FALSE(WinRectClass(100, 100, 700, 600).HeaderOnAnyScreen({}));
}

} // namespace
