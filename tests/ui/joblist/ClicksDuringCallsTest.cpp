#include "JobListFixture.h"

#include "common/JobWizzardFiles.h"
#include "orders/JobListRules.h"
#include "support/DuringNextCall.h"
#include "support/FakePopupMenu.h"
#include "support/HeldCalls.h"
#include "support/QueuedInput.h"
#include "ui/orderdetail/OrderDetailPanel.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A user's click made while the main window waits for the service is refused: it has no
// effect, during the call or after it. Work the window's timers start waits for the call.
class JobListClicksDuringCalls : public JobListFixture {
  protected:
    void TearDown() override
    {
        held.OpenAll();
        JobListFixture::TearDown();
    }
    // The next call of the action is held until the test opens the gate.
    std::shared_ptr<FakeGate> HoldNext(const QString& action) { return held.Next(Service(), action); }
    static void OpenAfterATurn(const std::shared_ptr<FakeGate>& gate)
    {
        HeldCalls::OpenAfterATurn(Window(), gate);
    }
    // 4712 released by a user the program has not met yet, so showing it asks the service.
    void ReleasedByAnUnmetUser()
    {
        WithData([](FakeData& d) {
            FakeRecord* order = d.Find(d.orders, "Number", "4712");
            const FakeRecord* staff = d.Find(d.orders, "Number", "4711");
            ASSERT_TRUE(order && staff);
            order->Set("ProductionReleaseByID", staff->Get("DownloadStartByID"));
        });
    }
    static QPoint RowPoint(int row) { return List()->visualRect(List()->model()->index(row, 1)).center(); }
    static QString ShownNumber() { return Panel()->stJobDetailValue(0)->text().section(' ', 0, 0); }

    HeldCalls held;
};

TEST_F(JobListClicksDuringCalls, ACustomerChosenWhileTheListLoadsIsRefused)
{
    FakePopupMenu menu;
    LogInAs("bergmann");
    const CustomerPtr own = Globals::Customers()->BaseCustomer();
    const CustomerPtr nord = Globals::Customers()->Value(kNord);
    ASSERT_NE(nord, nullptr);
    menu.ChooseCaption(nord->CompanyDisplayName());
    const QStringList listed = Numbers();

    const auto gate = HoldNext("GetOrdersByCustomerID");
    DuringNextCall click([&] {
        vt::test::QueueClick(Panel()->pbAccess());
        OpenAfterATurn(gate);
    });
    Panel()->GetOrdersFromServer();
    ASSERT_TRUE(click.RanDuringCall());
    vt::test::DeliverQueuedInput();

    EXPECT_TRUE(menu.calls.isEmpty()) << "the click opened no menu, during the load or after it";
    EXPECT_EQ(Globals::Customers()->BaseCustomer(), own);
    EXPECT_EQ(Numbers(), listed);
}

TEST_F(JobListClicksDuringCalls, AnotherRowClickedWhileTheReleasingUserLoadsIsRefused)
{
    ReleasedByAnUnmetUser();
    LogInAs("harbor");
    const int ready = RowOf("4712");
    const int fresh = RowOf("4710");
    ASSERT_GE(ready, 0);
    ASSERT_GE(fresh, 0);

    const auto gate = HoldNext("GetUserByID");
    DuringNextCall click([&] {
        vt::test::QueueClick(List()->viewport(), RowPoint(fresh));
        OpenAfterATurn(gate);
    });
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowPoint(ready));
    // The user is asked for once a double-click could no longer follow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return click.Ran(); }, 60000))
        << "the releasing user was never asked for (hung)";
    ASSERT_TRUE(click.RanDuringCall()) << "showing the order asked for its releasing user";
    vt::test::DeliverQueuedInput();

    const OrderPtr selected = List()->SelectedOrder();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Number()->Text(), QStringLiteral("4712")) << "the row clicked first stays chosen";
    EXPECT_EQ(ShownNumber(), QStringLiteral("4712")) << "the area shows the selected row";
    const JobListRules::SelectionButtons states =
        JobListRules::ForSelection(true, selected->Status(), Globals::Customers()->Count());
    EXPECT_EQ(Panel()->pbOpen()->isEnabled(), states.open);
    EXPECT_EQ(Panel()->pbDelete()->isEnabled(), states.remove);
    EXPECT_EQ(Panel()->pbProductionFinish()->isEnabled(), states.finish);
}

