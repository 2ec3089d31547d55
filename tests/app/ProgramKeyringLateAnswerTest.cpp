#include "app/RunningProgram.h"

#include "platform/CredentialStoreKeychain.h"
#include "support/KeyringThatAsks.h"
#include "support/StandInPrompter.h"
#include "support/StoppedKeyring.h"

#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <sys/types.h>

// The real program logs in with "save login", and the login says that the password was not kept
// while the keyring still has the program's write before it: a keyring that does not answer within
// the store's own limit, or a keyring's prompt left open by the main window's close box. Whenever
// the keyring carries out that write, while the program runs, as it ends or after its end, the
// keyring keeps nothing of it, and the next start asks for the password.
namespace {

class ProgramKeyringLateAnswer : public RunningProgram {
  protected:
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

    // Types bergmann's login into the ready login window and ticks "save login"; the Return that
    // sends it is the caller's.
    void TypeTheLogin(const QString& pictures)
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
    }

    // The message after the login, which says that the password was not kept.
    QString NotKeptMessage(const QString& picture)
    {
        Window box;
        const QString said = WaitForMessage({kLogin, kMain}, &box);
        if (!said.isEmpty())
            Grab(box, picture);
        EXPECT_TRUE(
            said.contains("Das Passwort konnte nicht im Anmeldedatenspeicher des Systems abgelegt werden."))
            << "the login says why the password was not kept: " << said.toStdString() << "; " << Describe();
        return said;
    }

    // The next start on the same profile: the login window fills in no password, and the keyring
    // holds none of the program's login.
    void ExpectTheNextStartAsks(const QString& pictures)
    {
        StartProgram();
        const Window login = WaitForLogin(pictures + "-next-login");
        ASSERT_FALSE(login.id.isEmpty()) << Describe();
        Settle();
        EXPECT_FALSE(PasswordShown(Grab(login, pictures + "-next-password")))
            << "the next start filled in the password that the login said was not kept";
        EXPECT_EQ(store.Read(service, "UserPassword"), QString()) << "the password was kept after all";
        ASSERT_EQ(::kill(pid_t(driven->processId()), SIGTERM), 0);
        EXPECT_EQ(WaitForExit(kHangMs), 0);
    }

    StandInPrompter prompter;
    CredentialStoreKeychain store{4000};
    QString service;
    Window main;
};

// The keyring stops answering as the login's Return is pressed, and answers again only after the
// store's own limit (4 s): the login says "not kept". The keyring then carries out the write that
// the store gave up, while the program still runs, or only after the program has ended (its end
// waits a moment, not for a keyring that does not answer).
TEST_F(ProgramKeyringLateAnswer, TheStoresLimitWithTheWriteStillOutKeepsNothingOnceTheKeyringAnswers)
{
    enum class Answers { WhileTheProgramRuns, AfterItsEnd };
    const struct Case {
        const char* name;
        const char* pictures;
        Answers answers;
    } cases[] = {
        {"the keyring answers while the program runs", "keyring-limit-running", Answers::WhileTheProgramRuns},
        {"the keyring answers after the program's end", "keyring-limit-ended", Answers::AfterItsEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(home.isValid());
        // A new user each time: the profile of the row before goes.
        ASSERT_TRUE(QDir(home.path()).removeRecursively() && QDir().mkpath(home.path()));
        ASSERT_TRUE(store.Remove(service, "UserPassword"));
        ASSERT_NO_FATAL_FAILURE(TypeTheLogin(c.pictures));
        {
            StoppedKeyring silent;
            ASSERT_TRUE(silent.Stopped());
            Keys({"Return"});
            main = WaitForWindow(kMain, "Vantorel");
            ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
            NotKeptMessage(QString(c.pictures) + "-01-not-kept");
            if (c.answers == Answers::WhileTheProgramRuns) {
                silent.Resume();
                // The write given up is carried out, and its password removed, before the user is
                // done with the message, or at the end.
                Settle();
            }
            Keys({"Return"});
            ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
            CloseBox(main);
            EXPECT_EQ(WaitForExit(kHangMs), 0) << "the program did not end; " << Describe();
        }
        if (c.answers == Answers::AfterItsEnd) {
            // The keyring answers again and carries out the write of the program that has ended.
            WaitFor([&] { return store.Read(service, "UserPassword") == QString("run-password"); }, 5000);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectTheNextStartAsks(c.pictures));
    }
}

// The main window's close box while the keyring's prompt is open: the login says that the
// password was not kept, and that the keyring's own window, still open, asks for the keyring's
// password, keeps nothing of this login when answered, and holds the keyboard until then. The
// user answers the prompt and confirms the message at once: the program ends, and keeps nothing.
TEST_F(ProgramKeyringLateAnswer, TheCloseBoxThenThePromptAnsweredAndTheMessageConfirmedAtOnceKeepsNothing)
{
    const KeyringThatAsks locked(KeyringThatAsks::Why::Locked);
    ASSERT_TRUE(locked.Asks());
    ASSERT_NO_FATAL_FAILURE(TypeTheLogin("keyring-prompt-at-once"));
    Keys({"Return"});
    main = WaitForWindow(kMain, "Vantorel");
    ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
    ASSERT_TRUE(WaitFor([&] { return prompter.Prompting(); }, kHangMs))
        << "the keyring never asked for its password; " << Describe();

    CloseBox(main);
    const QString said = NotKeptMessage("keyring-prompt-at-once-01-not-kept");
    for (const char* words :
         {"Das eigene Fenster des Schlüsselbunds ist noch offen und fragt nach dem Passwort des Schlüsselbunds.",
          "Wird es beantwortet, ist der Schlüsselbund entsperrt, und von dieser Anmeldung wird nichts gespeichert;",
          "bis es beantwortet oder abgebrochen ist, nimmt es alle Tastatureingaben."})
        EXPECT_TRUE(said.contains(QString::fromUtf8(words)))
            << "the message does not say: " << words << "\nit says: " << said.toStdString();
    EXPECT_TRUE(prompter.Prompting()) << "the keyring's prompt went";

    {
        // The program reads the prompt's answer and the message's OK together, as on a busy
        // machine where the OK follows the answer closely.
        Stopped stopped(driven->processId());
        ASSERT_TRUE(stopped.IsStopped());
        prompter.Answer(KeyringThatAsks::Password());
        ASSERT_TRUE(WaitFor([] { return KeyringThatAsks::Unlocked(); }, kHangMs))
            << "the keyring never unlocked with the answered password";
        Keys({"Return"});
    }
    EXPECT_EQ(WaitForExit(kHangMs), 0) << "the close box's close never came; " << Describe();
    // As the program has ended: nothing more of it reaches the keyring.
    EXPECT_EQ(store.Read(service, "UserPassword"), QString()) << "the password was kept after all";
    ASSERT_NO_FATAL_FAILURE(ExpectTheNextStartAsks("keyring-prompt-at-once"));
}

} // namespace
