/*
 * Supplies the default opener, one shared object built on first use that passes addresses to Qt's
 * desktop services.
 */
#include "platform/BrowserOpener.h"

#include <QDesktopServices>

namespace {

class DesktopBrowserOpener final : public BrowserOpener {
  public:
    bool Open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

} // namespace

BrowserOpener& BrowserOpener::Default()
{
    static DesktopBrowserOpener desktop;
    return desktop;
}
