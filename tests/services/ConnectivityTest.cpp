#include "fakeservice/RunCertificates.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "services/wsVersionService.h"
#include "settings/SharedPreferences.h"
#include "support/CuttingRelay.h"
#include "support/FakeCredentialStore.h"
#include "support/FakeMessageDialog.h"
#include "support/LoopbackPort.h"
#include "support/ProxyEntry.h"
#include "support/QStringPrinter.h"
#include "support/wsServiceFixture.h"

#include "support/TinyProxy.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using vt::test::TinyProxy;

const QString kProxyText =
    "Error: Proxy Authentication Required. \r\nPlease use the login information for the "
    "proxy. If you don't know it, contact your network administrator.";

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
    // One host under two addresses (with and without the final "/") is named once.
    EXPECT_EQ(Texts(), QStringList({"Error: Could not connect host 'https://127.0.0.1:1'\r\n"}));
    EXPECT_EQ(windowOpened, 0);

    // Through a proxy that is down the hosts were never tried: the proxy is named, once.
    dialogs.shown.clear();
    Hosts(Service().BaseUrl().chopped(1), Service().BaseUrl());
    const int proxyPort = vt::test::FreeLoopbackPort();
    vt::test::UseProxy(proxyPort);
    EXPECT_FALSE(WebServices::IsConnected(false));
    EXPECT_EQ(Texts(),
              QStringList({QStringLiteral("Error: the proxy '127.0.0.1:%1' could not be reached. Please "
                                          "check the proxy settings; if it happens again, please contact "
                                          "your network administrator.\r\n")
                               .arg(proxyPort)}));
    WebServices::GetProxySettingsList().clear();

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
    WebServices::SetTimeLimitsForTests(0, 500); // the ping's limit, shortened
    FakeInjection slow = FakeInjection::Delay(3000);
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

// A failure of no explained kind (here the TLS handshake, cut off) gives no line at first, but
// the connection failed, so the proxy settings window opens; after the second test a line names
// the host, the code and the status in the user's language before the program gives up.
TEST_F(ConnectivityTest, UnexplainedFailureOpensTheWindowAndNamesTheHostBeforeGivingUp)
{
    CuttingRelay relay(local->Service().Port());
    ASSERT_TRUE(relay.Start());
    relay.CutAfter(0, -1);
    const QString service = QStringLiteral("https://127.0.0.1:%1/").arg(relay.Port());
    Hosts(local->BaseUrl().chopped(1), service);
    const QString language = SharedPreferences().LanguageID();
    SharedPreferences().SetLanguageID(QStringLiteral("de-DE"));
    EXPECT_FALSE(WebServices::IsConnected(true));
    EXPECT_EQ(windowOpened, 1);
    // First test: no line. Second test: one line naming the host, the code and the status.
    EXPECT_EQ(Texts(), QStringList({"Fehler: '" + service +
                                    "' konnte nicht erreicht werden (libcurl-Code 35, HTTP-Status 0)"}));

    // Without retry the check answers at once, without the window and without that line.
    dialogs.shown.clear();
    EXPECT_FALSE(WebServices::IsConnected(false));
    EXPECT_EQ(windowOpened, 1);
    EXPECT_TRUE(dialogs.shown.isEmpty());
    SharedPreferences().SetLanguageID(language);
}

// A service that answered, with an error page or by breaking off the connection it had taken,
// was reached: the message names that cause in the user's language, the proxy settings window
// (which cannot mend it) stays shut, and the check gives up at once. A ping answered with
// status 200 reached its service, whatever the page holds.
TEST_F(ConnectivityTest, AServiceThatAnsweredIsToldByItsCauseAndNotSentToTheProxySettings)
{
    const QString file = QStringLiteral("FileServices.asmx");
    const QString version = QStringLiteral("ORVENSoftwareService.asmx");
    const struct {
        const char* what;
        QStringList pages; // the pings that get the answer
        FakeInjection answer;
        const char* language;
        QString text; // empty: reached, nothing said
    } cases[] = {
        {"the file service answers 503",
         {file},
         FakeInjection::HttpError(503),
         "de-DE",
         "Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\r\n"},
        {"both answer 503 on one host: said once",
         {version, file},
         FakeInjection::HttpError(503),
         "en-US",
         "Error: '127.0.0.1' answered with an error (HTTP status 503).\r\n"},
        {"the file service answers 500 with a fault",
         {file},
         FakeInjection::Fault(QStringLiteral("Server was unable to process request."), "soap:Server", "soap",
                              500),
         "pt-PT",
         "Erro: '127.0.0.1' respondeu com um erro (estado HTTP 500).\r\n"},
        {"the version service drops the connection",
         {version},
         FakeInjection::Drop(),
         "pt-PT",
         "Erro: a ligação a '127.0.0.1' foi interrompida antes de chegar a resposta.\r\n"},
        {"the file service drops the connection",
         {file},
         FakeInjection::Drop(),
         "de-DE",
         "Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam.\r\n"},
        {"the file service closes the connection with no answer at all",
         {file},
         FakeInjection::Nothing(),
         "en-US",
         "Error: the connection to '127.0.0.1' broke off before its answer came.\r\n"},
        {"a fault with status 200", {file}, FakeInjection::Fault(QStringLiteral("Ping failed")), "en-US", {}},
        {"a page that is not SOAP", {version, file}, FakeInjection::Malformed(), "en-US", {}},
    };
    const QString language = SharedPreferences().LanguageID();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.language);
        dialogs.shown.clear();
        windowOpened = 0;
        Service().ClearInjections();
        for (const QString& page : c.pages) {
            FakeInjection answer = c.answer;
            answer.page = page;
            answer.action = QStringLiteral("Ping");
            Service().Inject(answer);
        }
        SharedPreferences().SetLanguageID(QString::fromLatin1(c.language));
        EXPECT_EQ(WebServices::IsConnected(true), c.text.isEmpty());
        EXPECT_EQ(windowOpened, 0) << "the proxy settings cannot mend a service that answered";
        if (c.text.isEmpty()) {
            EXPECT_TRUE(dialogs.shown.isEmpty());
            continue;
        }
        EXPECT_EQ(Texts(), QStringList({c.text}));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].icon, MessageBoxRequest::Icon::Warning);
    }
    SharedPreferences().SetLanguageID(language);
}

