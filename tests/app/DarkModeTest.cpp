/*
 * Gives a palette only a Window colour and expects near-white to count as light, near-black as
 * dark.
 */
#include "platform/DarkMode.h"

#include <gtest/gtest.h>

TEST(DarkModeTest, WindowColourDecides)
{
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    EXPECT_FALSE(DarkMode::IsDark(light));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 44));
    EXPECT_TRUE(DarkMode::IsDark(dark));
}
