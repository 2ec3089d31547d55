/*
 * Binds the user's fields to the element names of the service, fills them from XML child nodes and
 * gets the user's location through the current UserLookup.
 */
#include "model/User.h"

#include "model/FetchOnce.h"
#include "model/Location.h"
#include "model/UserLookup.h"

namespace {
constexpr PropertyDef kUserDefs[] = {
    {"UserID", "guid"},     {"LanguageID", "guid"}, {"LocationID", "guid"}, {"FirstName", "string"},
    {"LastName", "string"}, {"Info", "string"},     {"UID", "string"},      {"PWD", "string"},
    {"Street", "string"},   {"City", "string"},     {"Phone", "string"},    {"State", "string"},
    {"Zip", "string"},      {"Mail", "string"},
};
} // namespace

User::User()
{
    BeginUpdate();
    InitProperties();
}

void User::InitProperties()
{
    // Built once, at the first user, and shared by all later ones.
    static const auto descs = MakePropertyDescriptions(kUserDefs);
    // Same order as kUserDefs, entry for entry; a new property goes at the same place in both.
    static constexpr Property_ User::*fields[] = {
        &User::m_UserID, &User::m_LanguageID, &User::m_LocationID, &User::m_FirstName, &User::m_LastName,
        &User::m_Info,   &User::m_UID,        &User::m_PWD,        &User::m_Street,    &User::m_City,
        &User::m_Phone,  &User::m_State,      &User::m_Zip,        &User::m_Mail,
    };
    BindProperties(fields, descs);
}

// The name to drop comes from m_PWD, which the constructor has bound by then; case is ignored, so
// "pwd" is dropped too.
void User::AddProperty(const QDomNode& node)
{
    // Passwords that the service sends along are not kept anywhere.
    if (node.nodeName().compare(m_PWD.Name(), Qt::CaseInsensitive) == 0)
        return;
    ReadPropertyNode(node);
}

QString User::GetMail() const
{
    return m_Mail.Text();
}

LocationPtr User::Location()
{
    return ModelConstants::FetchOnce(
        *this, m_Location, m_LocationID.Text(), UserLookup::Current(),
        [](auto& service, const QString& id) { return service.GetLocationByID(id); });
}
