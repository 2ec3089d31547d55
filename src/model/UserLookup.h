#pragma once

#include "common/CallOutcome.h"
#include "common/ServiceSlot.h"
#include "model/ModelTypes.h"

#include <QList>
#include <QString>

// The user service's lookups that entities and caches need. The user service client
// implements it; start-up installs where the current one comes from (UserLookup::Install).
// Failures give the empty result (nullptr, an empty list).
class UserLookup : public ServiceSlot<UserLookup> {
  public:
    virtual ~UserLookup() = default;

    virtual CompanyPtr GetCompanyByID(const QString& companyID) = 0;
    virtual CustomerPtr GetCustomerByUserID(const QString& userID) = 0;
    virtual QList<CustomerPtr> GetCustomersByCustomerID(const QString& customerID) = 0;
    virtual LocationPtr GetLocationByID(const QString& locationID) = 0;
    virtual OrderStatusPtr GetOrderStatusByID(int orderStatusID) = 0;
    virtual UserPtr GetUserByID(const QString& userID) = 0;
    // How the last lookup ended: an empty result of a call that failed is no answer.
    virtual CallOutcome LastOutcome() const { return {}; }
};
