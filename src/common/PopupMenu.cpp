#include "common/PopupMenu.h"

namespace {

class DismissingPopupMenu final : public PopupMenu {
  public:
    ExtendedMenuItemPtr Popup(const ExtendedMenuItem&, qint64, qint64) override { return nullptr; }
};

PopupMenu* gInstalled = nullptr;

} // namespace

PopupMenu& PopupMenu::Instance()
{
    static DismissingPopupMenu fallback;
    return gInstalled ? *gInstalled : fallback;
}

void PopupMenu::SetInstance(PopupMenu* menu)
{
    gInstalled = menu;
}
