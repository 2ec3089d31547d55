#pragma once

#include "model/ModelConstants.h"

#include <QString>

namespace ModelConstants {

// An entity that another entity names by identifier, fetched from the service on first use
// and kept once found. An unset identifier or a missing service asks nothing; a failed
// fetch keeps nothing, so the next call asks again.
template <class Ptr, class ServicePtr, class Fetch>
Ptr FetchOnce(Ptr& cache, const QString& id, const ServicePtr& service, Fetch fetch)
{
    if (cache)
        return cache;
    if (IsUnsetID(id) || !service)
        return nullptr;
    cache = fetch(*service, id);
    return cache;
}

} // namespace ModelConstants
