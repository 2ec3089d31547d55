#pragma once

#include <QString>

#include <functional>

class PingResult;

// Client of the version service on the update host (ORVENSoftwareService.asmx). Its page
// URL is fixed and does not follow a redirected service base URL. Operations are virtual
// so that tests can put a fake in place through WebServices::SetVersionService.
class wsVersionService {
  public:
    virtual ~wsVersionService() = default;

    // True when this build is the current version; false also when the call fails.
    virtual bool GetCurrentVersionOfApplication(const QString& identifier);
    // True when this build meets the service's minimum version; false also when the call fails.
    virtual bool GetMinVersion(const QString& identifier);
    // Never fails as a call: the outcome travels in the result. The arguments are unused.
    virtual PingResult Ping(bool wait, const QString& url);
    virtual QString URL();

    // Element name of the installation identifier in both version questions.
    static constexpr const char* InstallationIdElement = "installationID";

    // The update engine owns the application identifier and the rule that judges the
    // version a reply names; the start-up installs them. Without a rule both questions
    // answer False, as for a failed call.
    struct VersionRule {
        QString applicationId;
        std::function<bool(const QString& namedVersion)> accepts;
    };
    static void SetVersionRule(VersionRule rule);
};
