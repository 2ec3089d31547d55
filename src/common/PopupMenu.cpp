/*
 * Stands in while no real menu is installed: each call returns null at once, without waiting.
 */
#include "common/PopupMenu.h"

namespace {

class DismissingPopupMenu final : public PopupMenu {
  public:
    ExtendedMenuItemPtr Popup(const ExtendedMenuItem&, qint64, qint64) override { return nullptr; }
};

} // namespace

PopupMenu& PopupMenu::Default()
{
    static DismissingPopupMenu fallback;
    return fallback;
}
