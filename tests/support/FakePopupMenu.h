#pragma once

#include "common/PopupMenu.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Answers pop-up menus without showing one. Installs itself for its lifetime.
// Each Popup() takes the next answer from the queue; an empty queue dismisses the menu.
class FakePopupMenu final : public PopupMenu {
  public:
    using Answer = std::function<ExtendedMenuItemPtr(const ExtendedMenuItem& root)>;

    struct Call {
        qint64 x = 0;
        qint64 y = 0;
        QStringList captions; // the direct children, in order
    };

    FakePopupMenu() { SetInstance(this); }
    ~FakePopupMenu() override { SetInstance(nullptr); }

    // Picks the item reached by a path of child indices, e.g. {2} or {1, 0} for a sub-menu.
    void ChoosePath(std::vector<qint64> path)
    {
        answers.append([path](const ExtendedMenuItem& root) -> ExtendedMenuItemPtr {
            ExtendedMenuItemPtr item;
            const ExtendedMenuItem* level = &root;
            for (qint64 index : path) {
                item = level->Items(index);
                if (!item)
                    return nullptr;
                level = item.get();
            }
            return item;
        });
    }

    // Picks the first item (depth first) whose caption equals the text exactly.
    void ChooseCaption(const QString& caption)
    {
        answers.append([caption](const ExtendedMenuItem& root) { return Find(root, caption); });
    }

    // Closes the menu without a choice.
    void Dismiss()
    {
        answers.append([](const ExtendedMenuItem&) -> ExtendedMenuItemPtr { return nullptr; });
    }

    ExtendedMenuItemPtr Popup(const ExtendedMenuItem& root, qint64 x, qint64 y) override
    {
        Call call{x, y, {}};
        for (const auto& item : root.Items())
            call.captions << item->Text();
        calls.append(call);
        if (answers.isEmpty())
            return nullptr;
        return answers.takeFirst()(root);
    }

    QList<Call> calls;
    QList<Answer> answers;

  private:
    static ExtendedMenuItemPtr Find(const ExtendedMenuItem& parent, const QString& caption)
    {
        for (const auto& item : parent.Items()) {
            if (item->Text() == caption)
                return item;
            if (auto found = Find(*item, caption))
                return found;
        }
        return nullptr;
    }
};
