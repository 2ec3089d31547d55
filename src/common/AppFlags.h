#pragma once

// Busy flags of the application object, kept below the widget layer so that the core can
// read them. Plain Booleans on the GUI thread, set through ScopedFlag (see WorkingFlags.h).
namespace AppFlags {

// A file-browser or transfer action is running (App::DisableAction()).
bool& DisableAction();

// A job is being dragged out of the job list (App::JobDrag()).
bool& JobDrag();

} // namespace AppFlags
