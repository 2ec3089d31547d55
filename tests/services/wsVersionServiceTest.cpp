#include "services/wsVersionService.h"
#include "services/PingResult.h"
#include "support/wsServiceFixture.h"

namespace {

TEST(wsVersionServiceCompare, ThisBuildAgainstTheServiceVersion)
{
    const struct {
        QString server;
        bool ok;
    } cases[] = {
        {"2.3.6", true},    {"2.3.5", true},   {"2.3", true},    {"2.4", false},
        {"2.3.6.0", false}, {"", false},       {"v2.3.6", true}, {"2.3.10", false},
        {"10.0", false},    {"1.99.99", true}, {"2-3-6", true},  {"no digits", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wsVersionService::CheckApplicationVersion(c.server, "2.3.6"), c.ok)
            << c.server.toStdString();
}

class wsVersionServiceTest : public wsServiceFixture {
  protected:
    wsVersionService client;
};

TEST_F(wsVersionServiceTest, AsksBothVersionQuestions)
{
    EXPECT_TRUE(client.GetCurrentVersionOfApplication("install-1"));
    EXPECT_TRUE(client.GetMinVersion("install-1"));
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();

    local->WithData([](FakeData& d) {
        d.currentVersion = "2.4.0";
        d.minVersion = "2.3.7";
    });
    EXPECT_FALSE(client.GetCurrentVersionOfApplication("install-1"));
    EXPECT_FALSE(client.GetMinVersion("install-1"));

    const auto requests = Requests("GetMinVersion");
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests[0].body.contains("<installationID xsi:type=\"xsd:string\">install-1</installationID>"
                                          "<applicationID xsi:type=\"xsd:string\">" +
                                          wsVersionService::ApplicationId().toUtf8() + "</applicationID>"));
}

TEST_F(wsVersionServiceTest, FailedQuestionAnswersNo)
{
    Service().Inject(FakeInjection::Fault("maintenance"));
    EXPECT_FALSE(client.GetCurrentVersionOfApplication("install-1"));
    EXPECT_FALSE(client.GetMinVersion("install-1"));
    Service().ClearInjections();
    Service().Inject(Reply("GetMinVersion", ""));
    EXPECT_FALSE(client.GetMinVersion("install-1"));
}

TEST_F(wsVersionServiceTest, PageStaysOnTheUpdateHost)
{
    const QString url = client.URL();
    EXPECT_EQ(url, local->BaseUrl() + "ORVENSoftwareService.asmx");
    WebServices::SetWebServiceBaseURL("https://moved.example/");
    EXPECT_EQ(client.URL(), url);
    EXPECT_EQ(client.Ping(true, url).Status(), PingResult::enumPingResutStatus::Reached);

    qputenv("VANTOREL_UPDATE_URL", "https://127.0.0.1:1");
    const PingResult refused = client.Ping(true, client.URL());
    EXPECT_EQ(refused.PerformCode(), 7);
    EXPECT_EQ(refused.HttpStatusCode(), 0);
}

// A move of the version service (on the update host) is followed for that call but never moves
// the main service's base URL.
TEST_F(wsVersionServiceTest, MovedVersionServiceLeavesTheServiceBaseUrl)
{
    const QString moved =
        QStringLiteral("https://localhost:%1/ORVENSoftwareService.asmx").arg(local->Service().Port());
    for (const QString& action : {QStringLiteral("GetCurrentVersionOfApplication"), QStringLiteral("Ping")}) {
        FakeInjection redirect = FakeInjection::Redirect(moved, 301);
        redirect.page = "ORVENSoftwareService.asmx";
        redirect.action = action;
        redirect.times = 1;
        Service().Inject(redirect);
    }
    EXPECT_TRUE(client.GetCurrentVersionOfApplication("install-1"));
    EXPECT_EQ(client.Ping(true, client.URL()).Status(), PingResult::enumPingResutStatus::Reached);
    EXPECT_EQ(Service().Log().size(), 4); // both calls were moved once
    EXPECT_EQ(WebServices::WebServiceBaseURL(), local->BaseUrl());
}

} // namespace
