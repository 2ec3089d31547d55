#include "platform/SteadyClock.h"

#include <QElapsedTimer>

namespace {

class MonotonicClock final : public SteadyClock {
  public:
    MonotonicClock() { mSince.start(); }
    qint64 NowMs() const override { return mSince.elapsed(); }

  private:
    QElapsedTimer mSince;
};

} // namespace

SteadyClock& SteadyClock::Default()
{
    static MonotonicClock monotonic;
    return monotonic;
}
