#pragma once

#include "model/Property_.h"

#include <QHash>
#include <QString>
#include <QtGlobal>
#include <type_traits>

// Entities kept for the process under a key, fetched from the service on first request.
// Text keys compare without regard to letter case. A failed fetch is not remembered.
template <class Ptr, class Key = QString> class EntityCache {
  public:
    // Stores the entity under the key, replacing any entry under it.
    void Add(const Key& key, const Ptr& entity) { mEntries.insert(Fold(key), entity); }
    // True when that very object is held.
    bool ContainsValue(const Ptr& entity) const
    {
        for (const Ptr& held : mEntries) {
            if (held == entity)
                return true;
        }
        return false;
    }
    qsizetype Count() const { return mEntries.size(); }
    bool HasKey(const Key& key) const { return mEntries.contains(Fold(key)); }

  protected:
    // The entity under the key. On a miss, fetch(key) asks the service; what it answers is
    // kept under its own key (ownKey(entity)), so an answer for another key gives nullptr.
    template <class Fetch, class OwnKey> Ptr Lookup(const Key& key, Fetch fetch, OwnKey ownKey)
    {
        if (!HasKey(key)) {
            const Ptr fetched = fetch(key);
            if (!fetched)
                return nullptr;
            Add(ownKey(fetched), fetched);
        }
        return mEntries.value(Fold(key));
    }

    // Lookup through the installed service (Service::Current(), nullptr without one): the
    // fetch is one of its operations, the own key a property of the entity.
    template <class Service, class Entity>
    Ptr LookupThrough(const Key& key, Ptr (Service::*fetch)(const Key&), Property_* (Entity::*ownKey)() const)
    {
        return Lookup(
            key,
            [fetch](const Key& asked) -> Ptr {
                const auto service = Service::Current();
                return service ? ((*service).*fetch)(asked) : nullptr;
            },
            [ownKey](const Ptr& entity) { return ((*entity).*ownKey)()->Text(); });
    }

    // The entity under the key; nullptr when none is held.
    Ptr Held(const Key& key) const { return mEntries.value(Fold(key)); }

  private:
    static Key Fold(const Key& key)
    {
        if constexpr (std::is_same_v<Key, QString>)
            return key.toCaseFolded();
        else
            return key;
    }

    QHash<Key, Ptr> mEntries; // by folded key
};
