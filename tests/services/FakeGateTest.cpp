#include "support/FakeServiceFixture.h"
#include "support/PageOnItsOwnThread.h"

#include <QTest>

#include <httplib.h>

#include <atomic>
#include <future>
#include <memory>

// The local service's gate: a test that must act while a call runs holds the call there and
// lets it go when it is done, whatever the machine's speed.
namespace {

// Hang guard: ten times what a busy machine needs for a local call.
constexpr int kHangMs = 60'000;

class FakeGateTest : public FakeServiceFixture {
  protected:
    void SetUp() override
    {
        FakeServiceFixture::SetUp();
        service.AddPage("GET", "/ping", [](const FakeHttpRequest&) {
            FakeHttpResponse r;
            r.body = "pong";
            return r;
        });
        service.AddPage("GET", "/download", [](const FakeHttpRequest&) {
            FakeHttpResponse r;
            r.streamLength = kDownloadBytes;
            r.stream = [](qint64 offset, qint64 max, QByteArray& chunk) {
                chunk = QByteArray(int(qMin(max, kDownloadBytes - offset)), 'x');
                return true;
            };
            return r;
        });
    }
    static constexpr qint64 kDownloadBytes = 3 * 1024 * 1024;

    // A GET of the page on a thread of its own: its reply once it has ended.
    std::future<httplib::Result> Get(const QString& page)
    {
        return GetOnItsOwnThread(service.Port(), page, kHangMs / 1000);
    }

    static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, kHangMs); }
};

TEST_F(FakeGateTest, HoldsTheCallUntilOpenedAndOnlyTheCallsItIsFor)
{
    auto gate = std::make_shared<FakeGate>();
    FakeInjection hold = FakeInjection::Hold(gate);
    hold.page = "ping";
    hold.times = 1;
    service.Inject(hold);

    std::future<httplib::Result> held = Get("ping");
    ASSERT_TRUE(WaitFor([&] { return gate->Held() == 1; })) << "the call never reached the gate (hung)";
    EXPECT_EQ(gate->Arrived(), 1);
    EXPECT_EQ(service.Log().size(), 0) << "not answered while held";
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // The injection was for one call: the next one passes while the first is still held.
    std::future<httplib::Result> next = Get("ping");
    ASSERT_TRUE(WaitFor([&] { return next.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
        << "the second call hung";
    EXPECT_EQ(StatusOf(next.get()), 200);
    EXPECT_EQ(gate->Arrived(), 1);
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "still held";

    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return held.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
        << "the opened gate's call hung";
    EXPECT_EQ(StatusOf(held.get()), 200) << "the normal answer";
    EXPECT_EQ(gate->Held(), 0);
}

TEST_F(FakeGateTest, AStoppingServiceLetsHeldCallsGo)
{
    auto gate = std::make_shared<FakeGate>();
    FakeInjection hold = FakeInjection::Hold(gate);
    hold.page = "ping";
    service.Inject(hold);
    std::future<httplib::Result> held = Get("ping");
    ASSERT_TRUE(WaitFor([&] { return gate->Held() == 1; })) << "the call never reached the gate (hung)";
    service.Stop(); // would wait for the held call for ever
    EXPECT_EQ(gate->Held(), 0);
    EXPECT_FALSE(gate->IsOpen());
    held.wait();
}

// A download's body goes out after its page has answered: the service counts the request as
// answered only once the last byte is out, so that a look for a quiet service (nothing answered,
// nothing in flight) never takes a download held in its middle, or one whose next piece is late,
// for one that has ended.
TEST_F(FakeGateTest, ADownloadIsAnsweredOnlyOnceItsLastByteIsOut)
{
    const auto released = std::make_shared<std::atomic<bool>>(false);
    const auto asked = std::make_shared<std::atomic<int>>(0);
    FakeInjection held;
    held.page = "download";
    held.holdAfter = 1024 * 1024;
    held.release = [released, asked] {
        ++*asked;
        return released->load();
    };
    held.times = 1;
    service.Inject(held);
    std::future<httplib::Result> download = Get("download");
    ASSERT_TRUE(WaitFor([&] { return *asked > 0; })) << "the download never reached its hold (hung)";
    EXPECT_EQ(service.Answering(), 1) << "its page has answered, its body is held in the middle";
    EXPECT_EQ(download.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    released->store(true);
    ASSERT_TRUE(WaitFor([&] { return service.Answering() == 0; })) << "the download never ended (hung)";
    ASSERT_TRUE(WaitFor([&] {
        return download.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    })) << "the client never got the end (hung)";
    const httplib::Result reply = download.get();
    ASSERT_EQ(StatusOf(reply), 200);
    EXPECT_EQ(qint64(reply->body.size()), kDownloadBytes)
        << "every byte was out before it counted as answered";
}

} // namespace
