/*
 * Checks a tree of menu items against a fake popup that is told beforehand what will be picked and
 * records how it was opened. Open returns the chosen item, or null if nothing was chosen, and the
 * root remembers the index of a direct choice. Check marks are separate from that selection: they
 * sit on the children, and the root reads and changes them by index or caption. The fake has to
 * exist before Open is called, since without it nothing can be chosen.
 */
#include "common/ExtendedMenuItem.h"
#include "support/FakePopupMenu.h"

#include <gtest/gtest.h>

namespace {

// Root with the captions given, each child tagged with its index.
ExtendedMenuItemPtr Menu(const QStringList& captions)
{
    auto root = ExtendedMenuItem::Create();
    for (int i = 0; i < captions.size(); ++i)
        root->Append(captions[i], i);
    return root;
}

TEST(ExtendedMenuItemOpen, DismissedMenuGivesNullAndKeepsSelection)
{
    FakePopupMenu popup;
    auto root = Menu({"A", "B"});
    popup.Dismiss();
    EXPECT_EQ(root->Open(10, 20), nullptr);
    EXPECT_EQ(root->SelectedItem(), -1);

    popup.ChoosePath({1});
    ASSERT_NE(root->Open(0, 0), nullptr);
    popup.Dismiss();
    EXPECT_EQ(root->Open(0, 0), nullptr);
    // Dismissing the menu does not reset the index: the 1 from the choice before it stays.
    EXPECT_EQ(root->SelectedItem(), 1);

    // Dismissed menus were shown too, so all three Open calls are recorded.
    ASSERT_EQ(popup.calls.size(), 3);
    EXPECT_EQ(popup.calls[0].x, 10);
    EXPECT_EQ(popup.calls[0].y, 20);
    EXPECT_EQ(popup.calls[0].captions, (QStringList{"A", "B"}));
}

TEST(ExtendedMenuItemOpen, DirectChoiceRecordsIndexOnRootAndChosen)
{
    FakePopupMenu popup;
    // The "-" entry takes up an index like the others, which puts "Select images" at 2.
    auto root = Menu({"New job", "-", "Select images", "Select folder"});
    popup.ChooseCaption("Select images");
    const ExtendedMenuItemPtr chosen = root->Open(5, 5);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen, root->Items(2)); // the same object, not a copy
    EXPECT_EQ(chosen->Tag().toInt(), 2);
    EXPECT_EQ(root->SelectedItem(), 2);
    // The chosen item has no children here; its value is its own position in the root.
    EXPECT_EQ(chosen->SelectedItem(), 2);
}

TEST(ExtendedMenuItemOpen, SubMenuChoiceKeepsRootIndexAndHandsItOn)
{
    FakePopupMenu popup;
    auto root = Menu({"A", "B"});
    auto sub = root->Append("More");
    auto deep = sub->Append("Deep", QStringLiteral("tag"));

    popup.ChoosePath({0});
    root->Open(0, 0);
    ASSERT_EQ(root->SelectedItem(), 0);

    // Goes to index 2 of the root, "More", and from there to its first child, "Deep".
    popup.ChoosePath({2, 0});
    EXPECT_EQ(root->Open(0, 0), deep);
    // A choice inside a submenu is not recorded on the root, which keeps the 0 of the earlier
    // direct choice instead of taking the 2 of "More".
    EXPECT_EQ(root->SelectedItem(), 0);
    EXPECT_EQ(deep->SelectedItem(), 0);
    EXPECT_EQ(deep->Items(0), nullptr);
}

TEST(ExtendedMenuItemOpen, WithoutInstalledMenuNothingIsChosen)
{
    auto root = Menu({"A"});
    // No FakePopupMenu is created in this test, so Open has to cope with having nothing to show.
    EXPECT_EQ(root->Open(0, 0), nullptr);
    EXPECT_EQ(root->SelectedItem(), -1);
}

