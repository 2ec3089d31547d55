#pragma once

#include <functional>

// Ends the program from a window: the application's close event runs, then the event loop
// ends with the exit code. Tests put a recorder in place of the real end.
namespace ProgramQuit {

void Quit(int exitCode);
// An empty function restores the real end.
void SetHandler(std::function<void(int exitCode)> handler);

} // namespace ProgramQuit
