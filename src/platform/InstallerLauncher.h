#pragma once

#include "platform/Seam.h"

#include <QString>

// Starts a downloaded installer through the operating system: its default action for the
// file, with no arguments. Tests install a fake that records the path instead.
class InstallerLauncher : public Seam<InstallerLauncher> {
  public:
    virtual ~InstallerLauncher() = default;

    // 0 when the file was started, else an error code of the platform.
    virtual int Launch(const QString& path) = 0;

    // Used while no other is installed (Instance() and SetInstance() come from Seam):
    // the desktop's default handler for the file.
    static InstallerLauncher& Default();
};
