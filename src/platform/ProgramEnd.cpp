#include "platform/ProgramEnd.h"

#include "platform/ReplacingFile.h"
#include "platform/TemporaryFileList.h"

#include <atomic>

namespace ProgramEnd {

namespace {
std::atomic<bool> gAsked{false};
} // namespace

void Ask()
{
    gAsked = true;
}

bool Asked()
{
    return gAsked;
}

void ForgetAsk()
{
    gAsked = false;
}

int Finish(int exitCode, int timeoutMs)
{
    // A download's last writes, flush and rename, or the removal of its temporary file, that a
    // slow disk still holds end here, within reason.
    if (!ReplacingFile::FinishPendingWork(timeoutMs)) {
        // The disk stopped answering: its removals go to a thread of their own, not waited for.
        TemporaryFileList::RemoveAll(0);
    }
    // The limit is used up: the removal at exit() waits no longer either.
    TemporaryFileList::RemoveAllAtExit(0);
    return exitCode;
}

} // namespace ProgramEnd
