#pragma once

#include "common/YesNoAnswer.h"

#include <QString>

#include <functional>

class PingResult;

// Client of the version service on the update host (ORVENSoftwareService.asmx). Its page
// URL is fixed and does not follow a redirected service base URL. Operations are virtual
// so that tests can put a fake in place through WebServices::SetVersionService.
class wsVersionService {
  public:
    virtual ~wsVersionService() = default;

    // Yes when this build is the current version the service names, no when it names a newer
    // one (or none); a call that brought no answer is a failure with its outcome, never a no.
    virtual YesNoAnswer GetCurrentVersionOfApplication(const QString& identifier);
    // The same for the service's minimum version: no only when the service's answer puts this
    // build below it.
    virtual YesNoAnswer GetMinVersion(const QString& identifier);
    // Never fails as a call: the outcome travels in the result. The arguments are unused.
    virtual PingResult Ping(bool wait, const QString& url);
    virtual QString URL();

    // Element name of the installation identifier in both version questions.
    static constexpr const char* InstallationIdElement = "installationID";

    // The update engine owns the application identifier and the rule that judges the
    // version a reply names; the start-up installs them. Without a rule nothing is asked and
    // both questions fail as refused (unsent).
    struct VersionRule {
        QString applicationId;
        std::function<bool(const QString& namedVersion)> accepts;
    };
    static void SetVersionRule(VersionRule rule);
};
