/*
 * Combines the current base customer with the preferences to settle the text language and the
 * in-house seller test. Both functions read both sources afresh on each call, so a customer switch
 * shows at the next call. LanguageID may also write to the preferences.
 */
#include "model/BaseCustomerRules.h"

#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "settings/SharedPreferences.h"
#include "texts/TextLanguage.h"

namespace Globals {

QString LanguageID()
{
    const QString forced = TextLanguage::ForcedLanguageID();
    if (!forced.isEmpty())
        return forced;
    Preferences& preferences = SharedPreferences();
    const CustomerPtr base = Customers()->BaseCustomer();
    if (!base)
        return preferences.LanguageID();
    const QString customerLanguage = base->SupportedLanguageID();
    if (customerLanguage.isEmpty())
        return preferences.LanguageID();
    // Stores only a real difference, ignoring case, so repeated text lookups do not rewrite the
    // same code.
    if (preferences.LanguageID().compare(customerLanguage, Qt::CaseInsensitive) != 0)
        preferences.SetLanguageID(customerLanguage);
    return customerLanguage;
}

bool IsOrvenwaldSaller()
{
    const CustomerPtr base = Customers()->BaseCustomer();
    if (!base)
        return false;
    if (base->SallerID()->Text().compare(kOrvenwaldSallerID, Qt::CaseInsensitive) != 0)
        return false;
    return !SharedPreferences().OverrideIsOrvenwald();
}

} // namespace Globals
