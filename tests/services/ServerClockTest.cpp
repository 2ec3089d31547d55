/*
 * Checks that ServerClock reports the time the order service gives, in UTC and in local time, and
 * falls back to the computer's clock when no usable answer comes. The fixture registers an order
 * service and pins the local clock to a fixed moment; the tests then decide what the service says
 * and compare fourteen-digit time strings. Service object and clock are set through static calls
 * and outlive a test, so TearDown takes both back.
 */
#include "services/ServerClock.h"

#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "support/LocalTimeZone.h"
#include "support/wsServiceFixture.h"

#include <gtest/gtest.h>

namespace {

// The order service of the local service tells the time; the computer's clock (a fixed
// moment here) stands in whenever it cannot.
class ServerClockTest : public wsServiceFixture {
  protected:
    void SetUp() override
    {
        wsServiceFixture::SetUp();
        WebServices::SetOrderService(std::make_shared<wsOrderService>());
        CustomDateTime::SetClock([] { return QDateTime(QDate(2026, 7, 1), QTime(12, 0, 5), Qt::UTC); });
    }
    void TearDown() override
    {
        CustomDateTime::SetClock({});
        WebServices::SetOrderService(nullptr);
        wsServiceFixture::TearDown();
    }
    void ServerSays(const QString& text)
    {
        local->WithData([text](FakeData& data) { data.serverTimeOverride = text; });
    }

    LocalTimeZone zone{"Europe/Berlin"};
};

} // namespace

TEST_F(ServerClockTest, TheServiceTimeInUtcAndInLocalTime)
{
    ServerSays("20260113080000");
    EXPECT_EQ(ServerClock::UTCNow().ToDBDateTimeString(), "20260113080000");
    // In January Berlin is one hour ahead of UTC, so 08:00 becomes 09:00.
    EXPECT_EQ(ServerClock::LocalNow().ToDBDateTimeString(), "20260113090000");
    // Two readings make two requests: the first answer is not kept for the second.
    EXPECT_EQ(Requests("GetServerUTCTime").size(), 2);
    EXPECT_EQ(Refused(), "");
}

TEST_F(ServerClockTest, TheComputersClockWhenTheServiceCannotTell)
{
    const struct Case {
        const char* name;
        std::function<void()> prepare;
    } cases[] = {
        {"not a time", [this] { ServerSays("soon"); }},
        {"the not-set time", [this] { ServerSays("00010101000000"); }},
        {"a fault", [this] { Service().Inject(FakeInjection::Fault("clock broken")); }},
        {"an HTTP error", [this] { Service().Inject(FakeInjection::HttpError(500)); }},
        {"no service object", [] { WebServices::SetOrderService(nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        EXPECT_EQ(ServerClock::UTCNow().ToDBDateTimeString(), "20260701120005");
        EXPECT_EQ(ServerClock::LocalNow().ToDBDateTimeString(), "20260701140005") << "summer time in Berlin";
        Service().ClearInjections();
        // The case without a service object leaves none behind, so one is registered again after
        // each round and the cases can stand in any order.
        WebServices::SetOrderService(std::make_shared<wsOrderService>());
    }
}
