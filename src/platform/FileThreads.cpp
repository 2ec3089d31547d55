/*
 * Counts detached threads, so that their end can be awaited although nothing holds a handle to
 * them. Start adds one, the thread takes it off once its work has returned, and FinishPendingWork
 * sleeps on the same mutex and condition until the count is zero or the time is up.
 */
#include "platform/FileThreads.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Never destroyed: a thread may end after main has returned.
struct Running {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;

    static Running& Of()
    {
        static Running* const running = new Running;
        return *running;
    }

    void Add(int n)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        count += n;
        ended.notify_all();
    }
};

} // namespace

namespace FileThreads {

bool Start(std::function<void()> work)
{
    Running& running = Running::Of();
    // Counted before the thread exists: a wait that begins right after Start cannot see zero too
    // early.
    running.Add(1);
    try {
        std::thread([work = std::move(work)] {
            work();
            Running::Of().Add(-1);
        }).detach();
    } catch (const std::system_error&) {
        running.Add(-1);
        return false;
    }
    return true;
}

bool FinishPendingWork(int timeoutMs)
{
    Running& running = Running::Of();
    std::unique_lock<std::mutex> lock(running.mutex);
    return running.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&running] { return running.count == 0; });
}

} // namespace FileThreads
