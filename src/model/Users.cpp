#include "model/Users.h"

#include "model/User.h"
#include "services/WebServicesStartup.h"
#include "services/wsUserService.h"

UserPtr Users::User(const QString& userID)
{
    const QString key = userID.toCaseFolded();
    if (!mEntries.contains(key)) {
        const auto service = WebServices::UserService();
        const UserPtr fetched = service ? service->GetUserByID(userID) : nullptr;
        if (!fetched)
            return nullptr;
        Add(fetched->UserID()->Text(), fetched);
    }
    return mEntries.value(key);
}

void Users::Add(const QString& key, const UserPtr& user)
{
    mEntries.insert(key.toCaseFolded(), user);
}

bool Users::ContainsValue(const UserPtr& user) const
{
    for (const UserPtr& held : mEntries) {
        if (held == user)
            return true;
    }
    return false;
}
