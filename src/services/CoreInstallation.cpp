#include "services/CoreInstallation.h"

#include "model/BaseCustomerRules.h"
#include "model/OrderLookup.h"
#include "model/ServerFileService.h"
#include "model/UserLookup.h"
#include "orders/Order.h"
#include "orders/OrderUpdates.h"
#include "orders/SellerMail.h"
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
    // A release's mail to the seller, also one owed by a release settled later.
    SellerMail::InstallSender([](const SellerMail::Letter& letter) {
        const auto users = WebServices::UserService();
        if (!users)
            return CallOutcome::Refusal();
        return users->SendMail(letter.sellerID, letter.from, letter.to, letter.subject, letter.body)
                   ? CallOutcome()
                   : users->LastOutcome();
    });
    // Texts follow the logged-in customer's language, not only the preferences.
    TextLanguage::SetProvider(&Globals::LanguageID);
}

} // namespace CoreInstallation
