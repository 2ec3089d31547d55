#pragma once

// The one way a handler lets the event loop run before it returns: a service call waiting for
// its answer, a long walk over files. Painting, timers and network go on, so the windows stay
// drawn and progress moves; the user's clicks and keys wait in the queue and reach whatever the
// window shows once the handler has returned, so no second handler runs inside the first.
//
// Only these waits take the user's input, each for its reason:
// - the transfer window's run (TakingInput): its Cancel must reach the run while it moves files;
//   the window is modal and guards its own re-entry;
// - the update window: its transfers run from a timer (UpdateTransferDriver), so nothing waits
//   under a handler and its Cancel and close come through the ordinary loop;
// - a modal dialog's own loop (message boxes, file choosers, modal windows): the dialog is then
//   the only window that takes input.
class EventPump {
  public:
    // Handles the pending events once, the user's input held back.
    static void HoldingInput();
    // Handles the pending events once, the user's input included: only for the waits named above.
    static void TakingInput();
};
