#pragma once

#include <functional>

// A change on the user's disk whose outcome the GUI thread needs before it goes on (a save's
// folder, an old folder set aside): the change runs on a file thread of its own (FileThreads),
// as a download's writes do, and the caller waits for it with the event loop running and the
// user's input refused, as in any wait (EventPump): the windows are drawn and timers fire while
// the disk stalls. A stalled disk may stall for good, so such a wait can be left: a close
// request to a window (its close box, the window manager) or the program's end (Leave) ends it at
// once, and every later one until the handler that waited has returned; the handler gives up
// quietly (Leaving), the change ends on its thread on its own, and then the close is carried out.
namespace DiskWait {

// Runs change on a file thread and waits for its answer; false when it answered false, when no
// thread could be started, or when the wait was left first.
bool Run(std::function<bool()> change);
// The same wait, except that nothing leaves it (a close request, the program's end): for a change
// that must be on the disk before the program goes on or ends (the record of doubts), short and
// bounded by the change itself. false when change answered false or no thread could be started.
bool RunToEnd(std::function<bool()> change);
// Whether the waits are being left: the handler stops without a message or a question.
bool Leaving();
// Leaves the waits that run now and those that come until the handler has returned.
void Leave();
// Forgets a leave (a logout, every test fixture).
void Reset();

} // namespace DiskWait
