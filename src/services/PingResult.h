#pragma once

#include "common/CallOutcome.h"

#include <QtGlobal>

// The outcome of one ping: the transfer's libcurl result code, the HTTP status and the
// verdict drawn from both.
class PingResult {
  public:
    enum class enumPingResutStatus { Reached = 0, NotReached = 1 };

    PingResult(qint64 performCode, qint64 httpStatusCode);

    qint64 PerformCode() const { return mPerformCode; }
    qint64 HttpStatusCode() const { return mHttpStatusCode; }
    enumPingResutStatus Status() const { return mStatus; }

    // How the ping ended, as the failure words take it: done when reached; an error when the
    // host answered with another status than 200 (its error page, or a gateway's); else not
    // reached (no connection, a time-out, a proxy's refusal, a connection that broke off).
    CallOutcome::Kind Kind() const;

  private:
    qint64 mPerformCode = 0;
    qint64 mHttpStatusCode = 0;
    enumPingResutStatus mStatus = enumPingResutStatus::NotReached;
};
