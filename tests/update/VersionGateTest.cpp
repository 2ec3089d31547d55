/*
 * Runs the version gate against a local fake service and checks what follows from its two
 * questions, the current version and the minimum version. A newer current version starts a feed
 * check, a build below the minimum opens the forced update, and a question that fails only
 * produces a warning. Each table row clears the counters, dialogs or request log it depends on,
 * sets the service's versions and any injected failure, calls the gate, waits until the engine is
 * idle and then compares. The engine has to be started first; only AppCanStart does that by
 * itself.
 */
#include "support/UpdateFixture.h"

#include "fakeservice/FakeUpdateService.h"
#include "services/WebServicesStartup.h"
#include "settings/SharedPreferences.h"
#include "support/HeldCalls.h"

#include <QTimer>

namespace {

// What the gate answered: the service's yes or no on the minimum version, or its failure.
std::string GateSaid(const YesNoAnswer& answer)
{
    // The failure is asked for first so that it shows up as its own result and is not taken for a
    // "no", the answer that goes with a forced update.
    if (answer.Failed())
        return "failed";
    return answer.IsYes() ? "yes" : "no";
}

// Adds to the shared update fixture a version service and a count of how often the forced update
// window was requested. The window itself is replaced by a callback that only counts.
class VersionGateTest : public UpdateFixture {
  protected:
    void SetUp() override
    {
        UpdateFixture::SetUp();
        UpdaterEngineExtension::SetForceUpdateWindow([this] { ++forced; });
        WebServices::SetVersionService(std::make_shared<wsVersionService>());
    }
    void TearDown() override
    {
        // The callback holds a pointer to this fixture, so it is taken out before the fixture goes
        // away.
        UpdaterEngineExtension::SetForceUpdateWindow({});
        UpdateFixture::TearDown();
    }

    // Both versions are replaced together, so a row cannot inherit half of its setting from the
    // row before.
    void Versions(const QString& current, const QString& minimum)
    {
        local->WithData([&](FakeData& d) {
            d.currentVersion = current;
            d.minVersion = minimum;
        });
    }

