#include "model/Companies.h"

#include "model/Company.h"
#include "model/UserLookup.h"

CompanyPtr Companies::Company(const QString& companyID)
{
    return Lookup(
        companyID,
        [](const QString& id) {
            const auto service = UserLookup::Current();
            return service ? service->GetCompanyByID(id) : nullptr;
        },
        [](const CompanyPtr& company) { return company->CompanyID()->Text(); });
}
