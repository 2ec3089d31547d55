#pragma once

#include <QtGlobal>

// When the user typed a key, on the clock that the rule for windows that open by themselves
// (UnaskedWindow) measures with (SteadyClock). The window system stamps each key with the moment
// it was typed, on its own clock (milliseconds that wrap at 32 bits); a program that is busy a
// moment gets to the key later, and that delay is no pause of the user's. The window system's
// clock is placed on the program's by the key that came through fastest: a key's own moment is
// its stamp there, never later than when the program got to it.
class UnaskedWindowKeyClock {
  public:
    // A stamp this much older than the keys before make it out to be is from another clock, or
    // the window system's clock jumped, unless it still comes after the key before it (the
    // program stood still that long): such a key counts as typed when the program got to it, and
    // the clocks are placed anew.
    static constexpr qint64 kLateAtMostMs = 30000;

    // The key stamped `stamp` by the window system (0: no stamp), which the program gets to at
    // `handledAt` on its own clock: when it was typed, on that clock.
    qint64 TypedAt(quint64 stamp, qint64 handledAt);
    // Forgets how the clocks lie.
    void Reset();

  private:
    bool mPlaced = false;
    // The program's clock minus the window system's, as the fastest key showed it.
    qint64 mOffset = 0;
    // When the last stamped key was typed, on the program's clock.
    qint64 mLastAt = 0;
};
