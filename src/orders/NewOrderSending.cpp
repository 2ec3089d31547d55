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

Sending Send(const Order& order, const std::function<int()>& create,
             const std::function<CallOutcome()>& outcome, bool forUpload)
{
    OrderDoubts::Doubt plan;
    plan.kind = OrderDoubts::Kind::Creation;
    plan.orderID = order.OrderID()->Text();
    plan.customerID = order.CustomerID()->Text();
    plan.decisive = {{QStringLiteral("Name"), order.Name()->Text()}}; // for the words only
    const OrderDoubts::Begun begun = OrderDoubts::Begin(plan);
    Sending sending;
    if (!begun.Kept()) {
        sending.outcome = begun.heldBack;
        return sending;
    }
    const std::optional<CallOutcome> heldBack =
        OrderDoubts::OnItsWay(begun.entry, QStringLiteral("CreateOrder"));
    sending.number = heldBack ? 0 : create();
    sending.outcome = heldBack ? *heldBack : outcome();
    // Made, or not made for sure: nothing is left of the plan. A lost answer keeps it for the read.
    const bool open = sending.number < 1 && sending.outcome.MayHaveArrived();
    const bool told = sending.outcome.heldBack != CallOutcome::HeldBack::ProgramEnds;
    // A wizard's job, made: the plan goes on with its upload.
    const bool uploads = forUpload && sending.number > 0 && told;
    OrderDoubts::Ended(begun.entry, told,
                       [open, told, uploads](OrderDoubts::Doubt&) { return open || !told || uploads; });
    if (uploads)
        OrderDoubts::UploadsBegin(begun.entry);
    return sending;
}

Known Failed(const Order& order, const CallOutcome& outcome, const ShowList& showList)
{
    if (!outcome.MayHaveArrived())
        return {};
    return Resolve(order, showList);
}

bool Open(const Order& order)
{
    return OrderDoubts::Open(order.OrderID()->Text());
}

} // namespace NewOrderSending
