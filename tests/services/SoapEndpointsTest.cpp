/*
 * Covers the parts of the web service layer that can be checked without a running service: the
 * verdict of a ping, the call time limit, the host addresses with their environment overrides, and
 * the base address cut from a page address. The tests need no fixture and compare plain return
 * values.
 */
#include "services/PingResult.h"
#include "services/SoapMethod_.h"
#include "services/WebServices.h"

#include <gtest/gtest.h>

namespace {

TEST(SoapEndpointsTest, PingVerdict)
{
    struct Case {
        qint64 perform;
        qint64 status;
        PingResult::enumPingResutStatus expected;
    };
    using S = PingResult::enumPingResutStatus;
    // Reached needs transfer code 0 together with status 200: code 28 with status 200 fails, and
    // so does code 0 with 404.
    const QList<Case> cases{{0, 200, S::Reached},
                            {0, 404, S::NotReached},
                            {0, 407, S::NotReached},
                            {6, 0, S::NotReached},
                            {28, 200, S::NotReached}};
    for (const Case& c : cases) {
        const PingResult ping(c.perform, c.status);
        EXPECT_EQ(ping.Status(), c.expected) << c.perform << " " << c.status;
        EXPECT_EQ(ping.PerformCode(), c.perform);
        EXPECT_EQ(ping.HttpStatusCode(), c.status);
    }
}

TEST(SoapEndpointsTest, TimeoutIsSixtySeconds)
{
    EXPECT_EQ(WebServices::Timeout(), 60);
}

TEST(SoapEndpointsTest, HostAddressesAndTheirDevelopmentOverrides)
{
    // Values from the developer's own environment would otherwise replace the defaults checked
    // next.
    qunsetenv("VANTOREL_SERVICE_URL");
    qunsetenv("VANTOREL_UPDATE_URL");
    EXPECT_EQ(WebServices::ServiceHostAddress(),
              QStringLiteral("https://") + WebServices::kServiceHost + "/");
    EXPECT_EQ(WebServices::UpdateHostAddress(), QStringLiteral("https://") + WebServices::kUpdateHost);

    // The first override lacks the final slash and the second has one; the service address must
    // come out with it, the update address without.
    qputenv("VANTOREL_SERVICE_URL", "https://127.0.0.1:4443");
    qputenv("VANTOREL_UPDATE_URL", "https://127.0.0.1:4444/");
    EXPECT_EQ(WebServices::ServiceHostAddress(), "https://127.0.0.1:4443/");
    EXPECT_EQ(WebServices::UpdateHostAddress(), "https://127.0.0.1:4444");
    qunsetenv("VANTOREL_SERVICE_URL");
    qunsetenv("VANTOREL_UPDATE_URL");
}

TEST(SoapEndpointsTest, BaseUrlOfAPageUrl)
{
    const QList<std::pair<QString, QString>> cases{
        {"https://ws.example.com/UserServices.asmx", "https://ws.example.com/"},
        {"https://ws.example.com:8443/deep/path/OrderServices.asmx?x=1", "https://ws.example.com:8443/"},
        {"https://ws.example.com", "https://ws.example.com/"},
        {"", ""},
        {"no url", ""},
    };
    for (const auto& [page, base] : cases)
        EXPECT_EQ(SoapMethod_(page).GetBaseServiceURL(), base) << page.toStdString();
}

} // namespace
