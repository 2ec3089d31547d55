#include "support/HeldCalls.h"
#include "support/PageOnItsOwnThread.h"
#include "support/wsServiceFixture.h"

#include <QTest>
#include <QTimer>

#include <future>
#include <memory>

// The suite's one local service serves test after test: every test starts from its fresh data
// and an empty log, also when the service still answers a request of the test before.
namespace {

// Hang guard: ten times what a busy machine needs for a local call.
constexpr int kSuiteHangMs = 60'000;

using LocalServiceSuiteTest = wsServiceFixture;

// A request whose answer the service still holds when the test ends (a call its client gave up
// on, a delayed answer) ends on the service's side while the next test starts. Its entry belongs
// to the test that made it, never to the next test's log.
TEST_F(LocalServiceSuiteTest, ARequestStillAnsweredWhenTheNextTestStartsStaysOutOfItsLog)
{
    std::future<httplib::Result> earlier; // declared first: it ends after the gates below have opened
    HeldCalls held;
    FakeInjection hold;
    hold.page = QStringLiteral("earlier-test");
    const std::shared_ptr<FakeGate> gate = held.NextMatching(Service(), hold);
    earlier = GetOnItsOwnThread(Service().Port(), QStringLiteral("earlier-test"), kSuiteHangMs / 1000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate->Held() == 1; }, kSuiteHangMs))
        << "the request never came (hung)";

    // The next test starts; the service ends the earlier request at the next turn of the event
    // loop, whenever that comes.
    QTimer::singleShot(0, [gate] { gate->Open(); });
    TearDown();
    SetUp();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return earlier.wait_for(std::chrono::seconds(0)) == std::future_status::ready &&
                   Service().Answering() == 0;
        },
        kSuiteHangMs))
        << "the earlier request was never answered (hung)";
    EXPECT_EQ(StatusOf(earlier.get()), 404);
    QStringList logged;
    for (const FakeLogEntry& e : Service().Log())
        logged << e.path;
    EXPECT_EQ(logged.join(", ").toStdString(), "")
        << "the earlier test's request landed in the next test's log";
}

} // namespace
