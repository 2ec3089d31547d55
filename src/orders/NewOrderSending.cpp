#include "orders/NewOrderSending.h"

#include "orders/Order.h"

NewOrderSending::Known NewOrderSending::BeforeSending(const Order& order, const Read& read)
{
    const QString id = order.OrderID()->Text().toLower();
    if (!mOpen->contains(id))
        return {};
    return Resolve(id, read);
}

NewOrderSending::Known NewOrderSending::Failed(const Order& order, const CallOutcome& outcome,
                                               const Read& read)
{
    if (!outcome.MayHaveArrived())
        return {};
    const QString id = order.OrderID()->Text().toLower();
    mOpen->insert(id);
    return Resolve(id, read);
}

NewOrderSending::Known NewOrderSending::Resolve(const QString& orderID, const Read& read)
{
    // The holder may go while the read lets events run: nothing of it is touched after.
    const std::shared_ptr<QSet<QString>> open = mOpen;
    const LookupAnswer<OrderPtr> answer = read();
    if (answer.Failed())
        return {Held::Unknown, nullptr, answer.Outcome()};
    open->remove(orderID);
    // A reply that holds no order, or another one, is the service's "none".
    const OrderPtr& copy = answer.Value();
    if (copy && copy->OrderID()->Text().toLower() == orderID && copy->Number()->Value().toLongLong() > 0)
        return {Held::Made, copy, answer.Outcome()};
    return {Held::None, nullptr, answer.Outcome()};
}
