#pragma once

#include "model/EntityCache.h"
#include "model/ModelTypes.h"

#include <QString>

// Users by UserID (any case), fetched from the user service on first request and kept
// for the process. A failed fetch is not remembered.
class Users : public EntityCache<UserPtr> {
  public:
    // The user of that identifier, or nullptr (also when the service answers with a user
    // of another identifier, which is then kept under its own).
    UserPtr User(const QString& userID);
    // Stores the user under the key, replacing any entry under it.
    void User(const QString& key, const UserPtr& user) { Add(key, user); }
};
