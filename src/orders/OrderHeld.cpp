#include "orders/OrderHeld.h"

#include "model/OrderLookup.h"
#include "model/Property_.h"
#include "orders/Order.h"

namespace OrderHeld {

OrderPtr Read(const Order& order, OrderLookup& lookup)
{
    const QString id = order.OrderID()->Text();
    OrderPtr held = lookup.GetOrderByID(id);
    // An empty reply is no copy of this order.
    if (held && held->OrderID()->Text().compare(id, Qt::CaseInsensitive) != 0)
        held.reset();
    return held;
}

bool Show(Order& order, const QList<Property_*>& fields)
{
    // The order may be dropped from its list while the call waits.
    const OrderPtr self = order.weak_from_this().lock();
    const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
    const OrderPtr held = lookup ? Read(order, *lookup) : nullptr;
    if (!held)
        return false;
    for (Property_* field : fields)
        if (const Property_* there = held->FindProperty(field->Name()))
            field->SetValue(there->Value());
    return true;
}

} // namespace OrderHeld
