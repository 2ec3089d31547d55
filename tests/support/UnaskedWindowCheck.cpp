#include "support/UnaskedWindowCheck.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace vt::test {
namespace {

// How long a user has stopped typing, and how long a window has been drawn, before a key typed
// into the window in front is meant for it. In between the check says nothing either way.
constexpr qint64 kPauseMs = 1500;
constexpr qint64 kDrawnMs = 1500;
// Beyond this margin a key is clearly on the user's side of both.
constexpr qint64 kMarginMs = 200;

enum class Origin { TestInput, Program, Neither };

// What the test's input is, as the window system delivers it, and what the program runs by itself.
Origin OriginOf(const QEvent& event)
{
    switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
        return event.spontaneous() ? Origin::TestInput : Origin::Neither;
    case QEvent::Shortcut:
        return Origin::TestInput; // only a key sets one off
    case QEvent::Timer:
    case QEvent::ZeroTimerEvent:
    case QEvent::MetaCall:
    case QEvent::SockAct:
    case QEvent::SockClose:
    case QEvent::DeferredDelete:
        return Origin::Program;
    default:
        return event.type() >= QEvent::User ? Origin::Program : Origin::Neither;
    }
}

bool Modifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

bool TopLevel(const QWidget* widget)
{
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}

QWidget* WindowOf(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window();
    if (auto* handle = qobject_cast<QWindow*>(receiver))
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle)
                return w;
    return nullptr;
}

class Check : public QObject {
  public:
    using QObject::QObject;

    void MovesTo(const QWidget* window)
    {
        mUnasked.removeIf([window](const Opened& o) { return !o.window || o.window == window; });
    }
    void Reset()
    {
        mUnasked.clear();
        mLastKey.invalidate();
        mExpected = {};
        mFrontKey = nullptr;
        mFront.clear();
    }

    void Before(QObject* receiver, const QEvent* event)
    {
        const bool again = std::find(mDelivering.begin(), mDelivering.end(), event) != mDelivering.end();
        mDelivering.push_back(event);
        if (again || event->type() != QEvent::KeyPress || !event->spontaneous())
            return;
        const int key = static_cast<const QKeyEvent*>(event)->key();
        if (Modifier(key))
            return;
        const qint64 pause = mLastKey.isValid() ? mLastKey.elapsed() : std::numeric_limits<qint64>::max();
        mLastKey.start();
        QWidget* window = WindowOf(receiver);
        if (!window || QApplication::activeWindow() != window || pause < kPauseMs)
            return; // still typed on: the key is not a window's in front
        const bool clearly = pause >= kPauseMs + kMarginMs;
        if (const Opened* opened = Find(window)) {
            if (!opened->drawn.isValid() || opened->drawn.elapsed() < kDrawnMs)
                return; // not yet seen: the key is not the window's
            // After the pause the key is the user's move to the window in front.
            if (clearly && opened->drawn.elapsed() >= kDrawnMs + kMarginMs)
                mExpected = {event, window, false, nullptr};
            MovesTo(window);
            return;
        }
        // The program's own windows that stand in front of the window holding the activation,
        // seen: the key after a pause reaches that window or one of them, never neither.
        QPointer<QWidget> seen;
        for (const Opened& o : mUnasked) {
            if (!o.window || !o.window->isVisible() || !o.drawn.isValid() || o.drawn.elapsed() < kDrawnMs)
                continue;
            mFront << o.window;
            if (o.drawn.elapsed() >= kDrawnMs + kMarginMs)
                seen = o.window;
        }
        if (mFront.isEmpty())
            return;
        mFrontKey = event;
        if (clearly && seen)
            mExpected = {event, window, false, seen};
    }

