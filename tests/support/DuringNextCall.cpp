/*
 * Turns the first report of a running service call into one queued run of the action, noting
 * whether a call still runs then.
 */
#include "support/DuringNextCall.h"

#include "common/ServiceCalls.h"

#include <QTimer>

DuringNextCall::DuringNextCall(std::function<void()> act) : mAct(std::move(act))
{
    QObject::connect(ServiceCalls::Instance(), &ServiceCalls::RunningChanged, &mContext,
                     [this](bool running) {
                         if (!running || mRan)
                             return;
                         // mRan is still false until the timer fires, so only this stops a second
                         // start from queuing the action again.
                         QObject::disconnect(ServiceCalls::Instance(), nullptr, &mContext, nullptr);
                         // Posted, so it runs from the call's own event pump, not from inside its start.
                         QTimer::singleShot(0, &mContext, [this] {
                             mRan = true;
                             // Read before the action, which may itself let the call finish.
                             mRanDuringCall = ServiceCalls::Any();
                             mAct();
                         });
                     });
}
