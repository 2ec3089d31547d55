#include "update/UpdaterEngineExtension.h"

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
    return CheckVersionGate();
}

bool CheckVersionGate()
{
    const QString identifier = InstallationId();
    const auto service = WebServices::VersionService();
    if (!service || !service->GetCurrentVersionOfApplication(identifier))
        UpdaterEngine::CheckForUpdates();
    if (service && service->GetMinVersion(identifier))
        return true;
    if (ForceUpdateWindow())
        ForceUpdateWindow()();
    return false;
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
