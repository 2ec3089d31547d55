/*
 * Decides whether a new job may go on and asks the user only when no earlier test has settled it.
 * The form without arguments fetches the customer count and the base customer and passes them to
 * the other one, which opens the dialog last.
 */
#include "app/AutologinMandantorAlert.h"

#include "common/FormResult.h"
#include "common/KeyboardState.h"
#include "model/Customer.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "settings/SharedPreferences.h"
#include "ui/joblist/FormAutoLoginAlert.h"

#include <memory>

bool AutologinMandantorAlert()
{
    ::Customers* customers = Globals::Customers();
    return AutologinMandantorAlert(customers->Count(), customers->BaseCustomer());
}

bool AutologinMandantorAlert(qsizetype customerCount, const CustomerPtr& baseCustomer)
{
    if (customerCount > 1)
        return true;
    Preferences& preferences = SharedPreferences();
    // Comes before the preference is read, so that holding Ctrl already counts in this call.
    if (KeyboardState::Instance().ControlHeld())
        preferences.SetDontShowFormAutoLoginAlert(false);
    if (preferences.DontShowFormAutoLoginAlert())
        return true;
    // Without a base customer there is nobody to create the job for.
    if (!baseCustomer)
        return false;
    const QString customerText = baseCustomer->CompanyName()->Text() + QStringLiteral(" (") +
                                 baseCustomer->UID()->Text() + QStringLiteral(")");
    // The answer is read from this shared object as soon as INIT returns.
    auto result = std::make_shared<FormResult>();
    FormAutoLoginAlert::Instance()->INIT(result, customerText);
    return !result->Cancel();
}
