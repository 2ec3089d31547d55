#include "ui/joblist/OrderListBox.h"
#include "common/Globals.h"
#include "common/ScopedFlag.h"
#include "common/WorkingFlags.h"
#include "model/AbstractObject.h"
#include "model/BaseCustomerRules.h"
#include "model/CustomDateTime.h"
#include "model/ModelGlobals.h"
#include "model/OrderStatus.h"
#include "orders/Order.h"
#include "platform/DarkMode.h"
#include "support/DrawnTexts.h"
#include "support/FakeBrowserOpener.h"
#include "support/LocalClientFixture.h"
#include "ui/joblist/OrderListDelegate.h"
#include "ui/joblist/OrderListModel.h"
#include "ui/joblist/OrderSortProxy.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

const QString kEmptyGuid = QStringLiteral("00000000-0000-0000-0000-000000000000");
const QString kUser = QStringLiteral("a1b2c3d4-e5f6-4071-8293-a4b5c6d7e8f9");

// The list on its own, with orders made here; their states come from the local service
// (state 1 new, 2 in process, 3 hidden from customers, 4 ready, 6 finished).
class OrderList : public LocalClientFixture {
  protected:
    // Tests fill this by position, as in Make({3, "1", "NEW", 5}), so the order of the fields
    // matters. The state and the stage are independent: "3" with "INPROCESS" is a hidden order
    // already in production. The texts are raw pointers, so whatever they point to must live until
    // Make returns.
    struct OrderValues {
        int number;
        const char* status = "1";
        const char* stage = "NEW"; // NEW, INPROCESS, READY, FINISH
        int quantity = 1;
        const char* release = "";
        const char* deliver = "20300101120000";
    };

    // Builds the order by the same XML route as service data rather than through setters. The
    // default identifier is evaluated on each call, so two calls without one give different
    // orders; passing an earlier identifier gives a new object for the same order, which the
    // reload and update tests rely on.
    static OrderPtr Make(const OrderValues& s, const QString& id = Globals::NewGuid())
    {
        // Each arg() call fills the lowest numbered marker left, so the chain must follow the
        // numbering. The marker %2 stands twice and both are filled at once: number 7 gives Number
        // 7 and Name "Job 7". The last call fills %5 to %7 together.
        QString xml =
            QStringLiteral("<Order><OrderID>%1</OrderID><Number>%2</Number><Name>Job %2</Name>"
                           "<OrderStatusID>%3</OrderStatusID><Quantity>%4</Quantity>"
                           "<CreatedByID>%5</CreatedByID><StrProductionRelease>%6</StrProductionRelease>"
                           "<StrRequestedDeliver>%7</StrRequestedDeliver>")
                .arg(id)
                .arg(s.number)
                .arg(QString::fromLatin1(s.status))
                .arg(s.quantity)
                .arg(kUser, QString::fromLatin1(s.release), QString::fromLatin1(s.deliver));
        const QString stage = QString::fromLatin1(s.stage);
        // The stage is not written as a field of its own; it is expressed by who signed which
        // step, and the steps add up. NEW writes none of the three elements, INPROCESS the
        // release, READY the release and the approval, FINISH all three.
        if (stage != "NEW")
            xml += QStringLiteral("<ProductionReleaseByID>%1</ProductionReleaseByID>").arg(kUser);
        if (stage == "READY" || stage == "FINISH")
            xml += QStringLiteral("<ApprovedByID>%1</ApprovedByID>").arg(kUser);
        if (stage == "FINISH")
            xml += QStringLiteral("<ProductionFinishByID>%1</ProductionFinishByID>").arg(kUser);
        xml += QStringLiteral("</Order>");
        // The parser returns a general object, so the cast yields null if the XML was not read as
        // an order.
        return std::dynamic_pointer_cast<Order>(Globals::StaticAbstractObject()->XMLtoObject(xml));
    }

