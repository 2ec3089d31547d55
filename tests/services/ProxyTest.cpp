#include "services/PingResult.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "support/FakeServiceFixture.h"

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

const QString kTinyproxy = QStringLiteral("/usr/bin/tinyproxy");
const QString kPage = QStringLiteral("UserServices.asmx");

int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool Listening(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// A real tinyproxy on a loopback port, with or without Basic authentication.
class TinyProxy {
  public:
    bool Start(const QString& user = {}, const QString& password = {})
    {
        port = FreeLoopbackPort();
        const QString log = dir.filePath("tinyproxy.log");
        QFile config(dir.filePath("tinyproxy.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        QString text = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nLogFile \"%2\"\n"
                                      "LogLevel Connect\nMaxClients 20\nAllow 127.0.0.1\n"
                                      "DisableViaHeader Yes\n")
                           .arg(port)
                           .arg(log);
        if (!user.isEmpty())
            text += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
        config.write(text.toUtf8());
        config.close();
        process.start(kTinyproxy, {"-d", "-c", config.fileName()});
        if (!process.waitForStarted(3000))
            return false;
        const QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            if (Listening(port))
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    ~TinyProxy()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(3000))
                process.kill();
            process.waitForFinished(1000);
        }
    }

    QString Log() const
    {
        QFile f(dir.filePath("tinyproxy.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
    QProcess process;
    int port = 0;
};

class ProxyTest : public FakeServiceFixture {
  protected:
    void SetUp() override
    {
        if (!QFileInfo(kTinyproxy).isExecutable())
            GTEST_SKIP() << "tinyproxy is not installed";
        FakeServiceFixture::SetUp();
        service.AddOperation(kPage, "Login", {{"uid", "xsd:string"}, {"pwd", "xsd:string"}},
                             [](const FakeSoapRequest& r) { return FakeSoapReply::Text(r.Text("uid")); });
    }

    // The HTTPS entry of the live list, as the proxy window would leave it.
    void UseProxy(int port, bool enable = true, const QString& user = {}, const QString& password = {})
    {
        auto entry = std::make_shared<ProxySettings>("Secure Web Proxy (HTTPS)",
                                                     ProxySettings::enumProtocolType::SecureWebProxy);
        entry->SetEnable(enable);
        entry->SetAdress("127.0.0.1");
        entry->SetPort(port);
        entry->SetNeedCredentials(!user.isEmpty());
        entry->SetUserName(user);
        entry->SetUserPassword(password);
        WebServices::GetProxySettingsList() = {entry};
    }

    bool Login(SoapMethod_& call)
    {
        call.Parameter("uid", "anna");
        call.Parameter("pwd", "pw");
        return call.Invoke("Login");
    }
};

TEST_F(ProxyTest, CallTunnelsThroughTheEnabledProxy)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start());
    UseProxy(proxy.port);
    SoapMethod_ call(Url(kPage));
    ASSERT_TRUE(Login(call)) << call.ErrorMessage().toStdString();
    EXPECT_EQ(call.Result(), "anna");
    EXPECT_EQ(call.GetInfoResponseCode(), 200);
    EXPECT_EQ(call.ConnectCode(), 200);
    EXPECT_TRUE(proxy.Log().contains(QStringLiteral("CONNECT 127.0.0.1:%1").arg(service.Port())))
        << proxy.Log().toStdString();
}

TEST_F(ProxyTest, DisabledEntryMeansADirectConnection)
{
    UseProxy(FreeLoopbackPort(), false); // nothing listens there
    SoapMethod_ call(Url(kPage));
    EXPECT_TRUE(Login(call)) << call.ErrorMessage().toStdString();
}

// The proxy's "200 Connection established" does not hide the server's own status.
TEST_F(ProxyTest, ServerStatusBehindTheTunnelCounts)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start());
    UseProxy(proxy.port);
    service.Inject(FakeInjection::Fault("broken", "soap:Server", "soap", 500));
    SoapMethod_ call(Url(kPage));
    EXPECT_FALSE(Login(call));
    EXPECT_EQ(call.GetInfoResponseCode(), 500);
    EXPECT_TRUE(call.ErrorMessage().startsWith("HTTPS error: 500")) << call.ErrorMessage().toStdString();
}

// A proxy that asks for credentials: refused without them (407, which the connectivity check
// turns into its message) or with wrong ones, passed with the right ones. The password never
// appears in an error text. (tinyproxy answers wrong credentials with 401, not 407.)
TEST_F(ProxyTest, BasicAuthenticationProxy)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start("proxyuser", "Pr0xyPa55"));
    struct Case {
        QString user;
        QString password;
        bool reached;
        long status;
    };
    const QList<Case> cases{{"", "", false, 407},
                            {"proxyuser", "wrong-Secret", false, 401},
                            {"proxyuser", "Pr0xyPa55", true, 200}};
    for (const Case& c : cases) {
        UseProxy(proxy.port, true, c.user, c.password);
        SoapMethod_ call(Url(kPage));
        const bool ok = Login(call);
        EXPECT_EQ(ok, c.reached) << c.password.toStdString() << ": " << call.ErrorMessage().toStdString();
        const PingResult ping(call.LastPerformResult(), call.GetInfoResponseCode());
        if (c.reached) {
            EXPECT_EQ(ping.Status(), PingResult::enumPingResutStatus::Reached);
        } else {
            EXPECT_EQ(ping.HttpStatusCode(), c.status);
            EXPECT_EQ(ping.Status(), PingResult::enumPingResutStatus::NotReached);
            EXPECT_FALSE(call.ErrorMessage().isEmpty());
            EXPECT_FALSE(call.ErrorMessage().contains(c.password.isEmpty() ? "Pr0xyPa55" : c.password));
        }
    }
}

TEST_F(ProxyTest, ProxyThatIsNotThereFailsWithATransferCode)
{
    UseProxy(FreeLoopbackPort());
    SoapMethod_ call(Url(kPage));
    EXPECT_FALSE(Login(call));
    EXPECT_EQ(call.LastPerformResult(), CURLE_COULDNT_CONNECT);
    EXPECT_TRUE(service.Log().isEmpty());
}

} // namespace
