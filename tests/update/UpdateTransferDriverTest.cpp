/*
 * Runs libcurl transfers against the local service through the update transfer driver and checks
 * how and when they end. Start builds a transfer, hooks in a handler that records its end, and
 * hands it to the driver, whose timer moves it on while the test lets events run; results are
 * therefore read only after a wait. The libcurl result and the HTTP status are separate answers,
 * so a 404 page still ends with CURLE_OK. Pending counts transfers that are running, Unreported
 * those that have ended but whose handler has not been called yet.
 */
#include "support/UpdateFixture.h"

#include "fakeservice/FakeUpdateService.h"
#include "platform/EventPump.h"
#include "update/UpdateTransfer.h"

#include <QDeadlineTimer>

namespace {

class UpdateTransferDriverTest : public UpdateFixture {
  protected:
    // Starts a transfer of a page of the local service and records its finished calls.
    std::shared_ptr<UpdateTransfer> Start(const QString& path, qint64 cap = UpdaterEngine::kMaxPageBytes)
    {
        auto t = std::make_shared<UpdateTransfer>(local->BaseUrl() + path, cap);
        // Set before the run, so that no end can be missed. The status is read inside the handler,
        // which keeps entry i of statuses in step with entry i of finished.
        t->SetFinishedHandler([this](UpdateTransfer& transfer, int result) {
            finished.append({&transfer, result});
            statuses.append(transfer.ResponseCode());
        });
        UpdaterEngine::CURLConfigure(*t);
        UpdaterEngine::CURLRun(t);
        // The caller's pointer keeps the transfer alive, so its body can be read after it has
        // ended.
        return t;
    }

    // The pointers serve only to tell which transfer ended; they do not own it.
    QList<std::pair<UpdateTransfer*, int>> finished;
    QList<long> statuses;
};

TEST_F(UpdateTransferDriverTest, EachTransferEndsOnceWithItsOwnResult)
{
    auto feed = Start("CheckForUpdate.aspx?iid=x&aid=8d3f61a2-4c7b-4e95-b0d8-2a6c9e1f7b34");
    auto installer = Start("downloads/Vantorel-2.4.0-setup.exe");
    auto missing = Start("nothing-here");
    EXPECT_TRUE(UpdateTransferDriver::Started());
    ASSERT_TRUE(WaitIdle());
    // A few more ticks find nothing to report.
    WaitFor([] { return false; }, 100);
    // Exactly three entries after the extra ticks: each transfer was reported, and none twice.
    ASSERT_EQ(finished.size(), 3);
    for (const auto& [transfer, result] : finished)
        EXPECT_EQ(result, CURLE_OK);
    EXPECT_TRUE(feed->Body().contains("<rss"));
    EXPECT_EQ(installer->Body().size(), 300 * 1024);
    // An HTTP error is no transfer failure: the starter reads the status.
    const qsizetype at = finished.indexOf(std::pair<UpdateTransfer*, int>(missing.get(), 0));
    // The transfers run side by side and may end in any order, so the entry is looked up by its
    // pointer. indexOf gives -1 when it is absent, which must not be used as an index.
    ASSERT_GE(at, 0);
    EXPECT_EQ(statuses[at], 404);
}

TEST_F(UpdateTransferDriverTest, ATransferThatEndsDuringAWaitIsReportedOnceTheWaitHasEnded)
{
    // A handler waits (a service call) while the driver's timer ends a transfer: its end offers
    // a window or says what failed, so it never runs inside that wait.
    auto feed = Start("CheckForUpdate.aspx?iid=x&aid=8d3f61a2-4c7b-4e95-b0d8-2a6c9e1f7b34");
    {
        // Marks the program as waiting for as long as this object lives. Leaving the block ends
        // the wait and lets the driver report.
        const EventPump::Waiting handlersWait;
        const QDeadlineTimer hang(60000);
        while (UpdateTransferDriver::Pending() > 0 && !hang.hasExpired())
            EventPump::RefusingInput(true);
        ASSERT_EQ(UpdateTransferDriver::Pending(), 0) << "the transfer hung";
        // One more round of events after the transfer has ended gives a premature report the
        // chance to show itself before the check below.
        EventPump::RefusingInput();
        EXPECT_TRUE(finished.isEmpty()) << "the transfer's end was reported inside the wait";
        EXPECT_EQ(UpdateTransferDriver::Unreported(), 1);
    }
    ASSERT_TRUE(WaitFor([&] { return !finished.isEmpty(); })) << "the transfer's end was never reported";
    EXPECT_EQ(UpdateTransferDriver::Unreported(), 0);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0].first, feed.get());
    EXPECT_EQ(finished[0].second, CURLE_OK);
}

