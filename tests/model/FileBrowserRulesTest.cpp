/*
 * Runs a table of browser situations through ButtonStates and compares the four flags it returns
 * with the expected set.
 */
#include "model/FileBrowserRules.h"

#include <gtest/gtest.h>

namespace {

using FileBrowserRules::Buttons;
using FileBrowserRules::Selection;

TEST(FileBrowserRules, ButtonsByModeRootAndSelection)
{
    struct Case {
        const char* what;
        bool upload;
        bool root;
        Selection selection;
        Buttons on;
    };
    // Without a root all four flags are off, even with a selection. With one, the second flag
    // needs a selection. In upload mode Several turns off the third and fourth, while download
    // keeps the third on for Several and the fourth off throughout.
    const Case cases[] = {
        {"upload, no root", true, false, Selection::None, {false, false, false, false}},
        {"upload, no root, a stale selection",
         true,
         false,
         Selection::OneFolder,
         {false, false, false, false}},
        {"upload, nothing selected", true, true, Selection::None, {true, false, true, true}},
        {"upload, one file", true, true, Selection::OneFile, {true, true, false, true}},
        {"upload, one folder", true, true, Selection::OneFolder, {true, true, true, true}},
        {"upload, several", true, true, Selection::Several, {true, true, false, false}},
        {"download, no root", false, false, Selection::Several, {false, false, false, false}},
        {"download, nothing selected", false, true, Selection::None, {true, false, false, false}},
        {"download, one file", false, true, Selection::OneFile, {true, true, true, false}},
        {"download, one folder", false, true, Selection::OneFolder, {true, true, true, false}},
        {"download, several", false, true, Selection::Several, {true, true, true, false}},
    };
    // EXPECT_EQ goes on after a mismatch, so one run reports every wrong row, and c.what tells
    // which row it was.
    for (const Case& c : cases)
        EXPECT_EQ(FileBrowserRules::ButtonStates(c.upload, c.root, c.selection), c.on) << c.what;
}

} // namespace
