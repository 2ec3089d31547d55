#pragma once

class QWidget;

// The program puts the keyboard into a control by itself (not the user's click or Tab): a field
// that holds text has it all selected, so that typing replaces it, as the login windows of the
// desktops the program is made for do (a stored password typed again must not be appended).
namespace ProgramFocus {

void Into(QWidget* control);

} // namespace ProgramFocus
