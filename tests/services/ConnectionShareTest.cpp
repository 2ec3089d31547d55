#include "services/CurlEasy.h"
#include "services/CurlShare.h"
#include "services/SoapMethod_.h"
#include "services/wsCall.h"
#include "support/FakeServiceFixture.h"
#include "support/TinyProxy.h"
#include "update/UpdateTransfer.h"
#include "update/UpdaterEngine.h"

#include <functional>

namespace {

const QString kSharePage = QStringLiteral("UserServices.asmx");

// The connections a transfer opened: 0 when it went on one an earlier transfer left open.
long ConnectionsOpened(const CurlEasy& transfer)
{
    long opened = -1;
    curl_easy_getinfo(transfer.Handle(), CURLINFO_NUM_CONNECTS, &opened);
    return opened;
}

class ConnectionShareTest : public FakeServiceFixture {
  protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        service.AddOperation(kSharePage, "Login", {{"uid", "xsd:string"}, {"pwd", "xsd:string"}},
                             [](const FakeSoapRequest& r) { return FakeSoapReply::Text(r.Text("uid")); });
        service.AddPage("GET", "/feed.xml", [](const FakeHttpRequest&) {
            FakeHttpResponse response;
            response.body = "<feed/>";
            return response;
        });
    }

    // One SOAP call as every service operation makes it: its own call object.
    struct Call {
        bool ok = false;
        // Connections the call opened: 0 when it went on one an earlier call left open.
        long opened = -1;
        wsCall::Reach reach;
    };
    Call Login()
    {
        SoapMethod_ call(Url(kSharePage), nullptr);
        call.Parameter("uid", "anna");
        call.Parameter("pwd", "secret");
        Call made;
        made.ok = call.Invoke("Login");
        made.opened = ConnectionsOpened(call);
        made.reach = wsCall::OutcomeOf(call, made.ok);
        return made;
    }

    int Logins()
    {
        int count = 0;
        for (const FakeLogEntry& e : service.Log())
            count += e.action == "Login" ? 1 : 0;
        return count;
    }
};

// A call after a call goes on the connection the first one left open (no TCP and TLS handshake
// again); the update check still opens a connection of its own.
TEST_F(ConnectionShareTest, CallsShareOneConnectionAndTheUpdateCheckOpensItsOwn)
{
    const Call first = Login();
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.opened, 1);
    const Call second = Login();
    ASSERT_TRUE(second.ok);
    EXPECT_EQ(second.opened, 0) << "the second call made a connection of its own";

    UpdateTransfer feed(Url("feed.xml"), 1 << 20);
    UpdaterEngine::CURLConfigure(feed);
    ASSERT_EQ(feed.Perform(), CURLE_OK) << feed.ErrorText().toStdString();
    EXPECT_EQ(feed.Body(), "<feed/>");
    EXPECT_EQ(ConnectionsOpened(feed), 1) << "the update check went on a connection left open";

    EXPECT_EQ(Logins(), 2);
}

// A call whose answer was lost on a connection left open by an earlier call: libcurl would send
// the request again on a new connection by itself, and the service would carry it out twice.
// It is sent once, and fails as a call whose answer never came.
TEST_F(ConnectionShareTest, ARequestWhoseAnswerWasLostIsNotSentAgain)
{
    ASSERT_TRUE(Login().ok);
    FakeInjection lost = FakeInjection::AnswerLost(true);
    lost.action = "Login";
    lost.times = 1;
    service.Inject(lost);

    const Call broken = Login();
    EXPECT_FALSE(broken.ok);
    EXPECT_EQ(Logins(), 2) << "the request went to the service again";
    EXPECT_EQ(broken.reach.curlCode, CallOutcome::kGotNothing);
    EXPECT_TRUE(broken.reach.MayHaveArrived());

    EXPECT_TRUE(Login().ok);
}

// A connection made under other settings is not reused: a proxy's credentials changed (libcurl
// would reuse a tunnel through the same proxy whatever the credentials), a CA setting that no
// longer trusts the service.
TEST_F(ConnectionShareTest, ChangedSettingsNeverReuseAnOpenConnection)
{
    if (!vt::test::TinyProxy::Installed())
        GTEST_SKIP() << "tinyproxy is not installed";
    vt::test::TinyProxy proxy;
    ASSERT_TRUE(proxy.Start("proxyuser", "right"));
    FakeService stranger;
    ASSERT_TRUE(stranger.Start());

    // Through the proxy with the right credentials, trusting the run's CA.
    const CurlProxy through{QStringLiteral("127.0.0.1"), proxy.Port(), true, QStringLiteral("proxyuser"),
                            QStringLiteral("right")};
    struct Row {
        const char* name;
        std::function<void(CurlEasy&)> change; // before the second transfer
        CURLcode result;
        long connectCode; // the proxy's answer to a CONNECT; -1: none asked of this row
        long opened;
    };
    const QList<Row> rows = {
        {"the same settings", [](CurlEasy&) {}, CURLE_OK, -1, 0},
        {"the proxy password changed",
         [&](CurlEasy& easy) {
             CurlProxy wrong = through;
             wrong.password = QStringLiteral("wrong");
             easy.SetProxy(wrong);
         },
         CURLE_RECV_ERROR, 401, 1}, // tinyproxy's answer to wrong credentials
        {"a CA file that does not trust the service",
         [&](CurlEasy&) { qputenv("VANTOREL_CA_FILE", stranger.CaFile().toUtf8()); },
         CURLE_PEER_FAILED_VERIFICATION, 200, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qputenv("VANTOREL_CA_FILE", service.CaFile().toUtf8());
        {
            CurlEasy first;
            first.SetUrl(Url("feed.xml"));
            first.SetProxy(through);
            ASSERT_EQ(first.Perform(), CURLE_OK) << first.ErrorText().toStdString();
        }
        CurlEasy second;
        second.SetUrl(Url("feed.xml"));
        second.SetProxy(through);
        row.change(second);
        EXPECT_EQ(second.Perform(), row.result) << second.ErrorText().toStdString();
        if (row.connectCode >= 0) {
            EXPECT_EQ(second.ConnectCode(), row.connectCode);
        }
        EXPECT_EQ(ConnectionsOpened(second), row.opened);
    }
    CurlShare::Reset(); // the open tunnels close before the proxy and the service stop
}

} // namespace
