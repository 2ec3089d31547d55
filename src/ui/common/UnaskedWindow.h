#pragma once

class QWidget;

// A window that the program opens by itself, not at the user's word at that moment (an update
// offer from a check that the user did not start, the forced-update window, a message at the
// end of a background task), never takes the keys that the user types for another window:
// - it opens without taking the keyboard, so the window the user types in keeps it; where the
//   window system activates it all the same, the activation goes back to that window (when it
//   is one of the program's);
// - it takes no key until the user has moved to it: a click into it, or its activation once
//   the user has not typed for a while. Its default button so never acts on a Return typed
//   for the window that was active when it opened;
// - while a modal window runs it waits (it would take that window's keys or stay blocked),
//   unless it belongs to that window.
// Every such window opens through Show.
namespace UnaskedWindow {

// Once the application object exists, so that the window the user types in is known from the
// start; again is harmless.
void Install();
// Opens the window as above; a window already open is only raised.
void Show(QWidget* window);
// The user asked for what the window shows now: it is the user's from here on.
void Asked(QWidget* window);

} // namespace UnaskedWindow
