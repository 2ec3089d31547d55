/*
 * Holds the storage of both flags, which start out false.
 */
#include "common/WorkingFlags.h"

namespace Globals {

bool Working = false;

bool& JobWizzardRunning()
{
    static bool running = false;
    return running;
}

} // namespace Globals
