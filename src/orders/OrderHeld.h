#pragma once

#include "common/CallOutcome.h"
#include "common/LookupAnswer.h"
#include "model/ModelTypes.h"

#include <QList>

class Order;
class OrderLookup;
class Property_;

// After a sequence of calls broke off, the order shows what the service holds: when in doubt,
// it is read again.
namespace OrderHeld {

// How the order was read again.
struct Reading {
    bool shown = false;  // the fields show what the service holds
    CallOutcome outcome; // how the read ended; done when the service answered with no copy of it
    explicit operator bool() const { return shown; }
};

// The service's copy of the order, a null one when its answer is no copy of it, or the failure.
LookupAnswer<OrderPtr> Read(const Order& order, OrderLookup& lookup);

// Sets each of the order's fields to the value the service holds, read through the current
// lookup; not shown, with nothing changed, when the order cannot be read.
Reading Show(Order& order, const QList<Property_*>& fields);
// The same, from a read made already.
Reading ShowFrom(const QList<Property_*>& fields, const LookupAnswer<OrderPtr>& answer);

} // namespace OrderHeld
