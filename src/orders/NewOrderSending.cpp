/*
 * Guards the sending of a new order against making the job twice. BeforeSending and Failed both
 * end in Resolve, which settles an open doubt and turns the result into Held; Send records the
 * plan and makes the call through OrderDoubts. ImagesHeld stands apart and counts the files of a
 * job that was made.
 */
#include "orders/NewOrderSending.h"

#include "model/FileClass.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"

namespace NewOrderSending {

namespace {

Known Resolve(const Order& order, const ShowList& showList)
{
    // The order may go with its holder while the reads let events run.
    const QString orderID = order.OrderID()->Text();
    // Runs before Settle, because a whole list read here can already close the doubt.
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
    const OrderDoubts::CreationRun run = OrderDoubts::RunCreation(plan, create, outcome, forUpload);
    return {run.number, run.outcome};
}

Known Failed(const Order& order, const CallOutcome& outcome, const ShowList& showList)
{
    // A call that cannot have arrived needs no read: the default Known says None, so the order may
    // be sent again.
    if (!outcome.MayHaveArrived())
        return {};
    return Resolve(order, showList);
}

bool Open(const Order& order)
{
    return OrderDoubts::Open(order.OrderID()->Text());
}

std::optional<int> ImagesHeld(const Order& job)
{
    // The folders the upload made below the job's folder are walked too; a tree deeper than any
    // upload makes is not followed further.
    constexpr int kDepth = 32;
    int images = 0;
    // A queue walked breadth first. The job's folder has depth 0 and subfolders are queued while
    // the depth is below 32, so folders down to depth 32 are listed and those beneath them are
    // not.
    QList<std::pair<QString, int>> folders{{job.SubfolderNew(), 0}};
    while (!folders.isEmpty()) {
        const auto [folder, depth] = folders.takeFirst();
        bool listed = false;
        const QList<FileClassPtr> entries = FileClass::ShownEntriesOf(folder, &listed);
        // One failed listing voids the whole count, since a partial number would pass for the full
        // one.
        if (!listed)
            return std::nullopt;
        for (const FileClassPtr& entry : entries) {
            if (!entry->Directory())
                ++images;
            else if (depth < kDepth)
                folders.append({entry->Path(), depth + 1});
        }
    }
    return images;
}

} // namespace NewOrderSending
