#include "services/wsVersionService.h"

#include "common/BuildInfo.h"
#include "services/PingResult.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "services/wsCall.h"

#include <QRegularExpression>

namespace {

// The runs of decimal digits of a version text, as numbers.
QList<qulonglong> VersionRuns(const QString& text)
{
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    QList<qulonglong> runs;
    for (auto it = digits.globalMatch(text); it.hasNext();) {
        bool ok = false;
        const qulonglong n = it.next().captured().toULongLong(&ok);
        runs.append(ok ? n : ~0ULL);
    }
    return runs;
}

} // namespace

QString wsVersionService::ApplicationId()
{
    return QStringLiteral("8d3f61a2-4c7b-4e95-b0d8-2a6c9e1f7b34");
}

bool wsVersionService::CheckApplicationVersion(const QString& serverVersion, const QString& ownVersion)
{
    if (serverVersion.isEmpty())
        return false;
    if (serverVersion.compare(ownVersion, Qt::CaseInsensitive) == 0)
        return true;
    QList<qulonglong> server = VersionRuns(serverVersion);
    QList<qulonglong> own = VersionRuns(ownVersion);
    const qsizetype serverRuns = server.size();
    const qsizetype ownRuns = own.size();
    while (server.size() < own.size())
        server.append(0);
    while (own.size() < server.size())
        own.append(0);
    for (qsizetype i = 0; i < own.size(); ++i)
        if (own[i] != server[i])
            return own[i] > server[i];
    // Equal numbers: the text with more runs is the newer one.
    return ownRuns >= serverRuns;
}

namespace {

bool AskVersion(const QString& url, const QString& action, const QString& identifier)
{
    const auto result = wsCall::Invoke(url, action, [&](SoapMethod_& call) {
        call.SetMovesServiceBase(false); // the update host is not the service
        call.Parameter(QString::fromLatin1(wsVersionService::InstallationIdElement), identifier);
        call.Parameter("applicationID", wsVersionService::ApplicationId());
    });
    return result && wsVersionService::CheckApplicationVersion(result->Text(), vt::BuildVersionString());
}

} // namespace

QString wsVersionService::URL()
{
    return WebServices::UpdateHostAddress() + QStringLiteral("/ORVENSoftwareService.asmx");
}

bool wsVersionService::GetCurrentVersionOfApplication(const QString& identifier)
{
    return AskVersion(URL(), QStringLiteral("GetCurrentVersionOfApplication"), identifier);
}

bool wsVersionService::GetMinVersion(const QString& identifier)
{
    return AskVersion(URL(), QStringLiteral("GetMinVersion"), identifier);
}

PingResult wsVersionService::Ping(bool, const QString&)
{
    SoapMethod_ call(URL(), nullptr);
    call.SetMovesServiceBase(false);
    call.Invoke(QStringLiteral("Ping"));
    return PingResult(call.LastPerformResult(), call.GetInfoResponseCode());
}
