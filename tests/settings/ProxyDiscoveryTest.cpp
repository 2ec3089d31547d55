#include "platform/SystemProxy.h"
#include "settings/ProxySettings.h"

#include <gtest/gtest.h>

namespace {

class FixedSystemProxy final : public SystemProxy {
  public:
    explicit FixedSystemProxy(SystemProxySetting s) : setting(std::move(s)) { SetInstance(this); }
    ~FixedSystemProxy() override { SetInstance(nullptr); }
    SystemProxySetting Query() override { return setting; }
    SystemProxySetting setting;
};

struct Case {
    bool inUse;
    const char* text;
    bool enable;
    const char* adress;
    qint64 port;
};

TEST(ProxyDiscovery, SystemProxyTextsFillTheNewEntry)
{
    const Case cases[] = {
        {false, "", false, "", 0},
        {false, "proxyhost:808", false, "", 0}, // not in use: the text is not read
        {true, "", true, "", 0},
        {true, "proxyhost:808", true, "proxyhost", 808},
        {true, "http=p1:81 https=p2:443 ftp=p3:21", true, "p2", 443},
        {true, "http=p1:81 ftp=p3:21", true, "", 0},
        {true, "HTTPS=p2:443 https=p4:0", true, "p4", 443},
        {true, "https=:8443 https=p5:0", true, "p5", 8443},
        {true, "proxyhost", true, "proxyhost", 0},
        {true, "proxyhost:abc", true, "proxyhost", 0},
        {true, "proxyhost:3128.9", true, "proxyhost", 3128},
        {true, "p:1:2", true, "p", 1},
        {true, "http=p1:81  p9:99 https=p2:443", true, "p2", 443},
        // The Windows form separates with ";", and a lone https item is the https entry.
        {true, "http=p1:81;https=p2:443;ftp=p3:21", true, "p2", 443},
        {true, "http=p1:81; https=p2:443", true, "p2", 443},
        {true, "https=p2:443", true, "p2", 443},
        {true, "http=p1:81", true, "", 0},
        {true, "socks=p6:1080", true, "", 0},
    };
    for (const Case& c : cases) {
        FixedSystemProxy system({c.inUse, QString::fromUtf8(c.text)});
        ProxySettings entry("Secure Web Proxy (HTTPS)", ProxySettings::enumProtocolType::SecureWebProxy);
        EXPECT_FALSE(entry.HasFindProxy());
        SCOPED_TRACE(c.text);
        EXPECT_EQ(entry.Enable(), c.enable);
        EXPECT_EQ(entry.Adress(), QString::fromUtf8(c.adress));
        EXPECT_EQ(entry.Port(), c.port);
        // Discovery never touches the rest.
        EXPECT_EQ(entry.Name(), "Secure Web Proxy (HTTPS)");
        EXPECT_FALSE(entry.NeedCredentials());
        EXPECT_EQ(entry.UserName(), "");
        EXPECT_EQ(entry.UserPassword(), "");
    }
}

TEST(ProxyDiscovery, LinuxEnvironmentStandsForTheSystemSetting)
{
    struct EnvCase {
        const char* value;
        bool inUse;
        const char* text;
    };
    const EnvCase cases[] = {
        {"", false, ""},
        {"   ", false, ""},
        {"proxy:3128", true, "proxy:3128"},
        {"http://proxy.example.net:8080", true, "proxy.example.net:8080"},
        {"http://proxy.example.net:8080/", true, "proxy.example.net:8080"},
        {"https://anna:s3cret@proxy:443/", true, "proxy:443"},
        {"http://proxy", true, "proxy"},
    };
    for (const EnvCase& c : cases) {
        const SystemProxySetting s = SystemProxy::FromEnvironmentValue(QString::fromUtf8(c.value));
        EXPECT_EQ(s.inUse, c.inUse) << c.value;
        EXPECT_EQ(s.proxyText, QString::fromUtf8(c.text)) << c.value;
    }
}

#ifndef Q_OS_WIN
TEST(ProxyDiscovery, RealQueryReadsHttpsProxyFromTheEnvironment)
{
    const QByteArray oldLower = qgetenv("https_proxy");
    const QByteArray oldUpper = qgetenv("HTTPS_PROXY");
    qunsetenv("https_proxy");
    qputenv("HTTPS_PROXY", "http://user:pw@upper:3128");
    {
        ProxySettings entry("Secure Web Proxy (HTTPS)", ProxySettings::enumProtocolType::SecureWebProxy);
        entry.HasFindProxy();
        EXPECT_TRUE(entry.Enable());
        EXPECT_EQ(entry.Adress(), "upper");
        EXPECT_EQ(entry.Port(), 3128);
    }
    qputenv("https_proxy", "lower:8080");
    EXPECT_EQ(SystemProxy::Instance().Query().proxyText, "lower:8080");
    qunsetenv("https_proxy");
    qunsetenv("HTTPS_PROXY");
    EXPECT_FALSE(SystemProxy::Instance().Query().inUse);
    if (!oldLower.isNull())
        qputenv("https_proxy", oldLower);
    if (!oldUpper.isNull())
        qputenv("HTTPS_PROXY", oldUpper);
}
#endif

} // namespace
