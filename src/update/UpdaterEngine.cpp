#include "update/UpdaterEngine.h"

// No update feed is wired in yet: the check has nothing to start.
void UpdaterEngine::CheckForUpdates() {}
