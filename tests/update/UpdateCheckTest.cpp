/*
 * Runs the updater engine against a local fake service and checks when it asks for the feed, what
 * it offers and what it tells the user. A test queues the feed reply it needs, starts the engine
 * or asks for a check, waits until the transfers are idle, and then reads the offers, the dialogs
 * shown, the count of feed requests or the log. SearchUpdate(false) is the automatic check and
 * CheckForUpdates the one the user asks for, and what is told often depends on which of them runs.
 * A queued reply must be in place before the check that is to meet it.
 */
#include "support/UpdateFixture.h"

#include "fakeservice/FakeUpdateService.h"
#include "platform/UpdaterSettingsStore.h"
#include "settings/ProxySettings.h"
#include "settings/SharedPreferences.h"
#include "support/LoopbackPort.h"
#include "support/ProxyEntry.h"
#include "support/TinyProxy.h"

#include <QFileInfo>

namespace {

const QString kCurrent = QStringLiteral("You have the current version of Vantorel.");

class UpdateCheckTest : public UpdateFixture {
  protected:
    // The feed page answers this feed once.
    void ServeFeed(const QStringList& items)
    {
        FakeInjection feed = FakeInjection::Raw(FakeUpdateService::Feed(items));
        feed.page = FakeUpdateService::FeedPage;
        // The reply is used up by one request; the next one gets the service's ordinary feed page,
        // which offers 2.4.0.
        feed.times = 1;
        Service().Inject(feed);
    }
    // Fails the next feed request with this HTTP status and no later one, so a test that makes two
    // checks has to call it before each.
    void ServeFeedStatus(int status)
    {
        FakeInjection feed = FakeInjection::HttpError(status);
        feed.page = FakeUpdateService::FeedPage;
        feed.times = 1;
        Service().Inject(feed);
    }
    // Saves under the key derived from the update URL. That URL comes from the extension, so a
    // setting can be stored before the engine is first started.
    void StoreSetting(const QString& name, const QString& value)
    {
        UpdaterSettingsStore::Instance().Save(
            UpdaterEngine::MakeRegkeyname(UpdaterEngineExtension::UpdateURL()), name, value);
    }
};

TEST_F(UpdateCheckTest, SecondLaunchChecksSilentlyAndOffersTheNewerVersion)
{
    StartEngine();
    EXPECT_EQ(FeedRequests(), 0) << "the first launch only records the flag";
    EXPECT_TRUE(UpdaterEngine::SecondLaunchFlag());

    // The flag outlives Reset, so the next start counts as the second launch and checks by itself.
    // The offers are read straight after StartEngine, with no wait in between.
    UpdaterEngine::Reset();
    StartEngine();
    ASSERT_EQ(offers.size(), 1);
    const UpdateFeedItem& item = offers[0].item;
    EXPECT_EQ(item.version, QStringLiteral("2.4.0"));
    EXPECT_EQ(item.downloadUrl, local->BaseUrl() + "downloads/Vantorel-2.4.0-setup.exe");
    // Length and checksum are taken from the installer the fake service holds, so these
    // expectations follow it when that file changes.
    EXPECT_EQ(item.length, FakeUpdateService::Installer().size());
    EXPECT_EQ(item.checksum, FakeUpdateService::InstallerMd5());
    EXPECT_EQ(item.releaseNotesUrl, local->BaseUrl() + "releasenotes/2.4.0.html");
    EXPECT_EQ(offers[0].appname, QStringLiteral("Vantorel"));
    // The offered version is remembered after an automatic check; a check the user asks for
    // empties it first.
    EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QStringLiteral("2.4.0"));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();

    // The feed page got both identifiers.
    const QString url = UpdaterEngineExtension::UpdateURL();
    EXPECT_TRUE(url.startsWith(
        local->BaseUrl() + "CheckForUpdate.aspx?iid=" + UpdaterEngineExtension::InstallationId() + "&aid="));
    EXPECT_TRUE(url.endsWith("&aid=" + UpdaterEngineExtension::GetApplicationId()));
}

TEST_F(UpdateCheckTest, AutomaticChecksSwitchedOffLeaveTheManualOne)
{
    // Stored before the first start, so that both starts below see it.
    StoreSetting("automaticallyChecksForUpdates", "FALSE");
    StartEngine();
    StartEngine();
    EXPECT_EQ(FeedRequests(), 0);
    // The second start would normally be the one that checks. The flag is recorded all the same,
    // so switching checks off suppresses the request and not the launch bookkeeping.
    EXPECT_TRUE(UpdaterEngine::SecondLaunchFlag());

    UpdaterEngine::CheckForUpdates();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FeedRequests(), 1);
    EXPECT_EQ(offers.size(), 1);
}

