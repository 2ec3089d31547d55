#include "services/CoreInstallation.h"

#include "model/BaseCustomerRules.h"
#include "model/OrderLookup.h"
#include "model/ServerFileService.h"
#include "model/UserLookup.h"
#include "orders/Order.h"
#include "orders/OrderUpdates.h"
#include "services/WebServicesStartup.h"
#include "services/wsFileTransferService.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "texts/TextLanguage.h"

namespace CoreInstallation {

void Install()
{
    Order::Register();
    // Entities, caches and order actions reach whichever service clients are current.
    UserLookup::Install([] { return WebServices::UserService(); });
    OrderLookup::Install([] { return WebServices::OrderService(); });
    OrderUpdates::Install([] { return WebServices::OrderService(); });
    ServerFileService::Install([] { return WebServices::FileTransferService(); });
    // Texts follow the logged-in customer's language, not only the preferences.
    TextLanguage::SetProvider(&Globals::LanguageID);
}

} // namespace CoreInstallation
