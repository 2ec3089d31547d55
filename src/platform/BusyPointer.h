#pragma once

#include <QtGlobal>
#include <functional>

// The busy pointer over the program's windows while the program is busy for longer than a
// moment. A busy spell begins with the first wait that refuses input and lasts until control is
// back in the event loop (EventPump ends it), so that a walk of many short calls counts from its
// start, not from each call's: once the spell has lasted kDelayMs the pointer is the busy one,
// and the pointer the windows had comes back when the spell ends, however it ends.
class BusyPointer {
  public:
    static constexpr int kDelayMs = 300;

    // From a wait that refuses input: begins the spell when none runs, and shows the pointer
    // once it has lasted kDelayMs.
    static void Tick();
    // The spell is over (control is back in the event loop, or a wait takes the user's input).
    static void End();
    static bool Busy();  // a spell runs
    static bool Shown(); // the busy pointer shows

    // The clock the spell is measured with, in ms; tests set a fake one, nullptr restores the
    // steady clock.
    static void SetClock(std::function<qint64()> clock);
};
