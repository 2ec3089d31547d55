#include "model/Users.h"

#include "model/User.h"
#include "model/UserLookup.h"

UserPtr Users::User(const QString& userID)
{
    return Lookup(
        userID,
        [](const QString& id) {
            const auto service = UserLookup::Current();
            return service ? service->GetUserByID(id) : nullptr;
        },
        [](const UserPtr& user) { return user->UserID()->Text(); });
}
