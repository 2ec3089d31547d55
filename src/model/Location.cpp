#include "model/Location.h"

namespace {
constexpr PropertyDef kDefs[] = {
    {"LocationID", "guid"},
    {"Name", "string"},
    {"Info", "string"},
    {"UTCDIFF", "integer"},
};
} // namespace

Location::Location()
{
    BeginUpdate();
    InitProperties();
}

void Location::InitProperties()
{
    static const auto specs = MakePropertySpecs(kDefs);
    static constexpr Property_ Location::*fields[] = {&Location::m_LocationID, &Location::m_Name,
                                                      &Location::m_Info, &Location::m_UTCDIFF};
    static_assert(std::size(fields) == std::size(kDefs));
    InitPropertyDictionary();
    for (size_t i = 0; i < std::size(fields); ++i)
        (this->*fields[i]).Constructor(this, specs[i]);
    for (auto field : fields)
        AbstractObject::AddProperty(&(this->*field));
}
