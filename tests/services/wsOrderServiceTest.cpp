/*
 * Drives the order client through the fixture's local service: lists, searches, single orders,
 * creation, updates and the server's time. A test prepares the service's data or injects a reply
 * for one action, makes the call, and then checks the result, the request that was sent or the
 * data the service now holds. An empty list, a 0 or a false can't tell a refusal from a lost
 * connection, so several tests also read the outcome of the call. The preference, the installed
 * order service and the base URL are program-wide, so the order in which they are set and reset
 * matters.
 */
#include "services/wsOrderService.h"
#include "model/CustomDateTime.h"
#include "model/OrderOperationResponse.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "settings/SharedPreferences.h"
#include "support/LoopbackPort.h"
#include "support/wsServiceFixture.h"

#include <QSet>

#include <optional>
#include <stdexcept>

namespace {

class wsOrderServiceTest : public wsServiceFixture {
  protected:
    void TearDown() override
    {
        // The preference outlives the test that changed it. The tests that expect 15 delivered
        // days count on 14 here, so it is put back whichever test ran.
        SharedPreferences().SetFinishJobList(14);
        wsServiceFixture::TearDown();
    }

    wsOrderService client;
};

TEST(wsOrderServiceDeliveredDays, FollowsThePreferenceWithinAMonth)
{
    // The samples from -1 to 30 go out plus one: 14 gives 15, and -1 gives 0. The others, 31, -2
    // and the two huge values, fall back to 15. The range has to be judged in 64 bits: 2 to the
    // power of 40 cut to 32 bits is 0, which would wrongly give 1.
    const struct {
        qint64 preference;
        int sent;
    } cases[] = {
        {14, 15},
        {30, 31},
        {31, 15},
        {-1, 0},
        {-2, 15},
        {0, 1},
        {qint64(1) << 40, 15},
        {-(qint64(1) << 40), 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wsOrderService::DeliveredDays(c.preference), c.sent) << c.preference;
}

TEST_F(wsOrderServiceTest, OrderListOfACustomerBecomesOrders)
{
    const QList<OrderPtr> orders = client.GetOrdersByCustomerID(kBergmann);
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    // An ASSERT, because first, last and the index below need the list to be filled.
    ASSERT_EQ(orders.size(), 7);
    // Reply order is kept (the service sends the newest number first).
    EXPECT_EQ(orders.first()->Number()->Text(), "4707");
    EXPECT_EQ(orders.last()->Number()->Text(), "4701");
    QSet<QString> words;
    for (const OrderPtr& o : orders) {
        EXPECT_TRUE(o->IsPersistend());
        words.insert(o->Status());
    }
    // Seven orders give six words, so two of them share a state; a set is compared because only
    // the states that occur matter.
    EXPECT_EQ(words, QSet<QString>({"NEW", "INPROCESS", "READY", "PARTIAL", "FINISH", "STORNO"}));
    // Operation records arrive with the order.
    const OrderPtr inProcess = orders[5];
    // The numbers run down from 4707 to 4701, so index 5 is order 4702, the one that the search
    // for möbel finds as well.
    EXPECT_EQ(inProcess->Name()->Text(), "Katalog Möbel Herbst");
    EXPECT_EQ(inProcess->OperationResponseList().size(), 1);

    const auto requests = Requests("GetOrdersByCustomerID");
    ASSERT_EQ(requests.size(), 1);
    // The default preference of 14 days is sent as 15, as DeliveredDays works it out.
    EXPECT_TRUE(requests[0].body.contains("<deliveredDays xsi:type=\"xsd:int\">15</deliveredDays>"));
    EXPECT_TRUE(requests[0].body.contains("<sortOrder xsi:type=\"xsd:int\">17</sortOrder>"));
}

TEST_F(wsOrderServiceTest, ChangedPreferenceAppliesToTheNextLoad)
{
    // The same client loads twice, so a preference read once and kept would show up in the second
    // request. -1 is sent as 0 and 30 as 31.
    SharedPreferences().SetFinishJobList(-1);
    client.GetOrdersByCustomerID(kBergmann);
    SharedPreferences().SetFinishJobList(30);
    client.GetOrdersByCustomerID(kBergmann);
    const auto requests = Requests("GetOrdersByCustomerID");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[0].body.contains("<deliveredDays xsi:type=\"xsd:int\">0</deliveredDays>"));
    EXPECT_TRUE(requests[1].body.contains("<deliveredDays xsi:type=\"xsd:int\">31</deliveredDays>"));
}

TEST_F(wsOrderServiceTest, SearchFindsByNameAndNumber)
{
    // The caller supplies the percent signs as wildcards. The lower-case text finds "Katalog Möbel
    // Herbst", so case is ignored for the umlaut too.
    const QList<OrderPtr> byName = client.GetOrdersBySearchStringCustomerID("%möbel%", kBergmann);
    ASSERT_EQ(byName.size(), 1);
    EXPECT_EQ(byName[0]->Number()->Text(), "4702");
    // This matches the numbers 4701 to 4707, so the search covers the number as well as the name.
    EXPECT_EQ(client.GetOrdersBySearchStringCustomerID("%470%", kBergmann).size(), 7);
    EXPECT_TRUE(client.GetOrdersBySearchStringCustomerID("%nothing like it%", kBergmann).isEmpty());
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

TEST_F(wsOrderServiceTest, ListReadsOnlyOrderChildren)
{
    // The Customer child is passed over and the lower-case order is taken, because element names
    // are compared without regard to case: three children, two orders.
    Service().Inject(Reply("GetOrdersByCustomerID", "<Order><Number>1</Number></Order><Customer><UID>x</UID>"
                                                    "</Customer><order><Number>2</Number></order>"));
    const QList<OrderPtr> orders = client.GetOrdersByCustomerID(kBergmann);
    ASSERT_EQ(orders.size(), 2);
    EXPECT_EQ(orders[0]->Number()->Text(), "1");
    EXPECT_EQ(orders[1]->Number()->Text(), "2");
}

TEST_F(wsOrderServiceTest, ListFailuresGiveAnEmptyList)
{
    // The returned list has no room for an error, so a fault, broken XML, an HTTP error and a
    // result without order elements all come out empty. Where the reply breaks off after a
    // complete order, that order is not handed out either.
    const QList<FakeInjection> failures = {
        FakeInjection::Fault("database down"),
        FakeInjection::Fault("database down", "env:Server", "env", 200, true),
        FakeInjection::Malformed(),
        FakeInjection::HttpError(500),
        Reply("GetOrdersBySearchStringCustomerID", ""),
        Reply("GetOrdersBySearchStringCustomerID", "just text"),
        Reply("GetOrdersBySearchStringCustomerID", "<Order><Number>1</Number></Order><Order>"),
        // Nested deeper than the DOM can free without running out of stack.
        Reply("GetOrdersBySearchStringCustomerID",
              "<Order>" + QString("<a>").repeated(200000) + QString("</a>").repeated(200000) + "</Order>"),
    };
    for (const FakeInjection& failure : failures) {
        Service().ClearInjections();
        // Most of these replies name no action of their own; For ties each one to the search.
        Service().Inject(For(failure, "GetOrdersBySearchStringCustomerID"));
        // The message is cut to 200 characters because the deeply nested reply runs to about 1.4
        // million.
        EXPECT_TRUE(client.GetOrdersBySearchStringCustomerID("%a%", kBergmann).isEmpty())
            << failure.body.left(200).toStdString();
    }
}

TEST_F(wsOrderServiceTest, SingleOrderReadsTheTemplate)
{
    // The customer record names its template order in BaseOrderID, and the client reads it with
    // the same call as any other order.
    const QString templateId = Read<QString>(
        [](FakeData& d) { return d.Customer("3f2b8c1e-6a4d-4e7f-9b0c-1d2e3f4a5b6c")->Get("BaseOrderID"); });
    const OrderPtr order = client.GetOrderByID(templateId).Value();
    ASSERT_TRUE(order);
    EXPECT_EQ(order->OrderID()->Text(), templateId);
    EXPECT_TRUE(order->Clipping());
    EXPECT_EQ(order->TradeNameID()->Text(), "3");

    // Nothing known under that identifier: an order with its defaults, not null.
    const LookupAnswer<OrderPtr> none = client.GetOrderByID("11111111-2222-3333-4444-555555555555");
    ASSERT_FALSE(none.Failed());
    const OrderPtr unknown = none.Value();
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->Name()->Text(), QString());
    // Value is not null in either case, so this flag is what tells an order filled with defaults
    // from one the service holds.
    EXPECT_FALSE(unknown->IsPersistend());

    // A call that failed is no order, and none that is missing: the failure with its cause.
    Service().Inject(For(FakeInjection::Fault("gone"), "GetOrderByID"));
    const LookupAnswer<OrderPtr> failed = client.GetOrderByID(templateId);
    ASSERT_TRUE(failed.Failed());
    // Reading the value of a failed answer throws, so a caller can't mistake the failure for the
    // default order above.
    EXPECT_THROW((void)failed.Value(), std::logic_error);
    EXPECT_EQ(failed.Outcome().fault, QStringLiteral("gone"));
}

// Every read that shows an order settles what a change of it still owes: the order by its ID, the
// customer's whole list and a search each send an owed value once, where the service lacks it, and
// a second read sends nothing.
TEST_F(wsOrderServiceTest, EveryReadThatShowsAnOrderSendsWhatItsChangeStillOwes)
{
    // The program's one order service, which sends what is owed.
    const auto service = std::make_shared<wsOrderService>();
    // The fixture's own client is not used in this test: the reads go through the same object that
    // is installed here.
    WebServices::SetOrderService(service);
    enum class Way { ByID, WholeList, Search };
    const struct {
        const char* what;
        Way way;
    } ways[] = {
        {"the order by its ID", Way::ByID}, {"the whole list", Way::WholeList}, {"a search", Way::Search}};
    // The results are dropped, since only what a read sends on the side matters. All three ways
    // show the same order: the one that the search finds is also in the customer's whole list.
    const auto read = [&](Way way, const QString& orderID) {
        switch (way) {
        case Way::ByID:
            (void)service->GetOrderByID(orderID);
            break;
        case Way::WholeList:
            (void)service->GetOrdersByCustomerID(kBergmann);
            break;
        case Way::Search:
            (void)service->GetOrdersBySearchStringCustomerID("%möbel%", kBergmann);
            break;
        }
    };
    // Numbers the owed text, "Owed 1" to "Owed 3". With the same text each time, the service would
    // already hold the value in the second round, and nothing would be sent.
    int round = 0;
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        // This search runs before the doubt is added, so it has nothing of this round to settle.
        const QList<OrderPtr> orders = service->GetOrdersBySearchStringCustomerID("%möbel%", kBergmann);
        ASSERT_EQ(orders.size(), 1);
        const OrderPtr order = orders[0];
        const QString orderID = order->OrderID()->Text();
        const QString info = QStringLiteral("Owed %1").arg(++round);
        // A change whose commit point the service holds and that still owes the info.
        OrderDoubts::Doubt owes;
        owes.kind = OrderDoubts::Kind::Update;
        owes.orderID = orderID;
        owes.customerID = order->CustomerID()->Text();
        // Pairs of a property name, as UpdateOrder takes it, and the value still to be sent.
        owes.owed = {{QStringLiteral("Info"), info}};
        owes.held = true;
        OrderDoubts::Add(owes);
        // Emptied right before the read, so that the one UpdateOrder counted below belongs to this
        // read and not to the preparation.
        Service().ClearLog();
        read(w.way, orderID);
        const auto updates = Requests("UpdateOrder");
        ASSERT_EQ(updates.size(), 1) << "the owed value, once";
        EXPECT_TRUE(updates[0].body.contains(info.toUtf8()));
        // The request alone would not show that the service accepted the value, so the stored
        // record is checked too.
        EXPECT_EQ(Read<QString>([&](FakeData& d) { return d.Order(orderID)->Get("Info"); }), info);

        Service().ClearLog();
        read(w.way, orderID);
        EXPECT_TRUE(Requests("UpdateOrder").isEmpty()) << "settled: nothing more";
    }
}

