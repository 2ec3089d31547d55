/*
 * Checks the parts of UpdaterEngine that work without a running update: the settings subkey and
 * its flags, fixed message texts, the transfer log, and the parsing of system proxy settings. Each
 * test starts from a reset engine whose regkeyname was built from kUrl, so what the accessors read
 * and what Store writes meet in the same section. The log tests run real transfers against a local
 * port, through CURLConfigure, Perform and WriteLog in that order, and then read the log back.
 * Most other tests walk a table of inputs and expected results.
 */
#include "platform/SystemProxy.h"
#include "platform/UpdaterSettingsStore.h"
#include "settings/Preferences.h"
#include "support/CreationWatch.h"
#include "support/FakeSystemProxy.h"
#include "support/PrivateHome.h"
#include "update/UpdateTransfer.h"
#include "update/UpdaterEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The engine's state is static and would carry over from one test to the next, so it is reset both
// before and after each of them. The home member is constructed before SetUp runs and destroyed
// after TearDown.
class UpdaterEngineBasics : public ::testing::Test {
  protected:
    void SetUp() override
    {
        UpdaterEngine::Reset();
        // Set after Reset and by hand, since these tests do not start the engine. The settings
        // accessors look under this name, so it has to be in place before any of them is called.
        UpdaterEngine::State().regkeyname = UpdaterEngine::MakeRegkeyname(kUrl);
    }
    void TearDown() override { UpdaterEngine::Reset(); }

    // Writes a raw value into the engine's section of the settings file, as another
    // program (or the user) could have left it.
    void Store(const QString& name, const QString& value)
    {
        // The section is whatever regkeyname holds at the moment of the call, not one fixed for
        // the test.
        UpdaterSettingsStore::Instance().Save(UpdaterEngine::State().regkeyname, name, value);
    }

    static inline const QString kUrl = QStringLiteral("https://h/p?x=1");
    PrivateHome home;
};

TEST_F(UpdaterEngineBasics, SubkeyNameComesFromTheFeedUrl)
{
    const struct {
        const char* url;
        const char* key;
    } cases[] = {
        {"https://h/p?x=1", "https--h-p?x=1"},
        {"https://update.example.com:8443/CheckForUpdate.aspx?iid=a-b&aid=c",
         "https--update.example.com8443-CheckForUpdate.aspx?iid=a-b&aid=c"},
        {"no slashes", "no slashes"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdaterEngine::MakeRegkeyname(c.url), QString::fromLatin1(c.key)) << c.url;
}

TEST_F(UpdaterEngineBasics, AbsentSettingsTakeTheirDefaults)
{
    EXPECT_TRUE(UpdaterEngine::automaticallyCheckForUpdates());
    EXPECT_FALSE(UpdaterEngine::SecondLaunchFlag());
    EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QString());
}

TEST_F(UpdaterEngineBasics, StoredTextsParseAsTheRegistryValuesDo)
{
    // Each flag knows one word, compared without regard to case and without trimming; any other
    // text leaves the default. So "no" keeps the check on and the second launch flag off, and "
    // false" with its leading blank still counts as on.
    const struct {
        const char* stored;
        bool automatic; // "automaticallyChecksForUpdates": on unless "false"
        bool second;    // "SecondLaunchFlag": set only by "true"
    } cases[] = {
        {"false", false, false}, {"FALSE", false, false}, {"False", false, false}, {"true", true, true},
        {"TRUE", true, true},    {"no", true, false},     {"0", true, false},      {"1", true, false},
        {"yes", true, false},    {" false", true, false}, {"", true, false},
    };
    for (const auto& c : cases) {
        // One text goes under both names, so a row checks the two opposite defaults together.
        Store("automaticallyChecksForUpdates", c.stored);
        Store("SecondLaunchFlag", c.stored);
        EXPECT_EQ(UpdaterEngine::automaticallyCheckForUpdates(), c.automatic) << c.stored;
        EXPECT_EQ(UpdaterEngine::SecondLaunchFlag(), c.second) << c.stored;
    }
    // The property is spelt without the s; a value of that name does nothing.
    Store("automaticallyChecksForUpdates", "");
    // The empty text just stored under the real name counts as on, so only this other spelling
    // could turn the check off.
    Store("automaticallyCheckForUpdates", "false");
    EXPECT_TRUE(UpdaterEngine::automaticallyCheckForUpdates());
}

