#include "services/CoreInstallation.h"

#include "model/BaseCustomerRules.h"
#include "texts/TextLanguage.h"

namespace CoreInstallation {

void Install()
{
    // Texts follow the logged-in customer's language, not only the preferences.
    TextLanguage::SetProvider(&Globals::LanguageID);
}

} // namespace CoreInstallation
