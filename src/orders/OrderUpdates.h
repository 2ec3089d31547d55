#pragma once

#include "common/CallOutcome.h"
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
    // How the last call ended, so that the user is told its cause.
    virtual CallOutcome LastOutcome() const { return {}; }
};
