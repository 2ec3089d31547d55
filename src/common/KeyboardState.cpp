/*
 * Supplies the fallback keyboard query behind the seam: one object without state of its own, built
 * on the first Default() call, that asks the window system afresh for each question.
 */
#include "common/KeyboardState.h"

#include <QGuiApplication>

namespace {

class LiveKeyboardState final : public KeyboardState {
  public:
    bool ControlHeld() const override
    {
        // queryKeyboardModifiers asks the window system now, unlike keyboardModifiers().
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
    }
    bool AltHeld() const override
    {
        return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    }
};

} // namespace

KeyboardState& KeyboardState::Default()
{
    static LiveKeyboardState live;
    return live;
}
