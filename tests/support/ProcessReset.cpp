#include "support/ProcessReset.h"

#include "common/FileChooser.h"
#include "common/KeyboardState.h"
#include "common/MessageDialog.h"
#include "common/PopupMenu.h"
#include "model/CustomDateTime.h"
#include "model/ProcessState.h"
#include "orders/OrderDoubts.h"
#include "platform/BrowserOpener.h"
#include "platform/CredentialStore.h"
#include "platform/DiskCalls.h"
#include "platform/EventPump.h"
#include "platform/InstallerLauncher.h"
#include "platform/ReplacingFile.h"
#include "platform/SteadyClock.h"
#include "platform/SystemProxy.h"
#include "platform/UpdaterSettingsStore.h"
#include "services/CurlShare.h"
#include "services/WebServices.h"
#include "services/WebServicesStartup.h"
#include "settings/SharedPreferences.h"
#include "settings/SharedProfileOLD.h"
#include "update/UpdateTransferDriver.h"
#include "update/UpdaterEngine.h"

#include "platform/ProgramEnd.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <utility>

namespace vt::test {

void ResetProcessState()
{
    // A window a test closed is deleted now, not inside some later test's event loop.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ProcessState::Reset();
    // The test program's own plans, as the application owns its own.
    static OrderDoubts::ProgramPlans plans;
    OrderDoubts::UsePlans(&plans);
    OrderDoubts::Reset();
    ProgramEnd::ForgetAsk();

    MessageDialog::SetInstance(nullptr);
    PopupMenu::SetInstance(nullptr);
    FileChooser::SetInstance(nullptr);
    KeyboardState::SetInstance(nullptr);
    BrowserOpener::SetInstance(nullptr);
    CredentialStore::SetInstance(nullptr);
    SystemProxy::SetInstance(nullptr);
    InstallerLauncher::SetInstance(nullptr);
    SteadyClock::SetInstance(nullptr);
    // A download's writing thread that a test left with work ends before the next test (and
    // before the test's disk goes).
    ReplacingFile::FinishPendingWork(30000);
    DiskCalls::SetInstance(nullptr);
    UpdaterSettingsStore::SetInstance(nullptr);
    CustomDateTime::SetClock({});
    CustomDateTime::SetDisplayLocale(std::nullopt);

    WebServices::SetUserService(nullptr);
    WebServices::SetOrderService(nullptr);
    WebServices::SetFileTransferService(nullptr);
    WebServices::SetVersionService(nullptr);
    WebServices::GetProxySettingsList().clear();
    WebServices::SetWebServiceBaseURL(QString());
    // No test goes on a connection or TLS session an earlier one left open.
    CurlShare::Reset();

    SetSharedPreferences(nullptr);
    SetSharedProfileOLD(nullptr);

    // An update check a test started must not offer its window inside a later test.
    UpdateTransferDriver::Reset();
    UpdaterEngine::Reset();
    // Work a test's timers deferred past a wait must not begin inside the next test.
    EventPump::Reset();
}

namespace {

class ResetListener : public ::testing::EmptyTestEventListener {
  public:
    explicit ResetListener(std::function<void()> alsoReset) : mAlsoReset(std::move(alsoReset)) {}

  private:
    void OnTestStart(const ::testing::TestInfo&) override { Reset(); }
    void OnTestEnd(const ::testing::TestInfo&) override { Reset(); }
    void Reset()
    {
        ResetProcessState();
        if (mAlsoReset)
            mAlsoReset();
    }

    std::function<void()> mAlsoReset;
};

} // namespace

void ResetAroundEveryTest(std::function<void()> alsoReset)
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new ResetListener(std::move(alsoReset)));
}

} // namespace vt::test