    int forced = 0;
};

TEST_F(VersionGateTest, AnswersOfTheVersionService)
{
    StartEngine();
    const struct {
        const char* name;
        const char* current;
        const char* minimum;
        bool result;
        bool check;
        bool forced;
    } cases[] = {
        {"this build", "2.3.6", "2.3.6", true, false, false},
        {"newer current, minimum met", "2.4.0", "2.0.0", true, true, false},
        {"older than both", "2.3.5", "2.3", true, false, false},
        {"below the minimum", "2.4.0", "2.3.7", false, true, true},
        {"same numbers, more parts", "2.3.6.0", "2.3.6.0", false, true, true},
    };
    for (const auto& c : cases) {
        // The counts below are per row, so the counter, the offers and the request log all start
        // empty each time.
        forced = 0;
        offers.clear();
        Service().ClearLog();
        Versions(c.current, c.minimum);
        EXPECT_EQ(GateSaid(UpdaterEngineExtension::CheckVersionGate()), c.result ? "yes" : "no") << c.name;
        // The feed check can still be running when the gate has answered, so requests and offers
        // can be counted only once the engine is idle.
        ASSERT_TRUE(WaitIdle());
        EXPECT_EQ(FeedRequests(), c.check ? 1 : 0) << c.name;
        EXPECT_EQ(offers.size(), c.check ? 1 : 0) << c.name;
        EXPECT_EQ(forced, c.forced ? 1 : 0) << c.name;
        EXPECT_TRUE(Shown().isEmpty()) << c.name;
    }
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
    // The log was cleared at the start of each row, so this is the request of the last one. It
    // must carry both the installation's and the application's identifier.
    const auto asked = Requests("GetMinVersion");
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_TRUE(asked[0].body.contains(UpdaterEngineExtension::InstallationId().toUtf8()));
    EXPECT_TRUE(asked[0].body.contains(UpdaterEngineExtension::GetApplicationId().toUtf8()));
}

// A version question that the service did not answer (a gateway's 503, a page that is not SOAP,
// a fault with 200 or 500, a dropped connection) is no answer: it starts no update check and
// forces no update, and its cause is told in the user's language, in a message the program opens
// by itself (the user may be typing in the login). Only the service's own "below the minimum"
// forces the update, also when the other question failed.
TEST_F(VersionGateTest, AQuestionThatFailedStartsAndForcesNothingAndIsTold)
{
    // A page with status 200 and an HTML content type, as a network's login page would send it:
    // the transport succeeds and only the reading of the answer fails.
    FakeInjection notSoap = FakeInjection::Raw("<html><body>Welcome to the network</body></html>");
    notSoap.contentType = "text/html";
    const QString errorPage = QStringLiteral("Error: '127.0.0.1' answered with an error (HTTP status 503).");
    const QString fault = QStringLiteral("Error: the service at '127.0.0.1' answered with an error: busy");
    const QString unread = QStringLiteral(
        "Error: the answer of '127.0.0.1' could not be read. Please try again later; if it happens again, "
        "please contact your network administrator.");
    const QString dropped =
        QStringLiteral("Error: the connection to '127.0.0.1' broke off before its answer came.");
    // A dialog's text is the cause, a newline and then one of these two consequences. When both
    // questions fail, the consequence of the minimum question is the one told, as the German and
    // Portuguese rows for both failures show.
    const QString minimumNotChecked = QStringLiteral(
        "Whether this version of the program can still be used could not be checked.\nYou can log in and "
        "work as usual. Please check for updates later.");
    const QString currentNotChecked = QStringLiteral(
        "Whether a newer version of the program is available could not be checked.\nPlease check for "
        "updates later.");
    // The values are bits: Both is Current and Minimum together, and the loop below tests them
    // with "&".
    enum Fails { Current = 1, Minimum = 2, Both = 3 };
    const struct {
        const char* name;
        Fails fails;
        FakeInjection answer;
        const char* current; // what the service names when it answers
        const char* minimum;
        const char* language;
        QString text;
        const char* result; // the gate's answer
        bool check;         // the feed was asked
        bool forced;
    } cases[] = {
        {"the minimum question answers 503", Minimum, FakeInjection::HttpError(503), "2.3.6", "2.0.0",
         "en-US", errorPage + "\n" + minimumNotChecked, "failed", false, false},
        {"the minimum question answers an HTML page", Minimum, notSoap, "2.3.6", "2.0.0", "en-US",
         unread + "\n" + minimumNotChecked, "failed", false, false},
        {"the minimum question answers a fault with 200", Minimum, FakeInjection::Fault("busy"), "2.3.6",
         "2.0.0", "en-US", fault + "\n" + minimumNotChecked, "failed", false, false},
        {"the minimum question answers a fault with 500", Minimum,
         FakeInjection::Fault("busy", "soap:Server", "soap", 500), "2.3.6", "2.0.0", "en-US",
         fault + "\n" + minimumNotChecked, "failed", false, false},
        {"the minimum question's connection drops", Minimum, FakeInjection::Drop(), "2.3.6", "2.0.0", "en-US",
         dropped + "\n" + minimumNotChecked, "failed", false, false},
        {"the current question answers 503", Current, FakeInjection::HttpError(503), "2.3.6", "2.0.0",
         "en-US", errorPage + "\n" + currentNotChecked, "yes", false, false},
        {"the current question answers an HTML page", Current, notSoap, "2.3.6", "2.0.0", "en-US",
         unread + "\n" + currentNotChecked, "yes", false, false},
        {"the current question answers a fault with 200", Current, FakeInjection::Fault("busy"), "2.3.6",
         "2.0.0", "en-US", fault + "\n" + currentNotChecked, "yes", false, false},
        {"the current question answers a fault with 500", Current,
         FakeInjection::Fault("busy", "soap:Server", "soap", 500), "2.3.6", "2.0.0", "en-US",
         fault + "\n" + currentNotChecked, "yes", false, false},
        {"the current question's connection drops", Current, FakeInjection::Drop(), "2.3.6", "2.0.0", "en-US",
         dropped + "\n" + currentNotChecked, "yes", false, false},
        {"both questions answer 503, in German", Both, FakeInjection::HttpError(503), "2.3.6", "2.0.0",
         "de-DE",
         "Fehler: '127.0.0.1' hat mit einem Fehler geantwortet (HTTP-Status 503).\nOb diese Version des "
         "Programms noch verwendet werden kann, ließ sich nicht prüfen.\nSie können sich wie gewohnt "
         "anmelden "
         "und arbeiten. Bitte suchen Sie später nach Updates.",
         "failed", false, false},
        {"both questions' connections drop, in Portuguese", Both, FakeInjection::Drop(), "2.3.6", "2.0.0",
         "pt-PT",
         "Erro: a ligação a '127.0.0.1' foi interrompida antes de chegar a resposta.\nNão foi possível "
         "verificar se esta versão do programa ainda pode ser utilizada.\nPode iniciar sessão e trabalhar "
         "normalmente. Procure atualizações mais tarde.",
         "failed", false, false},
        {"a newer version named, the minimum question fails: the check starts", Minimum,
         FakeInjection::HttpError(503), "2.4.0", "2.0.0", "en-US", errorPage + "\n" + minimumNotChecked,
         "failed", true, false},
        {"the current question fails, the service puts this build below its minimum: forced", Current,
         FakeInjection::Drop(), "2.4.0", "2.3.7", "de-DE",
         "Fehler: Die Verbindung zu '127.0.0.1' ist abgebrochen, bevor die Antwort kam.\nOb eine neuere "
         "Version des Programms verfügbar ist, ließ sich nicht prüfen.\nBitte suchen Sie später nach "
         "Updates.",
         "no", false, true},
    };
    StartEngine();
    // The rows change the stored language, so the one found here is put back at the end.
    const QString language = SharedPreferences().LanguageID();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forced = 0;
        offers.clear();
        dialogs.shown.clear();
        Service().ClearLog();
        // Without this a failure injected for one row could answer a question of the next.
        Service().ClearInjections();
        SharedPreferences().SetLanguageID(QString::fromLatin1(c.language));
        Versions(QString::fromLatin1(c.current), QString::fromLatin1(c.minimum));
        for (const auto& [fails, action] :
             {std::pair{Current, "GetCurrentVersionOfApplication"}, std::pair{Minimum, "GetMinVersion"}}) {
            // For Minimum (2) the first pass gives 2 & 1 = 0 and is skipped; for Both (3) both
            // passes inject the same failure.
            if (!(c.fails & fails))
                continue;
            // A copy, because the table row is constant and the injection still has to be narrowed
            // to one action of the version service, so that the other question and the feed answer
            // normally.
            FakeInjection answer = c.answer;
            answer.page = "ORVENSoftwareService.asmx";
            answer.action = action;
            Service().Inject(answer);
        }

        EXPECT_EQ(GateSaid(UpdaterEngineExtension::CheckVersionGate()), c.result);
        ASSERT_TRUE(WaitIdle()) << "the feed's answer was never reported (hung)";
        EXPECT_EQ(forced, c.forced ? 1 : 0);
        EXPECT_EQ(FeedRequests(), c.check ? 1 : 0);
        EXPECT_EQ(offers.size(), c.check ? 1 : 0);
        // Exactly one dialog, also when both questions fail. The test stops here otherwise, since
        // the next lines read the first entry.
        ASSERT_EQ(dialogs.shown.size(), 1) << Shown().join(" | ").toStdString();
        EXPECT_EQ(dialogs.shown[0].text.toStdString(), c.text.toStdString());
        EXPECT_EQ(dialogs.shown[0].icon, MessageBoxRequest::Icon::Warning);
        EXPECT_TRUE(dialogs.shown[0].unasked) << "the program's own message, not one the user asked for";
    }
    SharedPreferences().SetLanguageID(language);
    EXPECT_TRUE(Refused().isEmpty()) << Refused().toStdString();
}

