#include "support/ProcessReset.h"

#include "common/KeyboardState.h"
#include "common/MessageDialog.h"
#include "common/PopupMenu.h"
#include "model/CustomDateTime.h"
#include "model/ProcessState.h"
#include "platform/BrowserOpener.h"
#include "platform/CredentialStore.h"
#include "platform/SystemProxy.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "settings/SharedPreferences.h"
#include "settings/SharedProfileOLD.h"

#include <gtest/gtest.h>

namespace vt::test {

void ResetProcessState()
{
    ProcessState::Reset();

    MessageDialog::SetInstance(nullptr);
    PopupMenu::SetInstance(nullptr);
    KeyboardState::SetInstance(nullptr);
    BrowserOpener::SetInstance(nullptr);
    CredentialStore::SetInstance(nullptr);
    SystemProxy::SetInstance(nullptr);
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
