#include "platform/SystemProxy.h"

#include <QtGlobal>
#ifdef Q_OS_WIN
#include <QSettings>
#endif

namespace {

class SystemProxyOS final : public SystemProxy {
  public:
    SystemProxySetting Query() override
    {
#ifdef Q_OS_WIN
        QSettings internet(
            QStringLiteral(
                "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings"),
            QSettings::NativeFormat);
        SystemProxySetting setting;
        setting.inUse = internet.value(QStringLiteral("ProxyEnable")).toInt() != 0;
        setting.proxyText = internet.value(QStringLiteral("ProxyServer")).toString();
        return setting;
#else
        QString value = qEnvironmentVariable("https_proxy");
        if (value.trimmed().isEmpty())
            value = qEnvironmentVariable("HTTPS_PROXY");
        return FromEnvironmentValue(value);
#endif
    }
};

} // namespace

SystemProxy& SystemProxy::Default()
{
    static SystemProxyOS system;
    return system;
}

SystemProxySetting SystemProxy::FromEnvironmentValue(const QString& value)
{
    SystemProxySetting setting;
    QString text = value.trimmed();
    if (text.isEmpty())
        return setting;
    setting.inUse = true;
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        text = text.left(slash);
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        text = text.mid(at + 1);
    setting.proxyText = text;
    return setting;
}
