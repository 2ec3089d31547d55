#pragma once

#include "platform/SteadyClock.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <utility>
#include <vector>

// The clock that the program measures a user's pauses with (SteadyClock), for the window tests.
namespace vt::test {

// A clock that the test drives: it stands still while the program works, and moves on only toward
// what the user does next (a key of a typing hand, the end of a pause), in short steps with the
// event loop running between them. Input already on its way is delivered before it moves again. So
// the gaps a test types are the gaps the program measures, however busy the machine is, and a slow
// typing takes a fraction of its time. Installed while it lives.
class DrivenClock final : public SteadyClock {
  public:
    // How far the clock moves at most between two turns of the event loop.
    static constexpr qint64 kStepMs = 50;

    DrivenClock()
    {
        SetInstance(this);
        mTicker.setInterval(1);
        mTicker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTicker, &QTimer::timeout, [this] { Tick(); });
        mTicker.start();
    }
    ~DrivenClock() override
    {
        if (&Instance() == this)
            SetInstance(nullptr);
    }
    DrivenClock(const DrivenClock&) = delete;
    DrivenClock& operator=(const DrivenClock&) = delete;

    qint64 NowMs() const override { return mNow; }

    // The step runs once the clock has moved on by ms, unless the context is gone by then.
    void After(qint64 ms, QObject* context, std::function<void()> step)
    {
        mDue.push_back({mNow + std::max<qint64>(ms, 0), mNext++, context, std::move(step)});
    }

    // The program is held up for ms (the machine gives it no time): the clock moves on at once,
    // and what the window system queues meanwhile waits for it, with the moments it was typed.
    void HoldUp(qint64 ms) { mNow += std::max<qint64>(ms, 0); }

    // The installed one, if a test drives the clock.
    static DrivenClock* Installed() { return dynamic_cast<DrivenClock*>(&Instance()); }

  private:
    struct Due {
        qint64 at;
        quint64 order;
        QPointer<QObject> context;
        std::function<void()> step;
    };

    void Tick()
    {
        if (QWindowSystemInterface::windowSystemEventsQueued() > 0)
            return;
        mDue.erase(std::remove_if(mDue.begin(), mDue.end(), [](const Due& d) { return !d.context; }),
                   mDue.end());
        if (mDue.empty())
            return;
        const auto earliest = [this] {
            return std::min_element(mDue.begin(), mDue.end(), [](const Due& a, const Due& b) {
                return a.at != b.at ? a.at < b.at : a.order < b.order;
            });
        };
        mNow = std::min(earliest()->at, mNow + kStepMs);
        // One step a turn: what it sends is delivered before the next.
        if (const auto due = earliest(); due->at <= mNow) {
            Due now = std::move(*due);
            mDue.erase(due);
            if (now.context)
                now.step();
        }
    }

    // Far from zero, as a monotonic clock is.
    qint64 mNow = 1000000;
    std::vector<Due> mDue;
    quint64 mNext = 0;
    QTimer mTicker;
};

// Now on the program's clock, in ms.
inline qint64 ClockNow()
{
    return SteadyClock::Instance().NowMs();
}

// The step runs ms later on the program's clock (the driven one where a test drives it), unless
// the context is gone by then.
inline void ClockAfter(qint64 ms, QObject* context, std::function<void()> step)
{
    if (DrivenClock* driven = DrivenClock::Installed())
        driven->After(ms, context, std::move(step));
    else
        QTimer::singleShot(std::max<qint64>(ms, 0), Qt::PreciseTimer, context, std::move(step));
}

// Waits ms on the program's clock, the event loop running meanwhile.
inline void ClockWait(qint64 ms)
{
    ms = std::max<qint64>(ms, 0);
    DrivenClock* driven = DrivenClock::Installed();
    if (!driven) {
        QTest::qWait(int(ms));
        return;
    }
    QObject waiting;
    bool done = false;
    driven->After(ms, &waiting, [&done] { done = true; });
    // The clock moves by kStepMs a turn: ten times what that needs on a busy machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, int(std::max<qint64>(ms, 1000) * 10)))
        << "the driven clock hung";
}

// A key from the keyboard through the window system (queued, or delivered at once), stamped as the
// window system stamps a key with the moment it was typed, on the program's clock (the driven one
// where a test drives it): typedAt where given (typed then, before the program got to it), else
// now. One clock for every key, as a window system has: the program measures the user's pauses
// between the keys' own moments, and a key that the test sends by its platform events (a key code
// at a window) is stamped on the same clock.
template <class Delivery = QWindowSystemInterface::AsynchronousDelivery>
inline void KeyFromTheKeyboard(QWindow* window, QEvent::Type type, Qt::Key key, const QString& text = {},
                               qint64 typedAt = -1)
{
    QWindowSystemInterface::handleKeyEvent<Delivery>(window, ulong(typedAt >= 0 ? typedAt : ClockNow()), type,
                                                     key, Qt::NoModifier, text);
}

} // namespace vt::test
