#include "settings/SharedPreferences.h"
#include "platform/CredentialStore.h"
#include "support/GlobalsFixture.h"

#include <QCoreApplication>
#include <QTimer>

namespace {

// A store that lets events run while it writes, as the system's store does while it waits
// for the keyring's answer.
class PumpingStore final : public CredentialStore {
  public:
    PumpingStore() { SetInstance(this); }
    ~PumpingStore() override { SetInstance(nullptr); }

    std::optional<QString> Read(const QString&, const QString& key) override { return secrets.value(key); }
    bool Write(const QString&, const QString& key, const QString& secret) override
    {
        ++writes;
        QCoreApplication::processEvents();
        secrets.insert(key, secret);
        return true;
    }
    bool Remove(const QString&, const QString& key) override
    {
        secrets.remove(key);
        return true;
    }

    int writes = 0;
    QHash<QString, QString> secrets;
};

using SharedPreferencesTest = GlobalsFixture;

// Something that runs while the store is being read asks for it: it gets the store being
// made, and what it writes stays, in memory and in the file.
TEST_F(SharedPreferencesTest, AskedDuringItsCreationItIsNotMadeTwice)
{
    // An old password in the file moves into the credential store while the store loads.
    WritePreferences({{"UserName", "anna"}, {"UserPassword", "c2VjcmV0"}, {"LanguageID", "de-DE"}});
    PumpingStore secrets;
    Preferences* nested = nullptr;
    QTimer::singleShot(0, [&] {
        nested = &SharedPreferences();
        nested->SetLanguageID("pt-PT");
    });

    Preferences& outer = SharedPreferences();
    ASSERT_NE(nested, nullptr) << "nothing ran while the store loaded";
    EXPECT_EQ(&outer, nested);
    EXPECT_EQ(secrets.writes, 1) << "the old password was moved more than once";
    EXPECT_EQ(outer.LanguageID(), "pt-PT");
    EXPECT_EQ(outer.UserPassword(), "secret");
    const QJsonObject stored = StoredPreferences();
    EXPECT_EQ(stored.value("LanguageID").toString(), "pt-PT") << "the nested write was saved over";
    EXPECT_EQ(stored.value("UserName").toString(), "anna");
    EXPECT_FALSE(stored.contains("UserPassword"));
}

// A first start: the folder is made and events run before anything was read; a write
// then already reaches the file.
TEST_F(SharedPreferencesTest, AWriteWhileTheFolderIsMadeIsKept)
{
    ASSERT_FALSE(QFileInfo::exists(QFileInfo(file).path()));
    bool ran = false;
    QTimer::singleShot(0, [&] {
        SharedPreferences().SetUserName("bert");
        ran = true;
    });
    Preferences& store = SharedPreferences();
    ASSERT_TRUE(ran);
    EXPECT_EQ(store.UserName(), "bert");
    EXPECT_EQ(StoredPreferences().value("UserName").toString(), "bert");
}

} // namespace