TEST_F(UpdateTransferDriverTest, TimerRunsOnlyWhileATransferIsPending)
{
    Start("CheckForUpdate.aspx?iid=x&aid=8d3f61a2-4c7b-4e95-b0d8-2a6c9e1f7b34");
    EXPECT_TRUE(UpdateTransferDriver::Ticking());
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(UpdateTransferDriver::Ticking()) << "an idle program is not woken every 20 ms";

    // A transfer started by a finished handler is driven again.
    auto first = std::make_shared<UpdateTransfer>(local->BaseUrl() + "nothing-here", 1000);
    // Filled in by the handler of the first transfer; it stays null until that one has ended,
    // which is why the wait below tests the pointer first.
    std::shared_ptr<UpdateTransfer> second;
    first->SetFinishedHandler([&](UpdateTransfer&, int) { second = Start("nothing-here"); });
    UpdaterEngine::CURLConfigure(*first);
    UpdaterEngine::CURLRun(first);
    ASSERT_TRUE(WaitFor([&] { return second && second->IsFinished(); }));
    // The first transfer has its own handler, which records nothing. The 200 belongs to the feed
    // page and the 404 to the second transfer.
    EXPECT_EQ(statuses, (QList<long>{200, 404}));
    EXPECT_FALSE(UpdateTransferDriver::Ticking());
}

TEST_F(UpdateTransferDriverTest, StoppedTransfersEndWithAbortedByCallback)
{
    auto byProgress = Start("downloads/Vantorel-2.4.0-setup.exe");
    // Returning true from the progress handler stops the transfer. It can still be set after
    // Start, because the transfer moves on only when events run.
    byProgress->SetProgressHandler(
        [](UpdateTransfer&, qint64, qint64, qint64, qint64, double) { return true; });
    auto byCancel = Start("downloads/Vantorel-2.4.0-setup.exe");
    // Cancelled before any events have run, and still reported through the handler, with the same
    // result as a stop by progress.
    byCancel->Cancel();
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(finished[0].second, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(finished[1].second, CURLE_ABORTED_BY_CALLBACK);
}

TEST_F(UpdateTransferDriverTest, AResetDropsTheTransfersUnreportedAndTheDriverGoesOn)
{
    Start("downloads/Vantorel-2.4.0-setup.exe");
    Start("nothing-here");
    // Drops both transfers without calling their handlers. The short wait below gives a late
    // report time to appear if one were still on its way.
    UpdateTransferDriver::Reset();
    EXPECT_EQ(UpdateTransferDriver::Pending(), 0);
    WaitFor([] { return false; }, 100);
    EXPECT_TRUE(finished.isEmpty()) << "a check of an earlier test reports nothing later";

    auto next = Start("downloads/Vantorel-2.4.0-setup.exe");
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0].first, next.get());
    EXPECT_EQ(finished[0].second, CURLE_OK);
}

TEST_F(UpdateTransferDriverTest, RedirectsAreBoundedAndHttpsOnly)
{
    const QString base = local->BaseUrl();
    // Three redirects are followed.
    for (int i = 0; i < 3; ++i) {
        // The page redirects to itself. The three injected replies use up the first three
        // requests, and the fourth reaches the page added below, which answers "end".
        FakeInjection hop = FakeInjection::Redirect(base + "hop", 302);
        hop.page = "hop";
        hop.times = 1;
        Service().Inject(hop);
    }
    Service().AddPage("GET", "/hop", [](const FakeHttpRequest&) {
        FakeHttpResponse end;
        end.body = "end";
        return end;
    });
    auto three = Start("hop");
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0].second, CURLE_OK);
    EXPECT_EQ(three->Body(), QByteArray("end"));

    FakeInjection loop = FakeInjection::Redirect(base + "hop", 302);
    loop.page = "hop";
    // One more than the three that were followed above: the fourth redirect is over the bound and
    // ends the transfer.
    loop.times = 4;
    Service().Inject(loop);
    Start("hop");
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(finished[1].second, CURLE_TOO_MANY_REDIRECTS);

    // A redirect to http is not followed.
    FakeInjection toHttp = FakeInjection::Redirect("http://127.0.0.1:1/x.exe", 302);
    toHttp.page = "hop";
    toHttp.times = 1;
    Service().Inject(toHttp);
    Start("hop");
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished.size(), 3);
    // libcurl refuses the scheme before it connects, so nothing has to listen at the target
    // address.
    EXPECT_EQ(finished[2].second, CURLE_UNSUPPORTED_PROTOCOL);
}

