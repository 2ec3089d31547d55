#include "platform/TemporaryFileList.h"

#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace TemporaryFileList {

namespace {

// Never destroyed: a writing thread may still report after main has returned.
struct List {
    std::mutex mutex;
    std::vector<QByteArray> paths;

    static List& Of()
    {
        static List* const list = new List;
        return *list;
    }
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

void RemoveAll()
{
    List& list = List::Of();
    const std::lock_guard<std::mutex> lock(list.mutex);
    for (const QByteArray& path : list.paths)
        ::unlink(path.constData());
    list.paths.clear();
}

void RemoveAllAtExit()
{
    static std::once_flag once;
    std::call_once(once, [] { std::atexit([] { RemoveAll(); }); });
}

} // namespace TemporaryFileList