TEST_F(wsOrderServiceTest, CreateOrderNumbersTheOrderAndMakesItsFolder)
{
    // The test sets no OrderID, yet at the end the order's own must equal the stored one. So the
    // object has to carry the identifier after the call, without being read again.
    auto order = std::make_shared<Order>();
    order->CustomerID()->SetValue(kBergmann);
    order->Name()->SetValue("Neue Kollektion");
    order->CreatedByID()->SetValue(kBergmannUser);
    const int number = client.CreateOrder(order);
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    // The service assigns the number and returns it as the result of the call; the folder checked
    // below is named after it.
    EXPECT_EQ(number, 4801);

    const auto requests = Requests("CreateOrder");
    ASSERT_EQ(requests.size(), 1);
    // This pins the order of the parameters as well: the order element closes directly before the
    // flag, which is false for an ordinary order.
    EXPECT_TRUE(requests[0].body.contains("</order><baseOrder xsi:type=\"xsd:bool\">false</baseOrder>"));

    wsFileTransferService files;
    // IsYes throws if the call failed, so a lost connection can't look like a folder that was not
    // made.
    EXPECT_TRUE(files.FileExists(kBergmann, "NEW\\4801\\4801_BFG").IsYes());
    const QList<OrderPtr> orders = client.GetOrdersBySearchStringCustomerID("%Neue Kollektion%", kBergmann);
    ASSERT_EQ(orders.size(), 1);
    EXPECT_EQ(orders[0]->OrderID()->Text(), order->OrderID()->Text());
    EXPECT_EQ(orders[0]->Status(), "NEW");
}

