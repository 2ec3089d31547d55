#pragma once

#include <QList>
#include <QString>
#include <memory>

// One proxy entry: the proxy server the client's HTTPS traffic goes through, whether it
// is in use, and the credentials it asks for. Entries are shared: the service module's
// list and the proxy window edit the same objects.
class ProxySettings {
  public:
    enum class enumProtocolType : qint64 { SecureWebProxy = 0 };

    ProxySettings() = default;
    ProxySettings(const QString& name, enumProtocolType protocolType);
    virtual ~ProxySettings() = default;

    // Fills Enable, Adress and Port from the system proxy setting. Always False.
    virtual bool HasFindProxy();

    QString Name() const { return mName; }
    void SetName(const QString& value) { mName = value; }
    enumProtocolType ProtocolType() const { return mProtocolType; }
    void SetProtocolType(enumProtocolType value) { mProtocolType = value; }
    bool Enable() const { return mEnable; }
    void SetEnable(bool value) { mEnable = value; }
    QString Adress() const { return mAdress; }
    void SetAdress(const QString& value) { mAdress = value; }
    qint64 Port() const { return mPort; }
    void SetPort(qint64 value) { mPort = value; }
    bool NeedCredentials() const { return mNeedCredentials; }
    void SetNeedCredentials(bool value) { mNeedCredentials = value; }
    QString UserName() const { return mUserName; }
    void SetUserName(const QString& value) { mUserName = value; }
    // Plain text in memory only; the preferences keep it in the credential store.
    QString UserPassword() const { return mUserPassword; }
    void SetUserPassword(const QString& value) { mUserPassword = value; }

  private:
    // Reads a system proxy text: it is cut at ";" and blanks; a single "host:port" item is
    // taken whole, otherwise every "https=host:port" item is applied in turn.
    void ApplySystemProxyText(const QString& proxyText);

    void FindSocketProxyWindows();
    void SetSocketProxyWindows(const QString& text);

    QString mName;
    enumProtocolType mProtocolType = enumProtocolType::SecureWebProxy;
    bool mEnable = false;
    QString mAdress;
    qint64 mPort = 0;
    bool mNeedCredentials = false;
    QString mUserName;
    QString mUserPassword;
};

using ProxySettingsPtr = std::shared_ptr<ProxySettings>;
using ProxySettingsList = QList<ProxySettingsPtr>;
