#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <memory>
#include <vector>

class ExtendedMenuItem;
using ExtendedMenuItemPtr = std::shared_ptr<ExtendedMenuItem>;

// A pop-up menu as a tree: this item is the root, its direct children are the choices,
// and a child with children of its own is a sub-menu. A caption of "-" is a separator.
// Open() shows it through the PopupMenu seam, so the tree itself needs no widgets.
class ExtendedMenuItem {
  public:
    explicit ExtendedMenuItem(QString caption = {}, QVariant tag = {});
    virtual ~ExtendedMenuItem() = default;

    ExtendedMenuItem(const ExtendedMenuItem&) = delete;
    ExtendedMenuItem& operator=(const ExtendedMenuItem&) = delete;

    static ExtendedMenuItemPtr Create(QString caption = {}, QVariant tag = {});

    // --- the plain menu item ---
    const QString& Text() const { return mText; }
    void SetText(const QString& text) { mText = text; }
    const QVariant& Tag() const { return mTag; }
    void SetTag(const QVariant& tag) { mTag = tag; }
    bool Checked() const { return mChecked; }
    void SetChecked(bool checked) { mChecked = checked; }
    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }
    bool IsSeparator() const { return !mLiteralText && mText == QStringLiteral("-"); }
    // A caption that is data (a customer's name, say) is shown as it stands: even "-"
    // stays a selectable entry.
    void SetLiteralText(bool literal) { mLiteralText = literal; }

    qint64 Count() const { return static_cast<qint64>(mChildren.size()); }
    // Appends a child (ignored when null) and returns it.
    ExtendedMenuItemPtr Append(ExtendedMenuItemPtr child);
    ExtendedMenuItemPtr Append(const QString& caption, const QVariant& tag = {});

    // --- the extended operations ---
    virtual ExtendedMenuItemPtr GetCheckedItem() const;
    virtual qint64 GetCheckedItemIndex() const;
    virtual QString GetCheckedItemsText() const;
    virtual bool IsChecked(const QString& text) const;
    virtual std::vector<ExtendedMenuItemPtr> Items() const;
    virtual ExtendedMenuItemPtr Items(qint64 index) const;
    virtual void ModChecked(qint64 index);
    // Pops the children up at the screen position and waits for the choice: the chosen
    // item (possibly inside a sub-menu), or null when the menu was dismissed.
    virtual ExtendedMenuItemPtr Open(qint64 x, qint64 y);
    virtual void SwitchChecked(qint64 index);
    virtual void SwitchChecked(const QString& text);

    // Index of the direct child chosen by the last Open(); -1 before any.
    qint64 SelectedItem() const { return mSelectedItem; }
    void SetSelectedItem(qint64 value) { mSelectedItem = value; }

  private:
    QString mText;
    QVariant mTag;
    bool mChecked = false;
    bool mEnabled = true;
    bool mLiteralText = false;
    std::vector<ExtendedMenuItemPtr> mChildren;
    qint64 mSelectedItem = -1;
};
