#pragma once

// Busy flags that keep an event handler from starting a second long action while the
// first one pumps events. Plain Booleans on the GUI thread: they guard against
// re-entry, not against threads. Set them through ScopedFlag where the action is
// one call; JobWizzardRunning spans several handlers and is set and cleared by hand.
namespace Globals {

// An order list load or a new-job start is running.
extern bool Working;

// A new job is between its start and its release (or abandonment).
bool& JobWizzardRunning();

} // namespace Globals
