#pragma once

#include <QEventLoop>
#include <functional>

class QEvent;
class QObject;
class QWindow;

// The one way a handler lets the event loop run before it returns: a service call waiting for
// its answer, the credential store, a long walk over files. This is where the program's rule
// for such waits lives.
//
// While a handler waits, the user's input to the program's windows is refused, as a modal
// window refuses clicks on the windows behind it: clicks, keys, the wheel, drops and the close
// box have no effect, and nothing of them is delivered after the wait. Holding input back for
// later would be worse: the click would land on whatever the window shows once the call has
// returned, which may be another page. Painting, timers and network go on, so the windows stay
// drawn and progress moves; the busy pointer (BusyPointer) tells the user after a moment.
//
// Only these waits take the user's input, each for its reason:
// - the transfer window's run (TakingInput): its Cancel must reach the run while it moves
//   files; the window is modal and guards its own re-entry;
// - the update window: its transfers run from a timer (UpdateTransferDriver), so nothing waits
//   under a handler and its Cancel and close come through the ordinary loop;
// - a modal dialog's or pop-up menu's own loop (message boxes, file choosers, modal windows,
//   menus): Qt lets only that window take input, so the refusal stands aside for any event
//   loop that was started inside the wait.
//
// Timers fire during a wait, so work that a timer or a queued call starts on the user's behalf
// (an upload after a drop, a new job from the start-up queue, an update offer) goes through
// OutsideWaits: it begins once the outermost wait has ended and the handler has returned, and
// then sees the state the wait left.
class EventPump {
  public:
    // How often a wait lets the event loop run, at the least.
    static constexpr int kSliceMs = 20;

    // Handles the pending events once, the user's input refused. With waitForEvents, first
    // sleeps until an event arrives (a wait that has nothing else to poll keeps a timer).
    static void RefusingInput(bool waitForEvents = false);
    // Handles the pending events once, the user's input included: only for the waits named above.
    // With waitForEvents, first sleeps until an event arrives (one that another thread posts to
    // say that the wait may have ended, for one).
    static void TakingInput(bool waitForEvents = false);

    // Holds one wait open across its own turns of RefusingInput (a wait with a loop of its own):
    // deferred work and the end of the busy pointer come once it has ended, not after each turn,
    // so that its turns sleep until there is something to do.
    class Waiting {
      public:
        Waiting();
        ~Waiting();
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
    };

    // Runs work now when no wait runs; otherwise once the outermost wait has ended and control
    // is back in the event loop that was running when it was asked. Dropped if context is gone.
    static void OutsideWaits(QObject* context, std::function<void()> work);

    // The program's own close of a top-level window. Qt delivers it as spontaneously as the
    // close box, so the window is marked while the program closes it: the refusal lets the
    // window's next close event pass during the scope and still refuses the close box of
    // every other window. Windows are closed through OwnClose (ui/common), which holds one.
    class ClosingOwnWindow {
      public:
        explicit ClosingOwnWindow(QWindow* window);
        ~ClosingOwnWindow();
        ClosingOwnWindow(const ClosingOwnWindow&) = delete;
        ClosingOwnWindow& operator=(const ClosingOwnWindow&) = delete;

      private:
        QWindow* mWindow;
    };

    // True for an event that the user's input makes (and that a wait refuses).
    static bool IsUserInput(const QEvent& event);

    // Forgets deferred work: a logout and every test fixture start clean.
    static void Reset();
};
