#include "services/CurlEasy.h"
#include "services/CurlShare.h"
#include "support/FakeServiceFixture.h"

#include <QTemporaryDir>

#include <stdexcept>

namespace {

class CurlEasyTest : public FakeServiceFixture {
  protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        service.AddPage("GET", "/data", [](const FakeHttpRequest& r) {
            FakeHttpResponse response;
            response.body = QByteArray(200000, 'x') + r.query.value("tag").toUtf8();
            response.headers.insert("X-Tag", "final");
            return response;
        });
        service.AddPage("POST", "/echo", [](const FakeHttpRequest& r) {
            FakeHttpResponse response;
            response.body = r.headers.value("x-test").toUtf8() + ':' + r.body;
            return response;
        });
    }
};

TEST_F(CurlEasyTest, PostsWithHeadersAndReadsTheReply)
{
    CurlEasy easy;
    easy.SetUrl(Url("echo"));
    easy.SetHeaders({"X-Test: one"});
    easy.SetPostBody("payload");
    ASSERT_EQ(easy.Perform(), CURLE_OK) << easy.ErrorText().toStdString();
    EXPECT_EQ(easy.ResponseCode(), 200);
    EXPECT_EQ(easy.ConnectCode(), 0);
    EXPECT_EQ(easy.Body(), "one:payload");
}

TEST_F(CurlEasyTest, StreamsTheBodyToAWriteFunctionThatCanStopIt)
{
    CurlEasy easy;
    easy.SetUrl(Url("data?tag=end"));
    QByteArray received;
    easy.SetWriteFunction([&received](const char* data, size_t size) {
        received.append(data, qsizetype(size));
        return true;
    });
    ASSERT_EQ(easy.Perform(), CURLE_OK) << easy.ErrorText().toStdString();
    EXPECT_TRUE(easy.Body().isEmpty());
    EXPECT_EQ(received.size(), 200003);
    EXPECT_TRUE(received.endsWith("end"));
    EXPECT_TRUE(easy.HeaderText().contains("X-Tag: final")) << easy.HeaderText().toStdString();

    easy.SetWriteFunction([](const char*, size_t) { return false; });
    EXPECT_EQ(easy.Perform(), CURLE_WRITE_ERROR);
}

// A body kept in memory has a cap; a larger reply is a failure that says so.
TEST_F(CurlEasyTest, ReplyBeyondTheCapFails)
{
    CurlEasy easy;
    easy.SetUrl(Url("data?tag=end"));
    easy.SetMaxBodyBytes(200003);
    ASSERT_EQ(easy.Perform(), CURLE_OK) << easy.ErrorText().toStdString();
    EXPECT_EQ(easy.Body().size(), 200003);

    easy.SetMaxBodyBytes(200002);
    EXPECT_EQ(easy.Perform(), CURLE_WRITE_ERROR);
    EXPECT_EQ(easy.ErrorText(), "the reply is larger than 200002 bytes");
    EXPECT_LE(easy.Body().size(), 200002);
}

// An exception in a callback stops the transfer and comes out of Perform, never through
// libcurl's own frames; the handle stays usable.
TEST_F(CurlEasyTest, CallbackExceptionComesOutOfPerform)
{
    CurlEasy easy;
    easy.SetUrl(Url("data"));
    easy.SetWriteFunction([](const char*, size_t) -> bool { throw std::runtime_error("write broke"); });
    EXPECT_THROW(
        {
            try {
                easy.Perform();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "write broke");
                throw;
            }
        },
        std::runtime_error);

    easy.SetWriteFunction({});
    easy.SetProgressFunction(
        [](qint64, qint64, qint64, qint64) -> bool { throw std::logic_error("progress"); });
    EXPECT_THROW(easy.Perform(), std::logic_error);

    easy.SetProgressFunction({});
    EXPECT_EQ(easy.Perform(), CURLE_OK) << easy.ErrorText().toStdString();
    EXPECT_TRUE(easy.Body().startsWith("xxx"));
}

// An option libcurl refuses fails the transfer: it never runs without that rule (here: a URL
// longer than libcurl takes would otherwise leave the previous URL in place).
TEST_F(CurlEasyTest, RefusedOptionFailsTheTransfer)
{
    CurlEasy easy;
    easy.SetUrl(Url("data"));
    ASSERT_EQ(easy.Perform(), CURLE_OK);
    service.ClearLog();

    easy.SetUrl(Url("data?tag=") + QString(9 * 1024 * 1024, QLatin1Char('a')));
    EXPECT_EQ(easy.Perform(), CURLE_BAD_FUNCTION_ARGUMENT);
    EXPECT_TRUE(easy.ErrorText().startsWith("libcurl refused the option URL"))
        << easy.ErrorText().toStdString();
    EXPECT_TRUE(service.Log().isEmpty());
}

