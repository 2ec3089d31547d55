#include "platform/CredentialStoreKeychain.h"
#include "platform/ProgramEnd.h"
#include "settings/Preferences.h"
#include "support/KeyringThatAsks.h"
#include "support/PrivateHome.h"
#include "support/StandInPrompter.h"
#include "support/StoppedKeyring.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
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

    // The store keeps its record of writes left beside the preferences: here in a folder of the
    // test's own.
    PrivateHome home;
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

// A store that does not answer in time counts as unavailable, and said "not kept": the write it
// gave up at its limit is followed, and what the keyring stores of it later goes again.
TEST_F(RealKeyring, TimeOutGivesUpAndStopsAsking)
{
    CredentialStoreKeychain slow(1);
    const bool written = slow.Write(TestService(), "late", "value");
    if (written)
        GTEST_SKIP() << "the store answered within a millisecond";
    EXPECT_TRUE(slow.Unavailable());
    EXPECT_FALSE(slow.Read(TestService(), "late").has_value()) << "a store that timed out is not asked again";

    // The keyring carries out the write given up, and the removal that follows it.
    EXPECT_TRUE(CredentialStoreKeychain::FinishLateWork(60000)) << "the write given up never ended (hung)";
    EXPECT_EQ(store.Read(TestService(), "late"), QString()) << "the write given up at the limit kept its password";
    store.Remove(TestService(), "late");
}

// The desktop's prompter is on the session bus for the whole session (GNOME Shell owns its name
// from the start), and so it is in these tests. The store's limit is short here; the user, or a
// keyring that stays silent, takes several times as long, counted in turns of a timer that fires
// no earlier than asked.
class KeyringWithPrompter : public RealKeyring {
  protected:
    static constexpr int kLimitMs = 600;
    static constexpr int kTickMs = 10;
    static constexpr int kSlowTicks = 3 * kLimitMs / kTickMs;
    // The store's wait for the keyring's unlock after an answered prompt, shortened: well above a
    // busy keyring's late unlock below (three limits), well below the hang guard.
    static constexpr int kUnlockBoundMs = 10 * kLimitMs;
    // An unlock, or a bound, that never comes within a test.
    static constexpr int kNeverMs = 600000;
    // Ten times what a write with one prompt takes on a busy machine.
    static constexpr int kHangMs = 30000;

    void SetUp() override
    {
        RealKeyring::SetUp();
        if (IsSkipped())
            return;
        if (!StoppedKeyring::Allowed())
            GTEST_SKIP() << "only in scripts/test's session, with its throw-away keyring";
        ASSERT_TRUE(prompter.Registered()) << "the stand-in owns the prompter's name";
    }

    // Writes with the short limit while `slow` runs once the timer has turned kSlowTicks times
    // (and, for a prompt, once it is on the screen). Says whether it had run when the write ended.
    // The store waits for an open prompt however long it stays open, and after an answered one
    // for the keyring's unlock up to its bound, so a prompt that nobody answers (a second one after
    // the first was answered) or a wait for the unlock past its bound would hold the write: past
    // kHangMs the test says so and cancels the prompt, or unlocks the keyring, well before ctest's
    // own limit.
    bool WriteWhile(CredentialStoreKeychain& quick, const std::function<bool()>& slow, bool* written)
    {
        int ticks = 0;
        bool done = false;
        bool hung = false;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (++ticks >= kSlowTicks && !done)
                done = slow();
            if (hung && prompter.Prompting())
                prompter.Cancel();
            else if (hung)
                KeyringThatAsks::UnlockNow();
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] { hung = true; });
        ticker.start(kTickMs);
        guard.start(kHangMs);
        *written = quick.Write(TestService(), "prompted", "value");
        EXPECT_FALSE(hung) << "the write hung (" << prompter.Shown()
                           << " prompts shown, one open: " << prompter.Prompting() << ")";
        return done;
    }

    StandInPrompter prompter;
};

