#pragma once

class QWidget;

// The program closes its windows through here, never with a bare close(): during a call the
// user's close box is refused (EventPump), and a close of the program's own must pass. Qt
// delivers both alike, so the window is marked first.
namespace OwnClose {

// Closes the window that holds `widget`, as QWidget::close() does; false when it refused.
bool Close(QWidget* widget);

// Closes every top-level window, the modal one first, as QApplication::closeAllWindows()
// does; stops at the first that refuses and answers false.
bool CloseAllWindows();

} // namespace OwnClose
