#include "JobListFixture.h"

#include "common/JobWizzardFiles.h"
#include "orders/JobListRules.h"
#include "support/DuringNextCall.h"
#include "support/FakePopupMenu.h"
#include "support/QueuedInput.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A user's click made while the main window waits for the service is refused: it has no
// effect, during the call or after it. Work the window's timers start waits for the call.
class JobListClicksDuringCalls : public JobListFixture {
  protected:
    void SlowNext(const QString& action, int ms = 600)
    {
        FakeInjection slow = FakeInjection::Delay(ms);
        slow.action = action;
        slow.times = 1;
        Service().Inject(slow);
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

    SlowNext("GetOrdersByCustomerID");
    DuringNextCall click([] { vt::test::QueueClick(Panel()->pbAccess()); });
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

    SlowNext("GetUserByID");
    DuringNextCall click([&] { vt::test::QueueClick(List()->viewport(), RowPoint(fresh)); });
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowPoint(ready));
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
    SlowNext("GetUserByID");
    bool wizardDuringCall = true;
    DuringNextCall timer([&] {
        Window()->JobWizzardTimer()->start(0);
        QTimer::singleShot(150, Window(), [&] { wizardDuringCall = Window()->WizzardFis().size() > 0; });
    });
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowPoint(ready));
    ASSERT_TRUE(timer.RanDuringCall());
    EXPECT_FALSE(wizardDuringCall) << "no job began inside the wait";
    EXPECT_EQ(ShownNumber(), QStringLiteral("4712")) << "the click's handler ran to its end";

    ASSERT_TRUE(QTest::qWaitFor([] { return !Window()->WizzardFis().isEmpty(); }, 3000))
        << "the job begins once the wait has ended";
    EXPECT_EQ(Window()->WizzardFis().first().filePath(), queued);
}

} // namespace
