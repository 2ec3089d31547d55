/*
 * Wires callbacks into the lower layers, so that the menu bar, the updater, the transfer starter
 * and the job list can reach App and concrete windows without naming them. Install() only
 * registers; the handlers passed here run later, when one of those parts has something to ask or
 * to open.
 */
#include "app/AppInstallation.h"

#include "app/App.h"
#include "services/CoreInstallation.h"
#include "ui/common/MenuBar1.h"
#include "ui/common/ReturnPressesButton.h"
#include "ui/common/TransferStarter.h"
#include "ui/common/UnaskedWindow.h"
#include "ui/joblist/JobListPanel.h"
#include "ui/settings/FormProxySettings.h"
#include "ui/transfer/FormTransferProcess.h"
#include "ui/update/FormForceUpdate.h"
#include "ui/update/UpdateOfferHold.h"
#include "update/UpdaterEngine.h"
#include "update/UpdaterEngineExtension.h"

namespace AppInstallation {

void Install()
{
    CoreInstallation::Install();
    ReturnPressesButton::Install();
    UnaskedWindow::Install();
    // The three callbacks are matched by position: the handler for a named item, quitting, and
    // enabling the items.
    MenuBar1::SetActions({[](const QString& itemName) { App::HandleMenuItem(itemName); }, &App::Quit,
                          &App::Event_EnableMenuItems});
    FormProxySettings::InstallForConnectivityCheck();
    UpdaterEngineExtension::InstallVersionRule();
    UpdaterEngine::SetOfferWindow(&UpdateOfferHold::Offer);
    UpdaterEngineExtension::SetForceUpdateWindow(&FormForceUpdate::ShowInstance);
    TransferStarter::Install([](const QList<FileClassPtr>& items, TreeView_ListBox* tree,
                                bool jobWizardUpload, TransferModule::enumTransferType type) {
        // The form is fetched when a transfer starts, not during Install(), so registering this
        // handler opens no window.
        FormTransferProcess::Instance()->Init(items, tree, jobWizardUpload, type);
    });
    TransferStarter::InstallCloser(
        [](std::function<void()> then) { return FormTransferProcess::CloseOpen(std::move(then)); });
    JobListPanel::SetNewJobQuestion([] { return App::AutologinMandantorAlert(); });
}

} // namespace AppInstallation
