/*
 * Closes windows under a mark that tells the program's close from the user's. Closing them all
 * picks the next window afresh each time, since one close may hide or delete others.
 */
#include "ui/common/OwnClose.h"

#include "platform/EventPump.h"

#include <QApplication>
#include <QList>
#include <QWidget>

namespace OwnClose {

bool Close(QWidget* widget)
{
    // No widget counts as closed.
    if (!widget)
        return true;
    QWidget* window = widget->window();
    const EventPump::ClosingOwnWindow mark(window->windowHandle());
    return window->close();
}

bool CloseAllWindows()
{
    // Only compared: a window may delete itself on close.
    QList<const QWidget*> tried;
    // Without the list, a window still visible after its close would be picked again endlessly.
    const auto next = [&tried]() -> QWidget* {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !tried.contains(modal))
            return modal;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::Desktop &&
                !w->testAttribute(Qt::WA_DontShowOnScreen) && !tried.contains(w))
                return w;
        return nullptr;
    };
    while (QWidget* window = next()) {
        tried.append(window);
        if (!Close(window))
            return false;
    }
    return true;
}

} // namespace OwnClose
