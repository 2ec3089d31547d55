#include "ui/common/UnaskedWindow.h"

#include "platform/SteadyClock.h"
#include "ui/common/ProgramApplication.h"
#include "ui/common/UnaskedWindowKeyClock.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHash>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <limits>

// The X11 platform hands its events to the application's native filters as the X server sent them
// (only the protocol's structures are read; nothing of the library is called).
#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define VANTOREL_X11_KEYS 1
#endif

namespace {

// An activation this soon after the opening, with no key since, is the window system's answer
// to the opening (some activate every window they show), not the user's move to it.
constexpr qint64 kOpeningMs = 3000;
// The typing has paused when the next key comes later than this many times the usual gap between
// the keys of its run, and than kLeastPauseMs: a steady pace, however slow, says nothing of the
// user having looked up.
constexpr qint64 kPauseTimesTheUsualGap = 2;
constexpr qint64 kLeastPauseMs = 2000;
// The usual gap is the median of the run's last gaps, so that one quick or slow key moves it
// little.
constexpr qsizetype kRhythmGaps = 8;
// The slowest steady pace of a typist. A longer gap counts in the rhythm as this long, so that a
// window in front is deaf for no longer than twice this after the typing's last key.
constexpr qint64 kSlowestPaceMs = 3000;
// A button key (Return, Escape, the blank) up to this long after a letter or Tab ends that typing:
// a rhythm of one quick or slow gap, or none yet, says too little of it. The slowest pace and a
// margin for a hand at that pace, which is a little late. (A key is timed when it was typed, so a
// moment when the program was busy adds nothing.)
constexpr qint64 kButtonAfterTypingMs = kSlowestPaceMs + 200;
// However many button keys were held back since, the window in front takes one this long after
// the typing's last key that was not such a press: a reader who keeps pressing is heard.
constexpr qint64 kDeafAtMostMs = 2 * kSlowestPaceMs;
// A button key (Return, Escape, the blank) held back from every window that comes this much slower
// than the usual gap (in quarters), and at least kHesitationMs later, is a reader's press, not a
// key of the run. A letter or Tab held back is typing, whatever its pace.
constexpr qint64 kHesitationQuarters = 5;
constexpr qint64 kHesitationMs = 1000;
// A key typed this soon after the window came on the screen cannot have been meant for it: the
// user has not noticed a window that appeared by itself yet.
constexpr qint64 kSeenMs = 1500;
// How often a window that waits for a modal one looks again.
constexpr int kModalLookMs = 200;

// The user's pauses and a window's time on the screen are measured on this clock; a key counts
// when it was typed (UnaskedWindowKeyClock), a window's drawing and showing when the program sees
// them.
qint64 Now()
{
    return SteadyClock::Instance().NowMs();
}

// Since the moment, on Now(); -1: not yet.
qint64 Since(qint64 at)
{
    return at < 0 ? -1 : Now() - at;
}

// The window is the other one or one of its own (a dialog over it), at any depth.
bool BelongsTo(const QWidget* window, const QWidget* other)
{
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == other)
            return true;
    return false;
}

// Pressed alone, a modifier types nothing: the Alt of Alt+Tab is the start of a move.
bool IsModifier(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Whether a modal window keeps the window system's window from taking a key, as the application
// judges before it delivers one: the topmost modal window blocks every window that is not one of
// its own, a window-modal one only the windows it opened over (and theirs).
bool BlockedHandle(const QWindow* window)
{
    const QWindow* modal = QGuiApplication::modalWindow();
    if (!modal || !window || window == modal || modal->isAncestorOf(window, QWindow::IncludeTransients))
        return false;
    if (modal->modality() != Qt::WindowModal)
        return true;
    for (const QWindow* w = window; w; w = w->parent(QWindow::IncludeTransients))
        if (w->isAncestorOf(modal, QWindow::IncludeTransients))
            return true;
    return false;
}

// Whether a modal window keeps the window from taking the keyboard or a click.
bool Blocked(const QWidget* window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !window || BelongsTo(window, modal))
        return false;
    // A window-modal one blocks the windows it opened over; an application-modal one every other.
    return modal->windowModality() != Qt::WindowModal || BelongsTo(modal, window);
}

// The window system reads it from the window's handle when it shows the window; the widget's
// attribute reaches a handle only when one is made, and the handle is made before the window's
// Show, the first moment that tells whether the user asked for it. No public call carries it to a
// handle that exists (Qt::WindowDoesNotAcceptFocus would keep even a click from giving it the
// keyboard).
void ShowWithoutActivating(QWidget* window, bool on)
{
    window->setAttribute(Qt::WA_ShowWithoutActivating, on);
    if (QWindow* handle = window->windowHandle())
        handle->setProperty("_q_showWithoutActivating", on);
}

