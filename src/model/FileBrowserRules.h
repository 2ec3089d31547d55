#pragma once

#include <array>

// The enabled state of the file browser's four buttons (refresh, delete or save on the
// desktop, new folder or save in a folder, add files) by mode, root folder and selection.
namespace FileBrowserRules {

enum class Selection { None, OneFile, OneFolder, Several };

using Buttons = std::array<bool, 4>;

struct ButtonRow {
    bool uploadMode;
    Selection selection;
    Buttons on;
};

// The table for a shown root folder, one row per mode and selection.
const std::array<ButtonRow, 8>& ButtonTable();

// The buttons for the mode, whether a root folder is shown and the selection. Without a
// root folder every button is off: no action has a folder to act on.
Buttons ButtonStates(bool uploadMode, bool hasRoot, Selection selection);

} // namespace FileBrowserRules
