#pragma once

#include <functional>

// How the update windows end the program (after the installer started, or "Quit" of the
// forced-update window): the application's normal quit. Tests install a recorder.
namespace UpdateQuit {

void Request();
// Replaces the quit; an empty function restores the application's own.
void SetForTests(std::function<void()> quit);

} // namespace UpdateQuit
