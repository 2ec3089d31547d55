#include "services/PingResult.h"

PingResult::PingResult(qint64 performCode, qint64 httpStatusCode)
    : mPerformCode(performCode), mHttpStatusCode(httpStatusCode),
      mStatus(performCode == 0 && httpStatusCode == 200 ? enumPingResutStatus::Reached
                                                        : enumPingResutStatus::NotReached)
{
}