// The first double-click on a row that is not selected opens its order, however slow the
// service: showing the row asks for its releasing user only once a double-click could no
// longer follow, so the second press never meets a wait that refuses it.
TEST_F(JobListClicksDuringCalls, TheFirstDoubleClickOnARowOpensIt)
{
    ReleasedByAnUnmetUser();
    LogInAs("harbor");
    Window()->show();
    const int ready = RowOf("4712");
    ASSERT_GE(ready, 0);
    ASSERT_NE(List()->SelectedRowIndex(), ready);
    QSignalSpy opened(Panel(), &JobListPanel::ShowOrderDetail);
    const auto gate = HoldNext("GetUserByID");
    const QPoint at = RowPoint(ready);
    const auto secondPress = [&] {
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(List()->viewport(), Qt::LeftButton, {}, at);
    };
    bool secondDuringCall = false;
    {
        // The second press comes while what the first one started still runs, or after it.
        DuringNextCall during([&] {
            secondDuringCall = true;
            secondPress();
            OpenAfterATurn(gate);
        });
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
        if (!during.Ran())
            secondPress();
    }
    EXPECT_FALSE(secondDuringCall) << "the first press started a call, and the call refused the second";
    ASSERT_EQ(opened.size(), 1) << "the double-click opened nothing";
    EXPECT_EQ(opened[0][0].value<OrderPtr>()->Number()->Text(), QStringLiteral("4712"));
    EXPECT_EQ(Window()->ppOrderView()->currentIndex(), 1) << "the order's page";

    // Back on the list the row shows its releasing user, asked for after the interval.
    DuringNextCall asked([&] { OpenAfterATurn(gate); });
    Window()->OrderDetailPanel1_ShowJobList(opened[0][0].value<OrderPtr>());
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.Ran(); }, 60000))
        << "the releasing user was never asked for (hung)";
    ASSERT_TRUE(QTest::qWaitFor([] { return Panel()->stJobDetailValue(5)->text().contains(" - "); }, 60000))
        << "the delivery line never named the releasing user (hung)";
    EXPECT_EQ(ShownNumber(), QStringLiteral("4712"));
}

TEST_F(JobListClicksDuringCalls, TheStartUpQueuesJobStartsOnlyAfterTheRowClicksWait)
{
    ReleasedByAnUnmetUser();
    LogInAs("harbor");
    Window()->JobWizzardTimer()->stop();
    const int ready = RowOf("4712");
    ASSERT_GE(ready, 0);
    QTemporaryDir dir;
    const QString queued = dir.filePath(QStringLiteral("q.jpg"));
    QFile file(queued);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("queued");
    file.close();
    JobWizzardFiles::Queue().GetJobWizzardFiles() << QFileInfo(queued);

    // The queue's timer fires while the row click waits for the releasing user.
    const auto gate = HoldNext("GetUserByID");
    bool wizardDuringCall = true;
    bool queueTimerFired = false;
    QObject scope; // ends the test's own connections and timer with the test
    DuringNextCall timer([&] {
        QObject::connect(
            Window()->JobWizzardTimer(), &QTimer::timeout, &scope, [&] { queueTimerFired = true; },
            Qt::SingleShotConnection);
        Window()->JobWizzardTimer()->start(0);
        // Looks once the queue's timer has fired inside the wait, then lets the call go.
        auto* poll = new QTimer(&scope);
        QObject::connect(poll, &QTimer::timeout, &scope, [&, poll] {
            if (!queueTimerFired)
                return;
            wizardDuringCall = Window()->WizzardFis().size() > 0;
            poll->deleteLater();
            gate->Open();
        });
        poll->start(0);
    });
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowPoint(ready));
    ASSERT_TRUE(QTest::qWaitFor([&] { return timer.Ran(); }, 60000))
        << "the releasing user was never asked for (hung)";
    ASSERT_TRUE(timer.RanDuringCall());
    EXPECT_FALSE(wizardDuringCall) << "no job began inside the wait";
    EXPECT_EQ(ShownNumber(), QStringLiteral("4712")) << "the click's handler ran to its end";

    ASSERT_TRUE(QTest::qWaitFor([] { return !Window()->WizzardFis().isEmpty(); }, 60000))
        << "the job never began after the wait (hung)";
    EXPECT_EQ(Window()->WizzardFis().first().filePath(), queued);
}

} // namespace
