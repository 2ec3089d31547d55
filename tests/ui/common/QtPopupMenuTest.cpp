/*
 * Drives real popup menus built from ExtendedMenuItem trees and checks what is shown and which
 * item comes back. Open blocks while the menu is up, so each test first queues its user actions
 * with WhenMenuOpens, which run inside the menu's own event loop.
 */
#include "ui/common/QtPopupMenu.h"
#include "common/ExtendedMenuItem.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs `pick` on the open menu once it is up; closes any menu left open as a safety net.
void WhenMenuOpens(std::function<void(QMenu*)> pick)
{
    // The function is copied into the timer because it runs after WhenMenuOpens has returned.
    QTimer::singleShot(0, [pick] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        pick(menu);
    });
    // Without this, a pick that closes nothing would leave Open waiting forever.
    QTimer::singleShot(3000, [] {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
}

// Chooses the action the way a user does, so that the menu's own loop returns it.
void Choose(QMenu* menu, QAction* action)
{
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
}

ExtendedMenuItemPtr NewJobMenu()
{
    // Positions count from 0 and include the separator: "Select images" is 2 and "More" is 4.
    auto root = ExtendedMenuItem::Create();
    root->Append("New job");
    root->Append("-");
    root->Append("Select images")->SetChecked(true);
    root->Append("Select folder")->SetEnabled(false);
    auto more = root->Append("More");
    more->Append("Deep");
    return root;
}

TEST(QtPopupMenu, BuildsTheTreeAndReturnsTheChosenItem)
{
    QtPopupMenu popup;
    PopupMenu::SetInstance(&popup);
    auto root = NewJobMenu();

    QStringList seen;
    bool checkedShown = false;
    bool disabledShown = false;
    WhenMenuOpens([&](QMenu* menu) {
        for (QAction* action : menu->actions()) {
            seen << (action->isSeparator() ? QStringLiteral("-") : action->text());
            if (action->text() == "Select images")
                checkedShown = action->isChecked();
            if (action->text() == "Select folder")
                disabledShown = !action->isEnabled();
        }
        Choose(menu, menu->actions().at(2));
    });
    const ExtendedMenuItemPtr chosen = root->Open(10, 10);
    EXPECT_EQ(seen, (QStringList{"New job", "-", "Select images", "Select folder", "More"}));
    EXPECT_TRUE(checkedShown);
    EXPECT_TRUE(disabledShown);
    EXPECT_EQ(chosen, root->Items(2));
    EXPECT_EQ(root->SelectedItem(), 2);

    WhenMenuOpens([](QMenu* menu) {
        QMenu* sub = menu->actions().at(4)->menu();
        ASSERT_NE(sub, nullptr);
        menu->setActiveAction(menu->actions().at(4));
        QTest::keyClick(menu, Qt::Key_Right);
        // A second timer gives the submenu time to open before its item is chosen.
        QTimer::singleShot(0, [sub] { Choose(sub, sub->actions().at(0)); });
    });
    EXPECT_EQ(root->Open(10, 10), root->Items(4)->Items(0));
    // A choice in the submenu leaves the root's own selection at 2.
    EXPECT_EQ(root->SelectedItem(), 2);

    WhenMenuOpens([](QMenu* menu) { QTest::keyClick(menu, Qt::Key_Escape); });
    // Escape chooses nothing, so Open returns null.
    EXPECT_EQ(root->Open(10, 10), nullptr);

    // The popup is a local variable, so the static pointer to it must be cleared before it goes.
    PopupMenu::SetInstance(nullptr);
}

TEST(QtPopupMenu, AmpersandInACaptionShowsAsWritten)
{
    QtPopupMenu popup;
    PopupMenu::SetInstance(&popup);
    auto root = ExtendedMenuItem::Create();
    root->Append("Smith & Co");

    QString shown;
    WhenMenuOpens([&](QMenu* menu) {
        // iconText is the caption without shortcut marks: a single ampersand would be dropped, a
        // doubled one shows as one.
        shown = menu->actions().at(0)->iconText();
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    root->Open(10, 10);
    EXPECT_EQ(shown, QStringLiteral("Smith & Co"));

    PopupMenu::SetInstance(nullptr);
}

} // namespace
