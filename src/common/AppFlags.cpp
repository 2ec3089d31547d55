/*
 * Keeps each flag in a function-local static and returns a reference, so that callers share one
 * Boolean.
 */
#include "common/AppFlags.h"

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
