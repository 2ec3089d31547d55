#pragma once

#include "common/CallOutcome.h"

#include <stdexcept>
#include <utility>

// The answer of a service call that reads one thing (an entry, an order): what the service
// answered, which may be nothing (no such thing, a null value), or a failure carrying how the
// call ended. A failure holds no value: asking it for one is a programming error, so that no
// caller can take a call that never answered for "there is none".
template <class T> class LookupAnswer {
  public:
    // The service answered; value is null for its "none". outcome is how the call ended (done).
    static LookupAnswer Answered(T value, const CallOutcome& outcome = {})
    {
        LookupAnswer answer(outcome);
        answer.mValue = std::move(value);
        return answer;
    }
    // No answer came, or none that reads as one.
    static LookupAnswer Failure(const CallOutcome& outcome)
    {
        LookupAnswer answer(outcome);
        answer.mFailed = true;
        if (!answer.mOutcome.Failed())
            answer.mOutcome.kind = CallOutcome::Kind::Unreadable;
        return answer;
    }

    bool Failed() const { return mFailed; }
    const CallOutcome& Outcome() const { return mOutcome; }
    // What the service answered; only for an answer that did not fail.
    const T& Value() const
    {
        if (mFailed)
            throw std::logic_error("a failed call has no answer");
        return mValue;
    }

  private:
    explicit LookupAnswer(const CallOutcome& outcome) : mOutcome(outcome) {}

    CallOutcome mOutcome;
    bool mFailed = false;
    T mValue{};
};
