#pragma once

#include "platform/Seam.h"

#include <QtGlobal>

// Milliseconds on a clock that only runs forward, from an arbitrary start: what the keyboard
// rules measure a user's pauses with. Tests install one that they drive, so that the pauses they
// type do not depend on how busy the machine is.
class SteadyClock : public Seam<SteadyClock> {
  public:
    virtual ~SteadyClock() = default;

    virtual qint64 NowMs() const = 0;

    // Used while no other is installed (Instance() and SetInstance() come from Seam): the
    // monotonic clock of the system.
    static SteadyClock& Default();
};
