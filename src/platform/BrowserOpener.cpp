#include "platform/BrowserOpener.h"

#include <QDesktopServices>

namespace {

class DesktopBrowserOpener final : public BrowserOpener {
  public:
    bool Open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

BrowserOpener* gInstalled = nullptr;

} // namespace

BrowserOpener& BrowserOpener::Instance()
{
    static DesktopBrowserOpener desktop;
    return gInstalled ? *gInstalled : desktop;
}

void BrowserOpener::SetInstance(BrowserOpener* opener)
{
    gInstalled = opener;
}
