#pragma once

#include "common/CallOutcome.h"
#include "common/LookupAnswer.h"
#include "common/ServiceSlot.h"
#include "model/ModelTypes.h"

#include <QList>
#include <QString>

// The order service's lookup that entities need (a customer's template order, an order read
// again). The order service client implements it; start-up installs where the current one comes
// from.
class OrderLookup : public ServiceSlot<OrderLookup> {
  public:
    virtual ~OrderLookup() = default;

    // The order the service answered with (a null one when its answer holds none), or the
    // failure: a call that failed is never taken for an order that is not there.
    virtual LookupAnswer<OrderPtr> GetOrderByID(const QString& orderID) = 0;
    // The customer's whole job list, not narrowed by a search, or the failure.
    virtual LookupAnswer<QList<OrderPtr>> WholeOrderList(const QString& customerID)
    {
        (void)customerID;
        return LookupAnswer<QList<OrderPtr>>::Failure(CallOutcome::Refusal());
    }
    // How the last call ended, so that the user is told its cause.
    virtual CallOutcome LastOutcome() const { return {}; }
};
