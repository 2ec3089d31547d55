/*
 * Reads a customer record into named properties and derives the customer's order, location,
 * display name, enabled state and language from them. The constructor binds the properties to
 * their names first, and AddProperty relies on that to recognise the password element. BaseOrder
 * and Location fetch on demand by the identifiers read, so they are of use only once the record
 * has been filled.
 */
#include "model/Customer.h"

#include "model/FetchOnce.h"
#include "model/Location.h"
#include "model/OrderLookup.h"
#include "model/UserLookup.h"
#include "texts/TextDictionary.h"

namespace {

constexpr PropertyDef kCustomerDefs[] = {
    {"NewMailToSeller", "string"},
    {"CustomerID", "guid"},
    {"UserID", "guid"},
    {"LanguageID", "guid"},
    {"LocationID", "guid"},
    {"SallerID", "guid"},
    {"BaseOrderID", "guid"},
    {"CompanyName", "string"},
    {"CompanyDisplayName", "string"},
    {"CompanyCode", "string"},
    {"FirstName", "string"},
    {"LastName", "string"},
    {"Info", "string"},
    {"UID", "string"},
    {"PWD", "string"},
    {"Street", "string"},
    {"City", "string"},
    {"Phone", "string"},
    {"State", "string"},
    {"Zip", "string"},
    {"Mail", "string"},
    {"StrEnable", "string"},
    {"FTPLocalPath", "string"},
    {"TradeNameID", "integer"},
    {"FibuKdNr", "integer"},
};

} // namespace

Customer::Customer()
{
    BeginUpdate();
    InitProperties();
}

void Customer::InitProperties()
{
    static const auto descs = MakePropertyDescriptions(kCustomerDefs);
    // Matched by position with kCustomerDefs. A new property goes at the same place in both lists,
    // or the properties after it take the wrong names and types.
    static constexpr Property_ Customer::*fields[] = {
        &Customer::m_NewMailToSeller,
        &Customer::m_CustomerID,
        &Customer::m_UserID,
        &Customer::m_LanguageID,
        &Customer::m_LocationID,
        &Customer::m_SallerID,
        &Customer::m_BaseOrderID,
        &Customer::m_CompanyName,
        &Customer::m_CompanyDisplayName,
        &Customer::m_CompanyCode,
        &Customer::m_FirstName,
        &Customer::m_LastName,
        &Customer::m_Info,
        &Customer::m_UID,
        &Customer::m_PWD,
        &Customer::m_Street,
        &Customer::m_City,
        &Customer::m_Phone,
        &Customer::m_State,
        &Customer::m_Zip,
        &Customer::m_Mail,
        &Customer::m_StrEnable,
        &Customer::m_FTPLocalPath,
        &Customer::m_TradeNameID,
        &Customer::m_FibuKdNr,
    };
    BindProperties(fields, descs);
}

void Customer::AddProperty(const QDomNode& node)
{
    // Passwords that the service sends along are not kept anywhere.
    if (node.nodeName().compare(m_PWD.Name(), Qt::CaseInsensitive) == 0)
        return;
    ReadPropertyNode(node);
}

OrderPtr Customer::BaseOrder()
{
    return ModelConstants::FetchOnce(*this, m_BaseOrder, m_BaseOrderID.Text(), OrderLookup::Current(),
                                     [](auto& service, const QString& id) {
                                         const LookupAnswer<OrderPtr> answer = service.GetOrderByID(id);
                                         // A failed answer and an answer without an order both
                                         // come out as nullptr here; a caller tells them apart
                                         // only with HasBaseOrder.
                                         return answer.Failed() ? nullptr : answer.Value();
                                     });
}

bool Customer::HasBaseOrder() const
{
    // Looks at the identifier alone and sends no request.
    return !ModelConstants::IsUnsetID(m_BaseOrderID.Text());
}

LocationPtr Customer::Location()
{
    return ModelConstants::FetchOnce(
        *this, m_Location, m_LocationID.Text(), UserLookup::Current(),
        [](auto& service, const QString& id) { return service.GetLocationByID(id); });
}

QString Customer::CompanyDisplayName() const
{
    const QString display = m_CompanyDisplayName.Text();
    return display.isEmpty() ? m_CompanyName.Text() : display;
}

bool Customer::Enable() const
{
    // Any other text, the empty one included, means disabled, so a record that arrives without
    // StrEnable is left out when the customers are loaded at login.
    return m_StrEnable.Text().compare(QLatin1StringView("t"), Qt::CaseInsensitive) == 0;
}

QString Customer::SupportedLanguageID() const
{
    // An empty result makes Globals::LanguageID fall back to the language stored in the
    // preferences.
    return TextDictionary::SupportedLanguage(m_LanguageID.Text());
}
