#include "app/AppInstallation.h"

#include "app/App.h"
#include "services/CoreInstallation.h"
#include "ui/common/MenuBar1.h"
#include "ui/settings/FormProxySettings.h"

namespace AppInstallation {

void Install()
{
    CoreInstallation::Install();
    MenuBar1::SetActions({[](const QString& itemName) { App::HandleMenuItem(itemName); }, &App::Quit,
                          &App::Event_EnableMenuItems});
    FormProxySettings::InstallForConnectivityCheck();
}

} // namespace AppInstallation