TEST_F(UpdaterEngineBasics, SettingsBelongToOneFeedUrlAndSurviveInTheFile)
{
    UpdaterEngine::SetSecondLaunchFlag(true);
    UpdaterEngine::SetLastUpdateVersion("2.4.0");
    EXPECT_TRUE(UpdaterEngine::SecondLaunchFlag());
    EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QStringLiteral("2.4.0"));

    // Written through at once, under the subkey of this URL.
    QSettings file(UpdaterSettingsStore::FilePath(), QSettings::IniFormat);
    // The part before the slash is the group and the part after it the key, which is why the
    // subkey itself must not contain a slash.
    EXPECT_EQ(file.value("https--h-p?x=1/SecondLaunchFlag").toString(), QStringLiteral("true"));
    EXPECT_EQ(file.value("https--h-p?x=1/LastUpdateVersion").toString(), QStringLiteral("2.4.0"));

    // Only the last digit of the query differs, yet it names another section, where both settings
    // are absent and take their defaults again.
    UpdaterEngine::State().regkeyname = UpdaterEngine::MakeRegkeyname("https://h/p?x=2");
    EXPECT_FALSE(UpdaterEngine::SecondLaunchFlag());
    EXPECT_EQ(UpdaterEngine::LastUpdateVersion(), QString());
}

TEST_F(UpdaterEngineBasics, MessageTexts)
{
    EXPECT_EQ(UpdaterEngine::kFailedToFindUpdate(),
              QStringLiteral("An error occurred in retrieving update information. Please try again later."));
    EXPECT_EQ(UpdaterEngine::kLanguage(), QStringLiteral("?"));
    EXPECT_EQ(UpdaterEngine::kNoInternetConnection(), QStringLiteral("No Internet connection available."));
    // The text stays English although "de" is passed, and its % comes back unfilled.
    EXPECT_EQ(UpdaterEngine::kYouhavethecurrentversion("de"),
              QStringLiteral("You have the current version of %."));
}

TEST_F(UpdaterEngineBasics, LogTextDecodesAndDropsCredentials)
{
    // Bytes that are valid UTF-8 are decoded as such; the lone byte E9 is not, and is read as
    // Latin-1, so both spellings give the same letter. CRLF and a single CR each become one
    // newline. Authorization and Proxy-Authorization lines vanish whole, in any letter case, while
    // the lines around them stay.
    const struct {
        QByteArray trace;
        QString text;
    } cases[] = {
        {"caf\xc3\xa9", QStringLiteral("caf\u00e9")},
        {"caf\xe9", QStringLiteral("caf\u00e9")},
        {"a\r\nb\rc\nd", QStringLiteral("a\nb\nc\nd")},
        {"< HTTP/1.1 407\r\nAuthorization: Basic c2VjcmV0\r\nproxy-authorization: Basic eDp5\r\n< x\r\n",
         QStringLiteral("< HTTP/1.1 407\n< x\n")},
        {"", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UpdaterEngine::LogText(c.trace), c.text) << c.trace.toStdString();
}

TEST_F(UpdaterEngineBasics, LogHoldsOnlyTheLatestTraceAndIsUserOnly)
{
    const QString path = UpdaterEngine::LogFilePath();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Updater.log"));
    // Port 1 on the loopback address is not expected to answer, so the transfer ends without a
    // network, and it still leaves a trace to log.
    UpdateTransfer first(QStringLiteral("https://127.0.0.1:1/"), 10);
    UpdateTransfer second(QStringLiteral("https://127.0.0.1:1/"), 10);
    UpdaterEngine::CURLConfigure(first);
    // Both transfers are set up before either runs, so the later comparison also shows that each
    // keeps a trace of its own.
    UpdaterEngine::CURLConfigure(second);
    first.Perform();
    second.Perform();
    UpdaterEngine::WriteLog(first);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray firstLog = file.readAll();
    file.close();
    EXPECT_FALSE(firstLog.isEmpty());
    EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // With the log removed, the next write has to create it. Writing the same trace twice then
    // tells replacing from appending, since appending would leave the text there two times.
    QFile::remove(path);
    UpdaterEngine::WriteLog(second);
    UpdaterEngine::WriteLog(second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), UpdaterEngine::LogText(second.DebugTrace()).toUtf8());
    file.close();

    // A read-only log keeps what it holds, and nothing is raised (root writes regardless).
    if (::geteuid() == 0)
        return;
    // Opening for writing empties the log, so "old" is all it holds when its write permission is
    // taken away.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("old");
    file.close();
    file.setPermissions(QFileDevice::ReadOwner);
    UpdaterEngine::WriteLog(first);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("old"));
}

// The trace names hosts and paths: the log is private from the moment it exists, created so
// rather than made so afterwards, whatever the process's umask lets through.
TEST_F(UpdaterEngineBasics, LogIsCreatedPrivate)
{
    // The folder must exist before it can be watched, and the watch must stand before WriteLog
    // opens the log for the first time.
    const QString folder = Preferences::UserPreferencesFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    vt::test::CreationWatch watch(folder);
    if (!watch.Active())
        GTEST_SKIP() << "watching opens needs CAP_SYS_ADMIN";
    UpdateTransfer failed(QStringLiteral("https://127.0.0.1:1/"), 10);
    UpdaterEngine::CURLConfigure(failed);
    failed.Perform();
    // With umask 022 a log created with the usual 0666 would come out as 0644, readable by all, so
    // an exact 0600 must have been asked for at creation. The umask belongs to the whole process
    // and is therefore put back right after the write.
    const mode_t former = ::umask(022);
    UpdaterEngine::WriteLog(failed);
    ::umask(former);
    EXPECT_EQ(watch.FirstOpenMode(QStringLiteral("Updater.log")), mode_t(0600));
    EXPECT_EQ(QFileInfo(UpdaterEngine::LogFilePath()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup),
              0);
}

