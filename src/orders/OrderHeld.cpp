/*
 * Reads an order again by its ID and copies the values found into the caller's fields: Show passes
 * the answer of Read to ShowFrom, which also takes an answer read earlier.
 */
#include "orders/OrderHeld.h"

#include "model/OrderLookup.h"
#include "model/Property_.h"
#include "orders/Order.h"

namespace OrderHeld {

LookupAnswer<OrderPtr> Read(const Order& order, OrderLookup& lookup)
{
    const QString id = order.OrderID()->Text();
    const LookupAnswer<OrderPtr> answer = lookup.GetOrderByID(id);
    if (answer.Failed())
        return answer;
    // IDs that differ only in case name the same order: ab12 matches AB12.
    const OrderPtr& held = answer.Value();
    // An empty reply is no copy of this order.
    if (held && held->OrderID()->Text().compare(id, Qt::CaseInsensitive) != 0)
        return LookupAnswer<OrderPtr>::Answered(nullptr, answer.Outcome());
    return answer;
}

Reading Show(Order& order, const QList<Property_*>& fields)
{
    // The order may be dropped from its list while the call waits.
    const OrderPtr self = order.weak_from_this().lock();
    // Held here so that the lookup lives until Read returns.
    const std::shared_ptr<OrderLookup> lookup = OrderLookup::Current();
    if (!lookup)
        return {false, CallOutcome::Refusal()};
    return ShowFrom(fields, Read(order, *lookup));
}

Reading ShowFrom(const QList<Property_*>& fields, const LookupAnswer<OrderPtr>& answer)
{
    if (answer.Failed() || !answer.Value())
        return {false, answer.Outcome()};
    // Matched by name: a field the copy lacks keeps its old value, and the reading still counts as
    // shown.
    for (Property_* field : fields)
        if (const Property_* there = answer.Value()->FindProperty(field->Name()))
            field->SetValue(there->Value());
    return {true, answer.Outcome()};
}

} // namespace OrderHeld
