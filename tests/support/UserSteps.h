#pragma once

#include "support/DrivenClock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <string>
#include <vector>

// The user's keyboard and the user's steps inside a modal loop of the program, for the window
// tests.
namespace vt::test {

// A key as the keyboard sends it, now: pressed and released in the window that has the keyboard,
// each delivered at once (as QTest::keyClick), stamped with the moment it was typed.
inline void KeyboardKeyNow(Qt::Key key, char text = 0)
{
    QPointer<QWindow> window = QGuiApplication::focusWindow();
    ASSERT_NE(window, nullptr) << "no window has the keyboard";
    const char ascii = text ? text : QTest::keyToAscii(key);
    const QString typed = ascii ? QString(QChar::fromLatin1(ascii)) : QString();
    const Qt::Key code = text ? QTest::asciiToKey(text) : key;
    using Sync = QWindowSystemInterface::SynchronousDelivery;
    KeyFromTheKeyboard<Sync>(window, QEvent::KeyPress, code, typed);
    QCoreApplication::processEvents();
    if (!window)
        return;
    KeyFromTheKeyboard<Sync>(window, QEvent::KeyRelease, code, typed);
    QCoreApplication::processEvents();
}

// A key as the keyboard sends it: to the window that has the keyboard, once the program has
// handled what came before it (a real key comes tens of milliseconds after the one before).
inline void KeyboardKey(Qt::Key key, char text = 0)
{
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::processEvents();
    QWindowSystemInterface::flushWindowSystemEvents();
    KeyboardKeyNow(key, text);
}

inline void KeyboardType(const QString& text)
{
    for (const QChar c : text)
        ASSERT_NO_FATAL_FAILURE(KeyboardKey(Qt::Key_unknown, c.toLatin1()));
}

// How long a user who typed at this pace (ms between keys; 0: a burst) stops before the next key
// is the user's move to a window in front: clearly longer than twice the typing's gap and than 3 s
// (a Return within that after a letter belongs to the typing).
inline int ReadingPauseMs(int paceMs = 0)
{
    return std::max(3000, 2 * paceMs) + 500;
}

// A hand that types at its own pace whatever the program is doing, as a slow typist who looks at
// the keyboard: each key goes out `paceMs` after the one before (on the program's clock, the
// driven one where the test drives it), through the window system's queue to the window that has
// the keyboard at that moment. Driven by the clock, it types on inside the program's own loops (a
// modal window's). In the text, '\t' is Tab, '\n' Return and '\x1b'
// Escape.
class TypingHand {
  public:
    TypingHand(const QString& keys, int paceMs)
        : TypingHand(keys, QList<int>(std::max<qsizetype>(keys.size() - 1, 0), paceMs))
    {
    }
    // Each key after the first its own gap after the one before (gapsMs[i] before the key i + 1).
    TypingHand(const QString& keys, const QList<int>& gapsMs) : mKeys(keys), mGapsMs(gapsMs) {}
    // The first key at once.
    void Start() { Next(); }
    // Keys sent so far.
    int Typed() const { return mTyped; }
    bool Done() const { return mTyped >= mKeys.size(); }
    // Since the last key went out.
    qint64 SinceLastKey() const { return mLastAt >= 0 ? ClockNow() - mLastAt : -1; }

  private:
    void Next()
    {
        if (Done())
            return;
        const QChar c = mKeys.at(mTyped++);
        mLastAt = ClockNow();
        if (!Done())
            ClockAfter(mGapsMs.value(mTyped - 1, mGapsMs.isEmpty() ? 0 : mGapsMs.last()), &mAlive,
                       [this] { Next(); });
        QWindow* window = QGuiApplication::focusWindow();
        if (!window)
            return; // no window has the keyboard: the key goes nowhere
        Qt::Key key = Qt::Key_unknown;
        QString text(c);
        switch (c.unicode()) {
        case '\t':
            key = Qt::Key_Tab;
            break;
        case '\n':
            key = Qt::Key_Return;
            text = QStringLiteral("\r");
            break;
        case 0x1b:
            key = Qt::Key_Escape;
            break;
        case ' ':
            key = Qt::Key_Space;
            break;
        default:
            key = QTest::asciiToKey(c.toLatin1());
            break;
        }
        KeyFromTheKeyboard(window, QEvent::KeyPress, key, text);
        KeyFromTheKeyboard(window, QEvent::KeyRelease, key, text);
    }

    QString mKeys;
    QList<int> mGapsMs;
    int mTyped = 0;
    qint64 mLastAt = -1;
    QObject mAlive; // the keys still to come go with the hand
};

// What the user does while the program is inside its own work (a modal window's loop that the
// test cannot wait beside): each step acts once what it needs is there, in order. A step that
// never comes within hangMs fails the test and closes the modal windows, so that the program's
// work returns; so does a modal window that opens after the last step and stays that long.
class UserSteps {
  public:
    struct Step {
        const char* what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    explicit UserSteps(std::vector<Step> steps, int hangMs = 60000)
        : mSteps(std::move(steps)), mHangMs(hangMs)
    {
        mTimer.setInterval(10);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { Next(); });
        mTimer.start();
        mWaited.start();
    }
    // The first step that never came; empty when all did.
    std::string Missing() const { return mDone < mSteps.size() ? mSteps[mDone].what : std::string(); }

  private:
    void Next()
    {
        if (mActing)
            return;
        if (mDone >= mSteps.size()) {
            if (QApplication::activeModalWidget() && mWaited.elapsed() >= mHangMs) {
                ADD_FAILURE() << "a window nobody answers opened after the steps";
                QApplication::activeModalWidget()->close();
                mWaited.start();
            }
            return;
        }
        if (!mSteps[mDone].ready()) {
            if (mWaited.elapsed() < mHangMs)
                return;
            ADD_FAILURE() << "the step \"" << mSteps[mDone].what << "\" never came (hung)";
            mDone = mSteps.size();
            for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i)
                QApplication::activeModalWidget()->close();
            return;
        }
        mActing = true;
        mSteps[mDone].act();
        mActing = false;
        ++mDone;
        mWaited.start();
    }

    std::vector<Step> mSteps;
    int mHangMs;
    size_t mDone = 0;
    bool mActing = false;
    QTimer mTimer;
    QElapsedTimer mWaited; // since the last step
};

} // namespace vt::test
