/*
 * Answers user requests from the cache, fetching missing ones through UserLookup.
 */
#include "model/Users.h"

#include "model/User.h"
#include "model/UserLookup.h"

UserPtr Users::User(const QString& userID)
{
    return LookupThrough(userID, &UserLookup::GetUserByID, &::User::UserID);
}
