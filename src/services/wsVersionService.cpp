/*
 * Asks the update host for a version text and lets the installed VersionRule turn it into yes or
 * no. Both version questions run through AskVersion, which reads one rule shared by the whole
 * program, so SetVersionRule must run before the first question.
 */
#include "services/wsVersionService.h"

#include "services/PingResult.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "services/wsCall.h"

namespace {

// A local static is built on first use, so the rule can be installed whatever the initialisation
// order of other statics.
wsVersionService::VersionRule& Rule()
{
    static wsVersionService::VersionRule rule;
    return rule;
}

YesNoAnswer AskVersion(const QString& url, const QString& action, const QString& identifier)
{
    const wsVersionService::VersionRule& rule = Rule();
    // Calling an empty std::function would throw, so a missing rule ends here.
    if (!rule.accepts) {
        CallOutcome unsent = CallOutcome::Refusal();
        unsent.unsent = true;
        return YesNoAnswer::Failure(unsent);
    }
    wsCall::Reach reach;
    const auto result = wsCall::Invoke(
        url, action,
        [&](SoapMethod_& call) {
            call.SetMovesServiceBase(false); // the update host is not the service
            call.Parameter(QString::fromLatin1(wsVersionService::InstallationIdElement), identifier);
            call.Parameter("applicationID", rule.applicationId);
        },
        &reach);
    if (!result)
        return YesNoAnswer::Failure(reach);
    return YesNoAnswer::Answered(rule.accepts(result->Text()), reach);
}

} // namespace

void wsVersionService::SetVersionRule(VersionRule rule)
{
    Rule() = std::move(rule);
}

QString wsVersionService::URL()
{
    return WebServices::UpdateHostAddress() + QStringLiteral("/ORVENSoftwareService.asmx");
}

YesNoAnswer wsVersionService::GetCurrentVersionOfApplication(const QString& identifier)
{
    return AskVersion(URL(), QStringLiteral("GetCurrentVersionOfApplication"), identifier);
}

YesNoAnswer wsVersionService::GetMinVersion(const QString& identifier)
{
    return AskVersion(URL(), QStringLiteral("GetMinVersion"), identifier);
}

// Uses SoapMethod_ directly because PingResult is built from the call's own result and response
// code.
PingResult wsVersionService::Ping(bool, const QString&)
{
    SoapMethod_ call(URL(), nullptr);
    call.SetMovesServiceBase(false);
    call.Invoke(QStringLiteral("Ping"));
    return PingResult(call.LastPerformResult(), call.GetInfoResponseCode());
}
