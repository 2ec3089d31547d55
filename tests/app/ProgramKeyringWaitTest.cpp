#include "app/RunningProgram.h"

#include "platform/CredentialStoreKeychain.h"
#include "support/KeyringThatAsks.h"
#include "support/RemovedKeyringItems.h"
#include "support/StandInPrompter.h"
#include "support/StoppedKeyring.h"

#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/types.h>

// The real program logs in with "save login" while the session's keyring is locked: the keyring
// asks for its password (the stand-in prompter shows its prompt), the user answers, and another
// program locks the keyring again before the program's write that follows the answer. The
// program's store then waits for an unlock that does not come, the windows refusing input: the
// program's end (SIGTERM: a logout, a shutdown) and the main window's close box end that wait, the
// password not kept.
namespace {

class ProgramKeyringWait : public RunningProgram {
  protected:
    // The end that the program keeps after SIGTERM, whatever it waits for: a few seconds, with room
    // for a busy machine; well below the store's own bound for the unlock.
    static constexpr int kEndMs = 10'000;
    // The store's own limit for a keyring's answer while no prompt is known to be open.
    static constexpr int kStoreLimitMs = 4'000;

    void SetUp() override
    {
        RunningProgram::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!StoppedKeyring::Allowed())
            GTEST_SKIP() << "only in scripts/test's session, with its throw-away keyring";
        ASSERT_TRUE(prompter.Registered()) << "the stand-in owns the prompter's name";
        // The program keeps its login under its executable's name; an earlier run's goes first.
        service = QFileInfo(program).completeBaseName();
        ASSERT_TRUE(store.Remove(service, "UserPassword"));
    }

    // Logs in with "save login" ticked, the keyring locked: returns once the keyring's prompt is on
    // the screen, open past the store's own limit.
    void LogInUntilTheKeyringAsks(const QString& pictures)
    {
        StartProgram();
        const Window login = WaitForLogin(pictures + "-00-login");
        ASSERT_FALSE(login.id.isEmpty()) << Describe();
        Settle(); // the version check follows the window; input made meanwhile is refused
        Click(login, 150, 211);
        Type("bergmann");
        Click(login, 150, 241);
        Type("run-password");
        Click(login, 72, 308); // "save login"
        ASSERT_TRUE(WaitForFocus(login)) << "the login window lost the keyboard; " << Describe();
        Keys({"Return"});
        main = WaitForWindow(kMain, "Vantorel");
        ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
        ASSERT_TRUE(WaitFor([&] { return prompter.Prompting(); }, kHangMs))
            << "the keyring never asked for its password; " << Describe();
        // The user takes a moment to type the keyring's password: the prompt stays open past the
        // store's own limit, which the store then waits beyond, as for any open prompt.
        QTest::qWait(kStoreLimitMs + 1000);
        ExpectOnly({kLogin, kMain});
    }

    // As LogInUntilTheKeyringAsks, and answers the prompt; the keyring is locked again before the
    // program hears that the prompt was answered (it is stopped meanwhile), so that its write after
    // the answer is refused and the store waits for the unlock. Returns once the program has
    // settled into that wait.
    void LogInUntilTheStoreWaitsForTheUnlock(const QString& pictures)
    {
        ASSERT_NO_FATAL_FAILURE(LogInUntilTheKeyringAsks(pictures));
        Stopped stopped(driven->processId());
        ASSERT_TRUE(stopped.IsStopped());
        prompter.Answer(KeyringThatAsks::Password());
        ASSERT_TRUE(WaitFor([] { return KeyringThatAsks::Unlocked(); }, kHangMs))
            << "the keyring never unlocked with the answered password";
        ASSERT_TRUE(KeyringThatAsks::LockNow());
        ASSERT_FALSE(KeyringThatAsks::Unlocked());
        ASSERT_TRUE(stopped.Resume());
        Settle();
        Grab(main, pictures + "-01-waiting");
        // Nothing said yet: the store has not given up.
        ExpectOnly({kLogin, kMain});
        EXPECT_FALSE(prompter.Prompting()) << "the keyring asked again";
    }

    // The user answers the keyring's prompt that is still on the screen (nothing can take it away:
    // the keyring aborts when its open unlock prompt is dismissed).
    void AnswerThePromptLeftOpen()
    {
        EXPECT_TRUE(prompter.Prompting()) << "the keyring's prompt went";
        prompter.Answer(KeyringThatAsks::Password());
        ASSERT_TRUE(WaitFor([] { return KeyringThatAsks::Unlocked(); }, kHangMs))
            << "the keyring never unlocked with the answered password";
    }

    // After the program has ended: the keyring holds no password of its login.
    void ExpectNotKept()
    {
        ASSERT_TRUE(KeyringThatAsks::UnlockNow());
        EXPECT_EQ(store.Read(service, "UserPassword"), QString()) << "the password was kept after all";
    }

    StandInPrompter prompter;
    CredentialStoreKeychain store{4000};
    QString service;
    Window main;
};

