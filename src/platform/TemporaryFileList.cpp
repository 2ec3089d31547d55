#include "platform/TemporaryFileList.h"

#include "platform/DiskCalls.h"
#include "platform/FileThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace TemporaryFileList {

namespace {

// Never destroyed: a writing thread may still report after main has returned.
struct List {
    std::mutex mutex;
    std::vector<QByteArray> paths;
    std::atomic<int> atExitMs{0};

    static List& Of()
    {
        static List* const list = new List;
        return *list;
    }
};

// The end of one removal, shared with its thread (which may outlive the wait).
struct Removal {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

} // namespace

void Add(const QByteArray& path)
{
    List& list = List::Of();
    const std::lock_guard<std::mutex> lock(list.mutex);
    list.paths.push_back(path);
}

void Remove(const QByteArray& path)
{
    List& list = List::Of();
    const std::lock_guard<std::mutex> lock(list.mutex);
    for (auto it = list.paths.begin(); it != list.paths.end(); ++it) {
        if (*it == path) {
            list.paths.erase(it);
            return;
        }
    }
}

bool Listed(const QByteArray& path)
{
    List& list = List::Of();
    const std::lock_guard<std::mutex> lock(list.mutex);
    return std::find(list.paths.begin(), list.paths.end(), path) != list.paths.end();
}

bool RemoveAll(int timeoutMs)
{
    List& list = List::Of();
    std::vector<QByteArray> paths;
    {
        const std::lock_guard<std::mutex> lock(list.mutex);
        paths.swap(list.paths);
    }
    if (paths.empty())
        return true;
    auto removal = std::make_shared<Removal>();
    DiskCalls& disk = DiskCalls::Instance();
    const bool started = FileThreads::Start([paths = std::move(paths), removal, &disk] {
        for (const QByteArray& path : paths)
            disk.Unlink(AT_FDCWD, path.constData());
        const std::lock_guard<std::mutex> lock(removal->mutex);
        removal->done = true;
        removal->ended.notify_all();
    });
    // Without a thread of their own the files stay: the caller never waits for the disk.
    if (!started)
        return false;
    std::unique_lock<std::mutex> lock(removal->mutex);
    return removal->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                   [&removal] { return removal->done; });
}

void RemoveAllAtExit(int timeoutMs)
{
    List::Of().atExitMs = timeoutMs;
    static std::once_flag once;
    std::call_once(once, [] { std::atexit([] { RemoveAll(List::Of().atExitMs); }); });
}

} // namespace TemporaryFileList
