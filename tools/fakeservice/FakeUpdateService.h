#pragma once

#include <QByteArray>
#include <QString>

class FakeService;

// The update host's pages: the update feed (three items, one newer than this build), the
// installer it names with its real length and MD5, and the release notes pages.
class FakeUpdateService {
  public:
    static constexpr const char* FeedPage = "CheckForUpdate.aspx";
    static constexpr const char* NewVersion = "2.4.0";
    static constexpr const char* InstallerPath = "/downloads/Vantorel-2.4.0-setup.exe";
    static constexpr const char* ReleaseNotesPath = "/releasenotes/2.4.0.html";

    static void Register(FakeService& service);

    // The installer's bytes (made the same on every run) and their MD5 in hex.
    static const QByteArray& Installer();
    static QString InstallerMd5();
    // A feed over the given items, each "version|installer URL|length|md5|release notes URL".
    static QByteArray Feed(const QStringList& items);
    // The feed the page serves, for a service at baseUrl ("https://host:port/").
    static QByteArray DefaultFeed(const QString& baseUrl);
};
