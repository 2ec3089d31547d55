/*
 * Asks the order service anew on each call; local time builds on UTCNow.
 */
#include "services/ServerClock.h"

#include "services/WebServicesStartup.h"
#include "services/wsOrderService.h"

namespace ServerClock {

CustomDateTime UTCNow()
{
    if (const std::shared_ptr<wsOrderService> service = WebServices::OrderService()) {
        const CustomDateTimePtr now = service->GetServerUTCTime();
        // A null or unset time falls through to the computer's clock.
        if (now && now->IsSet())
            return *now;
    }
    return CustomDateTime::UtcNow();
}

CustomDateTime LocalNow()
{
    return UTCNow().AddGMTOffset();
}

} // namespace ServerClock
