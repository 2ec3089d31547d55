#pragma once

#include <QObject>
#include <QPointer>

// ScopedFlag for a flag that lives in an object which a service call's wait may delete (a
// window closed meanwhile): the previous value goes back only while the object is still there,
// so the guard never writes into freed memory.
class ScopedMemberFlag {
  public:
    ScopedMemberFlag(QObject* owner, bool& flag, bool value = true)
        : mOwner(owner), mFlag(flag), mPrevious(flag)
    {
        mFlag = value;
    }
    ~ScopedMemberFlag()
    {
        if (mOwner)
            mFlag = mPrevious;
    }

    ScopedMemberFlag(const ScopedMemberFlag&) = delete;
    ScopedMemberFlag& operator=(const ScopedMemberFlag&) = delete;

  private:
    QPointer<QObject> mOwner;
    bool& mFlag;
    bool mPrevious;
};
