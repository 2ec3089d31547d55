#pragma once

#include "common/Globals.h"
#include "model/BaseCustomerRules.h"
#include "model/Company.h"
#include "model/CustomDateTime.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelConstants.h"
#include "model/ModelGlobals.h"
#include "model/OrderOperationResponse.h"
#include "model/OrderStatus.h"
#include "model/Property_.h"
#include "model/User.h"
#include "orders/Order.h"
#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "settings/SharedPreferences.h"
#include "support/InstalledServices.h"

#include <QDomDocument>
#include <QHash>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

namespace orderstest {

inline const QString kEmptyGuid = QStringLiteral("00000000-0000-0000-0000-000000000000");
inline const QString kUserA = QStringLiteral("a1a1a1a1-0000-4000-8000-000000000001");
inline const QString kUserB = QStringLiteral("b2b2b2b2-0000-4000-8000-000000000002");
// The seller a CustomerSetup has by default; InHouse puts another in its place.
inline const QString kOtherSeller = QStringLiteral("5e11e400-0000-4000-8000-0000000000aa");

// Gives null when the XML yields no object or one of another type than T, so a wrong root element
// shows up as a null pointer rather than an exception.
template <class T> std::shared_ptr<T> Read(const QString& xml)
{
    return std::dynamic_pointer_cast<T>(Globals::StaticAbstractObject()->XMLtoObject(xml));
}

using Values = std::initializer_list<std::pair<OrderField, QString>>;

// Fields not listed stay as a new Order has them, so a test names only the values it depends on.
inline OrderPtr MakeOrder(Values values = {})
{
    auto order = std::make_shared<Order>();
    for (const auto& [field, text] : values)
        order->Field(field)->SetValue(text);
    return order;
}

// Appends operation records (start, end, quantity) as the reader gets them from a reply.
struct Record {
    QString start, end, quantity;
};
// The values go into the XML unescaped, so they must not contain characters such as & or <. All
// three are filled in by one arg call, so a %2 inside a value is not taken for a placeholder.
inline void AddRecords(Order& order, std::initializer_list<Record> records)
{
    QString xml = QStringLiteral("<OperationResponses>");
    for (const Record& r : records) {
        xml += QStringLiteral("<orderOperationResponse><StrOperationStart>%1</StrOperationStart>"
                              "<StrOperationEnd>%2</StrOperationEnd><OperationQuantity>%3</OperationQuantity>"
                              "</orderOperationResponse>")
                   .arg(r.start, r.end, r.quantity);
    }
    xml += QStringLiteral("</OperationResponses>");
    QDomDocument doc;
    doc.setContent(xml);
    order.OperationResponses(doc.documentElement());
}

// Each lookup is recorded before it is answered, as the method's name, a colon and the identifier,
// so unsuccessful ones appear in calls too. An unknown identifier gives null. A known one gives
// the stored object itself, so changes made by the caller remain visible in the table.
class FakeUserService : public wsUserService {
  public:
    QHash<QString, CompanyPtr> companies;
    QHash<QString, UserPtr> users;
    QHash<int, OrderStatusPtr> states;
    QStringList calls;

    OrderStatusPtr GetOrderStatusByID(int orderStatusID) override
    {
        calls << QStringLiteral("GetOrderStatusByID:") + QString::number(orderStatusID);
        return states.value(orderStatusID);
    }
    CompanyPtr GetCompanyByID(const QString& companyID) override
    {
        calls << QStringLiteral("GetCompanyByID:") + companyID;
        return companies.value(companyID);
    }
    UserPtr GetUserByID(const QString& userID) override
    {
        calls << QStringLiteral("GetUserByID:") + userID;
        return users.value(userID);
    }
};

struct Update {
    QString orderID, name, value;
    // Compares all three texts, so a test can hold the recorded updates against an expected list,
    // order included.
    bool operator==(const Update&) const = default;
};

// Order service of the tests: a fixed server time, recorded updates, chosen failures.
class FakeOrderService : public wsOrderService {
  public:
    QHash<QString, OrderPtr> orders;
    CustomDateTimePtr serverTime = std::make_shared<CustomDateTime>(QStringLiteral("20231211075629"));
    int timeRequests = 0;
    QList<Update> updates;
    // Counted from 0 over the recorded updates: 1 lets the first call pass and fails the second.
    // The default -1 matches no call.
    int failUpdate = -1;                // index of the update call that fails
    std::function<void()> whileSending; // runs inside every update call (events pumped there)

