#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "services/wsVersionService.h"
#include "settings/SharedPreferences.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeMessageDialog.h"
#include "support/wsServiceFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kProxyText =
    "Error: Proxy Authentication Required. \r\nPlease use the login information for the "
    "proxy. If you don't know it, contact your network administrator.";

// Binds port 0 to learn a free port (0 when that fails), or connects to a port.
int LoopbackSocket(int port, bool connectTo)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof addr;
    int result = 0;
    if (connectTo)
        result = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ? port : 0;
    else if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
             ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        result = ntohs(addr.sin_port);
    ::close(fd);
    return result;
}

// A real tinyproxy on loopback that asks for Basic credentials.
class TinyProxy {
  public:
    bool Start(const QString& user, const QString& password)
    {
        port = LoopbackSocket(0, false);
        if (port == 0)
            return false;
        QFile config(dir.filePath("tinyproxy.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nLogFile \"%2\"\nMaxClients 20\n"
                                    "Allow 127.0.0.1\nBasicAuth %3 %4\n")
                         .arg(port)
                         .arg(dir.filePath("tinyproxy.log"), user, password)
                         .toUtf8());
        config.close();
        process.start("/usr/bin/tinyproxy", {"-d", "-c", config.fileName()});
        if (!process.waitForStarted(3000))
            return false;
        for (const QDeadlineTimer deadline(5000); !deadline.hasExpired(); QThread::msleep(20))
            if (LoopbackSocket(port, true))
                return true;
        return false;
    }
    ~TinyProxy()
    {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
    }

    QTemporaryDir dir;
    QProcess process;
    int port = 0;
};

class ConnectivityTest : public wsServiceFixture {
  protected:
    void SetUp() override
    {
        wsServiceFixture::SetUp();
        WebServices::SetVersionService(std::make_shared<wsVersionService>());
        WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
        WebServices::SetProxySettingsWindowOpener([this] {
            ++windowOpened;
            if (onWindow)
                onWindow();
        });
    }
    void TearDown() override
    {
        WebServices::SetProxySettingsWindowOpener({});
        wsServiceFixture::TearDown();
    }

    // Points both hosts somewhere else: the update host without, the service host with its slash.
    void Hosts(const QString& update, const QString& service)
    {
        qputenv("VANTOREL_UPDATE_URL", update.toUtf8());
        qputenv("VANTOREL_SERVICE_URL", service.toUtf8());
        WebServices::SetWebServiceBaseURL(service);
    }

    QStringList Texts() const
    {
        QStringList out;
        for (const MessageBoxRequest& request : dialogs.shown)
            out << request.text;
        return out;
    }

    FakeMessageDialog dialogs;
    int windowOpened = 0;
    std::function<void()> onWindow;
};

TEST_F(ConnectivityTest, BothServicesReachedSaysNothing)
{
    EXPECT_TRUE(WebServices::IsConnected(true));
    EXPECT_TRUE(dialogs.shown.isEmpty());
    EXPECT_EQ(windowOpened, 0);
    // Version service first, then the file service.
    const QList<FakeLogEntry> log = Service().Log();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].page, "ORVENSoftwareService.asmx");
    EXPECT_EQ(log[1].page, "FileServices.asmx");
}

TEST_F(ConnectivityTest, RecognisedFailuresGetTheirLines)
{
    // Nothing listens on port 1: no connection to either host.
    Hosts("https://127.0.0.1:1", "https://127.0.0.1:1/");
    EXPECT_FALSE(WebServices::IsConnected(false));
    EXPECT_EQ(Texts(), QStringList({"Error: Could not connect host 'https://127.0.0.1:1'\r\n"
                                    "Error: Could not connect host 'https://127.0.0.1:1/'\r\n"}));
    EXPECT_EQ(windowOpened, 0);

    // Names that cannot resolve.
    dialogs.shown.clear();
    Hosts("https://update.invalid", "https://service.invalid/");
    EXPECT_FALSE(WebServices::IsConnected(false));
    EXPECT_EQ(Texts(), QStringList({"Error: Could not resolve host 'https://update.invalid'\r\n"
                                    "Error: Could not resolve host 'https://service.invalid/'\r\n"}));
}

TEST_F(ConnectivityTest, ProxyAuthenticationTextComesOnce)
{
    Service().Inject(For(FakeInjection::HttpError(407), "Ping"));
    EXPECT_FALSE(WebServices::IsConnected(false));
    EXPECT_EQ(Texts(), QStringList({kProxyText}));
}

