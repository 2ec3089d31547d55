#include "ui/common/UnaskedWindowKeyClock.h"

qint64 UnaskedWindowKeyClock::TypedAt(quint64 stamp, qint64 handledAt)
{
    if (stamp == 0)
        return handledAt;
    // Differences only, modulo 32 bits: the window system's clock wraps there.
    const auto windowSystem = quint32(stamp);
    if (mPlaced) {
        // The window system's time now, as the fastest key so far placed it.
        const auto now = quint32(handledAt - mOffset);
        const qint64 late = qint32(now - windowSystem);
        // Later than that, the keys still come in the order they were typed: a program frozen for
        // long gets to them all at once.
        if (late >= 0 && (late <= kLateAtMostMs || handledAt - late >= mLastAt)) {
            mLastAt = handledAt - late;
            return mLastAt;
        }
    }
    // The first key, one that came through faster than any before, or one from another clock.
    mPlaced = true;
    mOffset = handledAt - windowSystem;
    mLastAt = handledAt;
    return handledAt;
}

void UnaskedWindowKeyClock::Reset()
{
    mPlaced = false;
    mOffset = 0;
    mLastAt = 0;
}
