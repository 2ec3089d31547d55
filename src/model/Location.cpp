/*
 * Gives a Location its four named properties. kLocationDefs and the fields array list them in the
 * same order, so a new property goes into both at the same position.
 */
#include "model/Location.h"

namespace {
constexpr PropertyDef kLocationDefs[] = {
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
    static const auto descs = MakePropertyDescriptions(kLocationDefs);
    static constexpr Property_ Location::*fields[] = {&Location::m_LocationID, &Location::m_Name,
                                                      &Location::m_Info, &Location::m_UTCDIFF};
    BindProperties(fields, descs);
}