TEST_F(ConnectivityTest, TimeOutLineBeforeTheProxyText)
{
    FakeInjection slow = FakeInjection::Delay(11'000);
    slow.page = "ORVENSoftwareService.asmx";
    slow.action = "Ping";
    Service().Inject(slow);
    FakeInjection refused = FakeInjection::HttpError(407);
    refused.page = "FileServices.asmx";
    Service().Inject(refused);
    EXPECT_FALSE(WebServices::IsConnected(false));
    EXPECT_EQ(Texts(), QStringList({"Error: the timeout time was reached on '" + local->BaseUrl().chopped(1) +
                                    "'\r\n" + kProxyText}));
}

TEST_F(ConnectivityTest, UnexplainedFailureOpensTheWindowAndNamesTheHostBeforeGivingUp)
{
    FakeInjection error = FakeInjection::HttpError(500);
    error.page = "FileServices.asmx";
    Service().Inject(error);
    EXPECT_FALSE(WebServices::IsConnected(true));
    EXPECT_EQ(windowOpened, 1);
    // First test: no line. Second test: one line naming the host, the code and the status.
    EXPECT_EQ(Texts(), QStringList({"Error: '" + local->BaseUrl() +
                                    "' could not be reached (libcurl code 0, HTTP status 500)"}));

    // Without retry the check answers at once, without the window and without that line.
    dialogs.shown.clear();
    EXPECT_FALSE(WebServices::IsConnected(false));
    EXPECT_EQ(windowOpened, 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ConnectivityTest, SecondTestUsesWhatTheWindowChanged)
{
    Hosts("https://127.0.0.1:1", "https://127.0.0.1:1/");
    onWindow = [this] {
        EXPECT_EQ(dialogs.shown.size(), 1); // the first failure was shown before the window
        qputenv("VANTOREL_UPDATE_URL", local->BaseUrl().chopped(1).toUtf8());
        WebServices::SetWebServiceBaseURL(local->BaseUrl());
    };
    EXPECT_TRUE(WebServices::IsConnected(true));
    EXPECT_EQ(windowOpened, 1);
    EXPECT_EQ(dialogs.shown.size(), 1);
}

TEST_F(ConnectivityTest, ProxyAskingForCredentialsThroughTheWindow)
{
    if (!QFileInfo("/usr/bin/tinyproxy").isExecutable())
        GTEST_SKIP() << "tinyproxy is not installed";
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start("proxyuser", "Pr0xyPa55"));
    auto entry = std::make_shared<ProxySettings>("Secure Web Proxy (HTTPS)",
                                                 ProxySettings::enumProtocolType::SecureWebProxy);
    entry->SetEnable(true);
    entry->SetAdress("127.0.0.1");
    entry->SetPort(proxy.port);
    WebServices::GetProxySettingsList() = {entry};
    // The user types the credentials into the window.
    onWindow = [entry] {
        entry->SetNeedCredentials(true);
        entry->SetUserName("proxyuser");
        entry->SetUserPassword("Pr0xyPa55");
    };
    EXPECT_TRUE(WebServices::IsConnected(true));
    EXPECT_EQ(Texts(), QStringList({kProxyText}));
    EXPECT_FALSE(Texts().join("").contains("Pr0xyPa55"));
    WebServices::GetProxySettingsList().clear();
}

TEST_F(ConnectivityTest, StartUpMakesTheClientsAndChecks)
{
    FakeCredentialStore store;
    WebServices::SetUserService(nullptr);
    WebServices::SetOrderService(nullptr);
    WebServices::SetWebServiceBaseURL("");
    // A first start: no stored entries, and no system proxy in the way.
    SharedPreferences().SetProxySettingsList({});
    const QByteArray systemProxy[] = {qgetenv("https_proxy"), qgetenv("HTTPS_PROXY")};
    qunsetenv("https_proxy");
    qunsetenv("HTTPS_PROXY");
    EXPECT_TRUE(WebServices::INIT_WebServices());
    if (!systemProxy[0].isEmpty())
        qputenv("https_proxy", systemProxy[0]);
    if (!systemProxy[1].isEmpty())
        qputenv("HTTPS_PROXY", systemProxy[1]);
    EXPECT_TRUE(WebServices::UserService());
    EXPECT_TRUE(WebServices::OrderService());
    EXPECT_TRUE(WebServices::FileTransferService());
    EXPECT_TRUE(WebServices::VersionService());
    EXPECT_EQ(WebServices::WebServiceBaseURL(), local->BaseUrl());
    // The proxy list was loaded: on a first start it holds the HTTPS entry.
    ASSERT_FALSE(WebServices::GetProxySettingsList().isEmpty());
    EXPECT_EQ(WebServices::GetProxySettingsList()[0]->Name(), "Secure Web Proxy (HTTPS)");
    EXPECT_TRUE(dialogs.shown.isEmpty());
    WebServices::GetProxySettingsList().clear();
}

} // namespace