// Where one host answered with an error and the other could not be connected, both are named,
// and the proxy settings window opens for the connection that failed.
TEST_F(ConnectivityTest, AnErrorBesideAFailedConnectionStillOffersTheProxySettings)
{
    Hosts("https://127.0.0.1:1", local->BaseUrl());
    FakeInjection error = FakeInjection::HttpError(503);
    error.page = QStringLiteral("FileServices.asmx");
    error.times = 1;
    Service().Inject(error);
    onWindow = [this] {
        EXPECT_EQ(Texts(), QStringList({"Error: Could not connect host 'https://127.0.0.1:1'\r\n"
                                        "Error: '127.0.0.1' answered with an error (HTTP status 503).\r\n"}));
        qputenv("VANTOREL_UPDATE_URL", local->BaseUrl().chopped(1).toUtf8());
    };
    EXPECT_TRUE(WebServices::IsConnected(true));
    EXPECT_EQ(windowOpened, 1);
    EXPECT_EQ(dialogs.shown.size(), 1);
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
    if (!TinyProxy::Installed())
        GTEST_SKIP() << "tinyproxy is not installed";
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start("proxyuser", "Pr0xyPa55"));
    auto entry = vt::test::UseProxy(proxy.Port());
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

// A service whose certificate is not trusted is no network or proxy fault: the message says so
// once per host, naming the host by its name, in the user's language, with the warning icon
// of the other connection messages, and the proxy settings window stays shut.
TEST_F(ConnectivityTest, AnUntrustedCertificateIsNamedOncePerHostAndSendsNobodyToTheProxySettings)
{
    RunCertificates other;
    ASSERT_TRUE(other.Generate({QStringLiteral("127.0.0.1")}));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile otherCa(folder.filePath(QStringLiteral("other-ca.pem")));
    ASSERT_TRUE(otherCa.open(QIODevice::WriteOnly));
    otherCa.write(other.CaPem());
    otherCa.close();

    const QString port = QString::number(local->Service().Port());
    const QString english =
        "Error: the certificate of '%1' is not trusted, so no connection was made. The proxy settings "
        "cannot change this; please contact your network administrator.\r\n";
    const struct {
        const char* what;
        QString caFile; // empty: none besides the system's
        const char* language;
        QString update; // the update host's address
        QString line;   // with %1 for the host
        QStringList hosts;
    } cases[] = {
        {"no CA file, one host", QString(), "en-US", "https://127.0.0.1:" + port, english, {"127.0.0.1"}},
        {"another CA, one host",
         otherCa.fileName(),
         "de-DE",
         "https://127.0.0.1:" + port,
         "Fehler: Dem Zertifikat von '%1' wird nicht vertraut, daher wurde keine Verbindung aufgebaut. Die "
         "Proxy-Einstellungen können daran nichts ändern; bitte wenden Sie sich an Ihren "
         "Netzwerkadministrator.\r\n",
         {"127.0.0.1"}},
        {"another CA, two hosts",
         otherCa.fileName(),
         "pt-PT",
         "https://localhost:" + port,
         "Erro: o certificado de '%1' não é de confiança, por isso não foi estabelecida nenhuma ligação. As "
         "definições do proxy não podem alterar isto; contacte o seu administrador de rede.\r\n",
         {"localhost", "127.0.0.1"}},
    };
    const QString language = SharedPreferences().LanguageID();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.language);
        dialogs.shown.clear();
        windowOpened = 0;
        SharedPreferences().SetLanguageID(QString::fromLatin1(c.language));
        Hosts(c.update, local->BaseUrl());
        if (c.caFile.isEmpty())
            qunsetenv("VANTOREL_CA_FILE");
        else
            qputenv("VANTOREL_CA_FILE", c.caFile.toUtf8());
        EXPECT_FALSE(WebServices::IsConnected(true));
        EXPECT_EQ(windowOpened, 0) << "the proxy settings cannot make a certificate trusted";
        QString expected;
        for (const QString& host : c.hosts)
            expected += c.line.arg(host);
        EXPECT_EQ(Texts(), QStringList({expected}));
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_EQ(dialogs.shown[0].icon, MessageBoxRequest::Icon::Warning);
    }
    SharedPreferences().SetLanguageID(language);
    qputenv("VANTOREL_CA_FILE", local->CaFile().toUtf8());
    Hosts(local->BaseUrl().chopped(1), local->BaseUrl());
    EXPECT_TRUE(WebServices::IsConnected(true)) << "trusted again";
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
