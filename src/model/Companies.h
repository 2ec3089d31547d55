#pragma once

#include "model/EntityCache.h"
#include "model/ModelTypes.h"

#include <QString>

// Production companies by CompanyID (any case), fetched from the user service on first
// request and kept for the process. A failed fetch is not remembered.
class Companies : public EntityCache<CompanyPtr> {
  public:
    // The company of that identifier, or nullptr (also when the service answers with a
    // company of another identifier, which is then kept under its own).
    CompanyPtr Company(const QString& companyID);
    void Company(const QString& key, const CompanyPtr& company) { Add(key, company); }
};
