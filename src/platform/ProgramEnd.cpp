#include "platform/ProgramEnd.h"

#include "platform/ReplacingFile.h"

namespace ProgramEnd {

int Finish(int exitCode, int timeoutMs)
{
    // A download's temporary file that a slow disk still holds is removed, within reason.
    ReplacingFile::FinishPendingWork(timeoutMs);
    return exitCode;
}

} // namespace ProgramEnd
