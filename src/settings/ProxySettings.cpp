/*
 * Fills a proxy entry from the system's proxy setting. HasFindProxy starts the query,
 * ApplySystemProxyText picks the fitting items from the text, and SetSocketProxyWindows splits an
 * item into address and port. Whatever the text does not supply keeps its earlier value.
 */
#include "settings/ProxySettings.h"

#include "platform/SystemProxy.h"
#include "settings/LeadingInteger.h"

#include <QRegularExpression>

ProxySettings::ProxySettings(const QString& name, enumProtocolType protocolType)
    : mName(name), mProtocolType(protocolType)
{
}

bool ProxySettings::HasFindProxy()
{
    FindSocketProxyWindows();
    return false;
}

void ProxySettings::FindSocketProxyWindows()
{
    const SystemProxySetting setting = SystemProxy::Instance().Query();
    // When the system uses no proxy, only this flag changes; address and port stay.
    mEnable = setting.inUse;
    if (!setting.inUse)
        return;
    ApplySystemProxyText(setting.proxyText);
}

void ProxySettings::ApplySystemProxyText(const QString& proxyText)
{
    if (proxyText.isEmpty())
        return;
    static const QRegularExpression separator(QStringLiteral("[; ]"));
    const QStringList parts = proxyText.split(separator);
    // "proxy:8080" is taken whole, while "http=a:80;https=b:443" must go through the loop, which
    // passes on only "b:443".
    if (parts.size() == 1 && !proxyText.contains(QLatin1Char('='))) {
        SetSocketProxyWindows(proxyText);
        return;
    }
    for (const QString& part : parts) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString scheme = part.left(eq);
        if (scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
            mProtocolType == enumProtocolType::SecureWebProxy)
            SetSocketProxyWindows(part.mid(eq + 1));
    }
}

void ProxySettings::SetSocketProxyWindows(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char(':'));
    const QString host = fields.value(0);
    const qint64 port = SettingsText::LeadingInteger(fields.value(1));
    // Host and port are applied separately, so ":8080" leaves the address as it was.
    if (!host.isEmpty())
        mAdress = host;
    if (port > 0)
        mPort = port;
}
