#pragma once

#include "services/CurlProxy.h"
#include "update/UpdateFeed.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class UpdateTransfer;

// An update that the feed offers, handed to the update window.
struct UpdateOffer {
    UpdateFeedItem item;
    QString appname;
};

// The software update engine: module state, the per-user settings, the message texts,
// "Updater.log", the version ordering, the checks and the feed fetch. Everything runs on
// the GUI thread; transfers run on UpdateTransferDriver.
namespace UpdaterEngine {

// Module state, filled by Init.
struct ModuleState {
    QString URL;
    QString regkeyname;
    QString domainName;
    QString appname;
    bool FoundNewerVersion = false;
    bool FoundCurrentVersion = false;
    bool FoundOlderVersion = false;
    // The feed transfer in flight, if any.
    std::shared_ptr<UpdateTransfer> CURLForSearchUpdate;
};
ModuleState& State();
// Back to the state of a fresh process (tests).
void Reset();

// Message texts (the same English text for every language).
QString kFailedToFindUpdate(const QString& language = {});
QString kLanguage(const QString& language = {});
QString kNoInternetConnection(const QString& language = {});
QString kYouhavethecurrentversion(const QString& language = {});

// Settings: text values of the subkey named after the feed URL.
QString MakeRegkeyname(const QString& url);
QString LoadPrefValue(const QString& name);
void SavePrefValue(const QString& name, const QString& value);
bool automaticallyCheckForUpdates();
bool SecondLaunchFlag();
void SetSecondLaunchFlag(bool value);
QString LastUpdateVersion();
void SetLastUpdateVersion(const QString& value);

// "Updater.log" in the user's preferences folder, user-only.
QString LogFilePath();
// A debug trace as the log holds it: UTF-8 or else ISO-8859-1, platform line ends, and no
// Authorization or Proxy-Authorization line.
QString LogText(const QByteArray& trace);
// Replaces the log with the transfer's trace; a file error is ignored.
void WriteLog(const UpdateTransfer& transfer);

// True when candidate is a newer version than reference: runs of decimal digits compare
// as numbers of any length from the left, the shorter list padded with zeros; on a tie the
// text with more runs is newer.
bool VersionIsNewer(const QString& reference, const QString& candidate);
// The text between the first "//" and the next "/"; empty without "//".
QString FindDomainName(const QString& url);
// The application name from the executable's file name: the first ".exe", then ".app",
// then ".debug" removed, ignoring case.
QString AppNameFromExecutable(const QString& fileName);
// This build's short version.
QString ShortVersion();

// Starts the engine with the feed URL; from the second launch on runs a silent check unless
// the automatic checks are switched off.
void Init(const QString& url, const QString& name);
// A check started by the user; returns at once.
void CheckForUpdates();
// One check. A check while a feed transfer runs starts no second one; a manual one makes
// the running one manual.
void SearchUpdate(bool manually);
// Whether the feed host resolves.
bool HasInternetConnection();
void CURLSearchUpdate(bool manually);
void CURLSearchUpdateFinished(UpdateTransfer& transfer, int result);
// Reads a received feed and offers or tells.
void GotXML(const QByteArray& feed, bool manually);

// The options every update transfer gets, and the handing over to the driver.
void CURLConfigure(UpdateTransfer& transfer);
void CURLRun(std::shared_ptr<UpdateTransfer> transfer);
// A transfer that moves less than 1 byte a second for this long is ended (60 s).
int StallSeconds();
void SetStallSeconds(int seconds);

// The most bytes a feed or a release notes page may have.
inline constexpr qint64 kMaxPageBytes = 4 * 1024 * 1024;

// The proxy endpoint of the installer download, from the system proxy.
struct SocketProxy {
    QString HTTPProxyAddress;
    int HTTPProxyPort = 0;
};
void SetSocketProxy(SocketProxy& holder);
void SetSocketProxyWindows(SocketProxy& holder);
void SetSocketProxyWindows(SocketProxy& holder, const QString& text);
// The port libcurl takes for a proxy named without one.
inline constexpr int kProxyPortWhenNoneGiven = 1080;
// The installer download's proxy from the holder: none without an address; an address
// without a port (0 or less) is passed alone, so libcurl's own port for it applies.
std::optional<CurlProxy> InstallerProxy(const SocketProxy& holder);

// The update window lives in the widget layer; it installs how an offer reaches it.
void SetOfferWindow(std::function<void(const UpdateOffer&)> window);

} // namespace UpdaterEngine