    // The order numbers from the top row down, as the list shows them after sorting. Most tests
    // compare this one value to check filter, sort and row count together.
    QStringList Numbers() const
    {
        QStringList out;
        for (int r = 0; r < list.RowCount(); ++r)
            out << list.RowOrder(r)->Number()->Text();
        return out;
    }
    // Reads the order carried by the i-th recorded signal. QSignalSpy::at needs a valid index, so
    // callers assert the spy's size first.
    static OrderPtr Announced(const QSignalSpy& spy, int i) { return spy.at(i).at(0).value<OrderPtr>(); }

    // A base customer stays from test to test: an in-house one left by an earlier test is
    // replaced before the list takes its columns from it.
    static bool PlainSeller()
    {
        // Logging in with the current language changes the customer but leaves the language as it
        // was.
        if (Globals::IsOrvenwaldSaller())
            LogIn(Globals::Customers()->BaseCustomer()->LanguageID()->Text());
        return true;
    }

    // Members are initialised in the order they are declared, so this must stay above the list:
    // the login has to be done when the list's constructor runs. The value itself is not used; it
    // only gives the call a place in that order.
    bool plainSeller = PlainSeller();
    OrderListBox list;
};

// The first load announces "no selection" even though nothing was selected before, so listeners
// get a starting state. The second empty load leaves the count at 1.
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
    // Both orders have the hidden state 3 and differ only in stage, which is what separates them
    // for the in-house customer below.
    const OrderPtr hiddenInProduction = Make({10, "3", "INPROCESS"});
    const OrderPtr hiddenReady = Make({11, "3", "READY"});
    const OrderPtr unknownState = Make({12, "99"});
    // Seven entries go in, one of them null, and three come out. Null, the hidden state and the
    // unknown state 99 are left out, and the rest stand by number descending: 3, 2, 1.
    list.LoadOrders({Make({1, "1"}), nullptr, hiddenInProduction, Make({2, "2", "INPROCESS"}), hiddenReady,
                     unknownState, Make({3, "6", "FINISH"})});
    EXPECT_EQ(Numbers(), QStringList({"3", "2", "1"}));

    // The in-house customers also see their jobs in production whose state is hidden.
    LogIn("en-US", QString(), OrderStatus::kInHouseCustomerID2);
    // The list is not opened again here, yet the result changes, so the visibility rule follows
    // the current customer and not the one present when the list was built. Order 10 is in
    // production and appears; order 11 is ready and stays out.
    list.LoadOrders({Make({1, "1"}), hiddenInProduction, hiddenReady});
    EXPECT_EQ(Numbers(), QStringList({"10", "1"}));
}

