#include "model/Company.h"

namespace {
constexpr PropertyDef kDefs[] = {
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
    static const auto specs = MakePropertySpecs(kDefs);
    static constexpr Property_ Company::*fields[] = {&Company::m_CompanyID, &Company::m_Code,
                                                     &Company::m_Name, &Company::m_Info};
    static_assert(std::size(fields) == std::size(kDefs));
    InitPropertyDictionary();
    for (size_t i = 0; i < std::size(fields); ++i)
        (this->*fields[i]).Constructor(this, specs[i]);
    for (auto field : fields)
        AbstractObject::AddProperty(&(this->*field));
}
