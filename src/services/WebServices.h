#pragma once

#include "services/CurlProxy.h"
#include "settings/ProxySettings.h"

#include <QString>

#include <optional>

// What every service call shares: the service base URL, the call time-out and the proxy list.
// The four service objects and the start-up check live in WebServicesStartup.h.
namespace WebServices {

// Production hosts. For development and tests only, VANTOREL_SERVICE_URL (service base URL)
// and VANTOREL_UPDATE_URL (update host's base URL) override them.
inline constexpr char kServiceHost[] = "ws.orvenwald.com";
inline constexpr char kUpdateHost[] = "update.orvenwald.com";
// The namespace of every service operation.
inline constexpr char kServiceNamespace[] = "http://OrvenwaldServices/";

// "https://" + service host + "/": the start value of the base URL and the host text of the
// connectivity messages.
QString ServiceHostAddress();
// "https://" + update host, without a trailing slash: the version service's page is
// UpdateHostAddress() + "/ORVENSoftwareService.asmx".
QString UpdateHostAddress();

// The service base URL ("https://host/"); empty until the start-up sets it. A SOAP call that
// meets a 301 or 302 moves it for the rest of the process.
QString WebServiceBaseURL();
void SetWebServiceBaseURL(const QString& url);

// The SOAP time-out in seconds (60).
int Timeout();
// The limits a call runs under, in milliseconds: Timeout() for every action but a ping, 10 s
// for a ping.
qint64 CallTimeLimitMs();
qint64 PingTimeLimitMs();
// Tests shorten both limits so that a time-out test takes a second; 0 keeps the normal limit.
void SetTimeLimitsForTests(qint64 callMs, qint64 pingMs);

// Fills the proxy list from the preferences; on an empty list creates the HTTPS entry from
// the system proxy and saves the list at once.
void LoadProxySettings();
// The live list itself: edits of its entries act on the next request.
ProxySettingsList& GetProxySettingsList();
// The first entry of that type, whatever its Enable; null when none.
ProxySettingsPtr GetProxySettings(ProxySettings::enumProtocolType protocolType);

// The proxy options of the next transfer: the HTTPS entry when it is enabled, else a direct
// connection. Uploads, downloads and the update check use it too.
std::optional<CurlProxy> CurrentProxy();

} // namespace WebServices
