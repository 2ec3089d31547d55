#pragma once

#include <QString>

// The current user's system proxy setting, in the form the Windows Internet options keep
// it: whether a proxy is in use, and the proxy text ("host:port", or a list of
// "scheme=host:port" entries).
struct SystemProxySetting {
    bool inUse = false;
    QString proxyText;
};

class SystemProxy {
  public:
    virtual ~SystemProxy() = default;
    virtual SystemProxySetting Query() = 0;

    // The installed query; without one, the system's.
    static SystemProxy& Instance();
    // Installs a query (not owned); nullptr restores the system's.
    static void SetInstance(SystemProxy* proxy);

    // On Linux the https_proxy / HTTPS_PROXY environment stands for the system setting:
    // a URL such as "http://user:secret@proxy:3128/" gives "proxy:3128". Credentials in it
    // are never taken. Exposed for tests.
    static SystemProxySetting FromEnvironmentValue(const QString& value);
};
