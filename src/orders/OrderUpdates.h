#pragma once

#include "common/ServiceSlot.h"

#include <QString>
#include <memory>

class CustomDateTime;
using CustomDateTimePtr = std::shared_ptr<CustomDateTime>;

// What an order's actions ask of the order service. The order service client implements
// it; start-up installs where the current one comes from (OrderUpdates::Install).
class OrderUpdates : public ServiceSlot<OrderUpdates> {
  public:
    virtual ~OrderUpdates() = default;

    // The service's current UTC time; nullptr when it cannot be had.
    virtual CustomDateTimePtr GetServerUTCTime() = 0;
    // True when the call that changes one property of the order succeeded.
    virtual bool UpdateOrder(const QString& orderID, const QString& propertyName,
                             const QString& propertyValue) = 0;
    // Why the last call did not reach the service (no connection, a time-out, a page that is
    // not the service's answer): the connection message. Empty when the service answered it,
    // so that a failed change was the service's refusal.
    virtual QString NotReachedText() const { return {}; }
};
