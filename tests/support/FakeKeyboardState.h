#pragma once

#include "common/KeyboardState.h"

// Holds the modifier keys as the test says. Installs itself for its lifetime.
class FakeKeyboardState final : public KeyboardState {
  public:
    explicit FakeKeyboardState(bool control = false, bool alt = false) : control(control), alt(alt)
    {
        SetInstance(this);
    }
    ~FakeKeyboardState() override { SetInstance(nullptr); }

    bool ControlHeld() const override { return control; }
    bool AltHeld() const override { return alt; }

    bool control = false;
    bool alt = false;
};
