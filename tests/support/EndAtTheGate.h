#pragma once

#include "fakeservice/FakeService.h"
#include "platform/DiskWait.h"
#include "platform/ProgramEnd.h"

#include <QTimer>
#include <functional>
#include <memory>

// Asks the program's end, as a signal or the last window's close does, once the service holds a
// call at the gate (first runs just before, e.g. to copy the record as a kill leaves it). The ask is
// forgotten when this ends, so the next step of a test is a new program.
class EndAtTheGate {
  public:
    explicit EndAtTheGate(std::shared_ptr<FakeGate> gate, std::function<void()> first = {})
        : mGate(std::move(gate)), mFirst(std::move(first))
    {
        QObject::connect(&mPoll, &QTimer::timeout, [this] {
            if (mGate->Held() == 0 || ProgramEnd::Asked())
                return;
            if (mFirst)
                mFirst();
            ProgramEnd::Ask();
            DiskWait::Leave();
        });
        mPoll.start(5);
    }
    EndAtTheGate(const EndAtTheGate&) = delete;
    EndAtTheGate& operator=(const EndAtTheGate&) = delete;
    ~EndAtTheGate()
    {
        mPoll.stop();
        mGate->Open();
        ProgramEnd::ForgetAsk();
        DiskWait::Reset();
    }
    bool Asked() const { return ProgramEnd::Asked(); }

  private:
    std::shared_ptr<FakeGate> mGate;
    std::function<void()> mFirst;
    QTimer mPoll;
};
