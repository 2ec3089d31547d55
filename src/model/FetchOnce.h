#pragma once

#include "model/ModelConstants.h"

#include <QString>

namespace ModelConstants {

// An entity that another entity names by identifier, fetched from the service on first use
// and kept once found. An unset identifier or a missing service asks nothing; a failed
// fetch keeps nothing, so the next call asks again.
//
// The fetch lets events run while it waits, and the owner may lose its last holder meanwhile
// (a list reloaded, a window closed): it is kept alive until the answer is stored. A second
// fetch that ran meanwhile and found the entity first wins.
template <class Owner, class Ptr, class ServicePtr, class Fetch>
Ptr FetchOnce(Owner& owner, Ptr& cache, const QString& id, const ServicePtr& service, Fetch fetch)
{
    if (cache)
        return cache;
    if (IsUnsetID(id) || !service)
        return nullptr;
    const auto keepOwner = owner.weak_from_this().lock();
    const ServicePtr keepService = service;
    Ptr fetched = fetch(*keepService, QString(id));
    if (!cache)
        cache = std::move(fetched);
    return cache;
}

} // namespace ModelConstants
