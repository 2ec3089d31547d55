/*
 * Ties the four company properties to their names and types.
 */
#include "model/Company.h"

namespace {
constexpr PropertyDef kCompanyDefs[] = {
    {"CompanyID", "guid"},
    {"Code", "string"},
    {"Name", "string"},
    {"Info", "string"},
};
} // namespace

Company::Company()
{
    BeginUpdate();
    InitProperties();
}

void Company::InitProperties()
{
    static const auto descs = MakePropertyDescriptions(kCompanyDefs);
    // Matched by position with kCompanyDefs: both lists need the same order and length, or a value
    // lands in the wrong property.
    static constexpr Property_ Company::*fields[] = {&Company::m_CompanyID, &Company::m_Code,
                                                     &Company::m_Name, &Company::m_Info};
    BindProperties(fields, descs);
}