TEST_F(UpdateCheckTest, ManualCheckTellsWhatTheFeedSays)
{
    StartEngine();
    const QString root = local->BaseUrl() + "x.exe";
    // The running build is 2.3.6. An item equal to it, or only items below it such as 2.3.5 and
    // 1.0, give the "current version" message, while a feed with no items counts as a failure to
    // find an update. In an item's text the version stands before the first bar and the download
    // address after it.
    const struct {
        const char* name;
        QStringList items;
        QString message;
    } cases[] = {
        {"this build", {"2.3.6|" + root + "|1|ab|"}, kCurrent},
        {"older only", {"2.3.5|" + root + "|1|ab|", "1.0|" + root + "|1|ab|"}, kCurrent},
        {"no items", {}, UpdaterEngine::kFailedToFindUpdate()},
    };
    for (const auto& c : cases) {
        dialogs.shown.clear();
        // A version is planted in each round so that the check can be seen to empty it.
        UpdaterEngine::SetLastUpdateVersion("2.4.0");
        ServeFeed(c.items);
        UpdaterEngine::CheckForUpdates();
        // Read before WaitIdle on purpose: the call itself empties the version, whatever the feed
        // says later.
        EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QString()) << "emptied when the user asks";
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Shown(), QStringList{c.message}) << c.name;
        EXPECT_TRUE(offers.isEmpty()) << c.name;
    }

    // An automatic check says nothing about the same feeds.
    dialogs.shown.clear();
    ServeFeed({"2.3.6|" + root + "|1|ab|"});
    UpdaterEngine::SearchUpdate(false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(UpdateCheckTest, FeedThatCannotBeFetchedIsLoggedAndToldOnlyToTheUser)
{
    StartEngine();
    for (const int status : {404, 500, 503}) {
        dialogs.shown.clear();
        // Without this, a status logged in an earlier round could satisfy the search below. On a
        // missing file the removal merely returns false.
        QFile::remove(UpdaterEngine::LogFilePath());
        ServeFeedStatus(status);
        UpdaterEngine::SearchUpdate(false);
        ASSERT_TRUE(WaitIdle());
        EXPECT_TRUE(dialogs.shown.isEmpty()) << status;
        EXPECT_TRUE(Log().contains(QByteArray::number(status))) << Log().toStdString();

        // The automatic check has used up the first error reply, so the same status is queued
        // again for the user's check.
        ServeFeedStatus(status);
        UpdaterEngine::CheckForUpdates();
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(Shown(), QStringList{UpdaterEngine::kFailedToFindUpdate()}) << status;
    }

    // A reply that is no XML is told even to an automatic check.
    dialogs.shown.clear();
    FakeInjection bad = FakeInjection::Malformed();
    bad.page = FakeUpdateService::FeedPage;
    bad.times = 1;
    Service().Inject(bad);
    UpdaterEngine::SearchUpdate(false);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Shown(), QStringList{UpdaterEngine::kFailedToFindUpdate()});
}

TEST_F(UpdateCheckTest, UnresolvableFeedHostMeansNoInternet)
{
    // Init is called directly, in place of StartEngine, to give the engine this address. The
    // .invalid domain is reserved and never resolves, so the outcome does not depend on the
    // network.
    UpdaterEngine::Init(QStringLiteral("https://no-such-host.invalid/CheckForUpdate.aspx?iid=1"), "Vantorel");
    EXPECT_FALSE(UpdaterEngine::HasInternetConnection());
    UpdaterEngine::SearchUpdate(false);
    // Nothing is pending right after the call: the automatic check gives up before it makes a
    // transfer, and so leaves no log file either.
    EXPECT_EQ(UpdateTransferDriver::Pending(), 0);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(UpdaterEngine::LogFilePath()));

    UpdaterEngine::SetLastUpdateVersion("2.4.0");
    UpdaterEngine::CheckForUpdates();
    EXPECT_EQ(Shown(), QStringList{UpdaterEngine::kNoInternetConnection()});
    // The remembered version is emptied even when the check ends for want of a connection.
    EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QString());

    // The local service's own host, port included in the domain text, resolves.
    StartEngine();
    EXPECT_TRUE(UpdaterEngine::HasInternetConnection());
}

// Until the start-up check has reached the service the engine has not started (the proxy
// settings window of a failed start offers the menu): a check the user asks for names that cause,
// in the user's language, and asks nothing, also where a proxy would let it try.
TEST_F(UpdateCheckTest, ACheckBeforeTheEngineStartedSaysSoAndAsksNothing)
{
    const struct {
        const char* language;
        bool proxy;
        QString text;
    } cases[] = {
        {"en-US", false,
         "Updates cannot be checked yet: Vantorel has not reached its service since it started. Please "
         "check again once the login window is ready."},
        {"de-DE", false,
         "Nach Updates kann noch nicht gesucht werden: Vantorel hat seinen Dienst seit dem Start noch nicht "
         "erreicht. Bitte suchen Sie erneut, sobald das Anmeldefenster bereit ist."},
        {"pt-PT", true,
         "Ainda não é possível procurar atualizações: o Vantorel ainda não contactou o seu serviço desde o "
         "arranque. Procure novamente quando a janela de início de sessão estiver pronta."},
    };
    // The language set in the loop stays in force after each call, so the one found here is kept
    // and put back at the end.
    const QString language = SharedPreferences().LanguageID();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.proxy ? " through a proxy" : " direct"));
        dialogs.shown.clear();
        SharedPreferences().SetLanguageID(QString::fromLatin1(c.language));
        if (c.proxy)
            vt::test::UseProxy(vt::test::FreeLoopbackPort());
        // StartEngine has not been called in this test, and that is the condition under test: the
        // check has to answer from that state alone, before it looks at the connection or the
        // proxy list.
        UpdaterEngine::CheckForUpdates();
        ASSERT_TRUE(WaitIdle()) << "the check hung";
        EXPECT_EQ(Shown(), QStringList{c.text});
        EXPECT_EQ(FeedRequests(), 0);
        EXPECT_FALSE(QFileInfo::exists(UpdaterEngine::LogFilePath())) << "no transfer was made";
        // The proxy list is shared by the whole program; clearing it lets the next round start
        // without a proxy.
        WebServices::GetProxySettingsList().clear();
    }
    SharedPreferences().SetLanguageID(language);
}

