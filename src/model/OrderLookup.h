#pragma once

#include "common/CallOutcome.h"
#include "common/ServiceSlot.h"
#include "model/ModelTypes.h"

#include <QString>

// The order service's lookup that entities need (a customer's template order). The order
// service client implements it; start-up installs where the current one comes from.
class OrderLookup : public ServiceSlot<OrderLookup> {
  public:
    virtual ~OrderLookup() = default;

    // nullptr when the call fails.
    virtual OrderPtr GetOrderByID(const QString& orderID) = 0;
    // How the last call ended, so that the user is told its cause.
    virtual CallOutcome LastOutcome() const { return {}; }
};
