#include "services/wsVersionService.h"
#include "services/PingResult.h"
#include "support/wsServiceFixture.h"

namespace {

// The update engine installs the real rule; here a recording one shows what the client
// hands it and that its verdict is the answer.
class wsVersionServiceTest : public wsServiceFixture {
  protected:
    void SetUp() override
    {
        wsServiceFixture::SetUp();
        wsVersionService::SetVersionRule({kApplicationId, [this](const QString& named) {
                                              this->named.append(named);
                                              // Plain text order serves for the versions used here.
                                              return !named.isEmpty() && named <= QLatin1String("2.3.6");
                                          }});
    }
    void TearDown() override
    {
        wsVersionService::SetVersionRule({});
        wsServiceFixture::TearDown();
    }

    static inline const QString kApplicationId = QStringLiteral("8d3f61a2-4c7b-4e95-b0d8-2a6c9e1f7b34");
    wsVersionService client;
    QStringList named;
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
    EXPECT_EQ(named, QStringList({"2.3.6", "2.0.0", "2.4.0", "2.3.7"}));

    const auto requests = Requests("GetMinVersion");
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests[0].body.contains("<installationID xsi:type=\"xsd:string\">install-1</installationID>"
                                          "<applicationID xsi:type=\"xsd:string\">" +
                                          kApplicationId.toUtf8() + "</applicationID>"));
}

TEST_F(wsVersionServiceTest, WithoutARuleNothingIsAskedAndTheAnswerIsNo)
{
    wsVersionService::SetVersionRule({});
    EXPECT_FALSE(client.GetCurrentVersionOfApplication("install-1"));
    EXPECT_FALSE(client.GetMinVersion("install-1"));
    EXPECT_TRUE(Requests("GetMinVersion").isEmpty());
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
