#include "model/Customer.h"
#include "model/Location.h"
#include "model/User.h"
#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "support/DuringNextCall.h"
#include "support/wsServiceFixture.h"

#include <gtest/gtest.h>

namespace {

const QString kBerlin = QStringLiteral("4c5d6e7f-8091-4a2b-8c3d-4e5f6a7b8c9d");
const QString kLondon = QStringLiteral("5d6e7f80-91a2-4b3c-9d4e-5f6a7b8c9d0e");

// An entity fetches the entity it names while events run; whatever those events do to its
// holders, the entity must outlive the call that stores the answer in it.
class FetchOnceTest : public wsServiceFixture {
  protected:
    void SetUp() override
    {
        wsServiceFixture::SetUp();
        WebServices::SetUserService(std::make_shared<wsUserService>());
        WebServices::SetOrderService(std::make_shared<wsOrderService>());
        FakeInjection slow = FakeInjection::Delay(500);
        slow.action = "GetLocationByID";
        slow.times = 1;
        Service().Inject(slow);
    }
    void TearDown() override
    {
        WebServices::SetUserService(nullptr);
        WebServices::SetOrderService(nullptr);
        wsServiceFixture::TearDown();
    }
};

// Drops the only holder of an entity while its fetch runs, and tells whether the entity was
// still there then and after the fetch.
template <class Entity> void DropDuringFetch(const QString& locationID)
{
    auto entity = std::make_shared<Entity>();
    entity->LocationID()->SetValue(locationID);
    const std::weak_ptr<Entity> watch = entity;
    Entity* const raw = entity.get();

    bool aliveDuringCall = false;
    DuringNextCall drop([&] {
        entity.reset();
        aliveDuringCall = !watch.expired();
    });
    const LocationPtr location = raw->Location();
    ASSERT_TRUE(drop.RanDuringCall());
    EXPECT_TRUE(aliveDuringCall) << "the entity went while its own fetch ran";
    ASSERT_TRUE(location);
    EXPECT_EQ(location->LocationID()->Text(), locationID);
    EXPECT_TRUE(watch.expired()) << "kept alive only across the call";
}

TEST_F(FetchOnceTest, CustomerOutlivesItsLocationFetch)
{
    DropDuringFetch<Customer>(kBerlin);
}

TEST_F(FetchOnceTest, UserOutlivesItsLocationFetch)
{
    DropDuringFetch<User>(kLondon);
}

// Asked again while the first fetch waits: the first answer stays the one kept.
TEST_F(FetchOnceTest, ANestedFetchDoesNotReplaceTheKeptEntity)
{
    auto customer = std::make_shared<Customer>();
    customer->LocationID()->SetValue(kBerlin);
    LocationPtr nested;
    DuringNextCall again([&] { nested = customer->Location(); });
    const LocationPtr outer = customer->Location();
    ASSERT_TRUE(again.RanDuringCall());
    ASSERT_TRUE(nested);
    EXPECT_EQ(outer, nested);
    EXPECT_EQ(customer->Location(), nested);
}

} // namespace