TEST_F(OrderList, AReloadSelectsTheSameOrderAtItsNewPlace)
{
    const QString a = Globals::NewGuid(), b = Globals::NewGuid(), c = Globals::NewGuid();
    list.LoadOrders({Make({1}, a), Make({2}, b), Make({3}, c)});
    // Three orders by descending number stand as 3, 2, 1, so b is at row 1. The upper-cased
    // identifier must still find it.
    list.Order_Select(b.toUpper());
    ASSERT_EQ(list.SelectedRowIndex(), 1);
    QSignalSpy selected(&list, &OrderListBox::Order_Selected);

    const OrderPtr fresh = Make({2}, b);
    // The same identifiers come back with new numbers: a is 5, b is 2, c is 9, and 7 is new.
    // Sorted descending, b moves from row 1 to row 3. The selection follows the identifier, not
    // the row index, and is announced just once during a load.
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
    // The quantities are chosen so that sorting them as text would fail: "1000000" would come
    // before "5" and "999999" because 1 is the smallest first character. As numbers the order is
    // 5, 999999, 999999, 1000000.
    list.LoadOrders({Make({1, "1", "NEW", 1000000}), Make({2, "1", "NEW", 999999}), Make({3, "1", "NEW", 5}),
                     Make({4, "1", "NEW", 999999})});
    list.SortBy(2, Qt::AscendingOrder);
    EXPECT_EQ(Numbers(), QStringList({"3", "4", "2", "1"}))
        << "equal quantities keep their order (4 stood first)";
    list.LoadOrders(
        {Make({1, "1", "NEW", 1000000}), Make({2, "1", "NEW", 999999}), Make({3, "1", "NEW", 5})});
    EXPECT_EQ(list.SortedColumn(), 2);
    EXPECT_EQ(list.ColumnSortDirection(2), Qt::AscendingOrder);
    // The direction is kept per column: sorting column 2 ascending leaves column 0 at its
    // descending default.
    EXPECT_EQ(list.ColumnSortDirection(0), Qt::DescendingOrder);
    EXPECT_EQ(Numbers(), QStringList({"3", "2", "1"}));

    // Release dates by their service text: an order without one first when ascending.
    list.LoadOrders({Make({1, "2", "INPROCESS", 1, "20240102000000"}), Make({2, "1", "NEW", 1, ""}),
                     Make({3, "2", "INPROCESS", 1, "20231231235959"})});
    list.SortBy(3, Qt::AscendingOrder);
    EXPECT_EQ(Numbers(), QStringList({"2", "3", "1"}));
    // Row 2 holds order 1 after the sort. The tag carries the service's text for the date, which
    // sorts by time because its digits run from year to second; the cell text is the form shown to
    // the user.
    EXPECT_EQ(list.CellTag(2, 3), QStringLiteral("20240102000000"));
    EXPECT_EQ(list.CellText(0, 3), QStringLiteral("-"));
}

TEST_F(OrderList, ANewOrderGoesOnTopSelected)
{
    list.LoadOrders({Make({1, "1", "NEW", 3}), Make({2, "1", "NEW", 1})});
    list.SortBy(2, Qt::AscendingOrder);
    QSignalSpy selected(&list, &OrderListBox::Order_Selected);
    // A null order is ignored: no row, no announcement.
    list.InsertNewOrder(nullptr);
    EXPECT_EQ(selected.size(), 0);
    EXPECT_EQ(list.RowCount(), 2);

    // Quantity 2 lies between the two listed orders (1 and 3), so a sorted insert would put this
    // order in the middle. Landing in row 0 shows that inserting does not sort.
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
    // Sorting again by the same column puts everything in place: quantities 1, 2, 2, 3 give the
    // numbers 2, 3, 3, 1.
    list.SortBy(2, Qt::AscendingOrder);
    EXPECT_EQ(Numbers(), QStringList({"2", "3", "3", "1"})) << "until the next sort";
}

// An update finds its row by the order's identifier. It then rewrites the row where it stands or,
// for a finished order, removes it. The rows start as 3, 2, 1 with 2 selected.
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
    // The row keeps its place although 11 would come first in a descending sort: an update does
    // not sort again. The later check for 2, 11 depends on this as well.
    EXPECT_EQ(list.CellText(2, 0), QStringLiteral("11"));
    EXPECT_EQ(list.RowOrder(2), renamed);

    list.Order_Update(two);
    ASSERT_EQ(selected.size(), 1) << "the selected row announces itself again";
    EXPECT_EQ(Announced(selected, 0), two);

    // Finished: the row goes and the selection is none, even though another row was selected.
    selected.clear();
    // LoadOrders does list a finished order, as the test of visible states shows; only an update
    // to that state takes the row away.
    list.Order_Update(Make({3, "6", "FINISH"}, three->OrderID()->Text()));
    EXPECT_EQ(Numbers(), QStringList({"2", "11"}));
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(Announced(selected, 0), nullptr);
    EXPECT_EQ(list.SelectedOrder(), nullptr);
}

// Counts the announcements of each way to select. Listeners must cope with hearing of the same
// order twice in a row, since outside a load Order_Select sends two signals.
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
    // An identifier with no row still goes through both steps and ends with no order selected.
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