// The version service names a newer version, so the feed is asked, and then fails the minimum
// question: the feed's offer comes and nothing is forced, whichever ends first, the feed's
// transfer or the version service's last call.
TEST_F(VersionGateTest, TheCheckOfANewerVersionEndsBesideAFailedMinimumQuestion)
{
    // Two orders in which the feed's transfer and the failing minimum question can end. Either way
    // the offer must arrive and the gate must report a failure.
    enum class FeedEnds { DuringTheLastCall, AfterTheGate };
    const struct {
        const char* name;
        FeedEnds order;
    } cases[] = {
        {"the feed's transfer ends while the minimum version is asked", FeedEnds::DuringTheLastCall},
        {"the feed answers after the gate's check", FeedEnds::AfterTheGate},
    };
    StartEngine();
    Versions(QLatin1String(FakeUpdateService::NewVersion), QStringLiteral("2.0.0"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forced = 0;
        offers.clear();
        dialogs.shown.clear();
        Service().ClearLog();
        Service().ClearInjections();
        FakeInjection down = FakeInjection::HttpError(503);
        down.page = "ORVENSoftwareService.asmx";
        down.action = "GetMinVersion";
        // Holds back one chosen answer of the service until its gate is opened, which turns a race
        // into a fixed order.
        HeldCalls held;
        std::shared_ptr<FakeGate> gate;
        QTimer whenTheFeedHasEnded;
        if (c.order == FeedEnds::DuringTheLastCall) {
            // The last call waits until the feed's transfer has ended inside its wait.
            gate = held.NextMatching(Service(), down);
            // This timer fires only while an event loop runs, so here it is the gate's own wait
            // for the minimum version that lets it tick. The test thread is inside
            // CheckVersionGate all that time.
            QObject::connect(&whenTheFeedHasEnded, &QTimer::timeout, [&] {
                // All three must hold: the minimum question is waiting at the service, the feed
                // was asked, and no transfer is pending any more. Opening earlier would let the
                // question end before the feed and test the wrong order.
                if (gate->Held() > 0 && FeedRequests() == 1 && UpdateTransferDriver::Pending() == 0)
                    gate->Open();
            });
            whenTheFeedHasEnded.start(10);
        } else {
            // Here the feed's answer is held instead, so the failure of the minimum question has
            // to be injected separately.
            FakeInjection feed;
            feed.page = FakeUpdateService::FeedPage;
            gate = held.NextMatching(Service(), feed);
            Service().Inject(down);
        }

        EXPECT_TRUE(UpdaterEngineExtension::CheckVersionGate().Failed());
        EXPECT_EQ(forced, 0);
        // In the second order this releases the feed's answer, now that the gate has already
        // reported its failure.
        gate->Open();
        ASSERT_TRUE(WaitIdle()) << "the feed's answer was never reported (hung)";
        EXPECT_EQ(FeedRequests(), 1);
        EXPECT_EQ(offers.size(), 1);
        ASSERT_EQ(dialogs.shown.size(), 1);
        EXPECT_TRUE(dialogs.shown[0].text.startsWith(
            QStringLiteral("Error: '127.0.0.1' answered with an error (HTTP status 503).")))
            << dialogs.shown[0].text.toStdString();
    }
}

// The engine is not started beforehand, so the feed address and the launch flag checked below come
// from AppCanStart itself. With a minimum of 2.4.0 against this build's 2.3.6 it has to answer no
// and request the forced update once.
TEST_F(VersionGateTest, AppCanStartStartsTheEngineAndRunsTheGate)
{
    Versions("2.3.6", "2.4.0");
    EXPECT_FALSE(UpdaterEngineExtension::AppCanStart());
    EXPECT_EQ(forced, 1);
    EXPECT_EQ(UpdaterEngine::State().URL, UpdaterEngineExtension::UpdateURL());
    EXPECT_TRUE(UpdaterEngine::SecondLaunchFlag());
    // The identifier stays from run to run, and so does the settings key.
    EXPECT_EQ(UpdaterEngineExtension::InstallationId(), UpdaterEngineExtension::InstallationId());
    // 32 hexadecimal digits and four hyphens, the text of a UUID without braces.
    EXPECT_EQ(UpdaterEngineExtension::InstallationId().size(), 36);
}

} // namespace
