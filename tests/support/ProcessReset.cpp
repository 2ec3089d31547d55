#include "support/ProcessReset.h"

#include "common/FileChooser.h"
#include "common/KeyboardState.h"
#include "common/MessageDialog.h"
#include "common/PopupMenu.h"
#include "model/CustomDateTime.h"
#include "model/ProcessState.h"
#include "platform/BrowserOpener.h"
#include "platform/CredentialStore.h"
#include "platform/InstallerLauncher.h"
#include "platform/SystemProxy.h"
#include "platform/UpdaterSettingsStore.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "settings/SharedPreferences.h"
#include "settings/SharedProfileOLD.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace vt::test {

void ResetProcessState()
{
    // A window a test closed is deleted now, not inside some later test's event loop.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProcessState::Reset();

    MessageDialog::SetInstance(nullptr);
    PopupMenu::SetInstance(nullptr);
    FileChooser::SetInstance(nullptr);
    KeyboardState::SetInstance(nullptr);
    BrowserOpener::SetInstance(nullptr);
    CredentialStore::SetInstance(nullptr);
    SystemProxy::SetInstance(nullptr);
    InstallerLauncher::SetInstance(nullptr);
    UpdaterSettingsStore::SetInstance(nullptr);
    CustomDateTime::SetClock({});
    CustomDateTime::SetDisplayLocale(std::nullopt);

    WebServices::SetUserService(nullptr);
    WebServices::SetOrderService(nullptr);
    WebServices::SetFileTransferService(nullptr);
    WebServices::SetVersionService(nullptr);
    WebServices::GetProxySettingsList().clear();
    WebServices::SetWebServiceBaseURL(QString());

    SetSharedPreferences(nullptr);
    SetSharedProfileOLD(nullptr);
}

namespace {

class ResetListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { ResetProcessState(); }
    void OnTestEnd(const ::testing::TestInfo&) override { ResetProcessState(); }
};

} // namespace

void ResetAroundEveryTest()
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener);
}

} // namespace vt::test