TEST_F(CurlEasyTest, ProgressFunctionCanCancel)
{
    CurlEasy easy;
    easy.SetUrl(Url("data"));
    int calls = 0;
    easy.SetProgressFunction([&calls](qint64, qint64, qint64, qint64) { return ++calls > 1; });
    EXPECT_EQ(easy.Perform(), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_FALSE(easy.ErrorText().isEmpty());
}

// Only https, for the request and for any redirect that libcurl follows.
TEST_F(CurlEasyTest, PlainHttpIsRefusedForRequestsAndRedirects)
{
    CurlEasy direct;
    direct.SetUrl(QStringLiteral("http://127.0.0.1:%1/data").arg(service.Port()));
    EXPECT_EQ(direct.Perform(), CURLE_UNSUPPORTED_PROTOCOL);

    service.Inject(FakeInjection::Redirect(QStringLiteral("http://127.0.0.1:%1/data").arg(service.Port())));
    CurlEasy follower;
    follower.SetUrl(Url("data"));
    follower.SetFollowRedirects(3);
    EXPECT_EQ(follower.Perform(), CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(service.Log().size(), 1);
}

TEST_F(CurlEasyTest, FollowedRedirectsAreBounded)
{
    service.Inject(FakeInjection::Redirect(Url("data"), 302));
    CurlEasy easy;
    easy.SetUrl(Url("data"));
    easy.SetFollowRedirects(100);
    EXPECT_EQ(easy.Perform(), CURLE_TOO_MANY_REDIRECTS);
    EXPECT_EQ(service.Log().size(), CurlEasy::kMaxRedirects + 1);
}

TEST_F(CurlEasyTest, RedirectNotFollowedLeavesItsTarget)
{
    FakeInjection redirect = FakeInjection::Redirect("/data?tag=moved", 301);
    redirect.times = 1;
    service.Inject(redirect);
    CurlEasy easy;
    easy.SetUrl(Url("data"));
    ASSERT_EQ(easy.Perform(), CURLE_OK);
    EXPECT_EQ(easy.ResponseCode(), 301);
    EXPECT_EQ(easy.RedirectUrl(), Url("data?tag=moved"));
    // The target does not depend on a Server header after the Location.
    EXPECT_FALSE(easy.HeaderText().contains("Server:"));
}

TEST_F(CurlEasyTest, TimeOutEndsASlowTransfer)
{
    service.Inject(FakeInjection::Delay(5000));
    CurlEasy easy;
    easy.SetUrl(Url("data"));
    easy.SetTimeoutMs(1000);
    EXPECT_EQ(easy.Perform(), CURLE_OPERATION_TIMEDOUT);
}

// Without a proxy entry the transfer goes direct, whatever the environment says.
TEST_F(CurlEasyTest, EnvironmentProxyIsIgnored)
{
    const QByteArray saved = qgetenv("https_proxy");
    qputenv("https_proxy", "http://127.0.0.1:9"); // nothing listens there
    CurlEasy easy;
    easy.SetUrl(Url("data"));
    const CURLcode code = easy.Perform();
    if (saved.isNull())
        qunsetenv("https_proxy");
    else
        qputenv("https_proxy", saved);
    EXPECT_EQ(code, CURLE_OK) << easy.ErrorText().toStdString();
}

TEST_F(CurlEasyTest, WithoutTheRunsCaTheServiceIsNotTrusted)
{
    qunsetenv("VANTOREL_CA_FILE");
    CurlEasy easy;
    easy.SetUrl(Url("data"));
    EXPECT_EQ(easy.Perform(), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_TRUE(service.Log().isEmpty());
}

} // namespace

namespace {

// A CA file rewritten in place (a restarted local service) is trusted at once.
TEST(CurlEasyCaTest, ReplacedCaFileIsTrustedAtOnce)
{
    QTemporaryDir dir;
    FakeServiceOptions options;
    options.caFile = dir.filePath("ca.pem");
    qputenv("VANTOREL_CA_FILE", options.caFile.toUtf8());
    for (int run = 0; run < 2; ++run) {
        FakeService service;
        service.AddPage("GET", "/ping", [](const FakeHttpRequest&) { return FakeHttpResponse{}; });
        ASSERT_TRUE(service.Start(options));
        CurlEasy easy;
        easy.SetUrl(service.BaseUrl() + "ping");
        EXPECT_EQ(easy.Perform(), CURLE_OK) << "run " << run << ": " << easy.ErrorText().toStdString();
        // The connection left open closes before the service stops (its stop would wait for it).
        CurlShare::Reset();
    }
    qunsetenv("VANTOREL_CA_FILE");
}

} // namespace
