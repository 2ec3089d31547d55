/*
 * Turns an item tree into a QMenu by recursion and notes which action stands for which item, so
 * that the action exec() returns leads back to the item.
 */
#include "ui/common/QtPopupMenu.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPoint>

namespace {

// Captions are plain text (customer names among them): an "&" must show, not mark a shortcut.
QString MenuCaption(const QString& text)
{
    // "A & B" is passed as "A && B", which the menu shows as "A & B".
    QString caption = text;
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

void Fill(QMenu& menu, const ExtendedMenuItem& parent, QHash<QAction*, ExtendedMenuItemPtr>& map)
{
    for (const auto& item : parent.Items()) {
        if (item->IsSeparator()) {
            menu.addSeparator();
            continue;
        }
        // An item with children gets no entry in the map, so it is never the answer itself.
        if (item->Count() > 0) {
            QMenu* sub = menu.addMenu(MenuCaption(item->Text()));
            sub->setEnabled(item->Enabled());
            Fill(*sub, *item, map);
            continue;
        }
        QAction* action = menu.addAction(MenuCaption(item->Text()));
        action->setEnabled(item->Enabled());
        // Only a checked item is made checkable.
        action->setCheckable(item->Checked());
        action->setChecked(item->Checked());
        map.insert(action, item);
    }
}

} // namespace

ExtendedMenuItemPtr QtPopupMenu::Popup(const ExtendedMenuItem& root, qint64 x, qint64 y)
{
    QMenu menu;
    QHash<QAction*, ExtendedMenuItemPtr> map;
    Fill(menu, root, map);
    // Nothing to choose, for instance only separators: no menu is shown.
    if (map.isEmpty())
        return nullptr;
    QAction* chosen = menu.exec(QPoint(static_cast<int>(x), static_cast<int>(y)));
    return chosen ? map.value(chosen) : nullptr;
}
