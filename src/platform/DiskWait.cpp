#include "platform/DiskWait.h"

#include "platform/EventPump.h"
#include "platform/FileThreads.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QWindow>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// What a change and its waiting caller share (the change may outlive the wait).
struct Change {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool ok = false;
};

struct WaitState {
    int waits = 0; // disk waits running, nested ones included
    bool leaving = false;
    QList<QPointer<QWindow>> closes; // windows whose close request left a wait
};

WaitState& Waits()
{
    static WaitState state;
    return state;
}

// Receives the changes' wake-ups; never destroyed, since a change may end after the wait.
QObject* Waker()
{
    static QObject* const waker = new QObject;
    return waker;
}

// Sees a close request to a window during a wait before the wait's refusal does: the wait is
// left, and the close is carried out once the handler has returned.
class CloseRequests : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only while a disk wait runs: the close box during any other wait stays refused.
        if (Waits().waits > 0 && event->type() == QEvent::Close && watched->isWindowType() &&
            event->spontaneous()) {
            auto* window = static_cast<QWindow*>(watched);
            if (!Waits().closes.contains(window))
                Waits().closes.append(window);
            DiskWait::Leave();
        }
        return QObject::eventFilter(watched, event);
    }
};

void EndLeave()
{
    WaitState& state = Waits();
    state.leaving = false;
    const QList<QPointer<QWindow>> closes = std::exchange(state.closes, {});
    for (const QPointer<QWindow>& window : closes)
        if (window && window->isVisible())
            window->close();
}

// Runs change on a file thread and waits for it; a leavable wait ends at a close request or Leave.
bool WaitFor(std::function<bool()> change, bool leavable)
{
    auto shared = std::make_shared<Change>();
    const bool withLoop = QCoreApplication::instance() != nullptr;
    // Made here, before any change may wake it: it must live on this thread, whose loop waits.
    QObject* const waker = withLoop ? Waker() : nullptr;
    const bool started = FileThreads::Start([shared, waker, change = std::move(change)] {
        const bool ok = change();
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->ok = ok;
            shared->done = true;
            shared->ended.notify_all();
        }
        if (waker && QCoreApplication::instance())
            QCoreApplication::postEvent(waker, new QEvent(QEvent::User));
    });
    if (!started)
        return false;
    if (!withLoop) {
        std::unique_lock<std::mutex> lock(shared->mutex);
        shared->ended.wait(lock, [&shared] { return shared->done; });
        return shared->ok;
    }
    if (!leavable) {
        const EventPump::Waiting waiting;
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(shared->mutex);
                if (shared->done)
                    return shared->ok;
            }
            EventPump::RefusingInput(true);
        }
    }
    static CloseRequests* const closeRequests = new CloseRequests;
    struct Counted {
        Counted() { ++Waits().waits; }
        ~Counted()
        {
            if (--Waits().waits == 0)
                QCoreApplication::instance()->removeEventFilter(closeRequests);
        }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
    } counted;
    const EventPump::Waiting waiting;
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->done)
                return shared->ok;
        }
        if (Waits().leaving)
            return false;
        // Ahead of the wait's own refusal of the close box, which filters before it otherwise.
        QCoreApplication::instance()->installEventFilter(closeRequests);
        EventPump::RefusingInput(true);
    }
}

} // namespace

namespace DiskWait {

bool Run(std::function<bool()> change)
{
    if (Waits().leaving)
        return false;
    return WaitFor(std::move(change), true);
}

bool RunToEnd(std::function<bool()> change)
{
    return WaitFor(std::move(change), false);
}

bool Leaving()
{
    return Waits().leaving;
}

void Leave()
{
    WaitState& state = Waits();
    if (state.leaving)
        return;
    state.leaving = true;
    if (QCoreApplication::instance())
        EventPump::OutsideWaits(Waker(), &EndLeave);
    else
        EndLeave();
}

void Reset()
{
    Waits().leaving = false;
    Waits().closes.clear();
}

} // namespace DiskWait
