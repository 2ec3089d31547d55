#pragma once

#include "platform/Seam.h"

// The live state of the modifier keys, read at the moment of asking (not from queued key
// events). A seam, so that tests can hold a key down.
class KeyboardState : public Seam<KeyboardState> {
  public:
    virtual ~KeyboardState() = default;

    // The Ctrl key (the platform's command modifier) is held down now.
    virtual bool ControlHeld() const = 0;
    // The Alt key is held down now.
    virtual bool AltHeld() const = 0;

    // Used while no other is installed (Instance() and SetInstance() come from Seam):
    // the GUI framework's live modifier query.
    static KeyboardState& Default();
};
