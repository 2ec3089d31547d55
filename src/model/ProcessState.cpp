/*
 * Returns the process-wide session state to its starting values.
 */
#include "model/ProcessState.h"

#include "common/AppFlags.h"
#include "common/Globals.h"
#include "common/JobWizzardFiles.h"
#include "common/WorkingFlags.h"
#include "model/Companies.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "model/OrderStatusse.h"
#include "model/Users.h"
#include "platform/DiskWait.h"

namespace ProcessState {

void Reset()
{
    // The customer list is cleared and the three caches are overwritten in place, not replaced by
    // new objects, so pointers obtained earlier from Globals stay valid but now lead to emptied
    // objects.
    Globals::Customers()->Clear();
    *Globals::Users() = ::Users();
    *Globals::Companies() = ::Companies();
    *Globals::OrderStatusse() = ::OrderStatusse();
    Globals::ResetAverages();
    Globals::Working = false;
    Globals::JobWizzardRunning() = false;
    AppFlags::DisableAction() = false;
    AppFlags::JobDrag() = false;
    JobWizzardFiles::Queue().ResetJobWizzardFiles();
    DiskWait::Reset();
}

} // namespace ProcessState
