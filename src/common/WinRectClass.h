#pragma once

#include "common/RectClass.h"

#include <vector>

// A window's content rectangle (without its title bar) that can tell whether the
// title-bar strip above it lies far enough on a screen to be grabbed.
class WinRectClass : public RectClass {
  public:
    using RectClass::RectClass;

    // Height of the title-bar strip above the content area.
    qint64 HeaderHeight() const { return 22; }
    // The strip directly above the content area.
    virtual RectClass Header() const;
    // True when the strip reaches at least mDiff pixels into the screen area on every side.
    virtual bool HeaderOnScreen(const RectClass& screen) const;

    // Tests the screens in order and stops at the first that answers True.
    bool HeaderOnAnyScreen(const std::vector<RectClass>& screens) const;
    // The available areas of the application's screens, the primary one first.
    static std::vector<RectClass> AvailableScreenAreas();

  private:
    qint64 mDiff = 10;
};