TEST_F(wsOrderServiceTest, CreateOrderFailures)
{
    // Without an order the client answers -1 by itself and sends nothing; the log is emptied first
    // so that this can be seen.
    Service().ClearLog();
    EXPECT_EQ(client.CreateOrder(nullptr), -1);
    EXPECT_TRUE(Service().Log().isEmpty());

    auto order = std::make_shared<Order>();
    order->CustomerID()->SetValue(kBergmann);
    order->Name()->SetValue("x");
    // How the call ended tells the service's own "no" (0 or less, or its fault) from an answer
    // that holds no number at all, after which the order may have been made all the same.
    using Kind = CallOutcome::Kind;
    // The number alone is ambiguous: 0 comes from a fault, from an unreadable reply and from a
    // service that said 0. For example, 0.5 is cut to 0 and is Done, while 2147483648, one more
    // than an int can hold, gives 0 as Unreadable.
    const struct {
        FakeInjection reply;
        int number;
        Kind kind;
    } cases[] = {
        {FakeInjection::Fault("no"), 0, Kind::Error},
        {FakeInjection::Malformed(), 0, Kind::Unreadable},
        {Reply("CreateOrder", "57"), 57, Kind::Done},
        {Reply("CreateOrder", "12.7"), 12, Kind::Done},
        {Reply("CreateOrder", "0"), 0, Kind::Done},
        {Reply("CreateOrder", "0.5"), 0, Kind::Done},
        {Reply("CreateOrder", "no number"), 0, Kind::Unreadable},
        {Reply("CreateOrder", ""), 0, Kind::Unreadable},
        {Reply("CreateOrder", "99999999999999"), 0, Kind::Unreadable},
        // The leading number, its whole part; one no order can have is no number.
        {Reply("CreateOrder", "57 new"), 57, Kind::Done},
        {Reply("CreateOrder", " 1e3"), 1000, Kind::Done},
        {Reply("CreateOrder", "-3"), -3, Kind::Done},
        {Reply("CreateOrder", "2147483647"), 2147483647, Kind::Done},
        {Reply("CreateOrder", "2147483648"), 0, Kind::Unreadable},
        {Reply("CreateOrder", "-2147483649"), 0, Kind::Unreadable},
        {Reply("CreateOrder", "9223372036854775808"), 0, Kind::Unreadable},
        {Reply("CreateOrder", "1e400"), 0, Kind::Unreadable},
    };
    for (const auto& c : cases) {
        Service().ClearInjections();
        Service().Inject(For(c.reply, "CreateOrder"));
        EXPECT_EQ(client.CreateOrder(order), c.number) << c.reply.body.toStdString();
        // The client keeps only the outcome of its latest call, so it has to be read before the
        // next round.
        EXPECT_EQ(client.LastOutcome().kind, c.kind) << c.reply.body.toStdString();
    }
}

