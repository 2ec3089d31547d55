#pragma once

#include <QElapsedTimer>

// The busy pointer over the program's windows while a wait takes longer than a moment: Tick()
// from the wait shows it once kDelayMs have passed, and the pointer the windows had comes back
// when the guard ends, on every way out. Nested waits stack.
class BusyPointer {
  public:
    static constexpr int kDelayMs = 300;

    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    void Tick();
    bool Shown() const { return mShown; }

  private:
    QElapsedTimer mSince;
    bool mShown = false;
};