TEST(ExtendedMenuItemItems, IndexOutsideRangeGivesNull)
{
    auto root = Menu({"A", "B", "C"});
    EXPECT_EQ(root->Items(-1), nullptr);
    EXPECT_EQ(root->Items(3), nullptr);
    EXPECT_EQ(root->Items(0)->Text(), "A");
    EXPECT_EQ(root->Items(2)->Text(), "C");
    EXPECT_EQ(ExtendedMenuItem::Create("leaf")->Items(0), nullptr);

    auto all = root->Items();
    ASSERT_EQ(all.size(), 3u);
    all.clear(); // a new array: the menu keeps its children
    EXPECT_EQ(root->Count(), 3);
}

TEST(ExtendedMenuItemChecks, NothingChecked)
{
    auto root = Menu({"A", "B"});
    EXPECT_EQ(root->GetCheckedItem(), nullptr);
    EXPECT_EQ(root->GetCheckedItemIndex(), -1);
    EXPECT_EQ(root->GetCheckedItemsText(), "");
    EXPECT_FALSE(root->IsChecked("A"));
}

TEST(ExtendedMenuItemChecks, CheckedTextsAndLowestIndex)
{
    struct Case {
        QStringList captions;
        QList<int> checked;
        QString text;
        int firstIndex;
    };
    // Texts are joined with ";" in menu order. Two empty captions give the same ";" as a lone one,
    // so the text alone does not tell how many items are checked.
    const QList<Case> cases = {
        {{"A", "B", "C"}, {1, 2}, "B;C", 1},
        {{"A", "B", "C"}, {0, 2}, "A;C", 0},
        {{"A", "B"}, {1}, "B", 1},
        {{"", "B"}, {0}, ";", 0}, // a lone empty caption keeps its separator
        {{"", ""}, {0, 1}, ";", 0},
    };
    for (const auto& c : cases) {
        auto root = Menu(c.captions);
        for (int i : c.checked)
            root->Items(i)->SetChecked(true);
        EXPECT_EQ(root->GetCheckedItemsText(), c.text) << c.captions.join(",").toStdString();
        EXPECT_EQ(root->GetCheckedItemIndex(), c.firstIndex);
        EXPECT_EQ(root->GetCheckedItem(), root->Items(c.firstIndex));
    }
}

TEST(ExtendedMenuItemChecks, IsCheckedIgnoresCaseAndNeedsTheMark)
{
    auto root = Menu({"Alpha", "Beta"});
    root->Items(1)->SetChecked(true);
    // Upper and lower case are ignored, but the whole caption must match and the item must be
    // checked: "alpha" names an unchecked item and "Bet" is only part of a caption.
    EXPECT_TRUE(root->IsChecked("bETA"));
    EXPECT_FALSE(root->IsChecked("alpha"));
    EXPECT_FALSE(root->IsChecked("Bet"));
}

TEST(ExtendedMenuItemChecks, SwitchAndModify)
{
    auto root = Menu({"A", "B", "C"});
    // Draws the marks as text, so ".x." means that only the second of three items is checked.
    auto marks = [&] {
        QString s;
        for (const auto& item : root->Items())
            s += item->Checked() ? 'x' : '.';
        return s;
    };

    // The qint64 cast picks the overload that goes by index; a QString goes by caption.
    root->SwitchChecked(qint64(1));
    EXPECT_EQ(marks(), ".x.");
    // SwitchChecked leaves at most its target checked and clears the others. Index 7 does not
    // exist among three items, so the marks are cleared and none is set.
    root->SwitchChecked(qint64(7));
    EXPECT_EQ(marks(), "...");
    root->SwitchChecked(QStringLiteral("c"));
    EXPECT_EQ(marks(), "..x");
    root->SwitchChecked(QStringLiteral("nothing"));
    EXPECT_EQ(marks(), "...");

    root->Items(0)->SetChecked(true);
    root->Items(2)->SetChecked(true);
    // ModChecked flips one mark and leaves the others: from "x.x", index 2 gives "x..", then index
    // 1 gives "xx.". Unlike SwitchChecked, an index out of range changes nothing.
    root->ModChecked(2);
    EXPECT_EQ(marks(), "x..");
    root->ModChecked(1);
    EXPECT_EQ(marks(), "xx.");
    root->ModChecked(3);
    root->ModChecked(-1);
    EXPECT_EQ(marks(), "xx.");
}

} // namespace
