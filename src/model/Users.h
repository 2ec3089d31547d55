#pragma once

#include "model/ModelTypes.h"

#include <QHash>
#include <QString>
#include <vector>

// Users by UserID (any case), fetched from the user service on first request and kept
// for the process. A failed fetch is not remembered.
class Users {
  public:
    // The user of that identifier, or nullptr (also when the service answers with a user
    // of another identifier, which is then kept under its own).
    UserPtr User(const QString& userID);
    // Stores the user under the key, replacing any entry under it.
    void User(const QString& key, const UserPtr& user) { Add(key, user); }
    void Add(const QString& key, const UserPtr& user);
    // True when that very object is held.
    bool ContainsValue(const UserPtr& user) const;
    qsizetype Count() const { return mEntries.size(); }
    bool HasKey(const QString& key) const { return mEntries.contains(key.toCaseFolded()); }

  private:
    QHash<QString, UserPtr> mEntries; // case-folded key
};
