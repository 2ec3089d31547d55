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
};

KeyboardState* gInstalled = nullptr;

} // namespace

KeyboardState& KeyboardState::Instance()
{
    static LiveKeyboardState live;
    return gInstalled ? *gInstalled : live;
}

void KeyboardState::SetInstance(KeyboardState* state)
{
    gInstalled = state;
}
