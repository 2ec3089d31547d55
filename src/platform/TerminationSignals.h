#pragma once

#include <functional>

class QObject;

// A request to end from outside (SIGTERM, SIGINT, SIGHUP) becomes a call on the GUI thread,
// so that the program ends in order as when its window is closed. The handler only writes
// the signal's number into a pipe; a socket notifier reads it in the event loop (any loop
// that runs, also a nested one) and calls onSignal. A second signal of the same kind while
// the first is handled is passed on as well: onSignal decides.
namespace TerminationSignals {

// Installs the handlers; the notifier lives as long as owner. A second call replaces onSignal.
void Install(QObject* owner, std::function<void(int signal)> onSignal);
// Puts the default handling back.
void Uninstall();

} // namespace TerminationSignals
