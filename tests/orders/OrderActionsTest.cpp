/*
 * Checks the three order actions (finish, proof, storno) against fake services that record each
 * update and each request for the time. A table describes the actions, so the success and failure
 * tests run the same steps for each of them: build an order in a status that allows the action,
 * run it, then compare the order's fields with the updates sent. The other tests cover refusals:
 * wrong status, no usable time, no user, and an action started while another one runs. The fake's
 * lists and counters grow over a whole test, so loops reset them before each case.
 */
#include "OrderFixtures.h"

#include <gtest/gtest.h>

using namespace orderstest;
using F = OrderField;

namespace {

// The success test sets no service time of its own, so the fake's default has to be this value.
const QString kServerTime = QStringLiteral("20231211075629");
// An earlier stamp that orders start with, so that a field left alone can be told from one stamped
// with the server time.
const QString kOldTime = QStringLiteral("20230101000000");

// One action as data: the member function to call, the two fields it stamps, the names under which
// it sends them, and the field values that bring a new order into a status that allows it. The
// names sent differ from the field names: StrSellerChecked goes out as "SellerChecked".
struct Action {
    const char* name;
    Order::ActionResult (Order::*run)();
    OrderField timeField, userField;
    const char* timeName;
    const char* userName;
    std::vector<std::pair<OrderField, QString>> allowedFixture;
};

// Tests pick rows by index (0 finish, 1 proof, 2 storno), so a new action belongs at the end.
// Creator and approver together make an order READY; the creator alone leaves it NEW, which storno
// needs.
const Action kActions[] = {
    {"ProductionFinish",
     &Order::ProductionFinish,
     F::StrProductionFinish,
     F::ProductionFinishByID,
     "ProductionFinish",
     "ProductionFinishBy",
     {{F::CreatedByID, kUserB}, {F::ApprovedByID, kUserB}}},
    {"ProofFinish",
     &Order::ProofFinish,
     F::StrSellerChecked,
     F::SellerCheckedByID,
     "SellerChecked",
     "SellerCheckedBy",
     {{F::CreatedByID, kUserB}, {F::ApprovedByID, kUserB}}},
    {"Storno", &Order::Storno, F::StrStorno, F::StornoByID, "Storno", "StornoBy", {{F::CreatedByID, kUserB}}},
};

class OrderActionsTest : public ::testing::Test {
  protected:
    void SetUp() override { UseBaseCustomer(); }

    // Builds an order that the action accepts, with an old time stamp already in place. The fake
    // is told of the order only after its fields are set; a test that alters such an order
    // afterwards calls Holds again.
    OrderPtr Allowed(const Action& a)
    {
        auto order = MakeOrder();
        for (const auto& [field, text] : a.allowedFixture)
            order->Field(field)->SetValue(text);
        order->Field(a.timeField)->SetValue(kOldTime);
        services.order->Holds(*order);
        return order;
    }

