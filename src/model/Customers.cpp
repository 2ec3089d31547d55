#include "model/Customers.h"

#include "common/ExtendedMenuItem.h"
#include "model/Customer.h"
#include "model/ModelConstants.h"
#include "model/UserLookup.h"
#include "settings/SharedPreferences.h"

#include <exception>

namespace {

QString IdOf(const CustomerPtr& customer)
{
    return customer ? customer->CustomerID()->Text() : QString();
}

} // namespace

Customers::Customers(QObject* parent) : QObject(parent) {}
Customers::~Customers() = default;

QString Customers::SavedCustomerID()
{
    try {
        return SharedPreferences().CurrentCustomerID();
    } catch (const std::exception&) {
        // Without a preferences store there is no saved choice: the own customer is taken.
        return ModelConstants::EmptyGuid();
    }
}

QString Customers::BaseCustomerID() const
{
    return IdOf(mBaseCustomer);
}

bool Customers::HasKey(const QString& customerID) const
{
    return mByKey.contains(customerID.toCaseFolded());
}

CustomerPtr Customers::Value(const QString& customerID) const
{
    return mByKey.value(customerID.toCaseFolded());
}

bool Customers::ContainsValue(const CustomerPtr& customer) const
{
    const QString id = IdOf(customer);
    for (const CustomerPtr& held : mOrder) {
        if (IdOf(held).compare(id, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void Customers::Add(const CustomerPtr& customer)
{
    if (!customer || ContainsValue(customer))
        return;
    const QString key = IdOf(customer).toCaseFolded();
    if (mByKey.contains(key))
        return;
    mByKey.insert(key, customer);
    mOrder.push_back(customer);
}

bool Customers::LoadCustomersByUserID(const QString& userID)
{
    // Only an identifier is sent; the empty GUID names nobody.
    if (!ModelConstants::IsGuidText(userID) || ModelConstants::IsUnsetID(userID))
        return false;
    const auto service = UserLookup::Current();
    if (!service)
        return false;
    const CustomerPtr own = service->GetCustomerByUserID(userID);
    if (!own || !own->Enable())
        return false;
    const QString ownID = IdOf(own);

    bool ownListed = false;
    const QList<CustomerPtr> listed = service->GetCustomersByCustomerID(ownID);
    // A list that could not be had is no "no other customers": the user is told, not logged in.
    if (service->LastOutcome().Failed())
        return false;
    for (const CustomerPtr& customer : listed) {
        if (!customer || !customer->Enable())
            continue;
        Add(customer);
        if (IdOf(customer).compare(ownID, Qt::CaseInsensitive) == 0)
            ownListed = true;
    }
    if (!ownListed)
        Add(own);

    const QString saved = SavedCustomerID();
    for (const CustomerPtr& customer : ArrayList()) {
        if (IdOf(customer).compare(saved, Qt::CaseInsensitive) == 0) {
            SetBaseCustomer(customer);
            return true;
        }
    }
    SetBaseCustomer(own);
    return true;
}

void Customers::Clear()
{
    mOrder.clear();
    mByKey.clear();
    mBaseCustomer.reset();
}

void Customers::SetBaseCustomer(const CustomerPtr& customer)
{
    if (!customer)
        return;
    if (mBaseCustomer && IdOf(mBaseCustomer).compare(IdOf(customer), Qt::CaseInsensitive) == 0)
        return;
    mBaseCustomer = customer;
    emit BaseCustomerChanged(customer);
}

void Customers::CustomerMenu(qint64 x, qint64 y, QObject* window)
{
    Q_UNUSED(window);
    ExtendedMenuItem menu;
    const QString baseID = IdOf(mBaseCustomer);
    for (const CustomerPtr& customer : ArrayList()) {
        if (!customer)
            continue;
        auto item = menu.Append(customer->CompanyDisplayName(), QVariant::fromValue(customer));
        item->SetLiteralText(true); // a customer named "-" is still a customer
        item->SetChecked(mBaseCustomer && IdOf(customer).compare(baseID, Qt::CaseInsensitive) == 0);
    }
    const ExtendedMenuItemPtr chosen = menu.Open(x, y);
    if (!chosen)
        return;
    const CustomerPtr customer = chosen->Tag().value<CustomerPtr>();
    // Kept at once, before the switch loads anything: whatever the load says, the stored
    // choice is the customer that the menu and the window now name.
    if (customer)
        SharedPreferences().SetCurrentCustomerID(IdOf(customer));
    SetBaseCustomer(customer);
}
