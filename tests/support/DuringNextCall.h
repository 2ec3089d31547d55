#pragma once

#include <QObject>

#include <functional>

// Runs an action once, from the event pump of the next service call that starts: what a
// click or a timer does while the call waits for its answer. Hold the call at a gate of the
// local service (HeldCalls) and open it from the action, so that the call is still running
// when the action comes however slow the machine.
class DuringNextCall {
  public:
    explicit DuringNextCall(std::function<void()> act);
    DuringNextCall(const DuringNextCall&) = delete;
    DuringNextCall& operator=(const DuringNextCall&) = delete;

    bool Ran() const { return mRan; }
    // A call was still running when the action ran.
    bool RanDuringCall() const { return mRanDuringCall; }

  private:
    std::function<void()> mAct;
    QObject mContext; // ends the connection and a pending action with this object
    bool mRan = false;
    bool mRanDuringCall = false;
};