// The keyring asks the user (its prompt is on the screen): the store waits for the answer
// however long the user takes, so that no false "not kept" follows a password that is kept.
TEST_F(KeyringWithPrompter, WhileTheKeyringsPromptIsOpenTheStoreWaitsForItsAnswer)
{
    using Why = KeyringThatAsks::Why;
    const struct Case {
        const char* name;
        Why why;
        bool userAnswers = true; // else the user cancels the prompt
        bool kept = true;
        int unlockAfterMs = 0; // of an unlock that takes effect only after the prompt, from the refused write
        bool secretLedByZero = false; // the prompter's secret shared with the keyring begins with a zero byte
    } cases[] = {
        {.name = "a locked keyring asks for its password", .why = Why::Locked},
        {.name = "the secret that carries the typed password begins with a zero byte (one prompt in 256)",
         .why = Why::Locked,
         .secretLedByZero = true},
        {.name = "a keyring without a default collection asks for the new one's password",
         .why = Why::NoDefaultCollection},
        {.name = "the keyring's unlock takes effect only after its prompt has completed",
         .why = Why::UnlockedOnlyAfterThePrompt},
        {.name = "a busy keyring's unlock takes effect long after its prompt has completed",
         .why = Why::UnlockedOnlyAfterThePrompt,
         .unlockAfterMs = 3 * kLimitMs},
        {.name = "the keyring stays locked after its answered prompt: not kept, at the store's bound",
         .why = Why::UnlockedOnlyAfterThePrompt,
         .kept = false,
         .unlockAfterMs = kNeverMs},
        {.name = "the user cancels the prompt", .why = Why::Locked, .userAnswers = false, .kept = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KeyringThatAsks asking(c.why, c.unlockAfterMs);
        prompter.SetSecretsLedByZero(c.secretLedByZero);
        ASSERT_TRUE(asking.Asks());
        CredentialStoreKeychain quick(kLimitMs, kUnlockBoundMs);
        const int shownBefore = prompter.Shown();
        bool written = false;
        const bool answered = WriteWhile(
            quick,
            [&] {
                if (!prompter.Prompting())
                    return false;
                if (c.userAnswers)
                    prompter.Answer(KeyringThatAsks::Password());
                else
                    prompter.Cancel();
                return true;
            },
            &written);
        EXPECT_TRUE(answered) << "the store gave up while its prompt was open";
        EXPECT_EQ(written, c.kept);
        EXPECT_FALSE(quick.Unavailable()) << "the store answered: it is asked again next time";
        EXPECT_EQ(prompter.Shown() - shownBefore, 1) << "one prompt, answered at once";
        if (c.kept) {
            EXPECT_EQ(store.Read(TestService(), "prompted"), QString("value"));
            store.Remove(TestService(), "prompted");
        }
    }
}

// The program's end (a logout, SIGTERM) and a window's close box leave the store's wait at once,
// while the keyring's prompt is open and while the store waits for the keyring's unlock after the
// answered prompt: the password is not kept and nothing more is asked of the keyring. Here the
// store would wait far longer than the test's guard otherwise.
TEST_F(KeyringWithPrompter, TheProgramsEndAndACloseBoxLeaveTheStoresWait)
{
    using Why = KeyringThatAsks::Why;
    enum class Moment { PromptOpen, UnlockAwaited };
    enum class By { End, CloseBox };
    const struct Case {
        const char* name;
        Moment moment;
        By by;
    } cases[] = {
        {"the end, while the prompt is open", Moment::PromptOpen, By::End},
        {"the end, while the unlock after the answered prompt is awaited", Moment::UnlockAwaited, By::End},
        {"the close box, while the prompt is open", Moment::PromptOpen, By::CloseBox},
        {"the close box, while the unlock after the answered prompt is awaited", Moment::UnlockAwaited,
         By::CloseBox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramEnd::ForgetAsk();
        const KeyringThatAsks asking(Why::UnlockedOnlyAfterThePrompt, kNeverMs);
        ASSERT_TRUE(asking.Asks());
        // A window of the program on the screen. Its close() goes through the window system as
        // the close box does: Qt delivers it to the window as spontaneously.
        QWindow window;
        window.resize(100, 100);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        CredentialStoreKeychain quick(kLimitMs, kNeverMs);
        const int shownBefore = prompter.Shown();
        int refusedTicks = 0;
        bool written = true;
        const bool left = WriteWhile(
            quick,
            [&] {
                if (c.moment == Moment::PromptOpen && !prompter.Prompting())
                    return false;
                if (c.moment == Moment::UnlockAwaited) {
                    if (prompter.Prompting())
                        prompter.Answer(KeyringThatAsks::Password());
                    // Well after the refusal: the store has taken it and waits for the unlock.
                    if (!asking.Refused() || ++refusedTicks < kSlowTicks)
                        return false;
                }
                if (c.by == By::End)
                    ProgramEnd::Ask();
                else
                    window.close();
                return true;
            },
            &written);
        EXPECT_TRUE(left) << "the write ended before the end or the close box came";
        EXPECT_FALSE(written);
        EXPECT_EQ(prompter.Shown() - shownBefore, 1);
        if (c.by == By::CloseBox) {
            EXPECT_TRUE(window.isVisible()) << "the close is carried out once the caller has returned";
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, kHangMs))
                << "the close box that left the wait was lost";
        }
        if (c.moment == Moment::PromptOpen && prompter.Prompting())
            prompter.Cancel(); // the left write's job ends; nobody listens to it any more
        if (c.by == By::End) {
            // Nothing more is asked of the keyring, which would show its prompt again.
            const int shownAtTheEnd = prompter.Shown();
            bool again = true;
            WriteWhile(
                quick, [] { return false; }, &again);
            EXPECT_FALSE(again);
            EXPECT_EQ(prompter.Shown(), shownAtTheEnd) << "the keyring was asked after the end";
            if (prompter.Prompting())
                prompter.Cancel();
        }
        ProgramEnd::ForgetAsk();
    }
}