bool ClosesAWindow(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// A widget that takes typed text (a field): the blank typed there is a letter of it.
bool TakesText(const QWidget* widget)
{
    return widget && widget->isEnabled() && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

// The keys that press a button of a window (its default, its cancel or its focused one), typed at
// the widget `at` (the focus widget they go to; none: a key that reached no window). A letter
// presses none, so a letter that a window takes is no sign that the user reads it; nor does the
// blank typed into a field.
bool PressesAButton(int key, const QWidget* at)
{
    return ClosesAWindow(key) || (key == Qt::Key_Space && !TakesText(at)) || key == Qt::Key_Select;
}

// The widget that a key sent to the receiver (a window or a widget of it) goes to.
QWidget* KeyTarget(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget;
    if (auto* handle = qobject_cast<QWindow*>(receiver))
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle)
                return w->focusWidget() ? w->focusWidget() : w;
    return nullptr;
}

// The key as the window system would deliver it to the window.
void SendCopy(QWidget* to, const QKeyEvent& event)
{
    QKeyEvent copy(event.type(), event.key(), event.modifiers(), event.nativeScanCode(),
                   event.nativeVirtualKey(), event.nativeModifiers(), event.text(), event.isAutoRepeat(),
                   event.count());
    copy.setTimestamp(event.timestamp());
    QCoreApplication::sendEvent(to->windowHandle(), &copy);
}

// Text that an input method commits or composes (a letter from a dead key and the key after it):
// an event that carries none changes nothing in a field.
bool Types(const QInputMethodEvent& event)
{
    return !event.commitString().isEmpty() || !event.preeditString().isEmpty() ||
           event.replacementLength() != 0 || !event.attributes().isEmpty();
}

QWidget* WidgetOf(QObject* receiver)
{
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        return widget->window();
    if (auto* handle = qobject_cast<QWindow*>(receiver))
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == handle)
                return w;
    return nullptr;
}

class Guard : public QObject {
  public:
    explicit Guard(QObject* parent) : QObject(parent)
    {
        mModalLook.setInterval(kModalLookMs);
        connect(&mModalLook, &QTimer::timeout, this, [this] { ShowWaiting(); });
    }

