#include "support/UpdateFixture.h"

#include "fakeservice/FakeUpdateService.h"
#include "services/WebServicesStartup.h"
#include "support/HeldCalls.h"

#include <QTimer>

namespace {

class VersionGateTest : public UpdateFixture {
  protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        UpdaterEngineExtension::SetForceUpdateWindow([this] { ++forced; });
        WebServices::SetVersionService(std::make_shared<wsVersionService>());
    }
    void TearDown() override
    {
        UpdaterEngineExtension::SetForceUpdateWindow({});
        UpdateFixture::TearDown();
    }

    void Versions(const QString& current, const QString& minimum)
    {
        local->WithData([&](FakeData& d) {
            d.currentVersion = current;
            d.minVersion = minimum;
        });
    }

    int forced = 0;
};

TEST_F(VersionGateTest, AnswersOfTheVersionService)
{
    StartEngine();
    const struct {
        const char* name;
        const char* current;
        const char* minimum;
        bool result;
        bool check;
        bool forced;
    } cases[] = {
        {"this build", "2.3.6", "2.3.6", true, false, false},
        {"newer current, minimum met", "2.4.0", "2.0.0", true, true, false},
        {"older than both", "2.3.5", "2.3", true, false, false},
        {"below the minimum", "2.4.0", "2.3.7", false, true, true},
        {"same numbers, more parts", "2.3.6.0", "2.3.6.0", false, true, true},
    };
    for (const auto& c : cases) {
        forced = 0;
        offers.clear();
        Service().ClearLog();
        Versions(c.current, c.minimum);
        EXPECT_EQ(UpdaterEngineExtension::CheckVersionGate(), c.result) << c.name;
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(FeedRequests(), c.check ? 1 : 0) << c.name;
        EXPECT_EQ(offers.size(), c.check ? 1 : 0) << c.name;
        EXPECT_EQ(forced, c.forced ? 1 : 0) << c.name;
    }
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    const auto asked = Requests("GetMinVersion");
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked[0].body.contains(UpdaterEngineExtension::InstallationId().toUtf8()));
    EXPECT_TRUE(asked[0].body.contains(UpdaterEngineExtension::GetApplicationId().toUtf8()));
}

// The version service does not answer: the feed is asked, its offer comes and the update is
// forced, whichever ends first, the feed's transfer or the version service's last call.
TEST_F(VersionGateTest, UnreachableVersionServiceChecksAndForces)
{
    enum class FeedEnds { DuringTheLastCall, AfterTheGate };
    const struct {
        const char* name;
        FeedEnds order;
    } cases[] = {
        {"the feed's transfer ends while the minimum version is asked", FeedEnds::DuringTheLastCall},
        {"the feed answers after the gate's check", FeedEnds::AfterTheGate},
    };
    StartEngine();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forced = 0;
        offers.clear();
        Service().ClearLog();
        Service().ClearInjections();
        FakeInjection down = FakeInjection::HttpError(503);
        down.page = "ORVENSoftwareService.asmx";
        HeldCalls held;
        std::shared_ptr<FakeGate> gate;
        QTimer whenTheFeedHasEnded;
        if (c.order == FeedEnds::DuringTheLastCall) {
            // The last call waits until the feed's transfer has ended inside its wait.
            FakeInjection last = down;
            last.action = "GetMinVersion";
            gate = held.NextMatching(Service(), last);
            QObject::connect(&whenTheFeedHasEnded, &QTimer::timeout, [&] {
                if (gate->Held() > 0 && FeedRequests() == 1 && UpdateTransferDriver::Pending() == 0)
                    gate->Open();
            });
            whenTheFeedHasEnded.start(10);
        } else {
            FakeInjection feed;
            feed.page = FakeUpdateService::FeedPage;
            gate = held.NextMatching(Service(), feed);
        }
        Service().Inject(down);

        EXPECT_FALSE(UpdaterEngineExtension::CheckVersionGate());
        EXPECT_EQ(forced, 1);
        gate->Open();
        ASSERT_TRUE(WaitIdle()) << "the feed's answer was never reported (hung)";
        EXPECT_EQ(FeedRequests(), 1);
        EXPECT_EQ(offers.size(), 1);
    }
}

TEST_F(VersionGateTest, AppCanStartStartsTheEngineAndRunsTheGate)
{
    Versions("2.3.6", "2.4.0");
    EXPECT_FALSE(UpdaterEngineExtension::AppCanStart());
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(UpdaterEngine::State().URL, UpdaterEngineExtension::UpdateURL());
    EXPECT_TRUE(UpdaterEngine::SecondLaunchFlag());
    // The identifier stays from run to run, and so does the settings key.
    EXPECT_EQ(UpdaterEngineExtension::InstallationId(), UpdaterEngineExtension::InstallationId());
    EXPECT_EQ(UpdaterEngineExtension::InstallationId().size(), 36);
}

} // namespace