// The program's end or a close box leaves the store's wait while the keyring's prompt is open: the
// store says "not kept". The prompt stays on the screen (the keyring aborts when an open unlock
// prompt is dismissed), and the user answers it then, or did in the same moment: the keyring
// stores the password all the same, and the store removes it again. What the store said is what
// the keyring holds.
TEST_F(KeyringWithPrompter, APromptAnsweredAsTheStoresWaitIsLeftKeepsNoPassword)
{
    enum class By { End, CloseBox };
    enum class Answered { Afterwards, InTheSameMoment };
    const struct Case {
        const char* name;
        By by;
        Answered answered;
    } cases[] = {
        {"the end, the prompt answered afterwards", By::End, Answered::Afterwards},
        {"the close box, the prompt answered afterwards", By::CloseBox, Answered::Afterwards},
        {"the end, the prompt answered in the same moment", By::End, Answered::InTheSameMoment},
        {"the close box, the prompt answered in the same moment", By::CloseBox, Answered::InTheSameMoment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramEnd::ForgetAsk();
        const int shownBefore = prompter.Shown();
        {
            const KeyringThatAsks locked(KeyringThatAsks::Why::Locked);
            ASSERT_TRUE(locked.Asks());
            QWindow window;
            window.resize(100, 100);
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            CredentialStoreKeychain quick(kLimitMs, kNeverMs);
            bool written = true;
            const bool left = WriteWhile(
                quick,
                [&] {
                    if (!prompter.Prompting())
                        return false;
                    if (c.answered == Answered::InTheSameMoment)
                        prompter.Answer(KeyringThatAsks::Password());
                    if (c.by == By::End)
                        ProgramEnd::Ask();
                    else
                        window.close();
                    return true;
                },
                &written);
            EXPECT_TRUE(left) << "the write ended before the end or the close box came";
            EXPECT_FALSE(written);
            // The user answers what is still on the screen.
            prompter.Answer(KeyringThatAsks::Password());
            ProgramEnd::ForgetAsk();
            // As the program's end does, which may follow at once.
            EXPECT_TRUE(CredentialStoreKeychain::FinishLateWork(kHangMs))
                << "the left write's answer or its removal never came";
            if (c.by == By::CloseBox) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, kHangMs))
                    << "the close box that left the wait was lost";
            }
        }
        // The keyring unlocked again: it holds no password of the left write, once that write has
        // ended (the store's jobs run one after another).
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return store.Read(TestService(), "prompted") == QString(); }, kHangMs))
            << "the password was kept after the store said that it was not";
        EXPECT_EQ(prompter.Shown() - shownBefore, 1) << "the keyring asked again";
        EXPECT_FALSE(prompter.Prompting()) << "a prompt of the left write is on the screen";
        if (prompter.Prompting())
            prompter.Cancel();
        store.Remove(TestService(), "prompted");
    }
}

