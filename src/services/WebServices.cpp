/*
 * Keeps the process-wide settings that service calls read: base URL, time limits and proxy list.
 * The host functions work out their text afresh on each call, while the base URL is stored and
 * stays as last set. LoadProxySettings fills the one shared list, and CurrentProxy searches it
 * again each time it is asked.
 */
#include "services/WebServices.h"

#include "settings/SharedPreferences.h"

namespace {

QString gBaseUrl;
int gTimeout = 0;
qint64 gTestCallLimitMs = 0;
qint64 gTestPingLimitMs = 0;

ProxySettingsList& ProxyList()
{
    static ProxySettingsList list;
    return list;
}

QString Override(const char* name)
{
    return qEnvironmentVariable(name).trimmed();
}

} // namespace

namespace WebServices {

QString ServiceHostAddress()
{
    QString url = Override("VANTOREL_SERVICE_URL");
    if (url.isEmpty())
        return QStringLiteral("https://") + kServiceHost + '/';
    // Callers append the page name directly, so without the slash the host and "FileServices.asmx"
    // would run together.
    if (!url.endsWith('/'))
        url += '/';
    return url;
}

QString UpdateHostAddress()
{
    QString url = Override("VANTOREL_UPDATE_URL");
    if (url.isEmpty())
        return QStringLiteral("https://") + kUpdateHost;
    // The opposite rule to the service address: callers add their own leading slash, so an
    // override ending in "//" loses both.
    while (url.endsWith('/'))
        url.chop(1);
    return url;
}

QString WebServiceBaseURL()
{
    return gBaseUrl;
}

void SetWebServiceBaseURL(const QString& url)
{
    gBaseUrl = url;
}

int Timeout()
{
    // The start value 0 falls under the floor of 10, so the first call stores 60.
    if (gTimeout < 10)
        gTimeout = 60;
    return gTimeout;
}

qint64 CallTimeLimitMs()
{
    // Widened before multiplying, so the product is formed in 64 bits: 60 s gives 60000 ms.
    return gTestCallLimitMs > 0 ? gTestCallLimitMs : qint64(Timeout()) * 1000;
}

qint64 PingTimeLimitMs()
{
    return gTestPingLimitMs > 0 ? gTestPingLimitMs : 10'000;
}

void SetTimeLimitsForTests(qint64 callMs, qint64 pingMs)
{
    // A negative limit becomes 0, which the getters read as "use the normal limit".
    gTestCallLimitMs = qMax<qint64>(0, callMs);
    gTestPingLimitMs = qMax<qint64>(0, pingMs);
}

void LoadProxySettings()
{
    Preferences& preferences = SharedPreferences();
    ProxySettingsList& list = ProxyList();
    // Assigned in place, so references handed out by GetProxySettingsList stay valid.
    list = preferences.GetProxySettingsList();
    if (!list.isEmpty())
        return;
    auto entry = std::make_shared<ProxySettings>(QStringLiteral("Secure Web Proxy (HTTPS)"),
                                                 ProxySettings::enumProtocolType::SecureWebProxy);
    entry->HasFindProxy();
    list.append(entry);
    preferences.SetProxySettingsList(list);
}

ProxySettingsList& GetProxySettingsList()
{
    return ProxyList();
}

ProxySettingsPtr GetProxySettings(ProxySettings::enumProtocolType protocolType)
{
    for (const ProxySettingsPtr& entry : ProxyList())
        if (entry && entry->ProtocolType() == protocolType)
            return entry;
    return nullptr;
}

std::optional<CurlProxy> CurrentProxy()
{
    const ProxySettingsPtr entry = GetProxySettings(ProxySettings::enumProtocolType::SecureWebProxy);
    if (!entry || !entry->Enable())
        return std::nullopt;
    CurlProxy proxy;
    proxy.host = entry->Adress().trimmed();
    proxy.port = entry->Port(); // the transfer refuses a port outside 1-65535
    proxy.useCredentials = entry->NeedCredentials();
    // Without the flag, the name and password stay unset in the result even if the entry holds
    // some.
    if (proxy.useCredentials) {
        proxy.userName = entry->UserName();
        proxy.password = entry->UserPassword();
    }
    return proxy;
}

} // namespace WebServices
