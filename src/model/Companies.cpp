/*
 * Gives the inherited cache lookup its fetch call and key property.
 */
#include "model/Companies.h"

#include "model/Company.h"
#include "model/UserLookup.h"

CompanyPtr Companies::Company(const QString& companyID)
{
    return LookupThrough(companyID, &UserLookup::GetCompanyByID, &::Company::CompanyID);
}
