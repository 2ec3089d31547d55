#include "platform/SavingFile.h"

#include "platform/FileThreads.h"
#include "platform/ReplacingFile.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// How long one look at the writing thread lasts; the file thread looks again until it has ended.
constexpr int kLookMs = 1000;

struct Path {
    std::optional<QByteArray> pending; // the newest bytes not yet begun
    bool running = false;              // a file thread serves this path
    bool lastOk = true;
    quint64 handed = 0; // saves handed over
    quint64 ended = 0;  // the last one ended (or dropped for a newer one)
};

// Never destroyed: a file thread may end after main has returned.
struct Saves {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<QString, Path> paths;

    static Saves& Of()
    {
        static Saves* const saves = new Saves;
        return *saves;
    }
};

bool WriteOnce(const QString& path, const QByteArray& bytes)
{
    ReplacingFile file;
    if (!file.Open(path))
        return false;
    while (!file.OpenDone(kLookMs)) {
    }
    if (!file.IsOpen() || !file.Write(bytes.constData(), bytes.size()))
        return false; // the file's own thread removes what it made
    file.StartCommit();
    while (!file.CommitDone(kLookMs)) {
    }
    return file.Committed();
}

void Serve(const QString& path)
{
    Saves& saves = Saves::Of();
    std::unique_lock<std::mutex> lock(saves.mutex);
    for (;;) {
        Path& slot = saves.paths[path];
        if (!slot.pending) {
            slot.running = false;
            saves.changed.notify_all();
            return;
        }
        const QByteArray bytes = std::move(*slot.pending);
        slot.pending.reset();
        const quint64 number = slot.handed;
        lock.unlock();
        const bool ok = WriteOnce(path, bytes);
        lock.lock();
        Path& after = saves.paths[path];
        after.lastOk = ok;
        after.ended = number;
        saves.changed.notify_all();
    }
}

} // namespace

namespace SavingFile {

bool Save(const QString& path, const QByteArray& bytes)
{
    Saves& saves = Saves::Of();
    const std::lock_guard<std::mutex> lock(saves.mutex);
    Path& slot = saves.paths[path];
    slot.pending = bytes;
    ++slot.handed;
    if (slot.running)
        return true;
    slot.running = true;
    if (FileThreads::Start([path] { Serve(path); }))
        return true;
    slot.running = false;
    slot.pending.reset();
    slot.lastOk = false;
    slot.ended = slot.handed;
    saves.changed.notify_all();
    return false;
}

bool Wait(const QString& path, int timeoutMs)
{
    Saves& saves = Saves::Of();
    std::unique_lock<std::mutex> lock(saves.mutex);
    Path& slot = saves.paths[path];
    if (!saves.changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                [&slot] { return slot.ended == slot.handed && !slot.running; }))
        return false;
    return slot.lastOk;
}

} // namespace SavingFile
