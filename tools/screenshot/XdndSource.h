#pragma once

#include <string>
#include <vector>

// A drag source as a file manager's icon is one: a small square on the display that, once the
// pointer presses it, drags its files with the XDND protocol (version 5) to the window under
// the pointer and hands them over as text/uri-list when that window takes the drop.
// Prints "ready" once the square shows, then "accepted" or "refused" when the drag has ended.
// Returns the process's exit code.
int RunXdndSource(int x, int y, const std::vector<std::string>& uris);
