#pragma once

#include "common/CallOutcome.h"

#include <stdexcept>

// The answer of a yes-or-no service call: yes, no, or a failure carrying how the call ended. A
// failure holds no yes or no: asking it for one is a programming error, so that no caller can
// take a call that never answered for "no". There is no conversion to bool on purpose.
class YesNoAnswer {
  public:
    // The service answered; outcome is how the call ended (done).
    static YesNoAnswer Answered(bool yes, const CallOutcome& outcome = {})
    {
        YesNoAnswer answer(outcome);
        answer.mYes = yes;
        return answer;
    }
    // No answer came, or none that reads as one.
    static YesNoAnswer Failure(const CallOutcome& outcome)
    {
        YesNoAnswer answer(outcome);
        answer.mFailed = true;
        if (!answer.mOutcome.Failed())
            answer.mOutcome.kind = CallOutcome::Kind::Unreadable;
        return answer;
    }

    bool Failed() const { return mFailed; }
    const CallOutcome& Outcome() const { return mOutcome; }
    // The service's yes; only for an answer that did not fail.
    bool IsYes() const
    {
        if (mFailed)
            throw std::logic_error("a failed call has no yes or no");
        return mYes;
    }

  private:
    explicit YesNoAnswer(const CallOutcome& outcome) : mOutcome(outcome) {}

    CallOutcome mOutcome;
    bool mFailed = false;
    bool mYes = false;
};
