#include "AppFixture.h"

#include "app/App.h"
#include "common/ServiceCalls.h"
#include "services/WebServicesStartup.h"
#include "support/DuringNextCall.h"
#include "support/HeldCalls.h"
#include "ui/common/MenuBar1.h"

#include <QAction>

namespace {

// While a service call pumps events the user can still reach the menus; the items that
// would start a second call or delete the store under the running one must be off.
class MenuDuringCall : public AppFixture {
  protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        App::AddMenuHandler("miSettingsProxySettings", [this] {
            ++proxyOpened;
            return false;
        });
        App::AddMenuHandler("miCheckForUpdates", [this] {
            ++updateChecks;
            return false;
        });
    }
    void TearDown() override
    {
        held.OpenAll();
        App::ApplicationAddMenuHandlers();
        local->Service().ClearInjections();
        AppFixture::TearDown();
    }

    static QAction* Item(const QStringList& path) { return MenuBar1::Instance()->Find(path); }

    int proxyOpened = 0;
    int updateChecks = 0;
    HeldCalls held;
};

const QStringList kUpdates{"FileMenu", "miCheckForUpdates"};
const QStringList kProxy{"FileMenu", "miSettings", "miSettingsProxySettings"};
const QStringList kReset{"FileMenu", "miSettings", "miSettingsReset"};
const QStringList kAbout{"FileMenu", "MenuAbout"};
const QStringList kSettings{"FileMenu", "miSettings"};

TEST_F(MenuDuringCall, ItemsThatStartACallOrResetAreOffUntilTheCallEnds)
{
    WritePreferences({{"UserName", "anna"}});
    FakeInjection match;
    match.page = "ORVENSoftwareService.asmx";
    const auto gate = held.NextMatching(local->Service(), match);
    dialogs.answers = {1, 1}; // a Reset box, should one come, is cancelled

    struct Seen {
        bool updates, proxy, reset, about, settings;
    } seen{};
    DuringNextCall act([&] {
        App::Event_EnableMenuItems(); // the File menu is opened
        seen = {Item(kUpdates)->isEnabled(), Item(kProxy)->isEnabled(), Item(kReset)->isEnabled(),
                Item(kAbout)->isEnabled(), Item(kSettings)->isEnabled()};
        Item(kUpdates)->trigger();
        Item(kProxy)->trigger();
        Item(kReset)->trigger();
        // Even reached by name, Reset refuses.
        App::HandleMenuItem("miSettingsReset");
        gate->Open();
    });
    EXPECT_TRUE(WebServices::IsConnected(false));

    ASSERT_TRUE(act.RanDuringCall());
    EXPECT_FALSE(seen.updates);
    EXPECT_FALSE(seen.proxy);
    EXPECT_FALSE(seen.reset);
    EXPECT_TRUE(seen.about);
    EXPECT_TRUE(seen.settings);
    EXPECT_EQ(updateChecks, 0);
    EXPECT_EQ(proxyOpened, 0);
    EXPECT_TRUE(dialogs.shown.isEmpty()) << "Reset asked while the call ran";
    EXPECT_TRUE(QFile::exists(file));

    // The call is over: the items are back.
    EXPECT_FALSE(ServiceCalls::Any());
    for (const QStringList& path : {kUpdates, kProxy, kReset})
        EXPECT_TRUE(Item(path)->isEnabled()) << path.join('>').toStdString();
    Item(kUpdates)->trigger();
    EXPECT_EQ(updateChecks, 1);
}

} // namespace