// A row can be written by inserting, updating or loading. All three must give the same texts and
// tags, or a row would change its look depending on how it arrived.
TEST_F(OrderList, RowsAreTheSameWhoeverWritesThem)
{
    for (const bool inHouse : {false, true}) {
        SCOPED_TRACE(inHouse ? "seven columns" : "six columns");
        LogIn("en-US", inHouse ? Globals::kOrvenwaldSallerID : QString());
        // Opening again after the login makes the list take its columns from the new customer.
        list.Open();
        ASSERT_EQ(list.SevenColumns(), inHouse);
        const OrderPtr order = Make({42, "2", "INPROCESS", 17, "20240315083000"});
        // Collects text and tag of each cell in row 0, so the result has two entries per column:
        // 14 for seven columns, 12 for six.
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

// Uses orders fetched from the local service and counts the UpdateOrder requests it logs, so a
// refused action can be told from one that was sent.
TEST_F(OrderList, FinishAndCancelActOnTheSelectedOrderOnTheService)
{
    ASSERT_TRUE(Globals::Customers()->LoadCustomersByUserID(
        WebServices::UserService()->Login("bergmann", kPassword)));
    const QList<OrderPtr> orders = WebServices::OrderService()->GetOrdersByCustomerID(
        QStringLiteral("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c"));
    list.LoadOrders(orders);
    // Looks the row up afresh on each call, since every removal moves the rows below it. The
    // result is -1 when the number is no longer listed.
    const auto rowOf = [&](const char* number) { return int(Numbers().indexOf(QLatin1String(number))); };
    ASSERT_EQ(list.RowCount(), 7);

    list.Order_Finish(); // nothing selected
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());

    QSignalSpy selected(&list, &OrderListBox::Order_Selected);
    list.SetSelectedRowIndex(rowOf("4701"));
    // Selecting the row announced it already; that is dropped so the next count covers only
    // Order_Finish.
    selected.clear();
    list.Order_Finish(); // a new order cannot be finished
    EXPECT_EQ(list.RowCount(), 7);
    ASSERT_EQ(selected.size(), 1) << "the row is rewritten and announced again";
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());

    list.Order_Storno();
    EXPECT_EQ(rowOf("4701"), -1);
    // Cancelling sends two updates, and finishing order 4703 below sends two more. That is why the
    // total there is 4 and index 2 is the first request of the finish. The row count falls from 7
    // to 5, one row for each action.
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

// The expected values fit y / 15 - 1, cut toward zero: 45 gives 2, and 1500 gives 99 although only
// five rows exist. The index is therefore not limited to the rows, and a caller must check it
// against the row count before using it.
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

// Works on bare rows with only the compared key filled in. Numbers and texts are held in separate
// arrays, both indexed by column.
TEST(OrderSortProxyKeys, EqualKeysAreEqualAndQuantitiesAreNumbers)
{
    OrderListRow a, b;
    const int quantity = static_cast<int>(OrderColumn::Quantity);
    a.sortNumbers[size_t(quantity)] = 999999;
    b.sortNumbers[size_t(quantity)] = 1000000;
    EXPECT_TRUE(OrderSortProxy::KeyLess(a, b, quantity));
    EXPECT_FALSE(OrderSortProxy::KeyLess(b, a, quantity));
    // Sorting needs a strict ordering, where no row is less than itself; answering true for equal
    // keys would break that rule.
    EXPECT_FALSE(OrderSortProxy::KeyLess(a, a, quantity)) << "a strict ordering";
    const int name = static_cast<int>(OrderColumn::Name);
    a.sortTexts[size_t(name)] = QStringLiteral("abc");
    b.sortTexts[size_t(name)] = QStringLiteral("abd");
    EXPECT_TRUE(OrderSortProxy::KeyLess(a, b, name));
}

TEST_F(OrderList, TheComparatorIsThreeWay)
{
    const int quantity = static_cast<int>(OrderColumn::Quantity);
    const int release = static_cast<int>(OrderColumn::ReleaseDate);
    // Each case is compared both ways, and the swapped call must give the negated result. The role
    // is the column whose key is compared, and the name appears only in failure messages.
    const struct {
        const char* name;
        OrderValues a;
        OrderValues b;
        int role;
        int expected;
    } cases[] = {
        {"999999 below 1000000", {1, "1", "NEW", 999999}, {2, "1", "NEW", 1000000}, quantity, -1},
        {"1000000 above 999999", {1, "1", "NEW", 1000000}, {2, "1", "NEW", 999999}, quantity, 1},
        {"equal quantities", {1, "1", "NEW", 7}, {2, "1", "NEW", 7}, quantity, 0},
        {"no release date first",
         {1, "1", "NEW", 1, ""},
         {2, "2", "INPROCESS", 1, "20240101000000"},
         release,
         -1},
        {"equal release dates",
         {1, "2", "INPROCESS", 1, "20240101000000"},
         {2, "2", "INPROCESS", 1, "20240101000000"},
         release,
         0},
        {"both without release date", {1, "1", "NEW", 1, ""}, {2, "1", "NEW", 1, ""}, release, 0},
        {"by the service text",
         {1, "2", "INPROCESS", 1, "20231231235959"},
         {2, "2", "INPROCESS", 1, "20240101000000"},
         release,
         -1},
    };
    for (const auto& c : cases) {
        const OrderListRow a = OrderListRow::Write(Make(c.a), false);
        const OrderListRow b = OrderListRow::Write(Make(c.b), false);
        EXPECT_EQ(OrderSortProxy::Compare(a, b, c.role), c.expected) << c.name;
        EXPECT_EQ(OrderSortProxy::Compare(b, a, c.role), -c.expected) << c.name << ", swapped";
    }
    OrderListRow upper, lower;
    const int name = static_cast<int>(OrderColumn::Name);
    upper.sortTexts[size_t(name)] = QStringLiteral("Studio ABC");
    lower.sortTexts[size_t(name)] = QStringLiteral("studio abc");
    EXPECT_EQ(OrderSortProxy::Compare(upper, lower, name), 0) << "texts without regard to case";
}

// Adds a shown window of fixed size, so tests can measure painted pixels and send mouse events at
// known positions.
class OrderListLook : public OrderList {
  protected:
    void SetUp() override
    {
        OrderList::SetUp();
        list.resize(500, 200);
        list.show();
    }
    // Returns the painted colour at half the height of a row, measured from the right edge of a
    // column. The default of 5 pixels keeps clear of the separator, and 1 lands on it. The row is
    // turned into a height by arithmetic alone, so it may lie below the last order, but the list
    // must not be scrolled.
    QColor At(int row, int column, int fromRight = 5)
    {
        const QImage image = list.viewport()->grab().toImage();
        const int x = list.columnViewportPosition(column) + list.columnWidth(column) - fromRight;
        return image.pixelColor(x, row * OrderListBox::kRowHeight + OrderListBox::kRowHeight / 2);
    }
    // The login must come before Open, because the list takes its columns from the customer
    // present at that moment.
    void InHouse(bool yes)
    {
        LogIn("en-US", yes ? Globals::kOrvenwaldSallerID : QString());
        list.Open();
    }
};

TEST_F(OrderListLook, RowsAreStripedWithASeparatorInLightAndDarkMode)
{
    list.LoadOrders({Make({1}), Make({2}), Make({3})});
    ASSERT_EQ(list.SelectedRowIndex(), -1);
    // Even rows are white and odd rows grey. Only rows 0 to 2 hold orders; rows 3 to 5 are empty
    // space that must be painted in the same pattern.
    EXPECT_EQ(At(0, 1), QColor(0xFFFFFF));
    EXPECT_EQ(At(1, 1), QColor(0xF6F6F6));
    EXPECT_EQ(At(2, 1), QColor(0xFFFFFF));
    EXPECT_EQ(At(3, 1), QColor(0xF6F6F6)) << "the stripes go on below the last row";
    EXPECT_EQ(At(4, 2), QColor(0xFFFFFF));
    EXPECT_EQ(At(1, 0, 1), QColor(0xD9D9D9)) << "separator at the right edge of the cell";
    EXPECT_EQ(At(5, 3, 1), QColor(0xD9D9D9));

    list.SetSelectedRowIndex(1);
    EXPECT_NE(At(1, 1), QColor(0xF6F6F6)) << "the selected row shows the highlight";
    EXPECT_EQ(At(0, 1), QColor(0xFFFFFF));

    // The palette belongs to the whole application, so the light one is kept and put back for the
    // tests that follow.
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    QApplication::setPalette(dark);
    // The dark colours are checked only if the changed palette really switches the mode here. The
    // selection is cleared first, since the highlight on row 1 would cover its stripe.
    if (DarkMode::IsDarkMode()) {
        list.SetSelectedRowIndex(-1);
        EXPECT_EQ(At(0, 1), QColor(0x333333));
        EXPECT_EQ(At(1, 1), QColor(0x3F3F3F));
        EXPECT_EQ(At(3, 1), QColor(0x3F3F3F));
        EXPECT_EQ(At(2, 0, 1), QColor(0xD9D9D9)) << "the same grey in dark mode";
    }
    QApplication::setPalette(light);
    if (!DarkMode::IsDarkMode()) {
        EXPECT_EQ(At(0, 1), QColor(0xFFFFFF));
    }
}

// Finds where the text lies by looking for dark pixels in each cell, then compares the free space
// on both sides.
TEST_F(OrderListLook, TheNameIsLeftAlignedAndEveryOtherColumnCentred)
{
    list.resize(900, 200); // room for every text
    for (bool inHouse : {false, true}) {
        SCOPED_TRACE(inHouse ? "seven columns" : "six columns");
        InHouse(inHouse);
        list.LoadOrders({Make({7, "2", "INPROCESS", 3, "20260105080000"})});
        // A selected row would be painted with the highlight, and the search for dark pixels
        // counts on a light background.
        ASSERT_EQ(list.SelectedRowIndex(), -1);
        const QImage image = list.viewport()->grab().toImage();
        const int y0 = 1;
        const int y1 = OrderListBox::kRowHeight - 2;
        for (int column = 0; column < list.model()->columnCount(); ++column) {
            SCOPED_TRACE(column);
            const int cellLeft = list.columnViewportPosition(column);
            const int cellRight = cellLeft + list.columnWidth(column) - 2; // before the separator
            int inkLeft = -1;
            int inkRight = -1;
            for (int x = cellLeft; x < cellRight; ++x)
                for (int y = y0; y <= y1; ++y)
                    if (image.pixelColor(x, y).lightness() < 160) {
                        // The columns of pixels are visited from left to right, so the first hit
                        // fixes the left edge and the last one the right edge.
                        inkLeft = inkLeft < 0 ? x : inkLeft;
                        inkRight = x;
                    }
            ASSERT_GE(inkLeft, 0) << "the cell shows its text";
            const int before = inkLeft - cellLeft;
            const int after = cellRight - inkRight;
            if (column == 1) {
                EXPECT_LE(before, 8);
                EXPECT_GT(after, 100);
            } else {
                // Centring may leave an uneven remainder and glyphs have their own side space, so
                // up to 3 pixels of difference pass: 30 and 32 would, 30 and 34 would not.
                EXPECT_LE(std::abs(before - after), 3) << before << " left, " << after << " right";
            }
        }
    }
}

TEST_F(OrderListLook, TheInHouseSellersNumbersLookLikeLinks)
{
    InHouse(true);
    list.LoadOrders({Make({1}), Make({2})});
    auto* delegate = qobject_cast<OrderListDelegate*>(list.itemDelegate());
    ASSERT_NE(delegate, nullptr);
    for (int row : {0, 1}) {
        const QStyleOptionViewItem number = delegate->StyleFor({}, list.model()->index(row, 0));
        EXPECT_TRUE(number.font.underline());
        EXPECT_EQ(number.palette.color(QPalette::Text), QColor(0x0000AA));
    }
    // Only the number column is underlined; the name in the same row is not.
    EXPECT_FALSE(delegate->StyleFor({}, list.model()->index(0, 1)).font.underline());

    InHouse(false);
    // The same delegate is asked again after the customer changed, so the link look must follow
    // the current customer and not be fixed when the delegate is made.
    const QStyleOptionViewItem plain = delegate->StyleFor({}, list.model()->index(0, 0));
    EXPECT_FALSE(plain.font.underline());
    EXPECT_NE(plain.palette.color(QPalette::Text), QColor(0x0000AA));
}

TEST_F(OrderListLook, ADoubleClickActsByThePressPositionAndTheStatus)
{
    FakeBrowserOpener browser;
    InHouse(true);
    const QString readyID = Globals::NewGuid();
    // Row 0 is the ready order 2 and row 1 is order 1 in production, by the descending sort. The
    // clicks below rely on these places.
    list.LoadOrders({Make({2, "4", "READY"}, readyID), Make({1, "2", "INPROCESS"})});
    ASSERT_EQ(list.RowOrder(0)->Status(), QStringLiteral("READY"));
    QSignalSpy open(&list, &OrderListBox::Order_DoubleClick);
    QSignalSpy deliver(&list, &OrderListBox::Order_ChangeRequestedDeliver);
    // An x of 20 falls in the number column and 200 beyond it, which decides between the browser
    // and the two signals for the in-house seller.
    const auto doubleClick = [&](int row, int x) {
        const int y = list.rowViewportPosition(row) + OrderListBox::kRowHeight / 2;
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(x, y));
    };

    doubleClick(0, 20);
    EXPECT_EQ(list.MouseDownX(), 20 + list.viewport()->x()) << "x within the list";
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0].toString(),
              QStringLiteral("https://jobs.orvenwald.com/Seller.aspx?orderID=") + readyID);
    EXPECT_TRUE(open.isEmpty());

    doubleClick(0, 200);
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0][0].value<OrderPtr>(), list.RowOrder(0));
    // Away from the number the status decides: the ready order is opened, while the one in
    // production asks for a new delivery date.
    doubleClick(1, 200);
    ASSERT_EQ(deliver.size(), 1);
    EXPECT_EQ(deliver[0][0].value<OrderPtr>(), list.RowOrder(1));
    {
        // The flag is raised only for this block, so the clicks after it act again.
        ScopedFlag busy(Globals::Working);
        doubleClick(0, 200);
        doubleClick(0, 20);
    }
    EXPECT_EQ(open.size(), 1) << "nothing while the list loads";
    EXPECT_EQ(browser.opened.size(), 1);

    // The orders are not loaded again, and the clicks below still find them: opening the list anew
    // keeps its rows. For this customer the number is no link, so a click at 20 on the ready row
    // opens the order like any other cell.
    InHouse(false);
    doubleClick(1, 20);
    EXPECT_EQ(deliver.size(), 1) << "others cannot change the date of an order in production";
    doubleClick(0, 20);
    EXPECT_EQ(open.size(), 2);
    EXPECT_EQ(browser.opened.size(), 1);
}

