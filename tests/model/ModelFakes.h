/*
 * Lets model tests run against services held in memory. A test fills the tables, installs both
 * services through FakeServices, runs the code under test and then reads the recorded calls to see
 * which lookups were made and which were not. Read and MakeCustomer build the entities for those
 * tables from XML.
 */
#pragma once

#include "model/AbstractObject.h"
#include "model/Company.h"
#include "support/InstalledServices.h"
#include "model/Customer.h"
#include "model/Location.h"
#include "model/ModelGlobals.h"
#include "model/OrderStatus.h"
#include "model/User.h"
#include "orders/Order.h"
#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"

#include <QHash>
#include <QStringList>
#include <memory>

// In-memory user service: answers from tables, records every request.
class FakeUserService : public wsUserService {
  public:
    // An identifier missing from one of these tables is answered with a null pointer, or with an
    // empty list for the customer lists, because QHash::value returns a default-constructed value.
    QHash<QString, CustomerPtr> customerOfUser;
    QHash<QString, QList<CustomerPtr>> customersOfCustomer;
    QHash<QString, UserPtr> users;
    QHash<QString, CompanyPtr> companies;
    QHash<int, OrderStatusPtr> states;
    QHash<QString, LocationPtr> locations;
    // Holds one "Method:argument" text per request in order of arrival. It is added before the
    // table is consulted, so lookups that find nothing are recorded as well.
    QStringList calls;

    CustomerPtr GetCustomerByUserID(const QString& userID) override
    {
        calls << "GetCustomerByUserID:" + userID;
        return customerOfUser.value(userID);
    }
    QList<CustomerPtr> GetCustomersByCustomerID(const QString& customerID) override
    {
        calls << "GetCustomersByCustomerID:" + customerID;
        return customersOfCustomer.value(customerID);
    }
    UserPtr GetUserByID(const QString& userID) override
    {
        calls << "GetUserByID:" + userID;
        return users.value(userID);
    }
    CompanyPtr GetCompanyByID(const QString& companyID) override
    {
        calls << "GetCompanyByID:" + companyID;
        return companies.value(companyID);
    }
    OrderStatusPtr GetOrderStatusByID(int orderStatusID) override
    {
        calls << "GetOrderStatusByID:" + QString::number(orderStatusID);
        return states.value(orderStatusID);
    }
    LocationPtr GetLocationByID(const QString& locationID) override
    {
        calls << "GetLocationByID:" + locationID;
        return locations.value(locationID);
    }
};

// Unlike the user service, this one tells a failed call from an answer: an unknown identifier
// fails, while an identifier stored with a null order is an answered lookup without an order.
class FakeOrderService : public wsOrderService {
  public:
    QHash<QString, OrderPtr> orders;
    QStringList calls;

    LookupAnswer<OrderPtr> GetOrderByID(const QString& orderID) override
    {
        calls << "GetOrderByID:" + orderID;
        // An identifier it does not hold fails, as a call that was not answered.
        if (!orders.contains(orderID))
            return LookupAnswer<OrderPtr>::Failure(CallOutcome::Refusal());
        return LookupAnswer<OrderPtr>::Answered(orders.value(orderID));
    }
};

using FakeServices = InstalledServices<FakeUserService, FakeOrderService>;

// An entity read from XML, as the service clients make them.
template <class T> std::shared_ptr<T> Read(const QString& xml)
{
    // Null when the XML describes an object of another class than T.
    return std::dynamic_pointer_cast<T>(Globals::StaticAbstractObject()->XMLtoObject(xml));
}

// The values go into the XML as they stand, so they must not contain markup characters such as <
// or &. Customers are enabled unless the caller passes another flag.
inline CustomerPtr MakeCustomer(const QString& id, const QString& name,
                                const QString& enable = QStringLiteral("t"))
{
    // All three values are passed to one arg call, which fills the places in a single pass; a name
    // containing "%3" would otherwise be changed by a later call.
    return Read<Customer>(QStringLiteral("<Customer><CustomerID>%1</CustomerID><CompanyName>%2</CompanyName>"
                                         "<StrEnable>%3</StrEnable></Customer>")
                              .arg(id, name, enable));
}