TEST_F(wsOrderServiceTest, ServerTimeOnlyForAValidTime)
{
    // With the override the service answers this exact text, and turning the parsed time back into
    // text must give the same fourteen digits.
    local->WithData([](FakeData& d) { d.serverTimeOverride = "20231211075629"; });
    const CustomDateTimePtr time = client.GetServerUTCTime();
    ASSERT_TRUE(time);
    EXPECT_EQ(time->ToDBDateTimeString(), "20231211075629");

    // In turn: nothing, the first day of the year 1, thirteen digits, month 13, a letter as the
    // last character and a leading blank. Parsing has to be strict, for a lenient reader could
    // take some of these as times.
    for (const QString& bad : QStringList{"", "00010101000000", "2023121107562", "20231311075629",
                                          "2023121107562x", " 20231211075629"}) {
        local->WithData([&](FakeData& d) { d.serverTimeOverride = bad; });
        EXPECT_EQ(client.GetServerUTCTime(), nullptr) << bad.toStdString();
    }
    // Without the override the service answers with a valid time again, so the null below can come
    // only from the 502.
    local->WithData([](FakeData& d) { d.serverTimeOverride.reset(); });
    Service().Inject(For(FakeInjection::HttpError(502), "GetServerUTCTime"));
    EXPECT_EQ(client.GetServerUTCTime(), nullptr);
}

