#pragma once

// The live state of the modifier keys, read at the moment of asking (not from queued key
// events). A seam, so that tests can hold a key down.
class KeyboardState {
  public:
    virtual ~KeyboardState() = default;

    // The Ctrl key (the platform's command modifier) is held down now.
    virtual bool ControlHeld() const = 0;

    // The installed seam; without one, the GUI framework's live modifier query.
    static KeyboardState& Instance();
    // Installs a seam (not owned); nullptr restores the default.
    static void SetInstance(KeyboardState* state);
};
