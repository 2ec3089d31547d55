#pragma once

#include <QCoreApplication>
#include <QPoint>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

// A click or key as a user makes it: queued by the window system and delivered by the next
// turn of the event loop that takes user input. QTest's clicks are delivered at once, past
// the queue, so they cannot show what a click made while the program waits runs into.
namespace vt::test {

inline void QueueClick(QWidget* widget, QPoint at = QPoint(-1, -1))
{
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (at.x() < 0)
        at = widget->rect().center();
    const QPointF local = widget->mapTo(top, at);
    const QPointF global = widget->mapToGlobal(at);
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                    QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Async>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                    QEvent::MouseButtonRelease);
}

// A key to the focus widget of the widget's window.
inline void QueueKey(QWidget* widget, Qt::Key key, const QString& text = {})
{
    QWindow* window = widget->window()->windowHandle();
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, key, Qt::NoModifier, text);
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, key, Qt::NoModifier, text);
}

// The close box of the widget's window.
inline void QueueClose(QWidget* widget)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        widget->window()->windowHandle());
}

// The next turns of the event loop, user input included, as after a handler has returned.
inline void DeliverQueuedInput()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace vt::test
