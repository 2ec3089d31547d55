#pragma once

#include "ui/common/ProgramApplication.h"

class QWidget;

// The check that every window test runs under. It judges from what it sees itself, not from the
// program's rule: a top-level window that opened while no input of the test's was being delivered
// (a timer, a queued call, a network answer) is the program's own, and
// - it fails the test when it takes a key before the user moved to it: a click into it, a move the
//   test names with UserMovesTo (the window manager's switcher), or a key typed into it while it
//   holds the activation after a pause in the typing, once it has been on the screen for a moment;
// - it fails the test when it holds the activation and ignores such a key typed after a pause:
//   the window in front would be deaf; and when it stands, seen, in front of the window holding
//   the activation and a key typed there after a pause reaches neither.
namespace vt::test {

// The application object of the window tests: the program's own, with the check told of every
// event it delivers.
class CheckedApplication : public ProgramApplication {
  public:
    CheckedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs the check on the application (before the program's own filters, so that it sees what
// they let through); again is harmless.
void InstallUnaskedWindowCheck();
// The user moves to the window: from here on its keys are the user's.
void UserMovesTo(const QWidget* window);
// The test's key went to a window that a modal one blocks, where the application drops it unseen:
// it was typed all the same.
void KeyDroppedAtABlockedWindow(int key);
// Forgets the windows of the test before.
void ResetUnaskedWindowCheck();

} // namespace vt::test
