#include "orders/NewOrderSending.h"

#include "orders/Order.h"
#include "orders/OrderDoubts.h"

namespace NewOrderSending {

namespace {

Known Resolve(const Order& order, const ShowList& showList)
{
    // The order may go with its holder while the reads let events run.
    const QString orderID = order.OrderID()->Text();
    if (showList)
        showList();
    const OrderDoubts::Settlement settled = OrderDoubts::Settle(orderID);
    switch (settled.end) {
    case OrderDoubts::Settlement::End::Unknown:
        return {Held::Unknown, nullptr, settled.read};
    case OrderDoubts::Settlement::End::Held:
        return {Held::Made, settled.copy, settled.read};
    case OrderDoubts::Settlement::End::NotHeld:
        break;
    }
    return {Held::None, nullptr, settled.read};
}

} // namespace

Known BeforeSending(const Order& order, const ShowList& showList)
{
    if (!Open(order))
        return {};
    return Resolve(order, showList);
}

Known Failed(const Order& order, const CallOutcome& outcome, const ShowList& showList)
{
    if (!outcome.MayHaveArrived())
        return {};
    OrderDoubts::Doubt doubt;
    doubt.kind = OrderDoubts::Kind::Creation;
    doubt.orderID = order.OrderID()->Text();
    doubt.customerID = order.CustomerID()->Text();
    OrderDoubts::Add(std::move(doubt));
    return Resolve(order, showList);
}

bool Open(const Order& order)
{
    return OrderDoubts::Open(order.OrderID()->Text());
}

} // namespace NewOrderSending