    // Hands out the held object itself, not a copy, so updates taken later show in it as well.
    LookupAnswer<OrderPtr> GetOrderByID(const QString& orderID) override
    {
        // An identifier it does not hold fails, as a call that was not answered.
        if (!orders.contains(orderID))
            return LookupAnswer<OrderPtr>::Failure(CallOutcome::Refusal());
        return LookupAnswer<OrderPtr>::Answered(orders.value(orderID));
    }
    CustomDateTimePtr GetServerUTCTime() override
    {
        ++timeRequests;
        return serverTime;
    }
    // A failing update is still recorded but leaves the held order unchanged. An order or property
    // the service does not know is ignored, and the call still reports success.
    bool UpdateOrder(const QString& orderID, const QString& propertyName,
                     const QString& propertyValue) override
    {
        // Taken before the append and before whileSending runs, because that callback may send
        // further updates and lengthen the list; the index still belongs to this call.
        const int index = int(updates.size());
        updates.append({orderID, propertyName, propertyValue});
        if (whileSending)
            whileSending();
        if (index == failUpdate)
            return false;
        // The service's own copy holds what it took.
        if (const OrderPtr held = orders.value(orderID))
            if (Property_* field = held->FieldSentAs(propertyName))
                field->SetValue(propertyValue);
        return true;
    }
    // The service holds the order as it is now (its own copy: later changes of the order are the
    // window's, not the service's).
    void Holds(const Order& order)
    {
        auto copy = std::make_shared<Order>();
        copy->TakeHeld(order);
        copy->OrderID()->SetValue(order.OrderID()->Value());
        orders.insert(order.OrderID()->Text(), copy);
    }
};

using FakeServices = InstalledServices<FakeUserService, FakeOrderService>;

struct CustomerSetup {
    QString language = QStringLiteral("en-US");
    QString seller = kOtherSeller;
    QString userID = kUserA;
    QString companyCode = QStringLiteral("ABC");
    QString tradeNameID = QStringLiteral("7");
    QString baseOrderID;
};

// Makes a new customer (a fresh CustomerID, so the switch always takes) the base customer.
inline CustomerPtr UseBaseCustomer(const CustomerSetup& s = {})
{
    // Both overrides are set to fixed values first, so that settings from an earlier test do not
    // carry over to this customer.
    SharedPreferences().SetOverrideLanguageID(QString());
    SharedPreferences().SetOverrideIsOrvenwald(false);
    // The setup's values are inserted as they are and must be valid as XML text.
    auto customer = Read<Customer>(
        QStringLiteral("<Customer><CustomerID>%1</CustomerID><UserID>%2</UserID><LanguageID>%3</LanguageID>"
                       "<SallerID>%4</SallerID><CompanyCode>%5</CompanyCode><TradeNameID>%6</TradeNameID>"
                       "<BaseOrderID>%7</BaseOrderID><StrEnable>t</StrEnable></Customer>")
            .arg(Globals::NewGuid(), s.userID, s.language, s.seller, s.companyCode, s.tradeNameID,
                 s.baseOrderID));
    Globals::Customers()->SetBaseCustomer(customer);
    return customer;
}

// Differs from the default setup in the seller alone; meant to be passed to UseBaseCustomer, after
// further changes if a test needs them.
inline CustomerSetup InHouse()
{
    CustomerSetup s;
    s.seller = Globals::kOrvenwaldSallerID;
    return s;
}

} // namespace orderstest
