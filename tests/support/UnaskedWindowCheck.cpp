#include "support/UnaskedWindowCheck.h"

#include "platform/SteadyClock.h"
#include "support/DrivenClock.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace vt::test {
namespace {

// How long a user has stopped typing, and how long a window has been on the screen, before a key
// typed into the window in front is meant for it: a pause of at least twice the usual gap of the
// typing before it (the median of its last gaps), and at least 2 s; the window shown and drawn for
// 1.5 s. Keys typed at a steady pace, however slow, are one run. In between the check says nothing
// either way.
constexpr qint64 kLeastPauseMs = 2000;
constexpr qint64 kPauseTimesTheUsualGap = 2;
constexpr qsizetype kRhythmGaps = 8;
// The slowest steady pace: a longer gap counts as this long.
constexpr qint64 kSlowestPaceMs = 3000;
// What the user is told: Return, Escape or the blank up to a little over three seconds (3.2 s)
// after a letter or Tab belongs to that typing and presses nothing.
constexpr qint64 kButtonAfterTypingMs = 3200;
// Button keys that reached no window keep the window in front deaf for no longer than this after
// the typing's last other key.
constexpr qint64 kDeafAtMostMs = 2 * kSlowestPaceMs;
constexpr qint64 kSeenMs = 1500;
// A button key that reached no window, a quarter slower than the usual gap and at least this late,
// is a reader's press that came too soon, not a key of the run. A letter or Tab is typing.
constexpr qint64 kHesitationMs = 1000;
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

// The clock that the program measures pauses with: a test that drives it types its pauses there.
qint64 Now()
{
    return SteadyClock::Instance().NowMs();
}

// When the test typed the key: where it drives the clock, the moment the key carries on it (a key
// may wait for a program held up); else when the key arrives.
qint64 TypedAt(const QKeyEvent& event)
{
    return DrivenClock::Installed() && event.timestamp() != 0 ? qint64(event.timestamp()) : Now();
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

// A field the user types text into.
bool TextField(const QWidget* widget)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(widget))
        return combo->isEditable();
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// Return, Escape and the blank press a window's default, cancel or focused button; the blank typed
// into a text field (at: where the key goes, none where it reached no window) is a letter.
bool ButtonKey(int key, const QWidget* at)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
           (key == Qt::Key_Space && !TextField(at)) || key == Qt::Key_Select;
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

// The widget that a key sent to the receiver reaches: the focus widget of a window.
QWidget* KeyGoesTo(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget;
    QWidget* window = WindowOf(receiver);
    return window && window->focusWidget() ? window->focusWidget() : window;
}

class Check : public QObject {
  public:
    explicit Check(QObject* parent) : QObject(parent) {}

    void MovesTo(const QWidget* window)
    {
        mUnasked.removeIf([window](const Opened& o) { return !o.window || o.window == window; });
    }
    void Reset()
    {
        mUnasked.clear();
        mLastKeyAt = -1;
        mLastWasButton = false;
        mTypingAt = -1;
        mUnseenSincePause = false;
        mGaps.clear();
        mKey = {};
        mDown.clear();
        mExpected = {};
        mFrontKey = nullptr;
        mFront.clear();
    }

    void Dropped(int key)
    {
        if (Modifier(key))
            return;
        if (mKey.event) {
            Typed(mKey);
            mKey = {};
        }
        if (!mDown.contains(key))
            mDown.append(key);
        const bool button = ButtonKey(key, nullptr);
        const qint64 at = Now();
        const bool paused = PauseBefore(button, at).paused;
        Typed({nullptr, at, paused, false, false, button});
        Unseen(button, paused);
    }

