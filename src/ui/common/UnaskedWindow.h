#pragma once

class QEvent;
class QWidget;

// A window that the program opens by itself, not at the user's word at that moment (an update
// offer, the forced-update window, the start-up check's message and proxy window, a message at
// the end of a background task), never takes the keys that the user types for another window.
// The rule lives in the application's event filter, which every top-level window's opening and
// activation pass, so that no window can forget it. Whether the user asked is read from the
// input being delivered when the window opens (ProgramApplication), never from a flag:
// - a window that opens while the user's own input is delivered (a click, a key, a drop) is the
//   user's and opens as usual; so is the program's first window while none of its own is active;
// - any other opens without taking the keyboard, on top; where the window system activates it
//   all the same, the activation goes back to the window the user was in;
// - it takes no key until the user moves to it: a click into it (whether the press comes before
//   or after the activation it brings; the click acts even where the window manager hands the
//   activation back only after its press), its activation (the window manager's switcher) once the
//   user has paused typing, or a key typed into it while it holds the activation once the user
//   has paused typing and it has been on the screen (as the window system says) for a moment; a
//   modifier key alone is not typing. A pause is measured against the typing's own rhythm: at
//   least twice the usual gap between the keys of the run before it, and at least 2 s, so that
//   keys typed at a steady pace, however slow, never count as one; a key that presses a button
//   (Return, Escape, Space) after a letter or Tab needs more than 3 s, the slowest steady pace,
//   which a rhythm of few keys cannot tell, and a margin for a hand at that pace (3.2 s in all).
//   A key counts when it was typed, as the window system stamped it, not when the program got to
//   it: a moment when the program was busy is no pause of the user's, and a window's time on the
//   screen runs up to the key's own moment. A move by other means, which carries no such moment,
//   counts from when the program got to the typing's last key. A letter typed so goes in and
//   belongs to the run, but presses no button and is no sign that the user reads the window: a
//   button key needs a pause of its own. Text that an input method sends (a letter composed from
//   a dead key and the key after it) is typing like that letter, timed by the keys it came from:
//   it goes into such a window only where the letter would, and is dropped otherwise.
//   Button keys held back never keep the window deaf: it takes one at the latest 6 s after the
//   typing's last key that was not such a press, so a reader who keeps pressing is heard. Keys
//   that reach it before that go on to the window the user was in, or are dropped where that
//   window cannot have them (this one blocks it, or it is gone); a button key that reaches no
//   window after a pause or out of the run's rhythm is no typing, so the pause goes on from the
//   run's last key, while a letter or Tab is typing wherever it goes. A key that the
//   window system sends to a window a modal one blocks never reaches the application's filters:
//   its release, where it reaches a window, shows it; where the platform hands its own events to
//   the application (X11), the press is seen there. Elsewhere a key dropped whole goes unseen (a
//   modal window has the keyboard moments after it opened);
// - Return and Escape typed in the window under it never close it through its parent, and an
//   Escape meant for it never cancels the window it opened over: typed after a pause, once it has
//   been on the screen for a moment, they go to it instead, and it is the user's;
// - while a modal window runs it waits (it would take that window's keys or stay blocked),
//   unless it belongs to that window or is modal itself.
namespace UnaskedWindow {

// Once the application object exists, so that the window the user types in is known from the
// start; again is harmless.
void Install();
// The windows the rule covers: top-level ones, not pop-ups, tool tips or the splash screen,
// which never take the keyboard from a window.
bool Covers(const QWidget* widget);
// Whether the window, shown now, opens as the user's.
bool OpensAsked(const QWidget* window);
// Forgets the windows it watches and the keys typed (every test starts clean).
void Reset();
// Told by the application object before and after it delivers an event, so that every key the
// user types counts in the typing's rhythm, whatever takes or refuses it.
void KeyComes(const QEvent* event);
void KeyDelivered(const QEvent* event);

} // namespace UnaskedWindow
