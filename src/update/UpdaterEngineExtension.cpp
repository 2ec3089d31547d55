#include "update/UpdaterEngineExtension.h"

#include "common/FailureMessage.h"
#include "platform/UpdaterSettingsStore.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "services/wsVersionService.h"
#include "update/UpdaterEngine.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUuid>

namespace UpdaterEngineExtension {

namespace {

const QString kInstallationKey = QStringLiteral("Vantorel");
const QString kInstallationValue = QStringLiteral("InstallationID");

std::function<void()>& ForceUpdateWindow()
{
    static std::function<void()> show;
    return show;
}

} // namespace

bool AppCanStart()
{
    if (!WebServices::INIT_WebServices()) {
        // Queued, so the quit also lands when the event loop has not started yet.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
        return false;
    }
    UpdaterEngine::Init(UpdateURL(), QString());
    const YesNoAnswer gate = CheckVersionGate();
    return gate.Failed() || gate.IsYes();
}

YesNoAnswer CheckVersionGate()
{
    const QString identifier = InstallationId();
    const auto service = WebServices::VersionService();
    const auto ask = [&](YesNoAnswer (wsVersionService::*question)(const QString&)) {
        return service ? ((*service).*question)(identifier) : YesNoAnswer::Failure(CallOutcome::Refusal());
    };
    // Only the service's own answer starts the check or forces the update. A question that
    // could not be asked holds nothing back: its cause is told and the login goes on.
    const YesNoAnswer current = ask(&wsVersionService::GetCurrentVersionOfApplication);
    if (!current.Failed() && !current.IsYes())
        UpdaterEngine::CheckForUpdates();
    const YesNoAnswer minimum = ask(&wsVersionService::GetMinVersion);
    if (!minimum.Failed() && !minimum.IsYes() && ForceUpdateWindow())
        ForceUpdateWindow()();
    // The start-up opens it while the user may be typing in the login window: it is the
    // program's own. One message: the minimum's question is the one that matters more.
    if (minimum.Failed())
        FailureMessage::InformUnasked(
            FailureMessage::Tell(minimum.Outcome(), FailureMessage::Step::MinVersionCheck));
    else if (current.Failed())
        FailureMessage::InformUnasked(
            FailureMessage::Tell(current.Outcome(), FailureMessage::Step::VersionCheck));
    return minimum;
}

QString UpdateURL()
{
    return WebServices::UpdateHostAddress() + QStringLiteral("/CheckForUpdate.aspx?iid=") + InstallationId() +
           QStringLiteral("&aid=") + GetApplicationId();
}

QString GetApplicationId()
{
    return QStringLiteral("8d3f61a2-4c7b-4e95-b0d8-2a6c9e1f7b34");
}

QString InstallationId()
{
    UpdaterSettingsStore& store = UpdaterSettingsStore::Instance();
    QString id = store.Load(kInstallationKey, kInstallationValue);
    if (QUuid::fromString(id).isNull()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        store.Save(kInstallationKey, kInstallationValue, id);
    }
    return id;
}

bool CheckApplicationVersion(const QString& namedVersion)
{
    if (namedVersion.isEmpty())
        return false;
    const QString own = UpdaterEngine::ShortVersion();
    if (namedVersion.compare(own, Qt::CaseInsensitive) == 0)
        return true;
    return UpdaterEngine::VersionIsNewer(namedVersion, own);
}

bool CheckApplicationMinVersion(const QString& namedVersion)
{
    return CheckApplicationVersion(namedVersion);
}

void InstallVersionRule()
{
    wsVersionService::SetVersionRule({GetApplicationId(), &CheckApplicationVersion});
}

void SetForceUpdateWindow(std::function<void()> show)
{
    ForceUpdateWindow() = std::move(show);
}

} // namespace UpdaterEngineExtension
