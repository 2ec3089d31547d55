#pragma once

#include <QString>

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
    // The application's identifier at the version service.
    static QString ApplicationId();
    // True when ownVersion is serverVersion or newer: runs of digits compare as numbers from
    // the left, the shorter list padded with zeros; on a tie the text with more runs is newer.
    // False for an empty serverVersion.
    static bool CheckApplicationVersion(const QString& serverVersion, const QString& ownVersion);
};
