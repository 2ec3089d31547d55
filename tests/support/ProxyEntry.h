#pragma once

#include "services/WebServices.h"
#include "settings/ProxySettings.h"

#include <QString>
#include <memory>

namespace vt::test {

// The HTTPS entry of the live proxy list on a loopback port, as the proxy window leaves it;
// credentials only where a user is given.
inline std::shared_ptr<ProxySettings> UseProxy(qint64 port, bool enable = true, const QString& user = {},
                                               const QString& password = {})
{
    auto entry = std::make_shared<ProxySettings>("Secure Web Proxy (HTTPS)",
                                                 ProxySettings::enumProtocolType::SecureWebProxy);
    entry->SetEnable(enable);
    entry->SetAdress("127.0.0.1");
    entry->SetPort(port);
    entry->SetNeedCredentials(!user.isEmpty());
    entry->SetUserName(user);
    entry->SetUserPassword(password);
    WebServices::GetProxySettingsList() = {entry};
    return entry;
}

} // namespace vt::test
