/*
 * Tests the local service that the client tests run against, since their results are worth only as
 * much as its strictness and its sample data. One test bypasses the client classes, sends
 * malformed requests through SoapMethod_ and expects each to fail without a trace in the data. The
 * other reads the sample records directly and checks that they cover the order states, the
 * languages and the folders that belong to an order.
 */
#include "services/SoapMethod_.h"
#include "support/wsServiceFixture.h"

#include <QDomDocument>
#include <QSet>

namespace {

// The local service refuses what a correct client never sends, so client faults show up.
class wsLocalServiceTest : public wsServiceFixture {
  protected:
    // The params function adds the parameters in the order in which they are sent, which matters
    // because the service refuses a wrong order. False means that the call didn't succeed; the
    // cause is not told.
    bool Call(const QString& page, const QString& action, const std::function<void(SoapMethod_&)>& params)
    {
        SoapMethod_ call(local->BaseUrl() + page);
        params(call);
        return call.Invoke(action);
    }
};

TEST_F(wsLocalServiceTest, RefusesMalformedRequests)
{
    // An existing order, so the UpdateOrder cases can't fail merely because the order is unknown.
    const QString order = Read<QString>([](FakeData& d) { return d.orders.last().Get("OrderID"); });
    QDomDocument doc;
    // Three properties are present, with a new GUID as OrderID and the customer's identifier in
    // the other two. What is left to refuse is that the rest are missing.
    QDomElement partial = doc.createElement("order");
    for (const char* name : {"OrderID", "CustomerID", "Name"}) {
        QDomElement e = doc.createElement(name);
        e.appendChild(doc.createTextNode(name == QLatin1String("OrderID") ? FakeData::NewGuid() : kBergmann));
        partial.appendChild(e);
    }
    const struct {
        const char* what;
        QString page;
        QString action;
        std::function<void(SoapMethod_&)> params;
    } cases[] = {
        {"a property name the client never sends", "OrderServices.asmx", "UpdateOrder",
         [&](SoapMethod_& c) {
             c.Parameter("orderID", order);
             c.Parameter("propertyName", "OrderID");
             c.Parameter("propertyValue", FakeData::NewGuid());
         }},
        {"a date that is no service time", "OrderServices.asmx", "UpdateOrder",
         [&](SoapMethod_& c) {
             c.Parameter("orderID", order);
             c.Parameter("propertyName", "Storno");
             // Service times are fourteen digits, such as 20240102030405, so a date with dashes is
             // refused although it names a real day.
             c.Parameter("propertyValue", "2024-01-01");
         }},
        {"an order without all its properties", "OrderServices.asmx", "CreateOrder",
         [&](SoapMethod_& c) {
             c.Parameter("order", partial);
             c.Parameter("baseOrder", false);
         }},
        {"another sort order", "OrderServices.asmx", "GetOrdersByCustomerID",
         [&](SoapMethod_& c) {
             c.Parameter("customerID", kBergmann);
             c.Parameter("deliveredDays", 15);
             // The order client sends 17 here and, with its default preference, 15 delivered days,
             // so this is the one value that differs from a proper request.
             c.Parameter("sortOrder", 16);
         }},
        {"parameters in the wrong order", "UserServices.asmx", "Login",
         [&](SoapMethod_& c) {
             c.Parameter("pwd", kPassword);
             c.Parameter("uid", "bergmann");
         }},
        {"a path with slashes", "FileServices.asmx", "FileExists",
         [&](SoapMethod_& c) {
             c.Parameter("id", kBergmann);
             c.Parameter("path", "READY/4703");
         }},
        {"a path leaving the store", "FileServices.asmx", "GetFilesList",
         [&](SoapMethod_& c) {
             c.Parameter("id", kBergmann);
             // From READY the first step up is the root of the customer's store, and the second
             // one leaves it.
             c.Parameter("path", "READY\\..\\..");
         }},
        {"an identifier that is no GUID", "UserServices.asmx", "GetUserByID",
         [&](SoapMethod_& c) { c.Parameter("userID", "bergmann"); }},
        {"a mail without a sender", "UserServices.asmx", "SendMail",
         [&](SoapMethod_& c) {
             c.Parameter("sallerGuid", FakeData::NewGuid());
             c.Parameter("fromAddress", "");
             c.Parameter("toAddress", "x@y.example");
             c.Parameter("subject", "s");
             c.Parameter("body", "b");
         }},
        {"a version question without an application", "ORVENSoftwareService.asmx", "GetMinVersion",
         [&](SoapMethod_& c) {
             c.Parameter("installationID", "i");
             c.Parameter("applicationID", "");
         }},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Call(c.page, c.action, c.params)) << c.what;
    // A refusal has to come before any effect: the mail without a sender was not stored.
    EXPECT_EQ(Read<qsizetype>([](FakeData& d) { return d.mails.size(); }), 0);
    // The bad date was aimed at this order. The request calls the property Storno, while the
    // record keeps it as StrStorno.
    EXPECT_EQ(Read<QString>([&](FakeData& d) { return d.Order(order)->Get("StrStorno"); }), QString());
}

TEST_F(wsLocalServiceTest, SampleHoldsEveryStateAndTheFolders)
{
    // The ASSERT inside leaves only this lambda, not the test, and needs it to return void.
    local->WithData([](FakeData& d) {
        QSet<QString> states;
        for (const FakeRecord& o : d.orders) {
            // Templates, which customers name by their BaseOrderID, are left out of the state and
            // folder checks.
            if (o.isTemplate)
                continue;
            QString state = FakeData::StatusWord(o);
            states.insert(state);
            const FakeRecord* customer = d.Customer(o.Get("CustomerID"));
            ASSERT_TRUE(customer);
            // Store-relative, as the order names its folders.
            const QString number = o.Get("Number");
            // For number 4801 and company code BFG this is NEW\4801\4801_BFG. The folder has to
            // exist whatever state the order has reached since.
            EXPECT_TRUE(d.Entry(o.Get("CustomerID"),
                                "NEW\\" + number + "\\" + number + "_" + customer->Get("CompanyCode")));
            // Orders in these two states must also have at least one entry under READY and their
            // number.
            if (state == "READY" || state == "PROOFED") {
                EXPECT_FALSE(d.List(o.Get("CustomerID"), "READY\\" + number).isEmpty());
            }
        }
        // Comparing whole sets fails for a state the sample lacks as well as for a word that isn't
        // expected.
        EXPECT_EQ(states,
                  QSet<QString>({"NEW", "INPROCESS", "READY", "PROOFED", "PARTIAL", "FINISH", "STORNO"}));
        QSet<QString> languages;
        for (const FakeRecord& c : d.customers) {
            languages.insert(c.Get("LanguageID"));
            EXPECT_TRUE(d.Order(c.Get("BaseOrderID"))) << c.Get("UID").toStdString();
        }
        EXPECT_EQ(languages, QSet<QString>({"de-DE", "en-US", "pt-PT"}));
    });
}

} // namespace