    void Before(QObject* receiver, const QEvent* event)
    {
        const bool again = std::find(mDelivering.begin(), mDelivering.end(), event) != mDelivering.end();
        mDelivering.push_back(event);
        if (!again && event->type() == QEvent::InputMethod) {
            TextComes(receiver, *static_cast<const QInputMethodEvent*>(event));
            return;
        }
        if (again || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
            !event->spontaneous())
            return;
        const auto* keyEvent = static_cast<const QKeyEvent*>(event);
        const int key = keyEvent->key();
        if (Modifier(key))
            return;
        // A key typed while another is still delivered (inside a modal loop it opened): that one
        // has reached its window or not by now.
        if (event->type() == QEvent::KeyPress && mKey.event) {
            Typed(mKey);
            mKey = {};
        }
        const bool button = ButtonKey(key, KeyGoesTo(receiver));
        const qint64 at = TypedAt(*keyEvent);
        const Pause pause = PauseBefore(button, at);
        const bool paused = pause.paused;
        if (event->type() == QEvent::KeyRelease) {
            // Its press never came (dropped at a window that a modal one blocks): typed all the
            // same, and it reached no window.
            if (!keyEvent->isAutoRepeat() && !mDown.removeAll(key)) {
                Typed({event, at, paused, false, false, button});
                Unseen(button, paused);
            }
            return;
        }
        if (!mDown.contains(key))
            mDown.append(key);
        mUnseenSincePause = false;
        mKey = {event, at, paused, false, false, button};
        QWidget* window = WindowOf(receiver);
        if (!window || QApplication::activeWindow() != window || !paused)
            return; // still typed on: the key is not a window's in front
        const bool clearly = pause.clearly;
        if (const Opened* opened = Find(window)) {
            if (opened->Seen(at) < kSeenMs)
                return; // not yet seen: the key is not the window's
            // After the pause the key is the user's move to the window in front.
            if (clearly && opened->Seen(at) >= kSeenMs + kMarginMs)
                mExpected = {event, window, false, nullptr};
            MovesTo(window);
            mKey.moved = true;
            return;
        }
        // The program's own windows that stand in front of the window holding the activation,
        // seen: the key after a pause reaches that window or one of them, never neither.
        QPointer<QWidget> seen;
        for (const Opened& o : mUnasked) {
            if (!o.window || !o.window->isVisible() || o.Seen(at) < kSeenMs)
                continue;
            mFront << o.window;
            if (o.Seen(at) >= kSeenMs + kMarginMs)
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
        if (mKey.event == event) {
            Typed(mKey);
            mKey = {};
        }
        if (mExpected.event != event)
            return;
        const Expected expected = mExpected;
        mExpected = {};
        if (expected.delivered || !expected.window)
            return;
        if (expected.front)
            ADD_FAILURE() << "the window \"" << expected.front->windowTitle().toStdString()
                          << "\" stands in front of the window \""
                          << expected.window->windowTitle().toStdString()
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
                    mUnasked.append(Opened{widget});
            }
            break;
        case QEvent::Paint:
            if (widget)
                if (Opened* opened = Find(widget->window()); opened && opened->drawnAt < 0)
                    opened->drawnAt = Now();
            break;
        case QEvent::Expose:
            // The window system shows the window on the screen.
            if (auto* handle = qobject_cast<QWindow*>(watched); handle && handle->isExposed())
                if (Opened* opened = Find(WindowOf(watched)); opened && opened->exposedAt < 0)
                    opened->exposedAt = Now();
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
            // The test's key reached a window (where it was typed, or passed on).
            if (mKey.event && event->type() == QEvent::KeyPress &&
                std::find(mDelivering.begin(), mDelivering.end(), mKey.event) != mDelivering.end())
                mKey.delivered = true;
            if (event == mExpected.event && window == mExpected.window)
                mExpected.delivered = true;
            // The key after a pause, passed on to a window in front that has been seen.
            if (mFrontKey && event->type() == QEvent::KeyPress && mFront.contains(window) &&
                std::find(mDelivering.begin(), mDelivering.end(), mFrontKey) != mDelivering.end()) {
                if (mExpected.event == mFrontKey)
                    mExpected.delivered = true;
                if (mKey.event == mFrontKey)
                    mKey.moved = true;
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
    // A key whose press reached no window (dropped at a blocked window, or taken by the input
    // method to compose a letter): where only such keys came since a pause, the text they compose
    // comes after that pause.
    void Unseen(bool button, bool paused)
    {
        if (!button)
            mUnseenSincePause = paused || mUnseenSincePause;
    }

    // Text that the input method sends to the focus widget (a composed letter) is typed now: after
    // a pause, into the window holding the activation that has been seen, it is the user's move.
    void TextComes(QObject* receiver, const QInputMethodEvent& event)
    {
        if (event.commitString().isEmpty() && event.preeditString().isEmpty())
            return;
        const qint64 at = Now();
        const bool paused = PauseBefore(false, at).paused || mUnseenSincePause;
        mUnseenSincePause = false;
        QWidget* window = WindowOf(receiver);
        if (!window || QApplication::activeWindow() != window || !paused)
            return;
        if (const Opened* opened = Find(window); opened && opened->Seen(at) >= kSeenMs)
            MovesTo(window);
    }

    struct Opened {
        QPointer<QWidget> window;
        qint64 drawnAt = -1;   // when the window was first drawn
        qint64 exposedAt = -1; // when the window system first showed it
        // How long it had been on the screen, drawn, at that moment; -1: not yet.
        qint64 Seen(qint64 at) const
        {
            return drawnAt >= 0 && exposedAt >= 0 ? at - std::max(drawnAt, exposedAt) : -1;
        }
    };
    // The test's key being delivered: whether it came after a pause, and whether a window got it.
    struct TypedKey {
        const QEvent* event = nullptr;
        qint64 at = -1; // when it was typed
        bool paused = false;
        bool delivered = false;
        bool moved = false; // the user's move to a window in front
        bool button = false;
    };

    // The key reached no window while one of the program's own stood open: the program held it
    // back for that window (a wait that refuses every key is no window's).
    bool HeldBack(const TypedKey& key) const
    {
        if (key.delivered)
            return false;
        for (const Opened& o : mUnasked)
            if (o.window && o.window->isVisible())
                return true;
        return false;
    }

    // Whether a key typed at that moment comes after a pause in the typing, and clearly so.
    struct Pause {
        bool paused;
        bool clearly;
    };
    Pause PauseBefore(bool button, qint64 at) const
    {
        const qint64 pause = SinceLastKey(at);
        const qint64 least = button && !mLastWasButton ? kButtonAfterTypingMs : kLeastPauseMs;
        const qint64 pauseMs = std::max(least, kPauseTimesTheUsualGap * UsualGap());
        const qint64 sinceTyping = mTypingAt < 0 ? std::numeric_limits<qint64>::max() : at - mTypingAt;
        return {pause > pauseMs || (button && sinceTyping >= kDeafAtMostMs),
                pause >= pauseMs + kMarginMs || (button && sinceTyping >= kDeafAtMostMs + kMarginMs)};
    }

    qint64 UsualGap() const
    {
        if (mGaps.isEmpty())
            return 0;
        QList<qint64> sorted = mGaps;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(sorted.size() / 2);
    }
    qint64 SinceLastKey(qint64 at) const
    {
        return mLastKeyAt < 0 ? std::numeric_limits<qint64>::max() : std::max<qint64>(at - mLastKeyAt, 0);
    }
    // Each key's gap belongs to the run (a pause as kSlowestPaceMs), unless it is a button key that
    // reached no window after a pause or out of the run's rhythm (a reader's early press): the
    // pause goes on from the run's last key. A letter or Tab is typing, wherever it went. The user's move to
    // a window in front begins a new run. A button key that reached no window does not put off the window's
    // turn to take one.
    void Typed(const TypedKey& key)
    {
        const qint64 gap = SinceLastKey(key.at);
        const bool heldBack = HeldBack(key);
        if (heldBack && key.button &&
            (key.paused || (!mGaps.isEmpty() && gap >= kHesitationMs && gap * 4 > UsualGap() * 5)))
            return;
        if (key.moved) {
            mGaps.clear();
        } else if (mLastKeyAt >= 0) {
            mGaps.append(std::min(gap, kSlowestPaceMs));
            if (mGaps.size() > kRhythmGaps)
                mGaps.removeFirst();
        }
        mLastKeyAt = key.at;
        mLastWasButton = key.button;
        if (!heldBack || !key.button)
            mTypingAt = mLastKeyAt;
    }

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
    // The run of the test's keys that type: when its last key was typed, on Now()'s clock, and its
    // last gaps.
    qint64 mLastKeyAt = -1;
    bool mLastWasButton = false;
    qint64 mTypingAt = -1;          // the run's last key that was not a button key reaching no window
    bool mUnseenSincePause = false; // only keys whose press reached no window since the pause
    QList<qint64> mGaps;
    TypedKey mKey;
    QList<int> mDown;   // the test's keys whose press came, until their release
    Expected mExpected; // a key after a pause, on its way to the window in front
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
    // The check follows the GUI thread's deliveries only: another thread's events (a file thread's
    // database driver) are never the user's, and its state is the GUI thread's alone.
    if (!check || QThread::currentThread() != thread())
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

void KeyDroppedAtABlockedWindow(int key)
{
    if (Instance())
        Instance()->Dropped(key);
}

void ResetUnaskedWindowCheck()
{
    if (Instance())
        Instance()->Reset();
}

} // namespace vt::test
