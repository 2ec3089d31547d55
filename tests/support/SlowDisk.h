#pragma once

#include "platform/DiskCalls.h"
#include "platform/ReplacingFile.h"

#include <QStringList>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

// Which calls of the disk stall until it resumes.
struct DiskStalls {
    bool create = false;
    bool write = false;
    bool flush = false;
    bool unlink = false;
    bool open = false; // an upload's source
    bool read = false;
    bool folders = false; // a save's changes to its folder: mkdir, move, remove
};

// A disk for the files' own threads (a download's writing, an upload's reading): the calls chosen stall until
// the test resumes the disk (at the latest after a safety limit, so that a fault shows as a failure rather
// than a hung test; SafetyLimitReached then says so), and chosen calls are refused as a full or broken disk
// refuses them. It records the calls in order and the threads they ran on. Installed while it
// lives; it waits for every writing thread before it goes.
class SlowDisk : public DiskCalls {
  public:
    using Stalls = DiskStalls;

    explicit SlowDisk(Stalls stalls = {}) : mStalls(stalls) { DiskCalls::SetInstance(this); }
    ~SlowDisk() override
    {
        Resume();
        ReplacingFile::FinishPendingWork(30000);
        DiskCalls::SetInstance(nullptr);
    }

    // Writes beyond this many bytes of a file fail (ENOSPC); -1: none.
    qint64 refuseWritesAfter = -1;
    bool refuseFlush = false;
    bool refuseCreate = false;
    // How long a stalled call waits at most for Resume; then the disk resumes by itself.
    std::chrono::milliseconds safetyLimit{30000};

    void Resume()
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        mResumed = true;
        mChanged.notify_all();
    }
    // Only these calls ("write", "flush", ...) go on, and no longer stall; the others still do.
    void Resume(const QStringList& calls)
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        for (const QString& call : calls)
            mGoingOn.insert(call);
        mChanged.notify_all();
    }
    bool Resumed() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mResumed;
    }
    // Sleeps until a call stalls (for a test without an event loop); false when none did
    // within the safety limit.
    bool WaitForStall() const
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, safetyLimit, [this] { return mStalling > 0; });
    }
    // Whether a call waits for Resume right now.
    bool Stalling() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mStalling > 0;
    }
    // How many calls wait for Resume right now.
    int StallingCalls() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mStalling;
    }
    QStringList Calls() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }
    // Whether any call ran on this thread (the GUI thread must never be one).
    bool CalledOn(std::thread::id thread) const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mThreads.count(thread) > 0;
    }
    bool CalledOnThisThread() const { return CalledOn(std::this_thread::get_id()); }
    // Whether a stall ended by the safety limit: whatever waited for it hung.
    bool SafetyLimitReached() const
    {
        const std::lock_guard<std::mutex> lock(mMutex);
        return mSafetyLimitReached;
    }

    int CreateExclusive(int dirFd, const char* name) override
    {
        Call(QStringLiteral("create"), mStalls.create);
        if (refuseCreate) {
            errno = EACCES;
            return -1;
        }
        return DiskCalls::CreateExclusive(dirFd, name);
    }
    ssize_t Write(int fd, const void* data, size_t length) override
    {
        Call(QStringLiteral("write"), mStalls.write);
        if (refuseWritesAfter >= 0 && mWritten + static_cast<qint64>(length) > refuseWritesAfter) {
            errno = ENOSPC;
            return -1;
        }
        const ssize_t n = DiskCalls::Write(fd, data, length);
        if (n > 0)
            mWritten += n;
        return n;
    }
    int FlushData(int fd) override
    {
        Call(QStringLiteral("flush"), mStalls.flush);
        if (refuseFlush) {
            errno = EIO;
            return -1;
        }
        return DiskCalls::FlushData(fd);
    }
    int Rename(int dirFd, const char* from, const char* to) override
    {
        Call(QStringLiteral("rename"), false);
        return DiskCalls::Rename(dirFd, from, to);
    }
    int Unlink(int dirFd, const char* name) override
    {
        Call(QStringLiteral("unlink"), mStalls.unlink);
        return DiskCalls::Unlink(dirFd, name);
    }

    int OpenForReading(const char* path) override
    {
        Call(QStringLiteral("open"), mStalls.open);
        return DiskCalls::OpenForReading(path);
    }
    ssize_t Read(int fd, void* data, size_t length) override
    {
        Call(QStringLiteral("read"), mStalls.read);
        return DiskCalls::Read(fd, data, length);
    }

    int MakeFolder(const char* path) override
    {
        Call(QStringLiteral("mkdir"), mStalls.folders);
        return DiskCalls::MakeFolder(path);
    }
    int Move(const char* from, const char* to) override
    {
        Call(QStringLiteral("move"), mStalls.folders);
        return DiskCalls::Move(from, to);
    }
    int RemoveFile(const char* path) override
    {
        Call(QStringLiteral("remove"), mStalls.folders);
        return DiskCalls::RemoveFile(path);
    }

  private:
    void Call(const QString& name, bool stall)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        if (mCalls.isEmpty() || mCalls.last() != name)
            mCalls.append(name); // a run of writes shows once
        mThreads.insert(std::this_thread::get_id());
        if (!stall || mGoingOn.count(name) > 0)
            return;
        ++mStalling;
        mChanged.notify_all();
        // Past the safety limit the disk is back for good, as if resumed.
        if (!mChanged.wait_for(lock, safetyLimit,
                               [this, &name] { return mResumed || mGoingOn.count(name) > 0; })) {
            mResumed = true;
            mSafetyLimitReached = true;
            mChanged.notify_all();
        }
        --mStalling;
    }

    const Stalls mStalls;
    qint64 mWritten = 0; // over all files; written by one writing thread at a time
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    bool mResumed = false;
    bool mSafetyLimitReached = false;
    int mStalling = 0;
    QStringList mCalls;
    std::set<QString> mGoingOn;
    std::set<std::thread::id> mThreads;
};
