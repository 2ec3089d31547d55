/*
 * Checks how the global proxy list is filled at start, kept in the preferences and turned into the
 * proxy for a transfer. LoadProxySettings takes the stored entries when there are some, otherwise
 * it builds and saves one from what the system reports. CurrentProxy then reads the live list at
 * the time of the call. List and preferences outlive a single test, so the fixture empties both
 * before each one.
 */
#include "platform/SystemProxy.h"
#include "services/WebServices.h"
#include "settings/SharedPreferences.h"
#include "support/FakeCredentialStore.h"

#include <gtest/gtest.h>

namespace {

// Registers itself as the system proxy for as long as it lives and withdraws in the destructor, so
// no pointer to a dead object stays behind.
class FixedSystemProxy final : public SystemProxy {
  public:
    FixedSystemProxy() { SetInstance(this); }
    ~FixedSystemProxy() override { SetInstance(nullptr); }
    SystemProxySetting Query() override
    {
        ++queries;
        // One "host:port" text; the first test expects it split into the address "proxy.example"
        // and the port 3128.
        return {true, QStringLiteral("proxy.example:3128")};
    }
    int queries = 0;
};

class ProxyListTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        // Dropping the preferences object is not enough: entries saved by an earlier test would be
        // read again, so the stored list is emptied too. The live list is held apart from it and
        // needs its own clear.
        SetSharedPreferences(nullptr);
        SharedPreferences().SetProxySettingsList({});
        WebServices::GetProxySettingsList().clear();
    }
    void TearDown() override
    {
        WebServices::GetProxySettingsList().clear();
        SetSharedPreferences(nullptr);
    }

    // What a fresh start would read from the file.
    static ProxySettingsList Stored()
    {
        SetSharedPreferences(nullptr);
        return SharedPreferences().GetProxySettingsList();
    }

    FakeCredentialStore store;
    FixedSystemProxy system;
};

TEST_F(ProxyListTest, FirstStartTakesTheSystemProxyAndSavesIt)
{
    WebServices::LoadProxySettings();
    const ProxySettingsList& list = WebServices::GetProxySettingsList();
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->Name(), "Secure Web Proxy (HTTPS)");
    EXPECT_EQ(list[0]->ProtocolType(), ProxySettings::enumProtocolType::SecureWebProxy);
    EXPECT_TRUE(list[0]->Enable());
    EXPECT_EQ(list[0]->Adress(), "proxy.example");
    EXPECT_EQ(list[0]->Port(), 3128);
    EXPECT_FALSE(list[0]->NeedCredentials());

    const ProxySettingsList stored = Stored();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0]->Adress(), "proxy.example");
}

TEST_F(ProxyListTest, StoredEntriesAreUsedAsTheyAre)
{
    auto mine = std::make_shared<ProxySettings>("Mine", ProxySettings::enumProtocolType::SecureWebProxy);
    mine->SetEnable(true);
    mine->SetAdress("corp-proxy");
    mine->SetPort(8080);
    mine->SetNeedCredentials(true);
    mine->SetUserName("me");
    mine->SetUserPassword("s3cret");
    SharedPreferences().SetProxySettingsList({mine});
    // Without this, loading could be served by the object still in memory and would not show that
    // the entry survives storing.
    SetSharedPreferences(nullptr);

    WebServices::LoadProxySettings();
    EXPECT_EQ(system.queries, 0);
    ASSERT_EQ(WebServices::GetProxySettingsList().size(), 1);
    const std::optional<CurlProxy> proxy = WebServices::CurrentProxy();
    ASSERT_TRUE(proxy.has_value());
    EXPECT_EQ(proxy->host, "corp-proxy");
    EXPECT_EQ(proxy->port, 8080);
    EXPECT_TRUE(proxy->useCredentials);
    EXPECT_EQ(proxy->userName, "me");
    EXPECT_EQ(proxy->password, "s3cret");
}

// The proxy window edits the live entries; the next transfer takes the edits.
TEST_F(ProxyListTest, EditsOfTheLiveListReachTheNextTransfer)
{
    WebServices::LoadProxySettings();
    const ProxySettingsPtr entry =
        WebServices::GetProxySettings(ProxySettings::enumProtocolType::SecureWebProxy);
    ASSERT_TRUE(entry);
    // The same object, not an equal copy: the edits below reach the list through this pointer.
    EXPECT_EQ(entry, WebServices::GetProxySettingsList().first());

    entry->SetPort(1234);
    // The entry does not ask for credentials, so these values must stay out of the transfer's
    // proxy.
    entry->SetUserName("ignored");
    entry->SetUserPassword("ignored");
    ASSERT_TRUE(WebServices::CurrentProxy().has_value());
    EXPECT_EQ(WebServices::CurrentProxy()->port, 1234);
    EXPECT_FALSE(WebServices::CurrentProxy()->useCredentials);
    EXPECT_TRUE(WebServices::CurrentProxy()->password.isEmpty());

    entry->SetEnable(false);
    EXPECT_FALSE(WebServices::CurrentProxy().has_value());

    WebServices::GetProxySettingsList().clear();
    EXPECT_FALSE(WebServices::GetProxySettings(ProxySettings::enumProtocolType::SecureWebProxy));
    EXPECT_FALSE(WebServices::CurrentProxy().has_value());
}

} // namespace
