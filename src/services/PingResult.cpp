#include "services/PingResult.h"

PingResult::PingResult(qint64 performCode, qint64 httpStatusCode)
    : mPerformCode(performCode), mHttpStatusCode(httpStatusCode),
      mStatus(performCode == 0 && httpStatusCode == 200 ? enumPingResutStatus::Reached
                                                        : enumPingResutStatus::NotReached)
{
}

CallOutcome::Kind PingResult::Kind() const
{
    if (mStatus == enumPingResutStatus::Reached)
        return CallOutcome::Kind::Done;
    // A 407 is the proxy's (or comes in its place): the host was not reached.
    if (mPerformCode != 0 || mHttpStatusCode == 0 ||
        mHttpStatusCode == CallOutcome::kProxyAuthenticationRequired)
        return CallOutcome::Kind::NotReached;
    return CallOutcome::Kind::Error;
}
