#include "platform/EventPump.h"

#include "platform/BusyPointer.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace {

struct Deferred {
    QPointer<QObject> context;
    std::function<void()> work;
    int loopLevel = 0; // the event loop that was running when the work was asked for
};

struct PumpState {
    int depth = 0;          // pumps running, nested ones included
    int refusingLevel = -1; // the loop level whose input is refused; -1 while input is taken
    bool drainPosted = false;
    std::deque<Deferred> deferred;
    std::vector<const QObject*> ownCloses; // windows the program is closing (ClosingOwnWindow)
};

PumpState& Pump()
{
    static PumpState state;
    return state;
}

int LoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

// Takes one mark of the program's own close of `window`; false when it has none.
bool TakeOwnClose(const QObject* window)
{
    std::vector<const QObject*>& marks = Pump().ownCloses;
    const auto it = std::find(marks.begin(), marks.end(), window);
    if (it == marks.end())
        return false;
    marks.erase(it);
    return true;
}

// Refuses the user's input while a wait runs at the loop level it was asked at. An event loop
// begun inside the wait (a modal dialog, a pop-up menu) is one level deeper and takes its own
// input: Qt already keeps that input to the dialog.
class InputRefusal : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const PumpState& s = Pump();
        if (s.refusingLevel < 0 || LoopLevel() > s.refusingLevel || !EventPump::IsUserInput(*event))
            return QObject::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::Close:
            // Qt delivers the program's own close() of a top-level window as spontaneously as
            // the close box: the program marks the window first. A widget's close event
            // follows its window's, so the window's decides.
            if (!watched->isWindowType() || TakeOwnClose(watched))
                return QObject::eventFilter(watched, event);
            event->ignore();
            return true;
        case QEvent::ShortcutOverride:
            // Taken by "the focus widget" so that no shortcut fires; the key itself follows and
            // is refused below.
            event->accept();
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            // The pointer shows that nothing can be dropped here now.
            static_cast<QDropEvent*>(event)->setDropAction(Qt::IgnoreAction);
            event->ignore();
            return true;
        default:
            event->ignore();
            return true;
        }
    }
};

void InstallRefusal()
{
    static QPointer<InputRefusal> refusal;
    QCoreApplication* app = QCoreApplication::instance();
    if (refusal || !app)
        return;
    refusal = new InputRefusal(app);
    app->installEventFilter(refusal);
}

void PostDrain(int delayMs);

void Drain()
{
    PumpState& s = Pump();
    s.drainPosted = false;
    // Still inside a wait: the outermost one posts again when it ends.
    if (s.depth > 0)
        return;
    // Back in the event loop: the busy spell is over.
    BusyPointer::End();
    const int level = LoopLevel();
    std::deque<Deferred> later;
    while (!s.deferred.empty()) {
        Deferred item = std::move(s.deferred.front());
        s.deferred.pop_front();
        if (!item.context)
            continue;
        // A modal loop opened since the work was asked: it waits for that loop to end.
        if (level > item.loopLevel) {
            later.push_back(std::move(item));
            continue;
        }
        item.work();
    }
    for (auto it = later.rbegin(); it != later.rend(); ++it)
        s.deferred.push_front(std::move(*it));
    if (!s.deferred.empty())
        PostDrain(later.empty() ? 0 : 50);
}

void PostDrain(int delayMs)
{
    PumpState& s = Pump();
    QCoreApplication* app = QCoreApplication::instance();
    if (s.drainPosted || !app)
        return;
    s.drainPosted = true;
    QTimer::singleShot(delayMs, app, &Drain);
}

void Leave()
{
    PumpState& s = Pump();
    // The end of the outermost wait: deferred work and the end of the busy spell wait for the
    // event loop.
    if (--s.depth == 0 && (!s.deferred.empty() || BusyPointer::Busy()))
        PostDrain(0);
}

// One pump: counts the depth and sets whether input is refused, restored on every way out.
class PumpScope {
  public:
    explicit PumpScope(bool refusing) : mPreviousLevel(Pump().refusingLevel)
    {
        PumpState& s = Pump();
        ++s.depth;
        s.refusingLevel = refusing ? LoopLevel() : -1;
    }
    ~PumpScope()
    {
        Pump().refusingLevel = mPreviousLevel;
        Leave();
    }
    PumpScope(const PumpScope&) = delete;
    PumpScope& operator=(const PumpScope&) = delete;

  private:
    int mPreviousLevel;
};

} // namespace

EventPump::Waiting::Waiting()
{
    ++Pump().depth;
}

EventPump::Waiting::~Waiting()
{
    Leave();
}

void EventPump::RefusingInput(bool waitForEvents)
{
    if (!QCoreApplication::instance())
        return;
    InstallRefusal();
    BusyPointer::Tick();
    const PumpScope scope(true);
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (waitForEvents)
        flags |= QEventLoop::WaitForMoreEvents;
    QCoreApplication::processEvents(flags);
}

void EventPump::TakingInput(bool waitForEvents)
{
    if (!QCoreApplication::instance())
        return;
    // A wait that takes input shows its own progress and must look clickable.
    BusyPointer::End();
    const PumpScope scope(false);
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (waitForEvents)
        flags |= QEventLoop::WaitForMoreEvents;
    QCoreApplication::processEvents(flags);
}

void EventPump::OutsideWaits(QObject* context, std::function<void()> work)
{
    if (!work)
        return;
    PumpState& s = Pump();
    if (s.depth == 0) {
        if (context)
            work();
        return;
    }
    s.deferred.push_back({QPointer<QObject>(context), std::move(work), LoopLevel()});
}

EventPump::ClosingOwnWindow::ClosingOwnWindow(QWindow* window) : mWindow(window)
{
    if (mWindow)
        Pump().ownCloses.push_back(mWindow);
}

EventPump::ClosingOwnWindow::~ClosingOwnWindow()
{
    // Only compared, never used: the window may be gone by now. A close that sent no event
    // (a window never shown) leaves its mark, taken here.
    if (mWindow)
        TakeOwnClose(mWindow);
}

bool EventPump::IsUserInput(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return true;
    case QEvent::Close:
        // The close box (the refusal tells it from the program's own close of a window).
        return event.spontaneous();
    default:
        return false;
    }
}

void EventPump::Reset()
{
    Pump().deferred.clear();
    BusyPointer::End();
}
