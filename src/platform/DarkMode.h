#pragma once

#include <QPalette>

// Whether the desktop shows dark windows, so that colours can take their dark variant.
namespace DarkMode {

// From the platform's colour scheme where Qt reports one, else from the window colour.
bool IsDarkMode();

// The palette test alone: a window colour darker than mid-grey.
bool IsDark(const QPalette& palette);

} // namespace DarkMode
