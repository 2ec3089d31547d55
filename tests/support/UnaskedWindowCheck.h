#pragma once

class QWidget;

// The check that every window test runs under: a top-level window that opened while no user
// input was being delivered (a timer, a queued call, a network answer) and then took a key
// without the user's move to it fails the test, with the window's title. A click into the window
// is such a move; a test that moves to a window otherwise on the user's behalf (the window
// manager's switcher) says so with UserMovesTo.
namespace vt::test {

// Installs the check on the application (before the program's own filters, so that it sees what
// they let through); again is harmless.
void InstallUnaskedWindowCheck();
// The user moves to the window: from here on its keys are the user's.
void UserMovesTo(const QWidget* window);
// Forgets the windows of the test before.
void ResetUnaskedWindowCheck();

} // namespace vt::test