// The date columns keep their designed width; the widest date of each language is drawn
// whole, or ends in an ellipsis where the column cannot hold it (the tool tip holds it whole).
TEST_F(OrderListLook, TheWidestDateOfEachLanguageIsWholeOrEndsInAnEllipsis)
{
    const QLocale before;
    const QFontMetrics metrics(list.font());
    // Seven columns have one more column before the dates, which moves the release date from index
    // 3 to 4.
    const int release = list.model()->columnCount() == 7 ? 4 : 3;
    for (const char* name : {"C", "de_DE", "de_CH", "en_US", "en_GB", "pt_PT", "pt_BR"}) {
        SCOPED_TRACE(name);
        // The display text follows the default locale, so it must be set before any width is
        // measured.
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        // The widest local date and time of a year in the list's font.
        CustomDateTime widest;
        int most = -1;
        // Tries 365 days with four times each. The times matter because a 12-hour notation
        // shortens some of them: 20:48 becomes 8:48, while 12:58 keeps both digits of its hour.
        // Starting from -1 makes the first value count, and on a tie the earlier one stays.
        for (QDate day(2026, 1, 1); day.year() == 2026; day = day.addDays(1)) {
            for (const QTime& time : {QTime(23, 58, 58), QTime(20, 48, 48), QTime(12, 58, 58), QTime(9, 8, 8)}) {
                const CustomDateTime value(day, time);
                const int width = metrics.horizontalAdvance(value.DateTimeDisplayString());
                if (width > most) {
                    most = width;
                    widest = value;
                }
            }
        }
        // The list expects the service's form of a date, so the offset is taken out before
        // writing. The check of the cell text below confirms that the way back gives the date that
        // was measured. The bytes are held in a variable because the order values only point to
        // them.
        const QByteArray text = widest.RemoveGTMOffset().ToDBDateTimeString().toLatin1();
        list.LoadOrders({Make({1, "2", "INPROCESS", 1, text.constData(), text.constData()})});
        ASSERT_EQ(list.RowCount(), 1);
        ASSERT_EQ(list.CellText(0, release), widest.DateTimeDisplayString());
        EXPECT_EQ(list.columnWidth(release), 100);
        EXPECT_EQ(list.columnWidth(release + 1), 100);
        const QStringList cut = vt::test::CutCells(&list, {release, release + 1});
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(list.model()->index(0, release).data(Qt::ToolTipRole).toString(),
                  widest.DateTimeDisplayString());
    }
    QLocale::setDefault(before);
}

