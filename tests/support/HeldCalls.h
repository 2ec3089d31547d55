#pragma once

#include "fakeservice/FakeService.h"

#include <QList>
#include <QTimer>

#include <functional>

#include <memory>

// Calls the local service holds at a gate until the test opens it: a test acts during a call
// however slow the machine. Every gate opens when this ends, on every way out of a test, so a
// failing test never leaves the service holding a call. A gate left shut is guarded by the
// call's own time limit: the call then fails and so does the test.
class HeldCalls {
  public:
    HeldCalls() = default;
    HeldCalls(const HeldCalls&) = delete;
    HeldCalls& operator=(const HeldCalls&) = delete;
    ~HeldCalls() { OpenAll(); }

    // Holds the next call of the action; once opened it gets `reply` (the normal answer when
    // reply sets nothing else).
    std::shared_ptr<FakeGate> Next(FakeService& service, const QString& action, FakeInjection reply = {})
    {
        reply.action = action;
        return NextMatching(service, reply);
    }
    // Holds the next call that `reply` matches (its page, action, parameter).
    std::shared_ptr<FakeGate> NextMatching(FakeService& service, FakeInjection reply)
    {
        auto gate = std::make_shared<FakeGate>();
        reply.gate = gate;
        reply.times = 1;
        service.Inject(reply);
        mGates << gate;
        return gate;
    }
    // Opens the gate from the wait's next turn, after `then`: input queued before has met the
    // wait by then.
    static void OpenAfterATurn(QObject* context, const std::shared_ptr<FakeGate>& gate,
                               std::function<void()> then = {})
    {
        QTimer::singleShot(0, context, [gate, then] {
            if (then)
                then();
            gate->Open();
        });
    }
    void OpenAll()
    {
        for (const std::shared_ptr<FakeGate>& gate : mGates)
            gate->Open();
    }

  private:
    QList<std::shared_ptr<FakeGate>> mGates;
};
