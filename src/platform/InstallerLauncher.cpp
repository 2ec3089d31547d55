#include "platform/InstallerLauncher.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

// The desktop's default handler for the file, as a double click would start it.
class DesktopInstallerLauncher final : public InstallerLauncher {
  public:
    int Launch(const QString& path) override
    {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? 0 : 1;
    }
};

} // namespace

InstallerLauncher& InstallerLauncher::Default()
{
    static DesktopInstallerLauncher desktop;
    return desktop;
}
