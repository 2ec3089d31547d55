#pragma once

// Return and Enter press the focused push button, in every window, as Space does: the
// desktops the program is made for work so. Qt only does it for a dialog's auto-default
// buttons, and those would make a dialog's first button its default, pressed by Return in a
// text field; the program's windows name their default button themselves (the login's), or
// none.
//
// The button that holds the keyboard shows it, also when the focus came by a click (where the
// style shows no focus until a key has moved it): a blank or Return typed then presses it.
//
// Each push button gets its own key filter when it is first shown, so that the refusal of
// input during a call (EventPump), which filters for the whole application, comes first.
namespace ReturnPressesButton {

// Once the application object exists; again is harmless.
void Install();

} // namespace ReturnPressesButton