    bool OpensAsked(const QWidget* window) const
    {
        if (ProgramApplication::UserInputBeingDelivered())
            return true;
        // The program's first window (the login at the start) takes the keyboard: nothing of the
        // program has it yet.
        if (QApplication::activeWindow())
            return false;
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w != window && UnaskedWindow::Covers(w) && w->isVisible() && !Waiting(w))
                return false;
        return true;
    }

    void Reset()
    {
        for (const QPointer<QWidget>& window : mWaiting)
            if (window)
                window->setAttribute(Qt::WA_DontShowOnScreen, false);
        mWaiting.clear();
        mModalLook.stop();
        mEntries.clear();
        mKeyClock.Reset();
        mLastKeyAt = -1;
        mLastKeyHandledAt = -1;
        mLastPressedAButton = false;
        mTypedAt = -1;
        mGaps.clear();
        mKey = {};
        mDown.clear();
        mRelease = nullptr;
        mReleaseDepth = 0;
        mKeyOfCode.clear();
        mNativePresses.clear();
        mMovedByTheNextKey = false;
        mForwardedTo = nullptr;
        mNativePress = {};
        mOnlyUnseenKeysSincePause = false;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            if (auto* widget = qobject_cast<QWidget*>(watched);
                !event->spontaneous() && UnaskedWindow::Covers(widget))
                Opening(widget);
            break;
        case QEvent::Hide:
            if (auto* widget = qobject_cast<QWidget*>(watched);
                !event->spontaneous() && !mHiding && widget && mWaiting.removeAll(widget))
                widget->setAttribute(Qt::WA_DontShowOnScreen, false);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return Key(watched, static_cast<QKeyEvent*>(event)) || QObject::eventFilter(watched, event);
        case QEvent::InputMethod:
            return Text(watched, static_cast<QInputMethodEvent*>(event)) ||
                   QObject::eventFilter(watched, event);
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
            // A click into the window is the user's move to it, also when the activation that came
            // with it has already been handed back (the press was read after the decision): the
            // window asks for it again, once the click has been handled (it may close the window).
            if (Entry* entry = EntryOf(watched); entry && !entry->taken) {
                entry->taken = true;
                mActive = entry->window;
                if (entry->handedBack) {
                    entry->clickAfterHandBack = true;
                    QTimer::singleShot(0, entry->window, [window = entry->window] {
                        if (window && window->isVisible() && !Blocked(window))
                            window->activateWindow();
                    });
                }
            }
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonRelease:
            if (Entry* entry = EntryOf(watched))
                entry->clickAfterHandBack = false;
            break;
        case QEvent::FocusOut:
            // The window manager carries out the hand-back of the activation only after the press
            // of that click: the click goes on (a button pressed acts on its release), and the
            // window asks for the activation again.
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason &&
                QGuiApplication::mouseButtons() != Qt::NoButton)
                if (const Entry* entry = EntryOf(watched); entry && entry->clickAfterHandBack)
                    return true;
            break;
        case QEvent::Paint:
            if (Entry* entry = EntryOf(watched); entry && entry->drawnAt < 0)
                entry->drawnAt = Now();
            break;
        case QEvent::Expose:
            // The window system says that the window is on the screen now.
            if (auto* handle = qobject_cast<QWindow*>(watched); handle && handle->isExposed())
                if (Entry* entry = EntryOf(watched); entry && entry->exposedAt < 0)
                    entry->exposedAt = Now();
            break;
        case QEvent::WindowActivate:
            // Sent before the deactivation of the window that had the keyboard.
            if (auto* window = qobject_cast<QWidget*>(watched); UnaskedWindow::Covers(window)) {
                if (const Entry* entry = Find(window); entry && !entry->taken)
                    Activated(window);
                else
                    mActive = window;
            }
            break;
        case QEvent::WindowDeactivate:
            // The keyboard went to another program.
            if (watched == mActive && !QApplication::activeWindow())
                mActive = nullptr;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool Waiting(const QWidget* window) const
    {
        for (const QPointer<QWidget>& w : mWaiting)
            if (w == window)
                return true;
        return false;
    }

    struct Entry {
        QPointer<QWidget> window;
        QPointer<QWidget> over; // the window the user was in when it opened
        qint64 openedAt = -1;
        qint64 drawnAt = -1;   // first drawn after its opening
        qint64 exposedAt = -1; // first shown on the screen by the window system after its opening
        bool keySinceOpening = false;
        bool typedIntoSinceActivation = false; // keys that reached it while it held the activation
        bool taken = false;
        // A key after a pause moved the typing into it, but no key that presses a button yet:
        // letters go in, a button key waits for a pause of its own.
        bool typedInto = false;
        bool handedBack = false;         // its activation was handed back to the window left
        bool clickAfterHandBack = false; // a click into it began after that, until its release
        bool ownNoActivation = false;    // the rule, not the window, set WA_ShowWithoutActivating
    };

    const Entry* Find(const QWidget* window) const
    {
        for (const Entry& e : mEntries)
            if (e.window && e.window == window)
                return &e;
        return nullptr;
    }
    Entry* Find(const QWidget* window)
    {
        for (Entry& e : mEntries)
            if (e.window && e.window == window)
                return &e;
        return nullptr;
    }

    // The entry of the window that an event goes to, the window system's side included.
    Entry* EntryOf(QObject* receiver)
    {
        if (mEntries.isEmpty())
            return nullptr;
        if (auto* widget = qobject_cast<QWidget*>(receiver))
            return Find(widget->window());
        if (auto* handle = qobject_cast<QWindow*>(receiver))
            for (Entry& e : mEntries)
                if (e.window && e.window->windowHandle() == handle)
                    return &e;
        return nullptr;
    }

    void Opening(QWidget* window)
    {
        Entry* entry = Find(window);
        if (OpensAsked(window)) {
            if (entry) {
                if (entry->ownNoActivation)
                    ShowWithoutActivating(window, false);
                mEntries.removeIf([window](const Entry& e) { return e.window == window; });
            }
            return;
        }
        // One that belongs to the modal window (a message over it) takes its clicks: no wait. It
        // waits unseen, so that nothing of it takes a key or covers the modal window.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && !BelongsTo(window, modal) && !window->isModal()) {
            if (!mWaiting.contains(window))
                mWaiting.append(window);
            window->setAttribute(Qt::WA_DontShowOnScreen);
            // Hidden once its showing has ended, never having been on the screen.
            QTimer::singleShot(0, window, [this, window] {
                if (!mWaiting.contains(window))
                    return;
                OwnHide(window);
            });
            mModalLook.start();
            return;
        }
        if (!entry) {
            mEntries.removeIf([](const Entry& e) { return e.window.isNull(); });
            mEntries.append(Entry{});
            entry = &mEntries.last();
            entry->window = window;
        }
        entry->over = mActive;
        entry->openedAt = Now();
        entry->drawnAt = -1;
        entry->exposedAt = -1;
        entry->keySinceOpening = false;
        entry->taken = false;
        entry->typedInto = false;
        entry->handedBack = false;
        entry->clickAfterHandBack = false;
        if (!window->testAttribute(Qt::WA_ShowWithoutActivating)) {
            ShowWithoutActivating(window, true);
            entry->ownNoActivation = true;
        }
        // On top, where the window system placed it below the window the user types in.
        QTimer::singleShot(0, window, [window] {
            if (window->isVisible())
                window->raise();
        });
    }

    // The usual gap between the keys of the run: the median of its last gaps (none yet: 0).
    qint64 UsualGap() const
    {
        if (mGaps.isEmpty())
            return 0;
        QList<qint64> sorted = mGaps;
        std::sort(sorted.begin(), sorted.end());
        return sorted.at(sorted.size() / 2);
    }

    // Since the run's last key, for a key typed at `at`.
    qint64 SinceLastKey(qint64 at) const
    {
        return mLastKeyAt < 0 ? std::numeric_limits<qint64>::max() : std::max<qint64>(at - mLastKeyAt, 0);
    }

    // The one rule of a pause: the key typed at `at` (a button key or not) comes after a pause
    // clearly longer than the rhythm of the keys before it. Between two keys, their own moments
    // count.
    bool Paused(bool button, qint64 at) const { return PausedAfter(button, SinceLastKey(at), at); }
    // The user's move by other means now (the window manager's switcher): no key tells when it
    // was made, so the pause runs from when the program got to the run's last key, not from when
    // it was typed (a busy moment never lengthens it).
    bool PausedNow() const
    {
        const qint64 now = Now();
        return PausedAfter(
            false, mLastKeyHandledAt < 0 ? std::numeric_limits<qint64>::max() : now - mLastKeyHandledAt, now);
    }
    bool PausedAfter(bool button, qint64 pause, qint64 at) const
    {
        const qint64 least = button && !mLastPressedAButton ? kButtonAfterTypingMs : kLeastPauseMs;
        if (pause > std::max(least, kPauseTimesTheUsualGap * UsualGap()))
            return true;
        return button && mTypedAt >= 0 && at - mTypedAt >= kDeafAtMostMs;
    }

    // When the key was typed, as the window system stamped it, on Now()'s clock.
    qint64 TypedAt(const QKeyEvent& event) { return mKeyClock.TypedAt(event.timestamp(), Now()); }

    // A key being delivered: when it was typed and when the program got to it, whether it came
    // after a pause, whether the rule kept it from every window, whether it moved the typing to a
    // window in front; its deliveries under way.
    struct Coming {
        const QEvent* event = nullptr;
        bool button = false; // it presses a button where it goes
        qint64 at = -1;
        qint64 handledAt = -1;
        bool paused = false;
        bool heldBack = false;
        bool moved = false;
        int depth = 0;
        bool pressUnseen = false; // its press reached no window (dropped, or an input method's)
    };

  public:
    // A key that types comes: it counts in the rhythm once it has been delivered (or refused), as
    // it came after a pause or not. Its copy to the focus widget is the same key; a key typed
    // while another is still delivered (in a modal loop that one opened) ends that one.
    void KeyComes(const QEvent* event)
    {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
            !event->spontaneous())
            return;
        const auto* keyEvent = static_cast<const QKeyEvent*>(event);
        if (keyEvent->nativeScanCode())
            mKeyOfCode.insert(keyEvent->nativeScanCode(), keyEvent->key());
        if (IsModifier(keyEvent->key()))
            return;
        if (event->type() == QEvent::KeyRelease) {
            Released(*keyEvent);
            return;
        }
        // The press reached a window: it counts here, not as one the application dropped.
        if (const quint32 code = keyEvent->nativeScanCode())
            mNativePresses.removeIf([code](const NativePress& p) { return p.code == code && !p.judged; });
        if (mKey.event == event) {
            ++mKey.depth;
            return;
        }
        if (mKey.event)
            Typed(mKey);
        const int key = keyEvent->key();
        const qint64 at = TypedAt(*keyEvent);
        const bool button = PressesAButton(key, QApplication::focusWidget());
        mKey = {event, button, at, Now(), Paused(button, at), false, mMovedByTheNextKey, 1};
        mMovedByTheNextKey = false;
        if (!mDown.contains(key))
            mDown.append(key);
        mRelease = nullptr;
    }
    void KeyDelivered(const QEvent* event)
    {
        // The next release may come in the same place (Qt's event on the stack): it is another.
        if (event == mRelease && --mReleaseDepth == 0)
            mRelease = nullptr;
        if (mKey.event != event || --mKey.depth > 0)
            return;
        Typed(mKey);
        mKey = {};
    }

    // The platform's own event of a key press, at any window, before the application delivers it:
    // an input method that takes the press commits its text while the platform handles it.
    void NativeKeyPressed(quint32 time) { mNativePress = {time, Now()}; }

    // The platform's own event of a key (the X server's key code, and its time) that the window
    // system sends to a window that a modal one blocks, before it has moved the keyboard to the
    // modal one: the application drops such a key unseen. A press is judged once the application
    // has delivered what the window system read with it, as the window system may still deliver it
    // elsewhere (to the window it holds the keyboard in): one that reached no window was typed all
    // the same.
    void NativeKeyAtABlockedWindow(bool press, quint32 code, quint32 time)
    {
        NativePress* known = nullptr;
        for (NativePress& p : mNativePresses)
            if (p.code == code)
                known = &p;
        if (!press) {
            if (known)
                Release(*known);
            return;
        }
        if (known && !known->released)
            return; // the keyboard repeats the key held down
        mNativePresses.removeIf([code](const NativePress& p) { return p.code == code; });
        const qint64 handledAt = Now();
        mNativePresses.append(NativePress{code, mKeyClock.TypedAt(time, handledAt), handledAt});
        QTimer::singleShot(0, this, [this, code] {
            for (NativePress& p : mNativePresses)
                if (p.code == code && !p.judged) {
                    p.judged = true;
                    const NativePress judged = p;
                    if (p.released)
                        mNativePresses.removeIf([code](const NativePress& q) { return q.code == code; });
                    PressDropped(mKeyOfCode.value(code, Qt::Key_unknown), judged.at, judged.handledAt);
                    return;
                }
        });
    }

  private:
    // A press that the window system sent to a window that a modal one blocks, seen on the
    // platform's own events, until its release.
    struct NativePress {
        quint32 code = 0;
        qint64 at = -1;        // when it was typed
        qint64 handledAt = -1; // when the program read it
        bool judged = false;   // counted as a key that reached no window
        bool released = false; // before it was judged
    };

    void Release(NativePress& press)
    {
        if (press.judged) {
            const quint32 code = press.code;
            mNativePresses.removeIf([code](const NativePress& p) { return p.code == code; });
        } else {
            press.released = true;
        }
    }

    // The key's press reached no window: the application dropped it at a window that a modal one
    // blocks. It was typed all the same. A key whose kind the program has not yet seen (no key of
    // that code reached a window) is typing.
    void PressDropped(int key, qint64 at, qint64 handledAt)
    {
        if (IsModifier(key))
            return;
        if (mKey.event) {
            Typed(mKey);
            mKey = {};
        }
        const bool button = PressesAButton(key, nullptr);
        Typed({nullptr, button, at, handledAt, Paused(button, at), true, false, 0, true});
    }

    // A release whose press never came: the window system sent the press to a window that a modal
    // one blocks, where it was dropped unseen. The key was typed all the same, and reached no
    // window. Where the platform's own events showed the press, it is counted there.
    void Released(const QKeyEvent& event)
    {
        if (&event == mRelease) {
            ++mReleaseDepth;
            return; // its copy on the way to the focus widget
        }
        mRelease = &event;
        mReleaseDepth = 1;
        if (event.isAutoRepeat() || mDown.removeAll(event.key()) > 0)
            return;
        if (const quint32 code = event.nativeScanCode())
            for (NativePress& p : mNativePresses)
                if (p.code == code) {
                    Release(p);
                    return;
                }
        const qint64 at = TypedAt(event);
        const bool button = PressesAButton(event.key(), nullptr);
        Typed({&event, button, at, Now(), Paused(button, at), true, false, 0, true});
    }

    // The key, typed after a pause, moved the typing to a window in front. The shortcut map's
    // override comes before the press is delivered.
    void Moved(const QEvent* event)
    {
        if (mKey.event == event)
            mKey.moved = true;
        else
            mMovedByTheNextKey = true;
    }

    // The rule kept the key from every window: it was typed for one that cannot have it, or it
    // waits for a pause or for the window in front to be seen.
    void HeldBack(const QEvent* event)
    {
        if (mKey.event == event)
            mKey.heldBack = true;
    }

    // The key delivered (or refused) counts in the rhythm: its gap belongs to the run. A button key
    // held back is no typing where it comes after a pause or out of the run's rhythm (a reader's
    // press that came too soon): the pause goes on from the run's last key. A letter or Tab is
    // typing wherever it goes, whatever its pace: a typist who slows down is still typing, and the
    // first letter after a pause, typed into a window that has no field for it, begins a typing.
    // A key that moved the typing to a window in front begins a new run. A button key held back
    // never puts off the window's turn to take one.
    void Typed(const Coming& key)
    {
        const qint64 gap = SinceLastKey(key.at);
        const bool hesitation =
            !mGaps.isEmpty() && gap >= kHesitationMs && gap * 4 > UsualGap() * kHesitationQuarters;
        if (key.heldBack && key.button && (key.paused || hesitation))
            return;
        mOnlyUnseenKeysSincePause = key.pressUnseen && (key.paused || mOnlyUnseenKeysSincePause);
        if (key.moved) {
            mGaps.clear();
        } else if (mLastKeyAt >= 0) {
            mGaps.append(std::min(gap, kSlowestPaceMs));
            if (mGaps.size() > kRhythmGaps)
                mGaps.removeFirst();
        }
        mLastKeyAt = key.at;
        mLastKeyHandledAt = key.handledAt;
        mLastPressedAButton = key.button;
        if (!key.heldBack || !mLastPressedAButton)
            mTypedAt = mLastKeyAt;
    }

    // The window had been on the screen, drawn, long enough to be noticed when the key was typed
    // at `at`. Where the window system has not shown it or nothing has been drawn yet, the opening
    // time stands in. A key that the program got to late counts when it was typed: the window was
    // on the screen for that long only, whatever the program did meanwhile.
    static bool Seen(const Entry& entry, qint64 at)
    {
        if (entry.drawnAt < 0 || entry.exposedAt < 0)
            return at - entry.openedAt >= kOpeningMs;
        return at - std::max(entry.drawnAt, entry.exposedAt) >= kSeenMs;
    }

    // A key typed at `at` into the window, which holds the activation, after a pause in the
    // typing, is the user's move to it once it had been seen.
    static bool KeyMovesTo(const Entry& entry, qint64 at)
    {
        return entry.window && entry.window->isActiveWindow() && !Blocked(entry.window) && Seen(entry, at);
    }

    bool Key(QObject* watched, QKeyEvent* event)
    {
        const int key = event->key();
        const bool press = event->type() == QEvent::KeyPress && event->spontaneous();
        // Read before the key itself counts as typing.
        const bool coming = mKey.event == event;
        const qint64 at = coming ? mKey.at : TypedAt(*event);
        const bool button = coming ? mKey.button : PressesAButton(key, KeyTarget(watched));
        const bool paused = coming ? mKey.paused : Paused(button, at);
        // Decided by the key's first event: the override that the shortcut map sends before the
        // press, or the press itself. A modifier alone moves nowhere.
        if ((event->type() == QEvent::ShortcutOverride || press) && !IsModifier(key) && paused) {
            if (Entry* entry = EntryOf(watched); entry && !entry->taken && KeyMovesTo(*entry, at)) {
                if (!entry->typedInto)
                    Moved(event);
                if (button)
                    entry->taken = true;
                else
                    entry->typedInto = true;
                mActive = entry->window;
            }
        }
        if (press)
            for (Entry& e : mEntries)
                e.keySinceOpening = true;
        if (event->type() == QEvent::KeyRelease && event->spontaneous() &&
            ReleaseForwarded(watched, *event)) {
            event->accept();
            return true;
        }
        const bool types = press && !IsModifier(key);
        if (Entry* entry = EntryOf(watched); entry && !entry->taken) {
            // Typed into it after a pause: the keys that press no button go in.
            if (entry->typedInto && !button)
                return false;
            // Typed for the window the user was in: it goes on there. Neither this window nor a
            // shortcut acts on it. Once the typing has moved here, a button key typed on at the
            // letters' pace is dropped: the window left no longer has the typing.
            QWidget* to = nullptr;
            if (!entry->typedInto) {
                if (event->type() == QEvent::KeyPress && !IsModifier(key))
                    entry->typedIntoSinceActivation = true;
                if (event->type() != QEvent::ShortcutOverride)
                    to = PassesOnTo();
            }
            if (types && !to)
                HeldBack(event);
            if (to && coming) // it goes where the window left has its focus
                mKey.button = PressesAButton(key, to->focusWidget());
            if (to)
                SendCopy(to, *event);
            event->accept();
            return true;
        }
        if (ClosesAWindow(key)) {
            if (Entry* front = Withheld(WidgetOf(watched), key)) {
                // After a pause, once the window in front has been seen, the key is meant for it.
                const bool forward = press && paused && Seen(*front, at) && !Blocked(front->window);
                if (types && !forward)
                    HeldBack(event);
                if (forward) {
                    Moved(event);
                    GoesInFront(*front, *event);
                }
                event->accept();
                return true;
            }
        }
        return false;
    }

    // Text that an input method sends to the focus widget of the window holding the keyboard is
    // typing like the keys it came from: it goes into a window that opened by itself only where a
    // letter would, after the same pause, and is held back otherwise (the input method gave it to
    // this window; the keys it came from are gone). Its keys count in the rhythm themselves (the
    // input method takes their presses; their releases reach a window); the text is timed by the
    // press that the platform handled as it came, or, where the platform shows none, by when the
    // program got to it.
    bool Text(QObject* watched, QInputMethodEvent* event)
    {
        if (!Types(*event))
            return false;
        const qint64 at = TextTypedAt();
        // The keys that compose it (a dead key) reach no window: where only such keys came since
        // a pause, the text comes after that pause.
        const bool paused = Paused(false, at) || mOnlyUnseenKeysSincePause;
        mOnlyUnseenKeysSincePause = false;
        for (Entry& e : mEntries)
            e.keySinceOpening = true;
        Entry* entry = EntryOf(watched);
        if (!entry || entry->taken)
            return false;
        if (!entry->typedInto && paused && KeyMovesTo(*entry, at)) {
            Moved(event);
            entry->typedInto = true;
            mActive = entry->window;
        }
        if (entry->typedInto)
            return false;
        entry->typedIntoSinceActivation = true;
        event->accept();
        return true;
    }

    // When the text that an input method sends now was typed: the key press that the platform
    // handled last.
    qint64 TextTypedAt()
    {
        if (mNativePress.handledAt < 0)
            return Now();
        return mKeyClock.TypedAt(mNativePress.stamp, mNativePress.handledAt);
    }

    // The window the user was in, where a key typed on reaches it as the window system would
    // deliver it there; none where it cannot have the key.
    QWidget* PassesOnTo() const
    {
        QWidget* to = mActive;
        if (!to || Find(to) || !to->isVisible() || !to->windowHandle() || Blocked(to))
            return nullptr;
        return to;
    }

    // A key withheld from the window holding the activation goes to the window in front of it,
    // which becomes the user's; so does the key's release.
    void GoesInFront(Entry& front, const QKeyEvent& event)
    {
        QPointer<QWidget> window = front.window;
        front.taken = true;
        mActive = window;
        mForwardedKey = event.key();
        mForwardedTo = window;
        if (window->windowHandle())
            SendCopy(window, event);
        if (window && window->isVisible() && !Blocked(window))
            window->activateWindow();
    }

    bool ReleaseForwarded(QObject* watched, const QKeyEvent& event)
    {
        if (!mForwardedTo || event.key() != mForwardedKey)
            return false;
        QPointer<QWidget> to = mForwardedTo;
        mForwardedTo = nullptr;
        if (WidgetOf(watched) == to)
            return false;
        if (to->isVisible() && to->windowHandle())
            SendCopy(to, event);
        return true;
    }

    // Return and Escape typed in a window while a window that opened by itself stands over it,
    // not yet the user's: closing the window would take its own message away unread, and an
    // Escape is most likely meant for the new window, whichever window it opened over. Returns
    // the window that withholds the key (the last one that opened), if any.
    Entry* Withheld(const QWidget* window, int key)
    {
        if (!window)
            return nullptr;
        for (auto e = mEntries.rbegin(); e != mEntries.rend(); ++e) {
            if (!e->window || e->taken || !e->window->isVisible() || e->window == window)
                continue;
            if (BelongsTo(e->window, window) || (key == Qt::Key_Escape && e->over == window))
                return &*e;
        }
        return nullptr;
    }

    void Activated(QWidget* window)
    {
        // A click into the window activates it just before the press itself arrives: decided once
        // the input that came with the activation has been handled. Only a window of the program
        // gets the keyboard back: from another program's the user is not typing here.
        if (Entry* entry = Find(window))
            entry->typedIntoSinceActivation = false;
        QTimer::singleShot(
            0, this, [this, target = QPointer<QWidget>(window), left = mActive] { Decide(target, left); });
    }

    void Decide(QWidget* window, QWidget* left)
    {
        Entry* entry = Find(window);
        if (!entry || entry->taken || !window->isActiveWindow())
            return;
        const bool opening = !entry->keySinceOpening && Since(entry->openedAt) < kOpeningMs;
        // Keys typed into it since it was activated were typed on for the window the user was in,
        // however slowly the program came to this.
        const bool typing = entry->typedIntoSinceActivation || !PausedNow();
        if (QGuiApplication::mouseButtons() != Qt::NoButton || (!opening && !typing)) {
            entry->taken = true; // the user moved to it
            mActive = window;
            return;
        }
        // The window the user was in keeps the keyboard; this one stays on top of it. Where that
        // window cannot have it back (this one blocks it, or it is gone), the keys typed on are
        // dropped until the user moves here.
        if (left && left != window && left->isVisible() && !Blocked(left)) {
            entry->handedBack = true;
            left->activateWindow();
            window->raise();
        }
    }

    void OwnHide(QWidget* window)
    {
        mHiding = true;
        window->hide();
        mHiding = false;
        window->setAttribute(Qt::WA_DontShowOnScreen, false);
    }

    void ShowWaiting()
    {
        if (QApplication::activeModalWidget())
            return;
        mModalLook.stop();
        const QList<QPointer<QWidget>> waiting = mWaiting;
        mWaiting.clear();
        for (const QPointer<QWidget>& window : waiting) {
            if (!window)
                continue;
            OwnHide(window);
            window->show();
        }
    }

    QList<Entry> mEntries;
    QList<QPointer<QWidget>> mWaiting;
    QPointer<QWidget> mActive; // the program's window that the user has (or last had) the keyboard in
    UnaskedWindowKeyClock mKeyClock;
    // The run of keys being typed (a modifier alone types nothing): when its last key was typed and
    // when the program got to it, on Now()'s clock, and its last gaps.
    qint64 mLastKeyAt = -1;
    qint64 mLastKeyHandledAt = -1;
    bool mLastPressedAButton = false;
    qint64 mTypedAt = -1; // the run's last key that was not a button key held back
    QList<qint64> mGaps;
    Coming mKey;                    // the key being delivered
    QList<int> mDown;               // the keys whose press came, until their release
    QHash<quint32, int> mKeyOfCode; // the key of each platform key code that reached a window
    QList<NativePress> mNativePresses;
    const QEvent* mRelease = nullptr; // the release being delivered
    int mReleaseDepth = 0;            // its deliveries under way
    bool mMovedByTheNextKey = false;
    int mForwardedKey = 0; // the key whose press went to the window in front, with its release
    QPointer<QWidget> mForwardedTo;
    // The platform's last key press: its time, and when the program read it.
    struct NativePressRead {
        quint32 stamp = 0;
        qint64 handledAt = -1;
    } mNativePress;
    // Since the typing's last pause only keys whose press reached no window were typed.
    bool mOnlyUnseenKeysSincePause = false;
    QTimer mModalLook;
    bool mHiding = false;
};

