#pragma once

#include <functional>

// The files' own threads (a download's writing thread, an upload's reading thread): they run
// detached, may outlive the object that started them, and are counted so that the program's end
// (and a test's stand-in disk) can wait until every one has ended.
namespace FileThreads {

// Starts work on a thread of its own; false when no thread could be made.
bool Start(std::function<void()> work);
// Waits at most timeoutMs until every such thread has ended; true when none is left.
bool FinishPendingWork(int timeoutMs);

} // namespace FileThreads
