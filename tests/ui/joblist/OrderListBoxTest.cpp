#include "ui/joblist/OrderListBox.h"
#include "common/Globals.h"
#include "model/AbstractObject.h"
#include "model/BaseCustomerRules.h"
#include "model/ModelGlobals.h"
#include "model/OrderStatus.h"
#include "orders/Order.h"
#include "support/LocalClientFixture.h"
#include "ui/joblist/OrderListModel.h"
#include "ui/joblist/OrderSortProxy.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kEmptyGuid = QStringLiteral("00000000-0000-0000-0000-000000000000");
const QString kUser = QStringLiteral("a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8f9");

// The list on its own, with orders made here; their states come from the local service
// (state 1 new, 2 in process, 3 hidden from customers, 4 ready, 6 finished).
class OrderList : public LocalClientFixture {
  protected:
    struct Spec {
        int number;
        const char* status = "1";
        const char* stage = "NEW"; // NEW, INPROCESS, READY, FINISH
        int quantity = 1;
        const char* release = "";
    };

    static OrderPtr Make(const Spec& s, const QString& id = Globals::NewGuid())
    {
        QString xml =
            QStringLiteral("<Order><OrderID>%1</OrderID><Number>%2</Number><Name>Job %2</Name>"
                           "<OrderStatusID>%3</OrderStatusID><Quantity>%4</Quantity>"
                           "<CreatedByID>%5</CreatedByID><StrProductionRelease>%6</StrProductionRelease>"
                           "<StrRequestedDeliver>20300101120000</StrRequestedDeliver>")
                .arg(id)
                .arg(s.number)
                .arg(QString::fromLatin1(s.status))
                .arg(s.quantity)
                .arg(kUser, QString::fromLatin1(s.release));
        const QString stage = QString::fromLatin1(s.stage);
        if (stage != "NEW")
            xml += QStringLiteral("<ProductionReleaseByID>%1</ProductionReleaseByID>").arg(kUser);
        if (stage == "READY" || stage == "FINISH")
            xml += QStringLiteral("<ApprovedByID>%1</ApprovedByID>").arg(kUser);
        if (stage == "FINISH")
            xml += QStringLiteral("<ProductionFinishByID>%1</ProductionFinishByID>").arg(kUser);
        xml += QStringLiteral("</Order>");
        return std::dynamic_pointer_cast<Order>(Globals::StaticAbstractObject()->XMLtoObject(xml));
    }

    QStringList Numbers() const
    {
        QStringList out;
        for (int r = 0; r < list.RowCount(); ++r)
            out << list.RowOrder(r)->Number()->Text();
        return out;
    }
    static OrderPtr Announced(const QSignalSpy& spy, int i) { return spy.at(i).at(0).value<OrderPtr>(); }

    OrderListBox list;
};

TEST_F(OrderList, TheFirstLoadAnnouncesNoSelectionAndKeepsTheSort)
{
    EXPECT_EQ(list.SortedColumn(), 0);
    EXPECT_EQ(list.ColumnSortDirection(0), Qt::DescendingOrder);
    QSignalSpy selected(&list, &OrderListBox::Order_Selected);
    list.LoadOrders({});
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(Announced(selected, 0), nullptr);
    list.LoadOrders({});
    EXPECT_EQ(selected.size(), 1) << "with nothing selected a later empty load announces nothing";
    EXPECT_EQ(list.SortedColumn(), 0);
    EXPECT_EQ(list.RowCount(), 0);
}