TEST_F(UpdateCheckTest, UserAskingDuringAnAutomaticCheckHearsItsOutcome)
{
    StartEngine();
    FakeInjection slow =
        FakeInjection::Raw(FakeUpdateService::Feed({"2.3.6|" + local->BaseUrl() + "x.exe|1|ab|"}));
    slow.page = FakeUpdateService::FeedPage;
    slow.times = 1;
    // The delay holds the automatic transfer open, so that the user's check arrives while it is
    // still running.
    slow.delayMs = 300;
    Service().Inject(slow);
    UpdaterEngine::SearchUpdate(false);
    // This check joins the running transfer instead of starting its own. The feed holds only
    // 2.3.6, which the automatic check alone would pass over in silence, but now the user is
    // waiting and is told.
    UpdaterEngine::CheckForUpdates();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(FeedRequests(), 1) << "no second transfer while one runs";
    EXPECT_EQ(Shown(), QStringList{kCurrent});
}

TEST_F(UpdateCheckTest, FeedThroughTheProxyListWithoutLeakingThePassword)
{
    if (!vt::test::TinyProxy::Installed())
        GTEST_SKIP() << "tinyproxy is not installed";
    vt::test::TinyProxy proxy;
    ASSERT_TRUE(proxy.Start("vantorel", "s3cret-Proxy"));
    // The entry is shared with the proxy list, so changing its password later changes what the
    // next check sends.
    auto entry = vt::test::UseProxy(proxy.Port(), true, "vantorel", "s3cret-Proxy");

    StartEngine();
    UpdaterEngine::CheckForUpdates();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(offers.size(), 1) << Shown().join('\n').toStdString();
    // CONNECT in the proxy's log proves that the feed was fetched through the tunnel and not
    // directly.
    EXPECT_TRUE(proxy.Log().contains("CONNECT")) << proxy.Log().toStdString();

    entry->SetUserPassword("wrong-Password");
    UpdaterEngine::CheckForUpdates();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Shown(), QStringList{UpdaterEngine::kFailedToFindUpdate()});
    const QByteArray log = Log();
    EXPECT_TRUE(log.contains("CONNECT tunnel failed")) << log.toStdString();
    EXPECT_FALSE(log.contains("wrong-Password"));
    // Basic authentication sends user and password joined by a colon in base64, so the log is
    // searched for that form as well as for the plain password.
    EXPECT_FALSE(log.contains(QByteArray("vantorel:wrong-Password").toBase64()));
    EXPECT_FALSE(log.toLower().contains("proxy-authorization"));

    // Through a proxy the host need not resolve here: the fetch itself tells.
    UpdaterEngine::Init(QStringLiteral("https://no-such-host.invalid/CheckForUpdate.aspx?iid=1"), "Vantorel");
    entry->SetUserPassword("s3cret-Proxy");
    dialogs.shown.clear();
    UpdaterEngine::CheckForUpdates();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(proxy.Log().contains("no-such-host.invalid")) << proxy.Log().toStdString();
    // The same address without a proxy gives the "no internet" message. Here the name is passed on
    // to the proxy, so the failure shows only in the fetch and is told as a failed search.
    EXPECT_EQ(Shown(), QStringList{UpdaterEngine::kFailedToFindUpdate()});
}

TEST_F(UpdateCheckTest, ProxyThatDoesNotResolveMeansNoInternet)
{
    auto entry = std::make_shared<ProxySettings>("Secure Web Proxy (HTTPS)",
                                                 ProxySettings::enumProtocolType::SecureWebProxy);
    entry->SetEnable(true);
    entry->SetAdress("no-such-proxy.invalid");
    entry->SetPort(3128);
    // Replaces the whole list, so this entry is the only way out. The feed's own host does
    // resolve; it is the proxy's host that decides here.
    WebServices::GetProxySettingsList() = {entry};

    StartEngine();
    UpdaterEngine::CheckForUpdates();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Shown(), QStringList{UpdaterEngine::kNoInternetConnection()});
    EXPECT_EQ(FeedRequests(), 0);
}

} // namespace