// A logout or a shutdown (SIGTERM) while the store waits for the keyring's unlock: the program ends
// soon, in order.
TEST_F(ProgramKeyringWait, SIGTERMDuringTheWaitForTheKeyringsUnlockEndsTheProgram)
{
    const KeyringThatAsks locked(KeyringThatAsks::Why::Locked);
    ASSERT_TRUE(locked.Asks());
    ASSERT_NO_FATAL_FAILURE(LogInUntilTheStoreWaitsForTheUnlock("keyring-wait-sigterm"));

    ASSERT_EQ(::kill(pid_t(driven->processId()), SIGTERM), 0);
    const bool ended = WaitFor([&] { return driven->state() == QProcess::NotRunning; }, kEndMs);
    EXPECT_TRUE(ended) << "the program still ran " << kEndMs << " ms after SIGTERM; " << Describe();
    if (!ended) {
        KeyringThatAsks::UnlockNow(); // the wait that hung ends, and so the program
        ASSERT_TRUE(WaitFor([&] { return driven->state() == QProcess::NotRunning; }, kHangMs))
            << "the program hung";
    }
    EXPECT_EQ(WaitForExit(0), 0) << "the program ends in order";
    if (ended)
        ExpectNotKept();
}

// The main window's close box while the store waits for the keyring's unlock: the wait ends, the
// login says that the password was not kept, and then the close box's close ends the program.
TEST_F(ProgramKeyringWait, TheCloseBoxDuringTheWaitForTheKeyringsUnlockEndsItAndThenTheProgram)
{
    const KeyringThatAsks locked(KeyringThatAsks::Why::Locked);
    ASSERT_TRUE(locked.Asks());
    ASSERT_NO_FATAL_FAILURE(LogInUntilTheStoreWaitsForTheUnlock("keyring-wait-closebox"));

    CloseBox(main);
    Window box;
    const QString said = WaitForMessage({kLogin, kMain}, &box);
    if (said.isEmpty())
        KeyringThatAsks::UnlockNow(); // the wait that hung ends
    ASSERT_FALSE(said.isEmpty()) << "nothing was said after the close box; " << Describe();
    Grab(box, "keyring-wait-closebox-02-not-kept");
    EXPECT_TRUE(
        said.contains("Das Passwort konnte nicht im Anmeldedatenspeicher des Systems abgelegt werden."))
        << "the login says why the password was not kept: " << said.toStdString();
    Keys({"Return"});
    EXPECT_EQ(WaitForExit(kHangMs), 0) << "the close box's close never came; " << Describe();
    ExpectNotKept();
}

// The program's end (SIGTERM) while the keyring's prompt is open: the program ends soon, and the
// prompt answered after it keeps no password.
TEST_F(ProgramKeyringWait, SIGTERMWhileTheKeyringsPromptIsOpenEndsTheProgramAndKeepsNoPassword)
{
    const KeyringThatAsks locked(KeyringThatAsks::Why::Locked);
    ASSERT_TRUE(locked.Asks());
    ASSERT_NO_FATAL_FAILURE(LogInUntilTheKeyringAsks("keyring-prompt-sigterm"));

    ASSERT_EQ(::kill(pid_t(driven->processId()), SIGTERM), 0);
    EXPECT_TRUE(WaitFor([&] { return driven->state() == QProcess::NotRunning; }, kEndMs))
        << "the program still ran " << kEndMs << " ms after SIGTERM; " << Describe();
    AnswerThePromptLeftOpen();
    EXPECT_EQ(WaitForExit(kHangMs), 0) << "the program ends in order";
    ExpectNotKept();
}

// The main window's close box while the keyring's prompt is open: the login says that the password
// was not kept; the prompt, answered then, keeps none, and the close box's close ends the program.
TEST_F(ProgramKeyringWait, TheCloseBoxWhileTheKeyringsPromptIsOpenKeepsNoPasswordOnceItIsAnswered)
{
    const KeyringThatAsks locked(KeyringThatAsks::Why::Locked);
    ASSERT_TRUE(locked.Asks());
    ASSERT_NO_FATAL_FAILURE(LogInUntilTheKeyringAsks("keyring-prompt-closebox"));

    CloseBox(main);
    Window box;
    const QString said = WaitForMessage({kLogin, kMain}, &box);
    ASSERT_FALSE(said.isEmpty()) << "nothing was said after the close box; " << Describe();
    Grab(box, "keyring-prompt-closebox-01-not-kept");
    EXPECT_TRUE(
        said.contains("Das Passwort konnte nicht im Anmeldedatenspeicher des Systems abgelegt werden."))
        << "the login says why the password was not kept: " << said.toStdString();
    // The keyring stores the password once the prompt is answered; the program removes it again
    // before the user has read the message.
    const RemovedKeyringItems removed;
    AnswerThePromptLeftOpen();
    EXPECT_TRUE(WaitFor([&] { return removed.Count() > 0; }, kHangMs))
        << "the password that the keyring stored after \"not kept\" was never removed";
    Keys({"Return"});
    EXPECT_EQ(WaitForExit(kHangMs), 0) << "the close box's close never came; " << Describe();
    ExpectNotKept();
}

} // namespace