TEST_F(UpdateTransferDriverTest, LongRepliesAndStalledTransfersEnd)
{
    auto capped = Start("downloads/Vantorel-2.4.0-setup.exe", 1000);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished.size(), 1);
    // The installer has 300 * 1024 bytes against a cap of 1000. Refusing the data makes libcurl
    // report a write error, and TooLarge tells that the cap was the cause.
    EXPECT_EQ(finished[0].second, CURLE_WRITE_ERROR);
    EXPECT_TRUE(capped->TooLarge());
    EXPECT_LE(capped->Body().size(), 1000);

    // Set before Start, where the transfer is configured. The reply is held back for 4 seconds,
    // well past the limit of 1.
    UpdaterEngine::SetStallSeconds(1);
    FakeInjection stall = FakeInjection::Delay(4000);
    stall.page = "downloads/Vantorel-2.4.0-setup.exe";
    stall.times = 1;
    Service().Inject(stall);
    Start("downloads/Vantorel-2.4.0-setup.exe");
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(finished[1].second, CURLE_OPERATION_TIMEDOUT);
}

TEST_F(UpdateTransferDriverTest, RefusedTransferIsReportedAsFailed)
{
    // A handle that is already on the multi handle cannot be added a second time.
    auto plain = std::make_shared<UpdateTransfer>(QStringLiteral("https://127.0.0.1:1/"), 10);
    int calls = 0;
    int result = -1;
    plain->SetFinishedHandler([&](UpdateTransfer&, int r) {
        ++calls;
        result = r;
    });
    UpdaterEngine::CURLRun(plain);
    UpdaterEngine::CURLRun(plain); // the same handle again: refused
    ASSERT_TRUE(WaitIdle());
    // Two runs of one transfer give a single report. The count matters, since the initial -1 also
    // differs from CURLE_OK and would pass the next check even if the handler had never been
    // called.
    EXPECT_EQ(calls, 1);
    EXPECT_NE(result, CURLE_OK);
}

// libcurl makes no multi handle when memory runs out: the transfers end at once as failed,
// the timer rests, and a later start makes the handle after all.
TEST_F(UpdateTransferDriverTest, WithoutAMultiHandleTransfersEndAtOnceAsFailed)
{
    // Any multi handle made earlier has to go first; otherwise the driver would keep using it and
    // never ask the maker.
    UpdateTransferDriver::Reset();
    UpdateTransferDriver::SetMultiMaker([]() -> CURLM* { return nullptr; });
    Start("CheckForUpdate.aspx?iid=x&aid=8d3f61a2-4c7b-4e95-b0d8-2a6c9e1f7b34");
    Start("downloads/Vantorel-2.4.0-setup.exe");
    EXPECT_FALSE(UpdateTransferDriver::Started());
    // No transfer ever runs here, so the test waits for the reports themselves to be delivered.
    ASSERT_TRUE(WaitFor([] { return UpdateTransferDriver::Unreported() == 0; }, 60000))
        << "the transfers without a multi handle were never reported (hung)";
    ASSERT_EQ(finished.size(), 2);
    for (const auto& [transfer, result] : finished)
        EXPECT_EQ(result, CURLE_FAILED_INIT);
    EXPECT_FALSE(UpdateTransferDriver::Ticking());

    // A null maker brings back the ordinary way of making the handle, and the next start tries
    // again.
    UpdateTransferDriver::SetMultiMaker(nullptr);
    auto later = Start("downloads/Vantorel-2.4.0-setup.exe");
    EXPECT_TRUE(UpdateTransferDriver::Started());
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished.size(), 3);
    EXPECT_EQ(finished[2].second, CURLE_OK);
    EXPECT_EQ(later->Body(), FakeUpdateService::Installer());
}

// Only a 200 reply's body is kept and held to the cap; an error page is dropped whatever its
// length, and the transfer ends with result 0 and its status.
TEST_F(UpdateTransferDriverTest, ErrorPagesAreDroppedNotCapped)
{
    // 5000 bytes against the cap of 10 used below: a 200 reply of this length would be cut off as
    // too large.
    FakeInjection page = FakeInjection::Raw(QByteArray(5000, 'e'), 404);
    page.page = "downloads/Vantorel-2.4.0-setup.exe";
    page.times = 1;
    Service().Inject(page);
    auto missing = Start("downloads/Vantorel-2.4.0-setup.exe", 10);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0].second, CURLE_OK);
    EXPECT_EQ(statuses[0], 404);
    EXPECT_FALSE(missing->TooLarge());
    EXPECT_TRUE(missing->Body().isEmpty());

    // An endless error page is stopped all the same.
    page.body = QByteArray(UpdateTransfer::kMaxErrorPageBytes + 1, 'e');
    // The same injection, still good for one request, now carries one byte more than an error page
    // may have.
    Service().Inject(page);
    auto endless = Start("downloads/Vantorel-2.4.0-setup.exe", 10);
    ASSERT_TRUE(WaitIdle());
    ASSERT_EQ(finished.size(), 2);
    EXPECT_EQ(finished[1].second, CURLE_WRITE_ERROR);
    // The write error comes from the limit for error pages. TooLarge speaks only of the transfer's
    // own cap, so it stays false.
    EXPECT_FALSE(endless->TooLarge());
}

} // namespace
