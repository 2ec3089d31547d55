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
        if (late >= 0 && late <= kLateAtMostMs)
            return handledAt - late;
    }
    // The first key, one that came through faster than any before, or one from another clock.
    mPlaced = true;
    mOffset = handledAt - windowSystem;
    return handledAt;
}

void UnaskedWindowKeyClock::Reset()
{
    mPlaced = false;
    mOffset = 0;
}
