#pragma once

#include <QtGlobal>
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>

// While it lives, files of this process cannot grow beyond the limit: writes past it
// fail (EFBIG), even for root, which file modes do not stop.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit tight = mOld;
        tight.rlim_cur = bytes;
        mActive = setrlimit(RLIMIT_FSIZE, &tight) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &mOld);
        signal(SIGXFSZ, mOldHandler);
    }
    bool Active() const { return mActive; }

  private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
    bool mActive = false;
};
#endif
