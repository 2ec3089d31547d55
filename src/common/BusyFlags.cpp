/*
 * Holds busy flags that start as false: one plain global, and function-local statics handed out by
 * reference, so that a write through one reference is seen by later readers.
 */
#include "common/BusyFlags.h"

namespace Globals {

bool Working = false;

bool& JobWizzardRunning()
{
    static bool running = false;
    return running;
}

} // namespace Globals

namespace AppFlags {

bool& DisableAction()
{
    static bool disabled = false;
    return disabled;
}

bool& JobDrag()
{
    static bool dragging = false;
    return dragging;
}

} // namespace AppFlags
