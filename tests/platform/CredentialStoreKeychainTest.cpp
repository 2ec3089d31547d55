#include "platform/CredentialStoreKeychain.h"
#include "settings/Preferences.h"
#include "support/PrivateHome.h"
#include "support/StoppedKeyring.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// These run against the system's real store: inside scripts/test a private D-Bus session
// with an unlocked keyring. Where no store answers, they are skipped.
namespace {

QString TestService()
{
    return QStringLiteral("vantorel-test-%1").arg(QCoreApplication::applicationPid());
}

class RealKeyring : public ::testing::Test {
  protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "no D-Bus session, so no Secret Service";
        if (!store.Write(TestService(), "probe", "probe"))
            GTEST_SKIP() << "no credential store answers";
        store.Remove(TestService(), "probe");
    }

    CredentialStoreKeychain store{4000};
};

TEST_F(RealKeyring, WriteReadOverwriteRemove)
{
    const QString secret = QString::fromUtf8("pässwörd with \"quotes\" and 😀");
    ASSERT_TRUE(store.Write(TestService(), "UserPassword", secret));
    EXPECT_EQ(store.Read(TestService(), "UserPassword"), secret);

    ASSERT_TRUE(store.Write(TestService(), "UserPassword", "second"));
    EXPECT_EQ(store.Read(TestService(), "UserPassword"), QString("second"));
    EXPECT_EQ(store.Read(TestService(), "ProxySettingsList/0"), QString()) << "no entry is the empty text";

    EXPECT_TRUE(store.Remove(TestService(), "UserPassword"));
    EXPECT_EQ(store.Read(TestService(), "UserPassword"), QString());
    EXPECT_TRUE(store.Remove(TestService(), "UserPassword")) << "removing what is gone is no failure";
    EXPECT_FALSE(store.Unavailable());
}

TEST_F(RealKeyring, PreferencesKeepThePasswordThere)
{
    PrivateHome home;
    CredentialStore::SetInstance(&store);
    {
        Preferences p;
        p.SetUserName("anna");
        p.SetUserPassword("real-secret");
    }
    {
        Preferences p;
        EXPECT_EQ(p.UserPassword(), "real-secret");
        EXPECT_EQ(store.Read(Preferences::BaseName(), "UserPassword"), QString("real-secret"));
        p.Reset();
    }
    EXPECT_EQ(store.Read(Preferences::BaseName(), "UserPassword"), QString());
    CredentialStore::SetInstance(nullptr);
}

// A store that does not answer in time counts as unavailable; its late answer harms nothing.
TEST_F(RealKeyring, TimeOutGivesUpAndStopsAsking)
{
    CredentialStoreKeychain slow(1);
    const bool written = slow.Write(TestService(), "late", "value");
    if (written)
        GTEST_SKIP() << "the store answered within a millisecond";
    EXPECT_TRUE(slow.Unavailable());
    EXPECT_FALSE(slow.Read(TestService(), "late").has_value()) << "a store that timed out is not asked again";

    // Let the abandoned job finish in the background: its late write lands in the store.
    EXPECT_TRUE(QTest::qWaitFor([&] { return store.Read(TestService(), "late") == QString("value"); }, 60000))
        << "the abandoned write never landed (hung)";
    store.Remove(TestService(), "late");
}

// The keyring asks the user for its password (GNOME's prompter on the session bus): the store
// waits for the answer however long the user takes, and gives up only on a store that does not
// answer with no prompt open.
TEST_F(RealKeyring, WhileTheKeyringsPromptIsOpenTheStoreWaitsForItsAnswer)
{
    if (!StoppedKeyring::Allowed())
        GTEST_SKIP() << "only in scripts/test's session, with its throw-away keyring";
    const QString prompter = QStringLiteral("org.gnome.keyring.SystemPrompter");
    QDBusConnection bus = QDBusConnection::sessionBus();
    const struct Case {
        const char* name;
        bool promptOpen;
        bool kept;
    } cases[] = {
        {"a prompt is open", true, true},
        {"no prompt", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.promptOpen) {
            ASSERT_TRUE(bus.registerService(prompter)) << "a stand-in for the prompter";
        }
        // The store's own time-out is short; the keyring stays silent for many times as long
        // (counted in turns of a timer that fires no earlier than asked).
        CredentialStoreKeychain quick(100);
        StoppedKeyring silent;
        ASSERT_TRUE(silent.Stopped());
        int ticks = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (++ticks == 50)
                silent.Resume();
        });
        ticker.start(10);
        const bool written = quick.Write(TestService(), "prompted", "value");
        ticker.stop();
        silent.Resume();
        if (c.promptOpen)
            bus.unregisterService(prompter);
        EXPECT_EQ(written, c.kept);
        EXPECT_EQ(quick.Unavailable(), !c.kept);
        EXPECT_TRUE(QTest::qWaitFor([&] { return store.Read(TestService(), "prompted") == QString("value"); }, 60000))
            << "the write never landed (hung)";
        store.Remove(TestService(), "prompted");
    }
}

} // namespace
