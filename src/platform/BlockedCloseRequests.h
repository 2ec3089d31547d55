#pragma once

#include <functional>

class QWindow;

// A request from the window system to close a window that a modal window blocks (the close
// box of the main window while the transfer window runs) reaches no window: the framework
// refuses it without a word. Watch makes such a request a call instead. On X11 only; on other
// platforms nothing is watched.
namespace BlockedCloseRequests {

// onRequest runs on the GUI thread for each close request to the window that arrives while
// another window is modal; it lives as long as the window. A second call replaces it.
void Watch(QWindow* window, std::function<void()> onRequest);

} // namespace BlockedCloseRequests
