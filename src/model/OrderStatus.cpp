/*
 * Binds an order state's properties and answers two visibility questions. VisibleForCustomer reads
 * this state's own text, while ShowHelpJobs looks only at the global base customer, so at a given
 * moment it answers the same for every state.
 */
#include "model/OrderStatus.h"

#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"

namespace {
constexpr PropertyDef kOrderStatusDefs[] = {
    {"OrderStatusID", "integer"},
    {"TextDE", "string"},
    {"TextEN", "string"},
    {"StrVisibleForCustomer", "string"},
    {"StrVisibleForStaffer", "string"},
};
} // namespace

OrderStatus::OrderStatus()
{
    BeginUpdate();
    InitProperties();
}

void OrderStatus::InitProperties()
{
    static const auto descs = MakePropertyDescriptions(kOrderStatusDefs);
    static constexpr Property_ OrderStatus::*fields[] = {
        &OrderStatus::m_OrderStatusID, &OrderStatus::m_TextDE, &OrderStatus::m_TextEN,
        &OrderStatus::m_StrVisibleForCustomer, &OrderStatus::m_StrVisibleForStaffer};
    BindProperties(fields, descs);
}

bool OrderStatus::VisibleForCustomer() const
{
    // The whole text must be the one letter: "T" counts, but "true", "1" or an empty text does
    // not.
    return m_StrVisibleForCustomer.Text().compare(QLatin1StringView("t"), Qt::CaseInsensitive) == 0;
}

bool OrderStatus::ShowHelpJobs() const
{
    // Asked anew on each call, so a change of base customer takes effect at once.
    const CustomerPtr base = Globals::Customers()->BaseCustomer();
    if (!base)
        return false;
    const QString id = base->CustomerID()->Text();
    return id.compare(kInHouseCustomerID1, Qt::CaseInsensitive) == 0 ||
           id.compare(kInHouseCustomerID2, Qt::CaseInsensitive) == 0;
}