    FakeServices services;
};

TEST_F(OrderActionsTest, SuccessStampsServerTimeAndUserAndSendsBothInOrder)
{
    for (const Action& a : kActions) {
        services.order->updates.clear();
        const OrderPtr order = Allowed(a);
        const QString id = order->OrderID()->Text();
        EXPECT_TRUE(((*order).*a.run)()) << a.name;
        EXPECT_EQ(order->Field(a.timeField)->Text(), kServerTime) << a.name;
        EXPECT_EQ(order->Field(a.userField)->Text(), kUserA) << a.name;
        // The list comparison also fixes the order: first the time, then the user.
        const QList<Update> expected = {{id, a.timeName, kServerTime}, {id, a.userName, kUserA}};
        EXPECT_EQ(services.order->updates, expected) << a.name;
    }
}

TEST_F(OrderActionsTest, StatusMovesWithTheAction)
{
    auto ready = Allowed(kActions[0]);
    ASSERT_TRUE(ready->ProductionFinish());
    EXPECT_EQ(ready->Status(), QStringLiteral("FINISH"));

    auto proofed = Allowed(kActions[1]);
    // The checking user is set directly, without running the proof action. The base customer
    // changes to the in-house one only after the order was made, so Status has to go by the
    // current customer.
    proofed->Field(F::SellerCheckedByID)->SetValue(kUserB);
    services.order->Holds(*proofed);
    UseBaseCustomer(InHouse());
    EXPECT_EQ(proofed->Status(), QStringLiteral("PROOFED"));
    ASSERT_TRUE(proofed->ProductionFinish()); // a proofed order finishes like a ready one
    EXPECT_EQ(proofed->Status(), QStringLiteral("FINISH"));

    // Proofing by someone who is not the in-house seller is sent, but the word stays READY.
    UseBaseCustomer();
    auto notInHouse = Allowed(kActions[1]);
    ASSERT_TRUE(notInHouse->ProofFinish());
    EXPECT_EQ(notInHouse->Status(), QStringLiteral("READY"));

    auto fresh = Allowed(kActions[2]);
    ASSERT_TRUE(fresh->Storno());
    EXPECT_EQ(fresh->Status(), QStringLiteral("STORNO"));
}

TEST_F(OrderActionsTest, WrongStatusChangesAndSendsNothing)
{
    struct Case {
        Order::ActionResult (Order::*run)();
        std::vector<std::pair<OrderField, QString>> values;
        const char* what;
    };
    const Case cases[] = {
        {&Order::Storno,
         {{F::CreatedByID, kUserB}, {F::ProductionReleaseByID, kUserB}},
         "storno of INPROCESS"},
        {&Order::Storno, {{F::ApprovedByID, kUserB}}, "storno of READY"},
        {&Order::ProductionFinish, {{F::CreatedByID, kUserB}}, "finish of NEW"},
        {&Order::ProofFinish, {{F::ProductionFinishByID, kUserB}}, "proof of FINISH"},
        {&Order::ProductionFinish,
         {{F::CreatedByID, kUserB}, {F::ApprovedByID, ""}},
         "empty approver is not READY"},
    };
    for (const Case& c : cases) {
        services.order->updates.clear();
        // Reset for each case, since the check below expects that this one action did not ask for
        // the time.
        services.order->timeRequests = 0;
        auto order = MakeOrder();
        for (const auto& [field, text] : c.values)
            order->Field(field)->SetValue(text);
        services.order->Holds(*order);
        const QString before = order->ObjectToXML(QStringLiteral("order")).toString();
        EXPECT_FALSE(((*order).*c.run)()) << c.what;
        EXPECT_EQ(order->ObjectToXML(QStringLiteral("order")).toString(), before) << c.what;
        EXPECT_TRUE(services.order->updates.isEmpty()) << c.what;
        EXPECT_EQ(services.order->timeRequests, 0)
            << c.what << ": the clock is asked only for an action that goes on";
    }
}

TEST_F(OrderActionsTest, AFailedUpdateStopsAndTheOrderKeepsWhatTheServiceTook)
{
    for (const Action& a : kActions) {
        // The index of the update that the fake refuses: 0 is the time, 1 the user. The refused
        // call is recorded too, hence failing + 1 updates below.
        for (int failing : {0, 1}) {
            services.order->updates.clear();
            services.order->failUpdate = failing;
            const OrderPtr order = Allowed(a);
            const QString statusBefore = order->Status();
            const Order::ActionResult result = ((*order).*a.run)();
            EXPECT_FALSE(result) << a.name << " failing update " << failing;
            // What the service kept: the time, once its call went through.
            EXPECT_EQ(result.kept, failing == 0 ? QStringList() : QStringList({QLatin1String(a.timeName)}))
                << a.name << " failing update " << failing;
            // Stops at the first failure: a failed first update sends no second one.
            EXPECT_EQ(services.order->updates.size(), failing + 1) << a.name;
            // The time went through when only the second call failed: the order shows it.
            EXPECT_EQ(order->Field(a.timeField)->Text(), failing == 0 ? kOldTime : kServerTime)
                << a.name << " failing update " << failing;
            // The user is not stamped in either run: with 0 it is not sent, with 1 it is refused.
            // The status therefore stays as it was, even where the new time was kept.
            EXPECT_EQ(order->Field(a.userField)->Text(), kEmptyGuid) << a.name;
            EXPECT_EQ(order->Status(), statusBefore) << a.name;
        }
    }
}

TEST_F(OrderActionsTest, NoServerTimeOrNoUserChangesAndSendsNothing)
{
    const Action& a = kActions[0];
    // Two kinds of unusable time: none at all, then a text of thirteen digits where a service time
    // has fourteen.
    services.order->serverTime = nullptr;
    auto order = Allowed(a);
    EXPECT_FALSE(order->ProductionFinish());
    EXPECT_EQ(order->Field(a.timeField)->Text(), kOldTime);
    EXPECT_TRUE(services.order->updates.isEmpty());

    services.order->serverTime = std::make_shared<CustomDateTime>(QStringLiteral("2023121107562"));
    EXPECT_FALSE(order->ProductionFinish());
    EXPECT_EQ(order->Field(a.timeField)->Text(), kOldTime);
    EXPECT_TRUE(services.order->updates.isEmpty());

    // The time is valid again, so the refusal that follows can only come from the missing user.
    services.order->serverTime = std::make_shared<CustomDateTime>(kServerTime);
    CustomerSetup noUser;
    noUser.userID = kEmptyGuid;
    UseBaseCustomer(noUser);
    EXPECT_FALSE(order->ProductionFinish());
    EXPECT_EQ(order->Field(a.userField)->Text(), kEmptyGuid);
    EXPECT_TRUE(services.order->updates.isEmpty());
}

TEST_F(OrderActionsTest, ASecondActionWhileOneRunsIsRefused)
{
    auto order = Allowed(kActions[0]);
    QList<bool> nested;
    bool clicked = false;
    services.order->whileSending = [&] {
        // What a second click does while the first call pumps events.
        if (clicked)
            return;
        // Set before the nested calls, so that they cannot start this hook again if one of them
        // does send something. The hook also runs at the second update, where it returns at once.
        clicked = true;
        nested << bool(order->ProductionFinish()) << bool(order->ProofFinish()) << bool(order->Storno());
    };
    EXPECT_TRUE(order->ProductionFinish());
    EXPECT_EQ(nested, QList<bool>({false, false, false}));
    // One time request and two updates belong to the outer call alone; the three nested ones
    // reached no service.
    EXPECT_EQ(services.order->timeRequests, 1);
    EXPECT_EQ(services.order->updates.size(), 2);

    services.order->whileSending = nullptr;
    // A finished action must not block later ones. The updates were not cleared, so two proofs of
    // two updates each bring the count from 2 to 6.
    auto other = Allowed(kActions[1]);
    EXPECT_TRUE(other->ProofFinish());
    EXPECT_TRUE(other->ProofFinish()); // proofing again stamps again
    EXPECT_EQ(services.order->updates.size(), 6);
}

TEST_F(OrderActionsTest, TheOrderOutlivesBeingDroppedDuringTheCall)
{
    auto order = Allowed(kActions[0]);
    // The hook drops the test's only shared pointer in mid-call, so the action has to hold the
    // order itself. The expired watch shows that this hold ends with the call; raw must not be
    // used after it.
    std::weak_ptr<Order> watch = order;
    Order* raw = order.get();
    services.order->whileSending = [&] { order.reset(); }; // the list let go of it
    EXPECT_TRUE(raw->ProductionFinish());
    EXPECT_TRUE(watch.expired());
}

} // namespace
