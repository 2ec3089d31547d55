/*
 * Keeps a menu as a tree of shared items and manages the check marks and the choice among an
 * item's direct children. Open() hands the tree to PopupMenu and notes which direct child was
 * chosen. The operations by index or caption do not descend into sub-menus, and captions are
 * compared without regard to case.
 */
#include "common/ExtendedMenuItem.h"

#include "common/PopupMenu.h"

#include <utility>

namespace {

bool SameCaption(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

ExtendedMenuItem::ExtendedMenuItem(QString caption, QVariant tag)
    : mText(std::move(caption)), mTag(std::move(tag))
{
}

ExtendedMenuItemPtr ExtendedMenuItem::Create(QString caption, QVariant tag)
{
    return std::make_shared<ExtendedMenuItem>(std::move(caption), std::move(tag));
}

ExtendedMenuItemPtr ExtendedMenuItem::Append(ExtendedMenuItemPtr child)
{
    if (child)
        mChildren.push_back(child);
    return child;
}

ExtendedMenuItemPtr ExtendedMenuItem::Append(const QString& caption, const QVariant& tag)
{
    return Append(Create(caption, tag));
}

ExtendedMenuItemPtr ExtendedMenuItem::GetCheckedItem() const
{
    const qint64 index = GetCheckedItemIndex();
    return index < 0 ? nullptr : mChildren[static_cast<size_t>(index)];
}

// The first checked child wins when several are checked; -1 means none, which GetCheckedItem()
// turns into null.
qint64 ExtendedMenuItem::GetCheckedItemIndex() const
{
    for (size_t i = 0; i < mChildren.size(); ++i)
        if (mChildren[i]->Checked())
            return static_cast<qint64>(i);
    return -1;
}

// Each caption is added with a ";" behind it and the last one is cut off: "A" and "B" first give
// "A;B;", then "A;B".
QString ExtendedMenuItem::GetCheckedItemsText() const
{
    QString text;
    for (const auto& child : mChildren)
        if (child->Checked())
            text += child->Text() + QLatin1Char(';');
    // A lone ";" (one checked child without caption) is kept as it is.
    if (text.size() > 1)
        text.chop(1);
    return text;
}

bool ExtendedMenuItem::IsChecked(const QString& text) const
{
    for (const auto& child : mChildren)
        if (child->Checked() && SameCaption(child->Text(), text))
            return true;
    return false;
}

std::vector<ExtendedMenuItemPtr> ExtendedMenuItem::Items() const
{
    return mChildren;
}

ExtendedMenuItemPtr ExtendedMenuItem::Items(qint64 index) const
{
    // ModChecked() relies on this null to ignore an index out of range.
    if (index < 0 || index >= Count())
        return nullptr;
    return mChildren[static_cast<size_t>(index)];
}

void ExtendedMenuItem::ModChecked(qint64 index)
{
    if (auto child = Items(index))
        child->SetChecked(!child->Checked());
}

// A choice of the third child stores 2 both here and in the chosen item. When the menu is
// dismissed, the index of an earlier choice stays.
ExtendedMenuItemPtr ExtendedMenuItem::Open(qint64 x, qint64 y)
{
    ExtendedMenuItemPtr chosen = PopupMenu::Instance().Popup(*this, x, y);
    if (!chosen)
        return nullptr;
    for (size_t i = 0; i < mChildren.size(); ++i) {
        // Compares the pointers, so children with equal captions are told apart.
        if (mChildren[i] == chosen) {
            mSelectedItem = static_cast<qint64>(i);
            break;
        }
    }
    // A choice inside a sub-menu leaves the root's index as it was and hands that on.
    chosen->SetSelectedItem(mSelectedItem);
    return chosen;
}

// Leaves at most one child checked; an index that fits none, such as -1, clears every mark.
void ExtendedMenuItem::SwitchChecked(qint64 index)
{
    for (size_t i = 0; i < mChildren.size(); ++i)
        mChildren[i]->SetChecked(static_cast<qint64>(i) == index);
}

// Children that share the caption are all checked, and a caption that matches none clears every
// mark.
void ExtendedMenuItem::SwitchChecked(const QString& text)
{
    for (const auto& child : mChildren)
        child->SetChecked(SameCaption(child->Text(), text));
}