TEST_F(OrderList, OnlyStatesCustomersMaySeeAreListed)
{
    const OrderPtr hiddenInProduction = Make({10, "3", "INPROCESS"});
    const OrderPtr hiddenReady = Make({11, "3", "READY"});
    const OrderPtr unknownState = Make({12, "99"});
    list.LoadOrders({Make({1, "1"}), nullptr, hiddenInProduction, Make({2, "2", "INPROCESS"}), hiddenReady,
                     unknownState, Make({3, "6", "FINISH"})});
    EXPECT_EQ(Numbers(), QStringList({"3", "2", "1"}));

    // The in-house customers also see their jobs in production whose state is hidden.
    LogIn("en-US", QString(), OrderStatus::kInHouseCustomerID2);
    list.LoadOrders({Make({1, "1"}), hiddenInProduction, hiddenReady});
    EXPECT_EQ(Numbers(), QStringList({"10", "1"}));
}

TEST_F(OrderList, AReloadSelectsTheSameOrderAtItsNewPlace)
{
    const QString a = Globals::NewGuid(), b = Globals::NewGuid(), c = Globals::NewGuid();
    list.LoadOrders({Make({1}, a), Make({2}, b), Make({3}, c)});
    list.Order_Select(b.toUpper());
    ASSERT_EQ(list.SelectedRowIndex(), 1);
    QSignalSpy selected(&list, &OrderListBox::Order_Selected);

    const OrderPtr fresh = Make({2}, b);
    list.LoadOrders({Make({5}, a), fresh, Make({9}, c), Make({7})});
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(Announced(selected, 0), fresh) << "the row's new object";
    EXPECT_EQ(Numbers(), QStringList({"9", "7", "5", "2"}));
    EXPECT_EQ(list.SelectedRowIndex(), 3);

    // Gone, or listed only as a help job: nothing selected.
    selected.clear();
    list.LoadOrders({Make({5}, a)});
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(Announced(selected, 0), nullptr);
    EXPECT_EQ(list.SelectedRowIndex(), -1);
}

TEST_F(OrderList, AUsersSortSurvivesAReloadAndQuantitiesSortAsNumbers)
{
    list.LoadOrders({Make({1, "1", "NEW", 1000000}), Make({2, "1", "NEW", 999999}), Make({3, "1", "NEW", 5}),
                     Make({4, "1", "NEW", 999999})});
    list.SortBy(2, Qt::AscendingOrder);
    EXPECT_EQ(Numbers(), QStringList({"3", "4", "2", "1"}))
        << "equal quantities keep their order (4 stood first)";
    list.LoadOrders(
        {Make({1, "1", "NEW", 1000000}), Make({2, "1", "NEW", 999999}), Make({3, "1", "NEW", 5})});
    EXPECT_EQ(list.SortedColumn(), 2);
    EXPECT_EQ(list.ColumnSortDirection(2), Qt::AscendingOrder);
    EXPECT_EQ(list.ColumnSortDirection(0), Qt::DescendingOrder);
    EXPECT_EQ(Numbers(), QStringList({"3", "2", "1"}));

    // Release dates by their service text: an order without one first when ascending.
    list.LoadOrders({Make({1, "2", "INPROCESS", 1, "20240102000000"}), Make({2, "1", "NEW", 1, ""}),
                     Make({3, "2", "INPROCESS", 1, "20231231235959"})});
    list.SortBy(3, Qt::AscendingOrder);
    EXPECT_EQ(Numbers(), QStringList({"2", "3", "1"}));
    EXPECT_EQ(list.CellTag(2, 3), QStringLiteral("20240102000000"));
    EXPECT_EQ(list.CellText(0, 3), QStringLiteral("-"));
}

