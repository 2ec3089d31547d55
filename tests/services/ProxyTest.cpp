/*
 * Sends SOAP calls to the local HTTPS service through a tinyproxy on the loopback address. Each
 * test sets the proxy entry with UseProxy, then makes a SoapMethod_ and runs Login on it. The way
 * a call took is proved by several witnesses: its connect and response codes, the proxy's log and
 * the service's log.
 */
#include "services/PingResult.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"
#include "support/ProxyEntry.h"
#include "support/FakeServiceFixture.h"

#include "support/LoopbackPort.h"
#include "support/TinyProxy.h"

namespace {

using vt::test::FreeLoopbackPort;
using vt::test::TinyProxy;
using vt::test::UseProxy;

const QString kPage = QStringLiteral("UserServices.asmx");

class ProxyTest : public FakeServiceFixture {
  protected:
    void SetUp() override
    {
        // The skip returns from SetUp, and gtest then leaves out the test body, so a machine
        // without tinyproxy reports skipped tests instead of failures.
        if (!TinyProxy::Installed())
            GTEST_SKIP() << "tinyproxy is not installed";
        FakeServiceFixture::SetUp();
        // The operation echoes the user name, so the result "anna" shows that the parameters
        // arrived and the reply came back.
        service.AddOperation(kPage, "Login", {{"uid", "xsd:string"}, {"pwd", "xsd:string"}},
                             [](const FakeSoapRequest& r) { return FakeSoapReply::Text(r.Text("uid")); });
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
    UseProxy(proxy.Port());
    SoapMethod_ call(Url(kPage));
    ASSERT_TRUE(Login(call)) << call.ErrorMessage().toStdString();
    EXPECT_EQ(call.Result(), "anna");
    EXPECT_EQ(call.GetInfoResponseCode(), 200);
    // The proxy's answer to CONNECT, kept apart from the service's own status checked above; a
    // direct call has 0 here.
    EXPECT_EQ(call.ConnectCode(), 200);
    EXPECT_TRUE(proxy.Log().contains(QStringLiteral("CONNECT 127.0.0.1:%1").arg(service.Port())))
        << proxy.Log().toStdString();
}

TEST_F(ProxyTest, DisabledEntryMeansADirectConnection)
{
    // An enabled entry with such a port ends in CURLE_COULDNT_CONNECT, as the last test shows, so
    // a call that succeeds cannot have used this one.
    UseProxy(FreeLoopbackPort(), false); // nothing listens there
    SoapMethod_ call(Url(kPage));
    EXPECT_TRUE(Login(call)) << call.ErrorMessage().toStdString();
}

// The proxy's "200 Connection established" does not hide the server's own status.
TEST_F(ProxyTest, ServerStatusBehindTheTunnelCounts)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start());
    UseProxy(proxy.Port());
    // The tunnel is still set up normally; only the answer that comes through it is a 500.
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
    // In the first two cases the status is the proxy's refusal of the tunnel, since the service is
    // never reached; in the last it is the service's own 200.
    const QList<Case> cases{{"", "", false, 407},
                            {"proxyuser", "wrong-Secret", false, 401},
                            {"proxyuser", "Pr0xyPa55", true, 200}};
    for (const Case& c : cases) {
        UseProxy(proxy.Port(), true, c.user, c.password);
        SoapMethod_ call(Url(kPage));
        const bool ok = Login(call);
        EXPECT_EQ(ok, c.reached) << c.password.toStdString() << ": " << call.ErrorMessage().toStdString();
        // Built from the transfer code and the HTTP status together, so the proxy's refusal can be
        // told from a reply of the service.
        const PingResult ping(call.LastPerformResult(), call.GetInfoResponseCode());
        if (c.reached) {
            EXPECT_EQ(ping.Status(), PingResult::enumPingResutStatus::Reached);
        } else {
            EXPECT_EQ(ping.HttpStatusCode(), c.status);
            EXPECT_EQ(ping.Status(), PingResult::enumPingResutStatus::NotReached);
            EXPECT_FALSE(call.ErrorMessage().isEmpty());
            // Every text contains the empty string, so the case without a password looks for the
            // proxy's real one instead.
            EXPECT_FALSE(call.ErrorMessage().contains(c.password.isEmpty() ? "Pr0xyPa55" : c.password));
        }
    }
}

// NO_PROXY in the environment never sends a call past the configured proxy.
TEST_F(ProxyTest, NoProxyEnvironmentDoesNotBypassTheProxy)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start());
    UseProxy(proxy.Port());
    // Restored right after the call and before the first ASSERT, which would leave the test at
    // once and let the changed variables leak into later tests.
    const QByteArray saved[] = {qgetenv("no_proxy"), qgetenv("NO_PROXY")};
    qputenv("no_proxy", "127.0.0.1,localhost");
    qputenv("NO_PROXY", "127.0.0.1,localhost");
    SoapMethod_ call(Url(kPage));
    const bool ok = Login(call);
    for (const auto& [name, value] : {std::pair{"no_proxy", saved[0]}, std::pair{"NO_PROXY", saved[1]}}) {
        // Null means the variable was not set before; setting it to an empty value would not be
        // the same state.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ASSERT_TRUE(ok) << call.ErrorMessage().toStdString();
    EXPECT_EQ(call.ConnectCode(), 200);
    EXPECT_TRUE(proxy.Log().contains(QStringLiteral("CONNECT 127.0.0.1:%1").arg(service.Port())))
        << proxy.Log().toStdString();
}

// The stored port is a 64-bit number: one outside 1-65535 fails the call instead of being cut
// to another port (2^32 + the proxy's port would otherwise reach the proxy) or replaced by
// libcurl's default.
TEST_F(ProxyTest, ProxyPortOutsideItsRangeFailsTheCall)
{
    TinyProxy proxy;
    ASSERT_TRUE(proxy.Start());
    // With the proxy on port 8888 the first value is 4294976184, whose low 32 bits are 8888 again.
    // The proxy runs so that such a cut would show as a successful call. The casts give the list
    // one element type and make the shift a 64-bit one.
    for (const qint64 port : {(qint64(1) << 32) + proxy.Port(), qint64(0), qint64(65536), qint64(-1)}) {
        UseProxy(port);
        SoapMethod_ call(Url(kPage));
        EXPECT_FALSE(Login(call)) << port;
        EXPECT_EQ(call.LastPerformResult(), CURLE_BAD_FUNCTION_ARGUMENT) << port;
        // The blank after the number makes the match end there, so 65536 would not match a longer
        // number that begins with the same digits.
        EXPECT_TRUE(call.ErrorMessage().contains(QStringLiteral("proxy port %1 ").arg(port)))
            << call.ErrorMessage().toStdString();
    }
    // Neither a tunnel nor a direct request was made: the port is refused before the call goes
    // out.
    EXPECT_FALSE(proxy.Log().contains("CONNECT 127.0.0.1")) << proxy.Log().toStdString();
    EXPECT_TRUE(service.Log().isEmpty());
}

TEST_F(ProxyTest, ProxyThatIsNotThereFailsWithATransferCode)
{
    UseProxy(FreeLoopbackPort());
    SoapMethod_ call(Url(kPage));
    EXPECT_FALSE(Login(call));
    EXPECT_EQ(call.LastPerformResult(), CURLE_COULDNT_CONNECT);
    // The call does not fall back to a direct connection when the proxy cannot be reached.
    EXPECT_TRUE(service.Log().isEmpty());
}

} // namespace