QPointer<Guard>& Instance()
{
    static QPointer<Guard> guard;
    return guard;
}

#ifdef VANTOREL_X11_KEYS
// The X11 platform's key events, as the X server sent them, before the application delivers them:
// one sent to a window that a modal one blocks never reaches the program's event filters.
class NativeKeys final : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t" || !Instance())
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int type = event->response_type & ~0x80;
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        const auto* key = static_cast<const xcb_key_press_event_t*>(message);
        if (type == XCB_KEY_PRESS)
            Instance()->NativeKeyPressed(key->time);
        if (BlockedHandle(WindowWithId(key->event)))
            Instance()->NativeKeyAtABlockedWindow(type == XCB_KEY_PRESS, key->detail, key->time);
        return false;
    }

  private:
    static QWindow* WindowWithId(WId id)
    {
        for (QWindow* window : QGuiApplication::allWindows())
            if (window->handle() && window->winId() == id)
                return window;
        return nullptr;
    }
};
#endif

} // namespace

namespace UnaskedWindow {

bool Covers(const QWidget* widget)
{
    if (!widget || !widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

void Install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (Instance() || !app)
        return;
    Instance() = new Guard(app);
    app->installEventFilter(Instance());
#ifdef VANTOREL_X11_KEYS
    static NativeKeys nativeKeys;
    app->installNativeEventFilter(&nativeKeys);
#endif
}

bool OpensAsked(const QWidget* window)
{
    return !Instance() || Instance()->OpensAsked(window);
}

void Reset()
{
    if (Instance())
        Instance()->Reset();
}

void KeyComes(const QEvent* event)
{
    if (Guard* guard = Instance())
        guard->KeyComes(event);
}

void KeyDelivered(const QEvent* event)
{
    if (Guard* guard = Instance())
        guard->KeyDelivered(event);
}

} // namespace UnaskedWindow
