#include "platform/EventPump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

void EventPump::HoldingInput()
{
    if (!QCoreApplication::instance())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The GLib dispatcher looks at input it held back only when woken: without this, a click
    // made during the wait would sit in the queue until the next mouse move or key.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
}

void EventPump::TakingInput()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}