TEST_F(UpdaterEngineBasics, DomainAndApplicationNames)
{
    // The domain is the text between "://" and the next slash or the end. User name and port stay
    // in it, and an address without a scheme has none.
    const struct {
        const char* url;
        const char* domain;
    } domains[] = {
        {"https://update.example.com/CheckForUpdate.aspx?x=1", "update.example.com"},
        {"https://update.example.com", "update.example.com"},
        {"https://u@h:8443/p", "u@h:8443"},
        {"update.example.com/p", ""},
    };
    for (const auto& c : domains)
        EXPECT_EQ(UpdaterEngine::FindDomainName(c.url), QString::fromLatin1(c.domain)) << c.url;

    // Endings are matched without regard to case, and a name without one passes unchanged.
    // "Tool.apps.exe" becomes "Tools", so what is cut out need not end at a dot.
    const struct {
        const char* file;
        const char* name;
    } names[] = {
        {"Tool.exe", "Tool"},       {"Tool.debug.exe", "Tool"}, {"TOOL.EXE", "TOOL"},
        {"Tool.apps.exe", "Tools"}, {"Vantorel", "Vantorel"},
    };
    for (const auto& c : names)
        EXPECT_EQ(UpdaterEngine::AppNameFromExecutable(c.file), QString::fromLatin1(c.name)) << c.file;
}

TEST_F(UpdaterEngineBasics, SystemProxyForTheInstaller)
{
    // Blanks separate fields; with several of them only an "http=" field counts, and the last one
    // wins: "http=a:1 http=b:2" gives b and 2. A semicolon does not separate, so
    // "http=h:80;https=s:443" is a single field and keeps "http=h" as its address.
    const struct {
        bool inUse;
        const char* text;
        const char* address;
        int port;
    } cases[] = {
        {true, "h:8080", "h", 8080},
        {true, "ftp=f:21 http=h:3128 https=s:443", "h", 3128},
        {true, "http=h", "http=h", 0}, // one field is taken whole
        {true, "ftp=f:21 http=h", "h", 0},
        {true, "h:0", "h", 0},
        {true, "http=h:80;https=s:443", "http=h", 80},
        {true, "http=a:1 http=b:2", "b", 2},
        {true, "https=s:443 ftp=f:21", "", 0},
        {true, "", "", 0},
        {false, "h:8080", "", 0},
    };
    FakeSystemProxy system;
    for (const auto& c : cases) {
        system.setting = {c.inUse, QString::fromLatin1(c.text)};
        // A new holder for each row, because a part that the text leaves out keeps its former
        // value and would otherwise come from the row before.
        UpdaterEngine::SocketProxy holder;
        UpdaterEngine::SetSocketProxy(holder);
        EXPECT_EQ(holder.HTTPProxyAddress, QString::fromLatin1(c.address)) << c.text;
        EXPECT_EQ(holder.HTTPProxyPort, c.port) << c.text;
    }
    // The download's proxy: an address without a port goes alone, on libcurl's port for it.
    const struct {
        const char* address;
        int port;
        qint64 used; // 0: no proxy
    } proxies[] = {{"", 8080, 0}, {"h", 8080, 8080}, {"h", 0, 1080}, {"h", -1, 1080}, {"h", 1, 1}};
    for (const auto& c : proxies) {
        // Without an address there is no proxy, whatever the port says. A port of zero or below
        // falls back to 1080, while 1 is used as it stands.
        const auto proxy = UpdaterEngine::InstallerProxy({QString::fromLatin1(c.address), c.port});
        EXPECT_EQ(proxy.has_value(), c.used != 0) << c.address << ':' << c.port;
        if (proxy) {
            EXPECT_EQ(proxy->host, QString::fromLatin1(c.address));
            EXPECT_EQ(proxy->port, c.used) << c.address << ':' << c.port;
            EXPECT_FALSE(proxy->useCredentials);
        }
    }

    // What a text leaves out keeps its former value.
    UpdaterEngine::SocketProxy holder{"old", 99};
    // Before the colon there is no address and after it no number, so neither field is touched.
    UpdaterEngine::SetSocketProxyWindows(holder, ":x");
    EXPECT_EQ(holder.HTTPProxyAddress, QStringLiteral("old"));
    EXPECT_EQ(holder.HTTPProxyPort, 99);
}

} // namespace