TEST_F(OrderList, ANewOrderGoesOnTopSelected)
{
    list.LoadOrders({Make({1, "1", "NEW", 3}), Make({2, "1", "NEW", 1})});
    list.SortBy(2, Qt::AscendingOrder);
    QSignalSpy selected(&list, &OrderListBox::Order_Selected);
    list.InsertNewOrder(nullptr);
    EXPECT_EQ(selected.size(), 0);
    EXPECT_EQ(list.RowCount(), 2);

    const OrderPtr fresh = Make({3, "1", "NEW", 2});
    list.InsertNewOrder(fresh);
    EXPECT_EQ(Numbers(), QStringList({"3", "2", "1"})) << "on top whatever the sorted column";
    EXPECT_EQ(list.SelectedRowIndex(), 0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(Announced(selected, 0), fresh);

    // The same order again gives a second row; the selection finds the upper one.
    const OrderPtr twin = Make({3, "1", "NEW", 2}, fresh->OrderID()->Text());
    list.InsertNewOrder(twin);
    EXPECT_EQ(Numbers(), QStringList({"3", "3", "2", "1"}));
    EXPECT_EQ(list.SelectedOrder(), twin);
    list.SortBy(2, Qt::AscendingOrder);
    EXPECT_EQ(Numbers(), QStringList({"2", "3", "3", "1"})) << "until the next sort";
}

TEST_F(OrderList, UpdatesRewriteOrRemoveTheRow)
{
    const OrderPtr one = Make({1}), two = Make({2}), three = Make({3});
    list.LoadOrders({one, two, three});
    list.Order_Select(two->OrderID()->Text());
    QSignalSpy selected(&list, &OrderListBox::Order_Selected);

    list.Order_Update(Make({4}));
    EXPECT_EQ(selected.size(), 0) << "an order without a row changes nothing";

    const OrderPtr renamed = Make({11}, one->OrderID()->Text());
    list.Order_Update(renamed);
    EXPECT_EQ(selected.size(), 0) << "an unselected row is rewritten quietly";
    EXPECT_EQ(list.CellText(2, 0), QStringLiteral("11"));
    EXPECT_EQ(list.RowOrder(2), renamed);

    list.Order_Update(two);
    ASSERT_EQ(selected.size(), 1) << "the selected row announces itself again";
    EXPECT_EQ(Announced(selected, 0), two);

    // Finished: the row goes and the selection is none, even though another row was selected.
    selected.clear();
    list.Order_Update(Make({3, "6", "FINISH"}, three->OrderID()->Text()));
    EXPECT_EQ(Numbers(), QStringList({"2", "11"}));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(Announced(selected, 0), nullptr);
    EXPECT_EQ(list.SelectedOrder(), nullptr);
}

TEST_F(OrderList, SelectingByIdentifierOutsideALoadAnnouncesTwice)
{
    const OrderPtr one = Make({1}), two = Make({2});
    list.LoadOrders({one, two});
    QSignalSpy selected(&list, &OrderListBox::Order_Selected);
    list.Order_Select(one->OrderID()->Text());
    ASSERT_EQ(selected.size(), 2) << "the assignment, then the row change";
    EXPECT_EQ(Announced(selected, 0), one);
    EXPECT_EQ(Announced(selected, 1), one);

    selected.clear();
    list.Order_Select(Globals::NewGuid());
    ASSERT_EQ(selected.size(), 2);
    EXPECT_EQ(Announced(selected, 1), nullptr);

    selected.clear();
    list.Order_Select(kEmptyGuid);
    EXPECT_EQ(selected.size(), 0) << "the empty GUID only clears the row";
    list.SetSelectedOrder(nullptr);
    list.SetSelectedOrder(nullptr);
    EXPECT_EQ(selected.size(), 2) << "every assignment announces itself";
}

TEST_F(OrderList, RowsAreTheSameWhoeverWritesThem)
{
    for (const bool inHouse : {false, true}) {
        SCOPED_TRACE(inHouse ? "seven columns" : "six columns");
        LogIn("en-US", inHouse ? Globals::kOrvenwaldSallerID : QString());
        list.Open();
        ASSERT_EQ(list.SevenColumns(), inHouse);
        const OrderPtr order = Make({42, "2", "INPROCESS", 17, "20240315083000"});
        const auto cells = [&] {
            QStringList out;
            for (int c = 0; c < list.model()->columnCount(); ++c)
                out << list.CellText(0, c) << list.CellTag(0, c);
            return out;
        };
        list.LoadOrders({});
        list.InsertNewOrder(order);
        const QStringList inserted = cells();
        list.Order_Update(order);
        EXPECT_EQ(cells(), inserted);
        list.LoadOrders({order});
        EXPECT_EQ(cells(), inserted);
        EXPECT_EQ(inserted.size(), inHouse ? 14 : 12);
        EXPECT_EQ(inserted[0], QStringLiteral("42"));
        EXPECT_EQ(inserted.contains(QStringLiteral("20240315083000")), true);
    }
}

TEST_F(OrderList, FinishAndCancelActOnTheSelectedOrderOnTheService)
{
    ASSERT_TRUE(Globals::Customers()->LoadCustomersByUserID(
        WebServices::UserService()->Login("bergmann", kPassword)));
    const QList<OrderPtr> orders = WebServices::OrderService()->GetOrdersByCustomerID(
        QStringLiteral("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c"));
    list.LoadOrders(orders);
    const auto rowOf = [&](const char* number) { return int(Numbers().indexOf(QLatin1String(number))); };
    ASSERT_EQ(list.RowCount(), 7);

    list.Order_Finish(); // nothing selected
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());

    QSignalSpy selected(&list, &OrderListBox::Order_Selected);
    list.SetSelectedRowIndex(rowOf("4701"));
    selected.clear();
    list.Order_Finish(); // a new order cannot be finished
    EXPECT_EQ(list.RowCount(), 7);
    ASSERT_EQ(selected.size(), 1) << "the row is rewritten and announced again";
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());

    list.Order_Storno();
    EXPECT_EQ(rowOf("4701"), -1);
    EXPECT_EQ(Requests("UpdateOrder").size(), 2);

    list.SetSelectedRowIndex(rowOf("4703"));
    list.Order_Finish();
    EXPECT_EQ(rowOf("4703"), -1);
    EXPECT_EQ(list.RowCount(), 5);
    EXPECT_EQ(list.SelectedOrder(), nullptr);
    const QList<FakeLogEntry> updates = Requests("UpdateOrder");
    ASSERT_EQ(updates.size(), 4);
    EXPECT_TRUE(updates[2].body.contains("ProductionFinish"));
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(OrderList, TheRowUnderThePointerCountsTheHeaderAsARow)
{
    QList<OrderPtr> many;
    for (int i = 1; i <= 5; ++i)
        many << Make({i});
    list.LoadOrders(many);
    list.SetRowIndex(-1);
    EXPECT_EQ(list.RowIndex(), -1);
    list.SetRowIndex(-1);
    EXPECT_EQ(list.RowIndex(), -1);
    list.SetRowIndex(45);
    EXPECT_EQ(list.RowIndex(), 2);
    list.SetRowIndex(14);
    EXPECT_EQ(list.RowIndex(), 0) << "-0.07 truncates toward zero";
    list.SetRowIndex(1500); // far below the rows: nothing to redraw there
    EXPECT_EQ(list.RowIndex(), 99);
}

TEST(OrderSortProxyKeys, EqualKeysAreEqualAndQuantitiesAreNumbers)
{
    OrderListRow a, b;
    const int quantity = static_cast<int>(OrderColumn::Quantity);
    a.sortNumbers[size_t(quantity)] = 999999;
    b.sortNumbers[size_t(quantity)] = 1000000;
    EXPECT_TRUE(OrderSortProxy::KeyLess(a, b, quantity));
    EXPECT_FALSE(OrderSortProxy::KeyLess(b, a, quantity));
    EXPECT_FALSE(OrderSortProxy::KeyLess(a, a, quantity)) << "a strict ordering";
    const int name = static_cast<int>(OrderColumn::Name);
    a.sortTexts[size_t(name)] = QStringLiteral("abc");
    b.sortTexts[size_t(name)] = QStringLiteral("abd");
    EXPECT_TRUE(OrderSortProxy::KeyLess(a, b, name));
}

} // namespace
