#pragma once

#include <QString>

// Starts a downloaded installer through the operating system: its default action for the
// file, with no arguments. Tests install a fake that records the path instead.
class InstallerLauncher {
  public:
    virtual ~InstallerLauncher() = default;

    // 0 when the file was started, else an error code of the platform.
    virtual int Launch(const QString& path) = 0;

    // The installed launcher; without one, the desktop's own.
    static InstallerLauncher& Instance();
    // Installs a launcher (not owned); nullptr restores the desktop's own.
    static void SetInstance(InstallerLauncher* launcher);
};
