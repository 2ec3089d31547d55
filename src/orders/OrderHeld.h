#pragma once

#include "model/ModelTypes.h"

#include <QList>

class Order;
class OrderLookup;
class Property_;

// After a sequence of calls broke off, the order shows what the service holds: when in doubt,
// it is read again.
namespace OrderHeld {

// The service's copy of the order; nullptr when it cannot be read (or the answer is no copy of it).
OrderPtr Read(const Order& order, OrderLookup& lookup);

// Sets each of the order's fields to the value the service holds, read through the current
// lookup; false, with nothing changed, when the order cannot be read.
bool Show(Order& order, const QList<Property_*>& fields);

} // namespace OrderHeld
