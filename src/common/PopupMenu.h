#pragma once

#include "common/ExtendedMenuItem.h"
#include "platform/Seam.h"

#include <QtGlobal>

// Every pop-up menu of the program goes through this seam, so that tests can pick an item
// without a real menu. The widget layer installs the real one at start-up.
class PopupMenu : public Seam<PopupMenu> {
  public:
    virtual ~PopupMenu() = default;

    // Shows the children of root as a menu at the screen position (x, y) and waits until it
    // closes. Returns the chosen item (a child of root or an item inside one of its
    // sub-menus, the same object), or null when nothing was chosen.
    virtual ExtendedMenuItemPtr Popup(const ExtendedMenuItem& root, qint64 x, qint64 y) = 0;

    // Used while no other is installed (Instance() and SetInstance() come from Seam):
    // every menu is dismissed without a choice.
    static PopupMenu& Default();
};
