#pragma once

// The software update engine. The interactive check reports its outcome itself, later.
class UpdaterEngine {
  public:
    // Starts the user-initiated update check and returns at once.
    static void CheckForUpdates();
};
