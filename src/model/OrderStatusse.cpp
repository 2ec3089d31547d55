#include "model/OrderStatusse.h"

#include "model/OrderStatus.h"
#include "services/WebServicesStartup.h"
#include "services/wsUserService.h"

OrderStatusPtr OrderStatusse::OrderStatus(int orderStatusID)
{
    const auto it = mEntries.constFind(orderStatusID);
    if (it != mEntries.constEnd())
        return it.value();
    const auto service = WebServices::UserService();
    const OrderStatusPtr fetched = service ? service->GetOrderStatusByID(orderStatusID) : nullptr;
    Add(fetched);
    return fetched;
}

void OrderStatusse::Add(const OrderStatusPtr& status)
{
    if (!status)
        return;
    const qint64 key = status->OrderStatusID()->Text().trimmed().toLongLong();
    if (!mEntries.contains(key))
        mEntries.insert(key, status);
}