TEST_F(wsOrderServiceTest, UpdateOrderTellsWhetherTheServiceTookIt)
{
    // UpdateOrder takes the identifier, so the order is looked up by its visible number first.
    const QString orderId = Read<QString>([](FakeData& d) {
        for (const auto& o : d.orders)
            if (o.Get("Number") == "4703")
                return o.Get("OrderID");
        return QString();
    });
    EXPECT_TRUE(client.UpdateOrder(orderId, "ProductionFinish", "20240102030405"));
    EXPECT_TRUE(client.UpdateOrder(orderId, "ProductionFinishBy", kBergmannUser));
    // An empty value is an update like any other: it clears the property and is sent, not skipped.
    EXPECT_TRUE(client.UpdateOrder(orderId, "Info", ""));
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    // The request calls the property ProductionFinish, while the record keeps it as
    // StrProductionFinish. The record's name is not accepted in a request, as the first refusal
    // below shows.
    EXPECT_EQ(Read<QString>([&](FakeData& d) { return d.Order(orderId)->Get("StrProductionFinish"); }),
              "20240102030405");

    const auto requests = Requests("UpdateOrder");
    ASSERT_EQ(requests.size(), 3);
    // The third request is the one with the empty value. Both spellings of an empty element are
    // accepted, since they mean the same in XML.
    EXPECT_TRUE(
        requests[2].body.contains("<orderID xsi:type=\"xsd:string\">" + orderId.toUtf8() +
                                  "</orderID><propertyName xsi:type=\"xsd:string\">Info</propertyName>"
                                  "<propertyValue xsi:type=\"xsd:string\"></propertyValue>") ||
        requests[2].body.contains("<propertyValue xsi:type=\"xsd:string\"/>"));

    EXPECT_FALSE(client.UpdateOrder(orderId, "StrProductionFinish", "20240102030405")); // unknown name
    EXPECT_FALSE(client.UpdateOrder(orderId, "ProductionFinish", "yesterday"));
    // The request itself is valid this time, so the false can come only from the status 500.
    Service().Inject(For(FakeInjection::HttpError(500), "UpdateOrder"));
    EXPECT_FALSE(client.UpdateOrder(orderId, "Info", "x"));
}

