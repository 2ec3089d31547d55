/*
 * Answers order states from the cache first and asks the user service only for numbers not held.
 */
#include "model/OrderStatusse.h"

#include "model/OrderStatus.h"
#include "model/UserLookup.h"

OrderStatusPtr OrderStatusse::OrderStatus(int orderStatusID)
{
    if (HasKey(orderStatusID))
        return Held(orderStatusID);
    const auto service = UserLookup::Current();
    const OrderStatusPtr fetched = service ? service->GetOrderStatusByID(orderStatusID) : nullptr;
    if (fetched) {
        // The key comes from the answer, not the request; text that is no number becomes key 0.
        const qint64 key = fetched->OrderStatusID()->Text().trimmed().toLongLong();
        if (!HasKey(key))
            Add(key, fetched);
    }
    return fetched;
}
