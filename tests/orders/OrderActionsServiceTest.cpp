/*
 * Runs an order's finish and cancel calls through the real user and order clients against the
 * fixture's local service. Each test reads a sample order by its number, runs the action and
 * compares three things: what the client object shows, what the service has stored and how many
 * update requests its log holds. The service clock and the injected answers must be set before the
 * action, because it takes the time and sends its updates within that one call.
 */
#include "OrderFixtures.h"

#include "services/WebServices.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "support/wsServiceFixture.h"

#include <gtest/gtest.h>

using namespace orderstest;
using F = OrderField;

namespace {

// The finish and cancel actions against the local service over HTTPS: the names and values
// they send must be what the service takes, and a refusal must leave the order as it was.
class OrderActionsServiceTest : public wsServiceFixture {
  protected:
    void SetUp() override
    {
        // The base fixture comes up before the clients are registered, and TearDown unregisters
        // them before the base goes down, so they are in place only while the fixture stands.
        wsServiceFixture::SetUp();
        WebServices::SetUserService(std::make_shared<wsUserService>());
        WebServices::SetOrderService(std::make_shared<wsOrderService>());
        CustomerSetup s;
        s.userID = kUser;
        UseBaseCustomer(s);
    }

    void TearDown() override
    {
        WebServices::SetUserService(nullptr);
        WebServices::SetOrderService(nullptr);
        wsServiceFixture::TearDown();
    }

    // The sample order with that number, as the client reads it from the service.
    OrderPtr OrderNumber(const QString& number)
    {
        // The service is asked by ID, so the number is first looked up in the fake's own records.
        // Without a match the ID stays empty, which is why the tests assert the returned order
        // before they use it.
        QString id;
        local->WithData([&](FakeData& d) {
            for (const FakeRecord& o : d.orders)
                if (o.Get("Number") == number)
                    id = o.Get("OrderID");
        });
        return WebServices::OrderService()->GetOrderByID(id).Value();
    }

    // Reads the service's record and not the client's copy, so a stamp that was only set locally
    // does not pass. The order must be one that the service holds.
    QString Stored(const OrderPtr& order, const char* property)
    {
        QString value;
        local->WithData([&](FakeData& d) { value = d.Order(order->OrderID()->Text())->Get(property); });
        return value;
    }

    // Counts the update requests logged since the last ClearLog, refused ones included; each
    // comparison adds 0 or 1.
    int UpdateRequests()
    {
        int n = 0;
        for (const FakeLogEntry& e : local->Service().Log())
            n += e.action == QLatin1String("UpdateOrder");
        return n;
    }

    static inline const QString kUser = QStringLiteral("a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8f9");
    static inline const QString kTime = QStringLiteral("20240305091500");
};

TEST_F(OrderActionsServiceTest, FinishAndCancelAreRecordedOnTheService)
{
    local->WithData([](FakeData& d) { d.serverTimeOverride = kTime; });

    const OrderPtr ready = OrderNumber(QStringLiteral("4703"));
    ASSERT_NE(ready, nullptr);
    ASSERT_EQ(ready->Status(), QStringLiteral("READY"));
    EXPECT_TRUE(ready->ProductionFinish());
    EXPECT_EQ(ready->Status(), QStringLiteral("FINISH"));
    EXPECT_EQ(Stored(ready, "StrProductionFinish"), kTime);
    EXPECT_EQ(Stored(ready, "ProductionFinishByID"), kUser);

    // Cancelling needs an order of its own: the first one is at FINISH by now.
    const OrderPtr fresh = OrderNumber(QStringLiteral("4701"));
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->Status(), QStringLiteral("NEW"));
    EXPECT_TRUE(fresh->Storno());
    EXPECT_EQ(fresh->Status(), QStringLiteral("STORNO"));
    EXPECT_EQ(Stored(fresh, "StrStorno"), kTime);
    EXPECT_EQ(Stored(fresh, "StornoByID"), kUser);
    EXPECT_TRUE(local->Service().Errors().isEmpty()) << local->Service().Errors().join('\n').toStdString();
}

TEST_F(OrderActionsServiceTest, ARefusedUpdateOrAMissingTimeLeavesTheOrderAsItWas)
{
    const OrderPtr ready = OrderNumber(QStringLiteral("4703"));
    ASSERT_NE(ready, nullptr);
    const QString before = ready->ObjectToXML(QStringLiteral("order")).toString();

    FakeInjection refuse = FakeInjection::HttpError(500);
    refuse.action = QStringLiteral("UpdateOrder");
    // Only one request is refused. If the action went on to send the user, that second update
    // would pass and the count below would be 2.
    refuse.times = 1;
    local->Service().Inject(refuse);
    EXPECT_FALSE(ready->ProductionFinish());
    EXPECT_EQ(UpdateRequests(), 1); // the user is not sent after the time was refused
    EXPECT_EQ(ready->ObjectToXML(QStringLiteral("order")).toString(), before);
    EXPECT_EQ(ready->Status(), QStringLiteral("READY"));

    // A clock reading that is no service time stamps nothing.
    local->Service().ClearLog();
    // This has the fourteen digits of a service time but lies in year 1, so its length alone does
    // not give it away.
    local->WithData([](FakeData& d) { d.serverTimeOverride = QStringLiteral("00010101000000"); });
    EXPECT_FALSE(ready->ProductionFinish());
    EXPECT_EQ(UpdateRequests(), 0);
    EXPECT_EQ(ready->ObjectToXML(QStringLiteral("order")).toString(), before);
    EXPECT_TRUE(Stored(ready, "StrProductionFinish").isEmpty());
}

TEST_F(OrderActionsServiceTest, WhenOnlyTheSecondUpdateFailsTheOrderShowsWhatTheServiceHolds)
{
    local->WithData([](FakeData& d) { d.serverTimeOverride = kTime; });
    const OrderPtr ready = OrderNumber(QStringLiteral("4703"));
    ASSERT_NE(ready, nullptr);
    const QString userBefore = ready->ProductionFinishByID()->Text();

    // The first update goes through; the one after it is refused.
    FakeInjection pass = FakeInjection::Delay(0);
    // A delay of 0 lets the request through and uses up this injection, so the refusal injected
    // after it meets the second update. Swapping the two Inject calls would refuse the first one.
    pass.action = QStringLiteral("UpdateOrder");
    pass.times = 1;
    FakeInjection refuse = FakeInjection::HttpError(500);
    refuse.action = QStringLiteral("UpdateOrder");
    local->Service().Inject(pass);
    local->Service().Inject(refuse);
    EXPECT_FALSE(ready->ProductionFinish());
    EXPECT_EQ(UpdateRequests(), 2);
    EXPECT_EQ(Stored(ready, "StrProductionFinish"), kTime);
    EXPECT_EQ(ready->StrProductionFinish()->Text(), kTime);
    EXPECT_EQ(ready->ProductionFinishByID()->Text(), userBefore);
    EXPECT_EQ(Stored(ready, "ProductionFinishByID"), userBefore);
}

} // namespace