// Each answer to a call against the outcome the call carries to the window: a fault (whatever
// its HTTP status) and an error page of the service or a gateway are the service's error, a page
// that is not SOAP with status 200 is an answer that cannot be read, a dropped connection and no
// service are failures to reach it, and the next call that goes through is done. A change the
// service made whose answer was lost on the way is a failure to reach it as well: only the
// service, read again, can tell that it holds the change.
TEST_F(wsOrderServiceTest, EachAnswerOfAChangeCarriesItsOutcome)
{
    const QString orderId = Read<QString>([](FakeData& d) {
        for (const auto& o : d.orders)
            if (o.Get("Number") == "4703")
                return o.Get("OrderID");
        return QString();
    });
    const int closedPort = vt::test::FreeLoopbackPort();
    ASSERT_NE(closedPort, 0);
    FakeInjection notSoap = FakeInjection::Raw("<html><body>Welcome to the network</body></html>");
    notSoap.contentType = "text/html";
    using Kind = CallOutcome::Kind;
    // To the client a stored change and a lost one can look the same: the plain dropped connection
    // and the one after storing both give NotReached with status 200. Only the column stored,
    // checked against the service's data, sets them apart. A connection closed with no answer has
    // status 0, because not even a header arrived.
    const struct {
        const char* what;
        std::optional<FakeInjection> answer; // none: nothing listens
        Kind kind;
        qint64 status;
        QString fault;
        // Defaults to false, so only the last two rows, where the service does its work before the
        // answer is lost, set it.
        bool stored = false; // the service holds the change
    } cases[] = {
        {"no service", std::nullopt, Kind::NotReached, 0, {}},
        {"a dropped connection", FakeInjection::Drop(), Kind::NotReached, 200, {}},
        {"a gateway's 503", FakeInjection::HttpError(503), Kind::Error, 503, {}},
        {"500 with a fault",
         FakeInjection::Fault("Server was unable to process request.", "soap:Server", "soap", 500),
         Kind::Error, 500, "Server was unable to process request."},
        {"200 with a fault", FakeInjection::Fault("refused"), Kind::Error, 200, "refused"},
        {"a page that is not SOAP", notSoap, Kind::Unreadable, 200, {}},
        {"stored, then the connection dropped", FakeInjection::AnswerLost(), Kind::NotReached, 200, {}, true},
        {"stored, then the connection closed with no answer",
         FakeInjection::AnswerLost(true),
         Kind::NotReached,
         0,
         {},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied in each round. Otherwise the date stored by the row before the last would still
        // be there, and the last row would pass even if its own change had not been stored. The
        // lambda returns true only because Read hands back a value.
        Read<bool>([&](FakeData& d) {
            d.Order(orderId)->Set("StrProductionFinish", "");
            return true;
        });
        // With no answer to inject, the client is sent to the port where nothing listens.
        if (c.answer)
            Service().Inject(For(*c.answer, "UpdateOrder"));
        else
            WebServices::SetWebServiceBaseURL(QStringLiteral("https://127.0.0.1:%1/").arg(closedPort));
        EXPECT_FALSE(client.UpdateOrder(orderId, "ProductionFinish", "20240102030405"));
        // Taken as a copy, because the call for the server's time below replaces the client's last
        // outcome.
        const CallOutcome outcome = client.LastOutcome();
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.httpStatus, c.status);
        EXPECT_EQ(outcome.fault, c.fault);
        // The address is filled in for each way of failing, even when nothing listens. Only its
        // start is compared, since the port changes from run to run.
        EXPECT_TRUE(outcome.address.startsWith("https://127.0.0.1:")) << outcome.address.toStdString();
        // Reads the service's data directly and not through the client, so the last outcome stays
        // untouched and the check doesn't depend on the connection under test.
        EXPECT_EQ(Read<QString>([&](FakeData& d) { return d.Order(orderId)->Get("StrProductionFinish"); }),
                  c.stored ? QStringLiteral("20240102030405") : QString());
        // Both are put back before the next call, which has to reach the local service to show
        // that the old failure is gone.
        Service().ClearInjections();
        WebServices::SetWebServiceBaseURL(local->BaseUrl());
        // The next call that goes through says nothing of the one before.
        ASSERT_TRUE(client.GetServerUTCTime());
        EXPECT_EQ(client.LastOutcome().kind, Kind::Done);
    }
}

} // namespace