// A close box leaves the store's wait while the keyring's prompt is open, and the user keeps the
// password at once again: the second write waits behind the first, whose prompt the user then
// answers. The first write lands late, and its removal leaves what the later write keeps.
TEST_F(KeyringWithPrompter, ALaterWriteKeepsItsPasswordWhenTheLeftWriteLandsLate)
{
    const KeyringThatAsks locked(KeyringThatAsks::Why::Locked);
    ASSERT_TRUE(locked.Asks());
    QWindow window;
    window.resize(100, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CredentialStoreKeychain first(kLimitMs, kNeverMs);
    bool written = true;
    ASSERT_TRUE(WriteWhile(
        first,
        [&] {
            if (!prompter.Prompting())
                return false;
            window.close();
            return true;
        },
        &written));
    EXPECT_FALSE(written);
    CredentialStoreKeychain second(kLimitMs, kNeverMs);
    ASSERT_TRUE(WriteWhile(
        second,
        [&] {
            if (!prompter.Prompting())
                return false;
            prompter.Answer(KeyringThatAsks::Password());
            return true;
        },
        &written));
    EXPECT_TRUE(written) << "the later write was not kept";
    EXPECT_EQ(store.Read(TestService(), "prompted"), QString("value"))
        << "the left write's removal took the password that the later write kept";
    EXPECT_EQ(prompter.Shown(), 1);
    store.Remove(TestService(), "prompted");
}

// A keyring that does not answer, with the prompter on the bus but no prompt on the screen (a
// GNOME desktop whose keyring hangs): the store gives up at its limit, so the windows take input
// again, while the keyring is still silent. The password is not kept: when the keyring answers,
// the write given up is carried out, and its password goes again.
TEST_F(KeyringWithPrompter, AKeyringThatDoesNotAnswerIsGivenUpAtTheLimitThoughThePrompterIsOnTheBus)
{
    CredentialStoreKeychain quick(kLimitMs);
    StoppedKeyring silent;
    ASSERT_TRUE(silent.Stopped());
    bool written = true;
    const bool resumed = WriteWhile(
        quick,
        [&] {
            silent.Resume();
            return true;
        },
        &written);
    silent.Resume();
    EXPECT_FALSE(resumed) << "the store waited until the keyring answered";
    EXPECT_FALSE(written);
    EXPECT_TRUE(quick.Unavailable());
    EXPECT_EQ(prompter.Shown(), 0);
    EXPECT_TRUE(CredentialStoreKeychain::FinishLateWork(kHangMs))
        << "the write given up or its removal never ended once the keyring answered";
    // Asked as at the next start: nothing is kept.
    CredentialStoreKeychain next(kHangMs);
    EXPECT_EQ(next.Read(TestService(), "prompted"), QString())
        << "the write given up at the limit kept its password once the keyring answered";
    store.Remove(TestService(), "prompted");
}

} // namespace