// Places the list inside a page, because a drag reports a position and size for the dragged row.
// Then it checks that the row under the pointer is updated by the wheel and reset to -1 on
// leaving.
TEST_F(OrderListLook, ADraggedReadyRowAnnouncesItsRectangleAndTheWheelAndExitFollowThePointer)
{
    QWidget page;
    list.setParent(&page);
    list.setGeometry(0, 30, 700, 245);
    page.show();
    list.LoadOrders({Make({2, "4", "READY"}), Make({1})});
    QSignalSpy drag(&list, &OrderListBox::Order_Drag);
    list.SetSelectedRowIndex(1);
    list.DragRow();
    EXPECT_TRUE(drag.isEmpty()) << "a NEW row is not dragged";
    list.SetSelectedRowIndex(0);
    list.DragRow();
    ASSERT_EQ(drag.size(), 1);
    // The signal's second argument is the rectangle; the first is not checked here.
    EXPECT_EQ(drag[0][1].value<DragItemPosition>(), (DragItemPosition{6, 17, 678, 15}));

    // A delta of -120 is one notch of a usual wheel, turned toward the user.
    QWheelEvent wheel(QPointF(50, 40), list.viewport()->mapToGlobal(QPointF(50, 40)), {}, {0, -120},
                      Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &wheel);
    EXPECT_GT(list.RowIndex(), 0) << "the row under the pointer";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&list, &leave);
    EXPECT_EQ(list.RowIndex(), -1);
    // The list is a member of the fixture, not created with new. It must leave the page before the
    // page is destroyed, since a QWidget deletes its children.
    list.setParent(nullptr);
}

} // namespace
