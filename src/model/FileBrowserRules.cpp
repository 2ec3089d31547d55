#include "model/FileBrowserRules.h"

namespace FileBrowserRules {

const std::array<ButtonRow, 8>& ButtonTable()
{
    using S = Selection;
    static const std::array<ButtonRow, 8> table{{
        // upload mode: refresh, delete, new folder, add files
        {true, S::None, {true, false, true, true}},
        {true, S::OneFile, {true, true, false, true}},
        {true, S::OneFolder, {true, true, true, true}},
        {true, S::Several, {true, true, false, false}},
        // download mode: refresh, save on the desktop, save in a folder, (hidden)
        {false, S::None, {true, false, false, false}},
        {false, S::OneFile, {true, true, true, false}},
        {false, S::OneFolder, {true, true, true, false}},
        {false, S::Several, {true, true, true, false}},
    }};
    return table;
}

Buttons ButtonStates(bool uploadMode, bool hasRoot, Selection selection)
{
    if (!hasRoot)
        return {false, false, false, false};
    for (const ButtonRow& row : ButtonTable())
        if (row.uploadMode == uploadMode && row.selection == selection)
            return row.on;
    return {false, false, false, false};
}

} // namespace FileBrowserRules
