#include "ui/common/UnaskedWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// An activation this soon after the opening is the window system's answer to the opening (some
// activate every window they show), not the user's move to it.
constexpr qint64 kOpeningMs = 3000;
// Keys typed with pauses shorter than this are still meant for the window they began in.
constexpr qint64 kTypingPauseMs = 1000;
// How often a window that waits for a modal one looks again.
constexpr int kModalLookMs = 200;

// The window is the other one or one of its own (a dialog over it), at any depth.
bool BelongsTo(const QWidget* window, const QWidget* other)
{
    for (const QWidget* w = window; w; w = w->parentWidget())
        if (w == other)
            return true;
    return false;
}

class Guard : public QObject {
  public:
    explicit Guard(QObject* parent) : QObject(parent)
    {
        mModalLook.setInterval(kModalLookMs);
        connect(&mModalLook, &QTimer::timeout, this, [this] { ShowWaiting(); });
    }

    void Show(QWidget* window)
    {
        mWaiting.removeAll(window);
        if (window->isVisible()) {
            window->raise();
            return;
        }
        // One that belongs to the modal window (a message over it) takes its clicks: no wait.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && !BelongsTo(window, modal)) {
            mWaiting.append(window);
            mModalLook.start();
            return;
        }
        Entry* entry = Find(window);
        if (!entry) {
            mEntries.removeIf([](const Entry& e) { return e.window.isNull(); });
            mEntries.append(Entry{window, {}, false});
            entry = &mEntries.last();
        }
        entry->taken = false;
        entry->opened.start();
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        window->raise();
    }

    void Asked(QWidget* window)
    {
        mWaiting.removeAll(window);
        if (Entry* entry = Find(window))
            entry->taken = true;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride: {
            if (event->type() == QEvent::KeyPress && event->spontaneous())
                mLastKey.start();
            const Entry* entry = EntryOf(watched);
            if (!entry || entry->taken)
                break;
            // Typed for another window: neither the window nor a shortcut acts on it.
            event->accept();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
            if (Entry* entry = EntryOf(watched))
                entry->taken = true;
            break;
        case QEvent::WindowActivate:
            // Sent before the deactivation of the window that had the keyboard.
            if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow()) {
                if (Find(window))
                    Activated(window);
                else if (window->windowType() != Qt::Popup)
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
    struct Entry {
        QPointer<QWidget> window;
        QElapsedTimer opened;
        bool taken = false;
    };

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

    void Activated(QWidget* window)
    {
        const Entry* entry = Find(window);
        if (!entry || entry->taken)
            return;
        // A click into the window activates it just before the press itself arrives: decided once
        // the input that came with the activation has been handled. Only a window of the program
        // gets the keyboard back: from another program's the user is not typing here.
        QTimer::singleShot(
            0, this, [this, target = QPointer<QWidget>(window), left = mActive] { Decide(target, left); });
    }

    void Decide(QWidget* window, QWidget* left)
    {
        Entry* entry = Find(window);
        if (!entry || entry->taken || !window->isActiveWindow())
            return;
        const bool opening = entry->opened.isValid() && entry->opened.elapsed() < kOpeningMs;
        const bool typing = mLastKey.isValid() && mLastKey.elapsed() < kTypingPauseMs;
        if (QGuiApplication::mouseButtons() != Qt::NoButton || (!opening && !typing)) {
            entry->taken = true; // the user moved to it
            return;
        }
        // The window the user was in keeps the keyboard; this one stays on top of it.
        if (left && left != window && left->isVisible()) {
            left->activateWindow();
            window->raise();
        }
    }

    void ShowWaiting()
    {
        if (QApplication::activeModalWidget())
            return;
        mModalLook.stop();
        const QList<QPointer<QWidget>> waiting = mWaiting;
        mWaiting.clear();
        for (const QPointer<QWidget>& window : waiting)
            if (window)
                Show(window);
    }

    QList<Entry> mEntries;
    QList<QPointer<QWidget>> mWaiting;
    QPointer<QWidget> mActive; // the program's window that has (or last had) the keyboard
    QElapsedTimer mLastKey;
    QTimer mModalLook;
};

QPointer<Guard>& Instance()
{
    static QPointer<Guard> guard;
    return guard;
}

Guard* Installed()
{
    UnaskedWindow::Install();
    return Instance();
}

} // namespace

namespace UnaskedWindow {

void Install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (Instance() || !app)
        return;
    Instance() = new Guard(app);
    app->installEventFilter(Instance());
}

void Show(QWidget* window)
{
    if (!window)
        return;
    if (Guard* guard = Installed())
        guard->Show(window);
    else
        window->show();
}

void Asked(QWidget* window)
{
    if (Guard* guard = Instance(); guard && window)
        guard->Asked(window);
}

} // namespace UnaskedWindow
