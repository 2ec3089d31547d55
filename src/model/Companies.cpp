#include "model/Companies.h"

#include "model/Company.h"
#include "services/WebServicesStartup.h"
#include "services/wsUserService.h"

CompanyPtr Companies::Company(const QString& companyID)
{
    const QString key = companyID.toCaseFolded();
    if (!mEntries.contains(key)) {
        const auto service = WebServices::UserService();
        const CompanyPtr fetched = service ? service->GetCompanyByID(companyID) : nullptr;
        if (!fetched)
            return nullptr;
        Add(fetched->CompanyID()->Text(), fetched);
    }
    return mEntries.value(key);
}

void Companies::Add(const QString& key, const CompanyPtr& company)
{
    mEntries.insert(key.toCaseFolded(), company);
}

bool Companies::ContainsValue(const CompanyPtr& company) const
{
    for (const CompanyPtr& held : mEntries) {
        if (held == company)
            return true;
    }
    return false;
}
