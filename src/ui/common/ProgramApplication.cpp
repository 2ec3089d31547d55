#include "ui/common/ProgramApplication.h"

#include "ui/common/UnaskedWindow.h"

#include <QEvent>
#include <QThread>
#include <vector>

namespace {

enum class Cause { User, Program, Follows };

// The events being delivered, innermost last.
std::vector<const QEvent*>& Delivering()
{
    static std::vector<const QEvent*> events;
    return events;
}

Cause CauseOf(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
        // The window system's; the program's own copy of an input follows the one it copies.
        return event.spontaneous() ? Cause::User : Cause::Follows;
    case QEvent::Shortcut:
        // Sent by the shortcut map while it handles a key.
        return Cause::User;
    case QEvent::Timer:
    case QEvent::ZeroTimerEvent:
    case QEvent::MetaCall:
    case QEvent::SockAct:
    case QEvent::SockClose:
    case QEvent::DeferredDelete:
    case QEvent::Quit:
        return Cause::Program;
    default:
        // Closes pass too: Qt delivers the program's own close() of a window as spontaneously
        // as the close box, and what is further out tells the two apart.
        return event.type() >= QEvent::User ? Cause::Program : Cause::Follows;
    }
}

class DeliveringScope {
  public:
    explicit DeliveringScope(const QEvent* event) { Delivering().push_back(event); }
    ~DeliveringScope() { Delivering().pop_back(); }
    DeliveringScope(const DeliveringScope&) = delete;
    DeliveringScope& operator=(const DeliveringScope&) = delete;
};

} // namespace

ProgramApplication::ProgramApplication(int& argc, char** argv) : QApplication(argc, argv) {}

ProgramApplication::~ProgramApplication() = default;

bool ProgramApplication::UserInputBeingDelivered()
{
    const std::vector<const QEvent*>& events = Delivering();
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        switch (CauseOf(**it)) {
        case Cause::User:
            return true;
        case Cause::Program:
            return false;
        case Cause::Follows:
            break;
        }
    }
    return true;
}

bool ProgramApplication::notify(QObject* receiver, QEvent* event)
{
    // Qt delivers the events of other threads through here too (a file thread's first database
    // connection moves its driver to this thread with one). They are never the user's input, and
    // what is being delivered here is this thread's alone: another thread must not touch it.
    if (QThread::currentThread() != thread())
        return QApplication::notify(receiver, event);
    const DeliveringScope scope(event);
    // Every key the user types is part of the typing's rhythm, also one that a wait refuses.
    UnaskedWindow::KeyComes(event);
    struct Delivered {
        const QEvent* event;
        ~Delivered() { UnaskedWindow::KeyDelivered(event); }
    } delivered{event};
    return QApplication::notify(receiver, event);
}
