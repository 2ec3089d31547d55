#pragma once

#include "common/PopupMenu.h"

// The real pop-up menu: a QMenu built from the item tree, shown with exec() at the
// screen position. main() installs one instance with PopupMenu::SetInstance.
class QtPopupMenu final : public PopupMenu {
  public:
    ExtendedMenuItemPtr Popup(const ExtendedMenuItem& root, qint64 x, qint64 y) override;
};
