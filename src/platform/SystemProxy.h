#pragma once

#include "platform/Seam.h"

#include <QString>

// The current user's system proxy setting, in the form the Windows Internet options keep
// it: whether a proxy is in use, and the proxy text ("host:port", or a list of
// "scheme=host:port" entries).
struct SystemProxySetting {
    bool inUse = false;
    QString proxyText;
};

class SystemProxy : public Seam<SystemProxy> {
  public:
    virtual ~SystemProxy() = default;
    virtual SystemProxySetting Query() = 0;

    // Used while no other is installed (Instance() and SetInstance() come from Seam):
    // the system's proxy settings.
    static SystemProxy& Default();

    // On Linux the https_proxy / HTTPS_PROXY environment stands for the system setting:
    // a URL such as "http://user:secret@proxy:3128/" gives "proxy:3128". Credentials in it
    // are never taken. Exposed for tests.
    static SystemProxySetting FromEnvironmentValue(const QString& value);
};
