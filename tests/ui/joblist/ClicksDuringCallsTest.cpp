#include "JobListFixture.h"

#include "orders/JobListRules.h"
#include "support/DuringNextCall.h"
#include "support/FakePopupMenu.h"
#include "support/QueuedInput.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A user's click made while the main window waits for the service reaches the window only
// after the call, and then finds what the call left.
class JobListClicksDuringCalls : public JobListFixture {
  protected:
    void SlowNext(const QString& action, int ms = 600)
    {
        FakeInjection slow = FakeInjection::Delay(ms);
        slow.action = action;
        slow.times = 1;
        Service().Inject(slow);
    }
    static QPoint RowPoint(int row) { return List()->visualRect(List()->model()->index(row, 1)).center(); }
    static QString ShownNumber() { return Panel()->stJobDetailValue(0)->text().section(' ', 0, 0); }
};

TEST_F(JobListClicksDuringCalls, AnotherCustomerChosenWhileTheListLoadsIsTheOneListed)
{
    FakePopupMenu menu;
    LogInAs("bergmann");
    const CustomerPtr nord = Globals::Customers()->Value(kNord);
    ASSERT_NE(nord, nullptr);
    menu.ChooseCaption(nord->CompanyDisplayName());

    SlowNext("GetOrdersByCustomerID");
    DuringNextCall click([] { vt::test::QueueClick(Panel()->pbAccess()); });
    Panel()->GetOrdersFromServer();
    ASSERT_TRUE(click.RanDuringCall());
    EXPECT_TRUE(menu.calls.isEmpty()) << "the click waits for the load";
    vt::test::DeliverQueuedInput();

    ASSERT_EQ(menu.calls.size(), 1);
    EXPECT_EQ(Globals::Customers()->BaseCustomer(), nord);
    EXPECT_TRUE(Window()->stBottonUser()->text().contains(nord->CompanyDisplayName()))
        << Window()->stBottonUser()->text().toStdString();
    EXPECT_EQ(Numbers(), QStringList({"4709", "4708"})) << "the orders of the customer named below the list";
}

TEST_F(JobListClicksDuringCalls, AnotherRowClickedWhileTheReleasingUserLoadsIsTheOneShown)
{
    // Released by a user the program has not met yet, so showing the order asks the service.
    WithData([](FakeData& d) {
        FakeRecord* order = d.Find(d.orders, "Number", "4712");
        const FakeRecord* staff = d.Find(d.orders, "Number", "4711");
        ASSERT_TRUE(order && staff);
        order->Set("ProductionReleaseByID", staff->Get("DownloadStartByID"));
    });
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
    EXPECT_EQ(selected->Number()->Text(), QStringLiteral("4710"));
    EXPECT_EQ(ShownNumber(), QStringLiteral("4710")) << "the area shows the selected row";
    EXPECT_FALSE(Panel()->stJobDetailValue(5)->text().contains(QLatin1String(" - ")))
        << "no releasing user of the other order: " << Panel()->stJobDetailValue(5)->text().toStdString();
    const JobListRules::SelectionButtons states =
        JobListRules::ForSelection(true, selected->Status(), Globals::Customers()->Count());
    EXPECT_EQ(Panel()->pbOpen()->isEnabled(), states.open);
    EXPECT_EQ(Panel()->pbDelete()->isEnabled(), states.remove);
    EXPECT_EQ(Panel()->pbProductionFinish()->isEnabled(), states.finish);
}

} // namespace