    void After(const QEvent* event)
    {
        mDelivering.pop_back();
        // Judged once its outermost delivery has ended.
        if (std::find(mDelivering.begin(), mDelivering.end(), event) != mDelivering.end())
            return;
        if (mFrontKey == event) {
            mFrontKey = nullptr;
            mFront.clear();
        }
        if (mExpected.event != event)
            return;
        const Expected expected = mExpected;
        mExpected = {};
        if (expected.delivered || !expected.window)
            return;
        if (expected.front)
            ADD_FAILURE() << "the window \"" << expected.front->windowTitle().toStdString()
                          << "\" stands in front of the window \"" << expected.window->windowTitle().toStdString()
                          << "\" that holds the activation, and a key typed after a pause in the typing "
                             "reached neither";
        else
            ADD_FAILURE() << "the window \"" << expected.window->windowTitle().toStdString()
                          << "\" holds the activation and ignored a key typed after a pause in the typing";
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
            if (!event->spontaneous() && TopLevel(widget)) {
                MovesTo(widget);
                if (!OpenedByTheTest(widget))
                    mUnasked.append(Opened{widget, {}});
            }
            break;
        case QEvent::Paint:
            if (widget)
                if (Opened* opened = Find(widget->window()); opened && !opened->drawn.isValid())
                    opened->drawn.start();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
            if (widget && event->spontaneous())
                MovesTo(widget->window());
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod: {
            QWidget* window = WindowOf(watched);
            if (event == mExpected.event && window == mExpected.window)
                mExpected.delivered = true;
            // The key after a pause, passed on to a window in front that has been seen.
            if (mFrontKey && event->type() == QEvent::KeyPress && mFront.contains(window) &&
                std::find(mDelivering.begin(), mDelivering.end(), mFrontKey) != mDelivering.end()) {
                if (mExpected.event == mFrontKey)
                    mExpected.delivered = true;
                MovesTo(window);
                break;
            }
            if (const Opened* opened = Find(window); opened && window->isVisible()) {
                MovesTo(window); // once per window
                ADD_FAILURE() << "the window \"" << window->windowTitle().toStdString()
                              << "\" opened by itself and took a key typed for another window, "
                                 "before the user moved to it";
            }
            break;
        }
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    struct Opened {
        QPointer<QWidget> window;
        QElapsedTimer drawn; // since the window was first drawn
    };
    struct Expected {
        const QEvent* event = nullptr;
        QPointer<QWidget> window; // the window holding the activation
        bool delivered = false;
        QPointer<QWidget> front; // a window in front of it, where the key may go instead
    };

    Opened* Find(const QWidget* window)
    {
        if (!window)
            return nullptr;
        for (Opened& o : mUnasked)
            if (o.window && o.window == window)
                return &o;
        return nullptr;
    }

    // The test's own input opened it (a click, a key, a drop), or the test's own step did, with
    // nothing being delivered; or it is the first window, while none other is shown.
    bool OpenedByTheTest(const QWidget* window) const
    {
        for (auto it = mDelivering.rbegin(); it != mDelivering.rend(); ++it) {
            switch (OriginOf(**it)) {
            case Origin::TestInput:
                return true;
            case Origin::Program:
                if (QApplication::activeWindow())
                    return false;
                for (const QWidget* w : QApplication::topLevelWidgets())
                    if (w != window && TopLevel(w) && w->isVisible())
                        return false;
                return true;
            case Origin::Neither:
                break;
            }
        }
        return true;
    }

    std::vector<const QEvent*> mDelivering; // innermost last
    QList<Opened> mUnasked;
    QElapsedTimer mLastKey; // the test's last key that types
    Expected mExpected;     // a key after a pause, on its way to the window in front
    // A key after a pause typed into a window that the program's own windows in front (mFront)
    // may take instead, while it is delivered.
    const QEvent* mFrontKey = nullptr;
    QList<QPointer<QWidget>> mFront;
};

QPointer<Check>& Instance()
{
    static QPointer<Check> check;
    return check;
}

} // namespace

CheckedApplication::CheckedApplication(int& argc, char** argv) : ProgramApplication(argc, argv) {}

bool CheckedApplication::notify(QObject* receiver, QEvent* event)
{
    Check* check = Instance();
    if (!check)
        return ProgramApplication::notify(receiver, event);
    check->Before(receiver, event);
    struct Leave {
        QPointer<Check> check;
        const QEvent* event;
        ~Leave()
        {
            if (check)
                check->After(event);
        }
    } leave{check, event};
    return ProgramApplication::notify(receiver, event);
}

void InstallUnaskedWindowCheck()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (Instance() || !app)
        return;
    Instance() = new Check(app);
    app->installEventFilter(Instance());
}

void UserMovesTo(const QWidget* window)
{
    if (Instance() && window)
        Instance()->MovesTo(window->window());
}

void ResetUnaskedWindowCheck()
{
    if (Instance())
        Instance()->Reset();
}

} // namespace vt::test
