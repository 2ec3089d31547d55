#pragma once

// Sets a busy flag for the lifetime of the guard and puts the previous value back on
// every way out, exceptions included. Nested guards on one flag unwind correctly.
class ScopedFlag {
  public:
    explicit ScopedFlag(bool& flag, bool value = true) : mFlag(flag), mPrevious(flag) { mFlag = value; }
    ~ScopedFlag() { mFlag = mPrevious; }

    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

    bool Previous() const { return mPrevious; }

  private:
    bool& mFlag;
    bool mPrevious;
};
