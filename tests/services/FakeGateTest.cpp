#include "support/FakeServiceFixture.h"

#include <QTest>

#include <httplib.h>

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
    }

    // A GET of the page on a thread of its own: its status once it has ended.
    std::future<long> Get(const QString& page)
    {
        const int port = service.Port();
        const std::string path = "/" + page.toStdString();
        return std::async(std::launch::async, [port, path] {
            httplib::SSLClient client("127.0.0.1", port);
            client.enable_server_certificate_verification(false);
            client.set_read_timeout(kHangMs / 1000, 0);
            const httplib::Result result = client.Get(path.c_str());
            return result ? long(result->status) : -1L;
        });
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

    std::future<long> held = Get("ping");
    ASSERT_TRUE(WaitFor([&] { return gate->Held() == 1; })) << "the call never reached the gate (hung)";
    EXPECT_EQ(gate->Arrived(), 1);
    EXPECT_EQ(service.Log().size(), 0) << "not answered while held";
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    // The injection was for one call: the next one passes while the first is still held.
    std::future<long> next = Get("ping");
    ASSERT_TRUE(WaitFor([&] { return next.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
        << "the second call hung";
    EXPECT_EQ(next.get(), 200);
    EXPECT_EQ(gate->Arrived(), 1);
    EXPECT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "still held";

    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return held.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }))
        << "the opened gate's call hung";
    EXPECT_EQ(held.get(), 200) << "the normal answer";
    EXPECT_EQ(gate->Held(), 0);
}

TEST_F(FakeGateTest, AStoppingServiceLetsHeldCallsGo)
{
    auto gate = std::make_shared<FakeGate>();
    FakeInjection hold = FakeInjection::Hold(gate);
    hold.page = "ping";
    service.Inject(hold);
    std::future<long> held = Get("ping");
    ASSERT_TRUE(WaitFor([&] { return gate->Held() == 1; })) << "the call never reached the gate (hung)";
    service.Stop(); // would wait for the held call for ever
    EXPECT_EQ(gate->Held(), 0);
    EXPECT_FALSE(gate->IsOpen());
    held.wait();
}

} // namespace
