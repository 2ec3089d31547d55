#pragma once

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPoint>
#include <QUrl>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <qpa/qplatformdrag.h>
#include <qpa/qwindowsysteminterface.h>

// Input as a user makes it, for the tests of the program's waits.
//
// The rule under test (EventPump): while a handler waits for the service or the disk, the
// user's input to the program's windows is refused, as a modal window refuses clicks on the
// windows behind it. Clicks, keys, the wheel, drops and the close box have no effect, and
// nothing of them is delivered after the wait, because a click kept for later would land on
// whatever the window shows once the call has returned. Painting, timers and network go on.
// The exceptions take input: the transfer window's run (its Cancel), the update window (its
// transfers run from a timer, never under a handler), and a modal dialog's or pop-up menu's own
// loop. Work a timer starts on the user's behalf begins only once the outermost wait has ended.
//
// These helpers send input through the window system's queue as the platform does, so that a
// test shows what a click made during a wait runs into: QTest's clicks go straight to a
// widget, past the queue.
namespace vt::test {

// Delivery: queued (the default, as the platform sends it) or at once, as input the event loop
// handles in the same turn as the code that runs before it.
template <class Delivery = QWindowSystemInterface::AsynchronousDelivery>
inline void QueueClick(QWidget* widget, QPoint at = QPoint(-1, -1))
{
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    if (at.x() < 0)
        at = widget->rect().center();
    const QPointF local = widget->mapTo(top, at);
    const QPointF global = widget->mapToGlobal(at);
    QWindowSystemInterface::handleMouseEvent<Delivery>(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                                       QEvent::MouseButtonPress);
    QWindowSystemInterface::handleMouseEvent<Delivery>(window, local, global, Qt::NoButton, Qt::LeftButton,
                                                       QEvent::MouseButtonRelease);
}

// A key to the focus widget of the widget's window.
inline void QueueKey(QWidget* widget, Qt::Key key, const QString& text = {},
                     Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWindow* window = widget->window()->windowHandle();
    using Async = QWindowSystemInterface::AsynchronousDelivery;
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyPress, key, modifiers, text);
    QWindowSystemInterface::handleKeyEvent<Async>(window, QEvent::KeyRelease, key, modifiers, text);
}

// A turn of the mouse wheel over the widget (delta in eighths of a degree, 120 a notch).
inline void QueueWheel(QWidget* widget, int delta)
{
    QWidget* top = widget->window();
    const QPoint at = widget->rect().center();
    // Queued, as the platform's wheel events are by default.
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), widget->mapTo(top, QPointF(at)),
                                             widget->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, delta));
}

// The close box of the widget's window.
inline void QueueClose(QWidget* widget)
{
    QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(
        widget->window()->windowHandle());
}

// Local files dragged over the widget and dropped, as the platform's drag code delivers them (at
// once, not queued). Answers whether the window took the drop.
inline bool SendDrop(QWidget* widget,
                     const QList<QUrl>& urls = {QUrl::fromLocalFile(QStringLiteral("/tmp/x.jpg"))})
{
    QWidget* top = widget->window();
    QWindow* window = top->windowHandle();
    const QPoint at = widget->mapTo(top, widget->rect().center());
    QMimeData data;
    data.setUrls(urls);
    const QPlatformDragQtResponse moved =
        QWindowSystemInterface::handleDrag(window, &data, at, Qt::CopyAction, Qt::LeftButton, Qt::NoModifier);
    // The button is let go at the drop: the program's button state must not stay pressed after it.
    const QPlatformDropQtResponse dropped =
        QWindowSystemInterface::handleDrop(window, &data, at, Qt::CopyAction, Qt::NoButton, Qt::NoModifier);
    return moved.isAccepted() && dropped.isAccepted();
}

// A window that takes dropped files and says so.
class DropTarget : public QWidget {
  public:
    std::function<void()> onDrop;

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override { event->acceptProposedAction(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent* event) override
    {
        event->acceptProposedAction();
        if (onDrop)
            onDrop();
    }
};

// The next turns of the event loop, user input included, as after a handler has returned.
inline void DeliverQueuedInput()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace vt::test
