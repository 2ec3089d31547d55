#include "app/RunningProgram.h"
#include "fakeservice/FakeFileContents.h"
#include "fakeservice/FakeUpdateService.h"
#include "support/LoopbackPort.h"
#include "support/UserSteps.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <memory>
#include <optional>
#include <ostream>

// The real program under a desktop's window manager (openbox): a window that the program opens by
// itself (an update offer while the user types a search, the start-up check's message and proxy
// window while the login is typed) takes no key typed for another window, and the user reaches
// it with the keyboard alone once the typing has paused, as with a click.
namespace {

const QSize kOffer(600, 400);
// The proxy settings window is this wide (its height holds the menu bar).
constexpr int kProxyWidth = 594;
// Keys typed with this pause between them are one burst of typing, well under the second that
// ends one.
constexpr int kBurstKeyMs = 120;
// How long a key is down at most before the keyboard repeats it (the X server's 660 ms, with a
// margin), and how long a short stroke takes.
constexpr int kLongestStrokeMs = 1000;
constexpr int kStrokeMs = 60;
// The user stops typing and looks at the window in front before the next key (after a burst).
const int kUserPauseMs = vt::test::ReadingPauseMs();

class UnaskedWindowUnderWindowManager : public RunningProgram {
  protected:
    // The program started with an update to offer, whose feed waits at the returned gate, and the
    // user logged in with the keyboard: the main window shows, settled.
    void LogInWhileTheOfferWaits(const QString& picture, std::shared_ptr<FakeGate>* slowFeed, Window* main)
    {
        *slowFeed = OfferAnUpdateWithASlowFeed();
        StartProgram();
        const Window login = WaitForLogin(picture);
        ASSERT_FALSE(login.id.isEmpty()) << Describe();
        ASSERT_TRUE(WaitFor([&] { return (*slowFeed)->Held() == 1; }, kHangMs))
            << "the start-up check looks for the update";
        Click(login, 150, 211);
        Type("bergmann");
        Click(login, 150, 241);
        Type("run-password");
        Keys({"Return"});
        *main = WaitForWindow(kMain, "Vantorel");
        ASSERT_FALSE(main->id.isEmpty()) << "no main window after the login; " << Describe();
        Settle();
    }

    // The offer that opened, clicked into at its heading: the click brought it the keyboard.
    void ClickIntoTheOffer(Window* offer)
    {
        *offer = WaitForWindow(kOffer);
        ASSERT_FALSE(offer->id.isEmpty()) << "the update was not offered; " << Describe();
        Click(*offer, 100, 24); // its heading
        ASSERT_TRUE(WaitForFocus(*offer)) << "the click did not reach the offer; " << Describe();
        Settle();
    }

    void TearDown() override
    {
        if (burst && burst->state() != QProcess::NotRunning) {
            burst->kill();
            burst->waitForFinished(3000);
            // The hand may have held the program up.
            if (driven->state() != QProcess::NotRunning)
                ::kill(pid_t(driven->processId()), SIGCONT);
        }
        RunningProgram::TearDown();
    }

    // A hand that types on without looking at the screen: xdotool presses these keys (key names)
    // one after another with short pauses (or at a slow typist's pace), while the test watches
    // the windows. heldUp: the program is stopped (as on a machine that gives it no time) from
    // 0.2 s before the last key until 0.3 s after it; the X server keeps the key for it.
    void StartBurst(const QStringList& keys, int keyMs = kBurstKeyMs, bool heldUp = false)
    {
        burst = std::make_unique<QProcess>();
        burst->setProcessEnvironment(environment);
        burst->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{"key", "--delay", QString::number(keyMs)};
        args += keys;
        // xdotool holds each key down for half the delay: a slow typist's keys are short strokes
        // with the pause between them, never held long enough for the keyboard to repeat them.
        if (keyMs > kLongestStrokeMs) {
            args.clear();
            for (const QString& key : keys) {
                if (!args.isEmpty())
                    args << "sleep" << QString::number((keyMs - kStrokeMs) / 1000.0, 'f', 3);
                args << "key"
                     << "--delay" << QString::number(kStrokeMs) << key;
            }
        }
        if (heldUp) {
            // One shell times the keys and the stop, so that the stop surrounds the last key.
            const QString pid = QString::number(driven->processId());
            const auto seconds = [](int ms) { return QString::number(ms / 1000.0, 'f', 3); };
            QString script;
            for (const QString& key : keys.mid(0, keys.size() - 1))
                script +=
                    QStringLiteral("%1 key --delay %2 %3; sleep %4; ")
                        .arg(xdotool, QString::number(kStrokeMs), key, seconds(keyMs - kStrokeMs - 200));
            script +=
                QStringLiteral("kill -STOP %1; sleep 0.2; %2 key --delay %3 %4; sleep 0.3; kill -CONT %1")
                    .arg(pid, xdotool, QString::number(kStrokeMs), keys.last());
            burst->start(QStringLiteral("sh"), {"-c", script});
            ASSERT_TRUE(burst->waitForStarted(kHangMs)) << "the typing hand did not start";
            burstClock.start();
            return;
        }
        burst->start(xdotool, args);
        ASSERT_TRUE(burst->waitForStarted(kHangMs)) << "xdotool did not start";
        burstClock.start();
    }
    bool Typing() const { return burst && burst->state() != QProcess::NotRunning; }
    // Waits until the burst's last key is out.
    void WaitForBurstEnd()
    {
        EXPECT_TRUE(WaitFor([&] { return !Typing(); }, kHangMs)) << "the typing hand hung";
    }

    // Waits, while the burst runs, for a window that `is` the one expected. The burst must still
    // be typing once the window shows: keys came before and after its opening.
    Window WaitForWindowInBurst(const std::function<bool(const Window&)>& is, const char* what)
    {
        Window found;
        WaitFor(
            [&] {
                for (const Window& w : Windows())
                    if (is(w))
                        found = w;
                return !found.id.isEmpty();
            },
            kHangMs);
        if (found.id.isEmpty())
            ADD_FAILURE() << "no " << what << "; " << Describe();
        else
            EXPECT_TRUE(Typing()) << "the " << what << " opened only after the typing had ended ("
                                  << burstClock.elapsed() << " ms): the test did not type across its opening";
        return found;
    }

    // The user stops typing and looks at the window in front: it is still there, it is the
    // active one (it holds the keyboard) and the program still runs. The pause is clearly longer
    // than the typing's own rhythm (keyMs between its keys).
    void PauseBefore(const Window& window, const char* what, int keyMs = kBurstKeyMs)
    {
        QTest::qWait(vt::test::ReadingPauseMs(keyMs));
        ASSERT_TRUE(Windows().contains(window))
            << "a key typed for another window reached the " << what << " (it closed); " << Describe();
        ASSERT_TRUE(WaitForFocus(window))
            << "the " << what << " in front does not hold the keyboard; " << Describe();
    }

    static bool IsLogin(const Window& w) { return w.geometry.size() == kLogin; }
    static bool IsProxyWindow(const Window& w) { return w.geometry.width() == kProxyWidth; }
    static bool IsMessage(const Window& w) { return !IsLogin(w) && !IsProxyWindow(w); }

    // After a pause, the user types the burst (Escape first, then typing on) into the proxy window
    // that opened by itself: Escape closes it and the last message opens, which takes Return after a
    // pause; its OK ends the program.
    void EscapeTheProxyWindowThenTheLastMessage(const Window& proxy, const QStringList& burstKeys)
    {
        QTest::qWait(kUserPauseMs);
        ASSERT_NO_FATAL_FAILURE(StartBurst(burstKeys));
        const Window last = WaitForWindowInBurst(&IsMessage, "last message after the proxy window");
        ASSERT_FALSE(last.id.isEmpty());
        EXPECT_FALSE(Windows().contains(proxy)) << "Escape after a pause did not close the proxy window";
        WaitForBurstEnd();
        ASSERT_NO_FATAL_FAILURE(PauseBefore(last, "last message"));
        Keys({"Return"});
        ASSERT_TRUE(WaitForGone(last))
            << "Return after a pause did not press the last message's OK; " << Describe();
        ASSERT_EQ(WaitForExit(kHangMs), 0) << "OK did not end the program";
    }

    // The proxy address that the preferences kept.
    QString KeptProxyAddress() const
    {
        QFile stored(home.path() + "/.config/Vantorel/Vantorel.pref");
        if (!stored.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no preferences kept";
            return {};
        }
        const QJsonArray proxies = QJsonDocument::fromJson(stored.readAll())["ProxySettingsList"].toArray();
        if (proxies.isEmpty()) {
            ADD_FAILURE() << "the preferences keep no proxy";
            return {};
        }
        return proxies.first()["Adress"].toString();
    }

    std::unique_ptr<QProcess> burst;
    QElapsedTimer burstClock;
};

// The login typed as a user does who has not seen that the start-up check failed: name, Tab,
// password, Return, and again.
QStringList LoginTypedAgainAndAgain(int times)
{
    QStringList keys;
    for (int i = 0; i < times; ++i)
        keys << QStringList{"b", "e",     "r", "g", "m", "a", "n", "n", "Tab", "r", "u",
                            "n", "minus", "p", "a", "s", "s", "w", "o", "r",   "d", "Return"};
    return keys;
}

// A short login, name, Tab, password and Return, for the slowest typing.
const QStringList kShortLogin{"a", "n", "n", "a", "Tab", "d", "e", "m", "o", "Return"};
// A letter and Return, a slow typist's few keys.
const QStringList kALetterAndReturn{"a", "Return"};

// Keys typed at a slow typist's pace: a name, a password, or a letter, and Return.
struct SlowTyping {
    const char* name;
    QStringList keys;
    int keyMs; // between the keys

    friend void PrintTo(const SlowTyping& typing, std::ostream* os) { *os << typing.name; }
};

std::string NameOf(const ::testing::TestParamInfo<SlowTyping>& info)
{
    return info.param.name;
}

// The start-up check's pings fail so that the host answered: the message names it, and OK ends
// the program (no proxy setting mends that).
struct StartupFailure {
    const char* name;
    FakeInjection answer;
    const char* said;        // the message's words (in English: no login has chosen a language yet)
    int keyMs = kBurstKeyMs; // between the keys typed
    int times = 2;           // the login typed so often
    QStringList keys = {};   // typed instead, where given
    // The keys begin only once the message has the keyboard, as the program's first keys.
    bool onceTheMessageHasTheKeyboard = false;
    // The program is held up around the last key (see StartBurst).
    bool heldUpAroundTheLastKey = false;

    friend void PrintTo(const StartupFailure& failure, std::ostream* os) { *os << failure.name; }
};

class StartupCheckFailsWhileTheLoginIsTyped : public UnaskedWindowUnderWindowManager,
                                              public ::testing::WithParamInterface<StartupFailure> {};

// The offer opens in the middle of a word: the whole word is searched and the main window keeps
// the keyboard. After a pause the user presses Alt, then Tab (the window manager's switcher): the
// offer gets the keyboard and keeps it, and Return installs.
TEST_F(UnaskedWindowUnderWindowManager, AltTabAfterAPauseMovesToTheOfferAndReturnInstalls)
{
    std::shared_ptr<FakeGate> slowFeed;
    Window main;
    ASSERT_NO_FATAL_FAILURE(LogInWhileTheOfferWaits("unasked-01-login", &slowFeed, &main));

    int mark = LogSize();
    Click(main, 620, 15);
    Type("Tas");
    slowFeed->Open();
    const Window offer = WaitForWindow(kOffer);
    ASSERT_FALSE(offer.id.isEmpty()) << "the update was not offered; " << Describe();
    Type("che");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark)) << Describe();
    for (const FakeLogEntry& e : LogSince(mark))
        if (e.action == "GetOrdersBySearchStringCustomerID") {
            EXPECT_EQ(Param(e, "searchString"), "%Tasche%") << "the whole search went out";
        }
    Settle();
    EXPECT_TRUE(WaitForFocus(main)) << "the main window kept the keyboard";
    Grab(offer, "unasked-02-offer-over-the-search");

    // The user reads the offer for a moment, then switches to it with the keyboard.
    QTest::qWait(kUserPauseMs);
    mark = LogSize();
    Xdo({"keydown", "alt"});
    Xdo({"key", "Tab"});
    Xdo({"keyup", "alt"});
    ASSERT_TRUE(WaitForFocus(offer)) << "Alt+Tab did not reach the offer";
    Settle();
    ASSERT_EQ(Xdo({"getwindowfocus"}), offer.id) << "the activation was taken back from the user's move";
    Keys({"Return"});
    EXPECT_TRUE(WaitForRequest(QString::fromLatin1(FakeUpdateService::InstallerPath), mark))
        << "Return in the offer did not install";
}

// The start-up check fails while the user types the login with Returns, again and again: its
// message opens over the login in the middle of the typing. No key of that typing reaches it (no
// Return presses its OK) and none logs in; once the user has stopped typing and looked at it,
// Return presses its OK and the program ends. At the next start the user reads its words.
TEST_P(StartupCheckFailsWhileTheLoginIsTyped, ReturnAfterAPauseEndsTheProgram)
{
    const StartupFailure& failure = GetParam();
    const auto slowPing = std::make_shared<FakeGate>();
    FakeInjection failing = failure.answer;
    failing.action = "Ping";
    failing.gate = slowPing;
    local.Service().Inject(failing);

    StartProgram();
    const Window login = WaitForWindow(kLogin, "Vantorel");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    ASSERT_TRUE(WaitFor([&] { return slowPing->Held() == 1; }, kHangMs)) << "the start-up check never pinged";
    ASSERT_TRUE(WaitForFocus(login)) << "the login window never took the keyboard; " << Describe();
    const QStringList keys = failure.keys.isEmpty() ? LoginTypedAgainAndAgain(failure.times) : failure.keys;
    Window box;
    if (failure.onceTheMessageHasTheKeyboard) {
        slowPing->Open();
        WaitFor(
            [&] {
                for (const Window& w : Windows())
                    if (IsMessage(w))
                        box = w;
                return !box.id.isEmpty();
            },
            kHangMs);
        ASSERT_FALSE(box.id.isEmpty()) << "no message of the start-up check; " << Describe();
        ASSERT_TRUE(WaitForFocus(box)) << "the message never took the keyboard; " << Describe();
        ASSERT_NO_FATAL_FAILURE(StartBurst(keys, failure.keyMs, failure.heldUpAroundTheLastKey));
    } else {
        ASSERT_NO_FATAL_FAILURE(StartBurst(keys, failure.keyMs));
        slowPing->Open();
        box = WaitForWindowInBurst(&IsMessage, "message of the start-up check");
        ASSERT_FALSE(box.id.isEmpty());
    }
    WaitForBurstEnd();
    ASSERT_NO_FATAL_FAILURE(PauseBefore(box, "message", failure.keyMs));
    EXPECT_EQ(CountRequests("Login", 0), 0) << "a Return typed for the login logged in";
    Grab(box, QStringLiteral("unasked-wm-%1-message-after-typing").arg(failure.name));
    Keys({"Return"});
    ASSERT_TRUE(WaitForGone(box)) << "Return after a pause did not press the message's OK; " << Describe();
    ASSERT_EQ(WaitForExit(kHangMs), 0) << "OK did not end the program";

    StartProgram();
    Window again;
    const QString said = WaitForMessage({kLogin}, &again);
    ASSERT_FALSE(again.id.isEmpty()) << "no message at the next start; " << Describe();
    EXPECT_TRUE(said.contains(QString::fromUtf8(failure.said))) << said.toStdString();
    Keys({"Return"});
    EXPECT_EQ(WaitForExit(kHangMs), 0) << "OK did not end the program";
}

INSTANTIATE_TEST_SUITE_P(
    UnaskedWindowUnderWindowManager, StartupCheckFailsWhileTheLoginIsTyped,
    ::testing::Values(
        StartupFailure{"Http503", FakeInjection::HttpError(503),
                       "Error: '127.0.0.1' answered with an error (HTTP status 503)."},
        StartupFailure{"Dropped", FakeInjection::Drop(),
                       "Error: the connection to '127.0.0.1' broke off before its answer came."},
        // A slow typist who looks at the keyboard: a key every 1.1 s.
        StartupFailure{"Http503TypedASecondApart", FakeInjection::HttpError(503),
                       "Error: '127.0.0.1' answered with an error (HTTP status 503).", 1100, 1},
        // Slower still, at a steady pace: the keys long after the message came on the screen
        // press nothing either.
        StartupFailure{"Http503TypedOneAndSixTenthsSecondsApart", FakeInjection::HttpError(503),
                       "Error: '127.0.0.1' answered with an error (HTTP status 503).", 1600, 1, kShortLogin},
        StartupFailure{"Http503TypedOneAndEightTenthsSecondsApart", FakeInjection::HttpError(503),
                       "Error: '127.0.0.1' answered with an error (HTTP status 503).", 1800, 1, kShortLogin},
        StartupFailure{"Http503TypedTwoAndAHalfSecondsApart", FakeInjection::HttpError(503),
                       "Error: '127.0.0.1' answered with an error (HTTP status 503).", 2500, 1, kShortLogin},
        // The program's first key, a letter typed into the message that has the keyboard, and
        // Return 2.2 or 2.5 s after it: that Return ends the typing, and presses nothing.
        StartupFailure{"Http503ALetterThenReturnTwoAndTwoTenthsSecondsLater", FakeInjection::HttpError(503),
                       "Error: '127.0.0.1' answered with an error (HTTP status 503).", 2200, 1,
                       kALetterAndReturn, true},
        // The same letter typed as the message opens, wherever the window system sends it.
        StartupFailure{"Http503ALetterAcrossTheOpeningThenReturnTwoAndTwoTenthsSecondsLater",
                       FakeInjection::HttpError(503),
                       "Error: '127.0.0.1' answered with an error (HTTP status 503).", 2200, 1,
                       kALetterAndReturn},
        StartupFailure{"DroppedALetterThenReturnTwoAndAHalfSecondsLater", FakeInjection::Drop(),
                       "Error: the connection to '127.0.0.1' broke off before its answer came.", 2500, 1,
                       kALetterAndReturn, true},
        // Return at a slow typist's pace, 3 s after the letter as the hand keeps it: on a real
        // display the program reads it a few milliseconds later than that.
        StartupFailure{"Http503ALetterThenReturnThreeSecondsLater", FakeInjection::HttpError(503),
                       "Error: '127.0.0.1' answered with an error (HTTP status 503).", 3000, 1,
                       kALetterAndReturn, true},
        // The same, while the program is held up for half a second around the Return: it reads the
        // Return 3.3 s after the letter, but the user paused for 3 s.
        StartupFailure{"Http503ALetterThenReturnThreeSecondsLaterWhileTheProgramIsHeldUp",
                       FakeInjection::HttpError(503),
                       "Error: '127.0.0.1' answered with an error (HTTP status 503).", 3000, 1,
                       kALetterAndReturn, true, true}),
    [](const ::testing::TestParamInfo<StartupFailure>& info) { return std::string(info.param.name); });

// Nothing listens at the service's address, and the user types the login from before its window
// shows. The start-up check's message, the proxy settings window that its OK opens and the last
// message each open while the user types on (the key that closed the window before, then letters,
// Return and Escape): no key of that typing reaches them, nothing closes and no letter lands in a
// field. Once the user has paused, each takes the next key: Return presses the message's OK,
// "abc" goes into the proxy address (and only that), Escape closes the proxy window, which keeps
// the address, and Return on the last message ends the program.
TEST_F(UnaskedWindowUnderWindowManager, NothingListeningEachStartupWindowTakesTheKeysAfterAPause)
{
    const int port = vt::test::FreeLoopbackPort();
    ASSERT_NE(port, 0) << "no free loopback port";
    serviceUrl = QStringLiteral("https://127.0.0.1:%1/").arg(port);
    environment.insert("VANTOREL_UPDATE_URL", QStringLiteral("https://127.0.0.1:%1").arg(port));
    const QStringList typedOn{"q", "w", "e", "r",      "t", "z", "Return", "q", "w", "e",
                              "r", "t", "z", "Escape", "q", "w", "e",      "r", "t", "z"};

    ASSERT_NO_FATAL_FAILURE(StartBurst(LoginTypedAgainAndAgain(3)));
    StartProgram();
    const Window message = WaitForWindowInBurst(&IsMessage, "message of the start-up check");
    ASSERT_FALSE(message.id.isEmpty());
    WaitForBurstEnd();
    ASSERT_NO_FATAL_FAILURE(PauseBefore(message, "message"));
    Grab(message, "unasked-wm-nothing-listening-message");

    ASSERT_NO_FATAL_FAILURE(StartBurst(QStringList{"Return"} + typedOn));
    const Window proxy = WaitForWindowInBurst(&IsProxyWindow, "proxy settings window after the message's OK");
    ASSERT_FALSE(proxy.id.isEmpty());
    WaitForBurstEnd();
    ASSERT_NO_FATAL_FAILURE(PauseBefore(proxy, "proxy settings window"));
    Grab(proxy, "unasked-wm-nothing-listening-proxy");
    // The cursor is in the address field: the user types, selects the field's text and copies it.
    Helper({"--clear"});
    Type("abc");
    Keys({"ctrl+a", "ctrl+c"});
    ASSERT_EQ(WaitForClipboard(), "abc") << "the address typed after a pause; " << Describe();

    ASSERT_NO_FATAL_FAILURE(EscapeTheProxyWindowThenTheLastMessage(proxy, QStringList{"Escape"} + typedOn));
    EXPECT_EQ(KeptProxyAddress().toStdString(), "abc") << "the proxy window kept its address";
}

// The same with a keyboard layout that has dead keys (US international, as Portuguese and German
// users type), where the input method composes a letter from a dead key and the letter after it
// and hands it to the field that has the keyboard. The message's OK after a pause, then typed on as
// for the login: plain and composed letters, 120 ms apart, while the proxy window opens by itself.
// None of them lands in its address field, which the preferences keep: only the composed letter
// typed there after a pause. Escape after a pause closes it, and the last message takes Return
// after a pause.
TEST_F(UnaskedWindowUnderWindowManager, NothingListeningTheProxyWindowTakesNoComposedLetterTypedOn)
{
    const QString setxkbmap = QStandardPaths::findExecutable("setxkbmap");
    if (setxkbmap.isEmpty())
        GTEST_SKIP() << "setxkbmap is needed (it comes with Xvfb)";
    QProcess layout;
    layout.setProcessEnvironment(environment);
    layout.setProcessChannelMode(QProcess::ForwardedChannels);
    layout.start(setxkbmap, {"-layout", "us", "-variant", "intl"});
    ASSERT_TRUE(layout.waitForFinished(kHangMs)) << "setxkbmap hung";
    ASSERT_EQ(layout.exitCode(), 0) << "the layout with dead keys could not be set";
    // Qt's own input method, which composes from the locale's table.
    environment.insert("QT_IM_MODULE", "compose");
    const int port = vt::test::FreeLoopbackPort();
    ASSERT_NE(port, 0) << "no free loopback port";
    serviceUrl = QStringLiteral("https://127.0.0.1:%1/").arg(port);
    environment.insert("VANTOREL_UPDATE_URL", QStringLiteral("https://127.0.0.1:%1").arg(port));

    ASSERT_NO_FATAL_FAILURE(StartBurst(LoginTypedAgainAndAgain(3)));
    StartProgram();
    const Window message = WaitForWindowInBurst(&IsMessage, "message of the start-up check");
    ASSERT_FALSE(message.id.isEmpty());
    WaitForBurstEnd();
    ASSERT_NO_FATAL_FAILURE(PauseBefore(message, "message"));

    ASSERT_NO_FATAL_FAILURE(StartBurst({"Return", "x", "dead_acute", "e", "y", "dead_acute", "a",
                                        "dead_acute", "o", "z", "dead_acute", "u", "w"}));
    const Window proxy = WaitForWindowInBurst(&IsProxyWindow, "proxy settings window after the message's OK");
    ASSERT_FALSE(proxy.id.isEmpty());
    WaitForBurstEnd();
    ASSERT_NO_FATAL_FAILURE(PauseBefore(proxy, "proxy settings window"));
    // The cursor is in the address field: the user composes a letter, selects the field's text
    // and copies it.
    Helper({"--clear"});
    Keys({"dead_acute", "e"});
    Keys({"ctrl+a", "ctrl+c"});
    EXPECT_EQ(WaitForClipboard().toStdString(), "é")
        << "the address after the letters typed on and one composed after a pause; " << Describe();

    ASSERT_NO_FATAL_FAILURE(EscapeTheProxyWindowThenTheLastMessage(
        proxy, {"Escape", "q", "w", "dead_acute", "e", "r", "t", "z", "Return", "q", "w", "dead_acute", "o",
                "r", "t", "z"}));
    EXPECT_EQ(KeptProxyAddress().toStdString(), "é")
        << "the proxy window kept the letters typed on as its address";
}

// The user opens the proxy window from the login and asks for an update from its menu; the offer
// answers while the user types for the proxy window: a name, Tab, a password and Return at a slow
// typist's steady pace (1.8 s a key), or a letter and Return 2.2 s after it. No key of that typing
// installs, closes the offer or opens its release notes' link, however long the offer has been on
// the screen; the offer takes the Return after a pause longer than the typing's rhythm and than
// 3 s.
class TheOfferOverTheProxyWindow : public UnaskedWindowUnderWindowManager,
                                   public ::testing::WithParamInterface<SlowTyping> {};

TEST_P(TheOfferOverTheProxyWindow, TakesNoKeyOfASlowTypingButReturnAfterAPause)
{
    const int kSlowKeyMs = GetParam().keyMs;
    StartProgram();
    const Window login = WaitForLogin("unasked-wm-proxy-01-login");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    auto slowFeed = std::make_shared<FakeGate>();
    FakeInjection held = FakeInjection::Hold(slowFeed);
    held.page = QString::fromLatin1(FakeUpdateService::FeedPage);
    held.times = 1;
    local.Service().Inject(held);
    heldAtGates << slowFeed;
    // Were the installer asked for, nothing would run.
    FakeInjection unavailable = FakeInjection::HttpError(503);
    unavailable.page = QString::fromLatin1(FakeUpdateService::InstallerPath).mid(1);
    local.Service().Inject(unavailable);

    Click(login, 223, 308); // settings picture
    Window proxy;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const Window& w : Windows())
                if (IsProxyWindow(w))
                    proxy = w;
            return !proxy.id.isEmpty();
        },
        kHangMs))
        << "no proxy window; " << Describe();
    Settle();
    OpenMenu(proxy, 20, (proxy.geometry.height() - 220) / 2);
    Keys({"Up", "Up", "Up", "Return"}); // check for updates, above the settings and quit
    ASSERT_TRUE(WaitFor([&] { return slowFeed->Held() == 1; }, kHangMs))
        << "the feed was never asked; " << Describe();
    Click(proxy, 404, proxy.geometry.height() - 220 + 63); // the address field
    Settle();

    const int mark = LogSize();
    ASSERT_NO_FATAL_FAILURE(StartBurst(GetParam().keys, kSlowKeyMs));
    slowFeed->Open();
    const Window offer = WaitForWindowInBurst([](const Window& w) { return w.geometry.size() == kOffer; },
                                              "offer that answers the user's check");
    ASSERT_FALSE(offer.id.isEmpty());
    WaitForBurstEnd();
    Settle();
    EXPECT_EQ(CountRequests(QString::fromLatin1(FakeUpdateService::InstallerPath), mark), 0)
        << "a key typed for the proxy window installed";
    ASSERT_TRUE(Windows().contains(offer))
        << "a key typed for the proxy window closed the offer; " << Describe();
    for (const Window& w : Windows())
        EXPECT_TRUE(w == offer || IsLogin(w) || IsProxyWindow(w))
            << "a key typed for the proxy window opened a window of the offer's; " << Describe();

    Grab(offer, "unasked-wm-proxy-02-offer-after-the-typing");

    // The user stops, reads the offer and presses Return: the offer takes it. It installs (the
    // download is refused), unless a Tab of the typing moved the offer's focus to its release
    // notes' link, whose page the Return then opens.
    ASSERT_NO_FATAL_FAILURE(PauseBefore(offer, "offer", kSlowKeyMs));
    const int windowsBefore = int(Windows().size());
    Keys({"Return"});
    EXPECT_TRUE(WaitFor(
        [&] {
            return CountRequests(QString::fromLatin1(FakeUpdateService::InstallerPath), mark) > 0 ||
                   int(Windows().size()) > windowsBefore;
        },
        kHangMs))
        << "the Return after the pause was not taken by the offer; " << Describe();
    Grab(offer, "unasked-wm-proxy-03-return-after-the-pause");
}

INSTANTIATE_TEST_SUITE_P(
    UnaskedWindowUnderWindowManager, TheOfferOverTheProxyWindow,
    ::testing::Values(SlowTyping{"NameTabPasswordAndReturnOneAndEightTenthsSecondsApart",
                                 {"a", "n", "n", "a", "Tab", "p", "w", "Return"},
                                 1800},
                      SlowTyping{"ALetterThenReturnTwoAndTwoTenthsSecondsLater", {"a", "Return"}, 2200}),
    &NameOf);

// The user drops a picture onto a new order's folder that holds a file of its name, and types
// "anna" and Return at a slow typist's steady pace (1.8 s a key), or a letter and Return 2.2 or 3 s
// after it, from the moment the program checks the service. The replace question opens in the
// middle of that typing: no key of it answers the question, and the service's file stays as it
// was. The Return after a pause longer than the typing's rhythm and than 3 s presses its default
// button, "Ersetzen": the dropped file replaces it.
class TheReplaceQuestionAfterADrop : public UnaskedWindowUnderWindowManager,
                                     public ::testing::WithParamInterface<SlowTyping> {};

TEST_P(TheReplaceQuestionAfterADrop, TakesNoKeyOfASlowTypingButReturnAfterAPause)
{
    const int kSlowKeyMs = GetParam().keyMs;
    const QString customer = OrderNumbered(4701).Get("CustomerID");
    const QString folder = QStringLiteral("NEW\\4701\\4701_BFG");
    const QString onTheService = folder + "\\a.jpg";
    local.WithData([&](FakeData& d) {
        d.Remove(customer, folder);
        d.MakeFolder(customer, folder);
        d.AddFile(customer, onTheService, 1500);
    });
    // The bytes the service holds for the file (a file never uploaded reads as the pattern).
    const auto bytesOnTheService = [&] {
        std::optional<FakeFile> entry;
        local.WithData([&](FakeData& d) { entry = d.Entry(customer, onTheService); });
        if (!entry)
            return QByteArray();
        const QString stored = local.Contents().StoredFile(entry->fileID);
        if (stored.isEmpty())
            return FakeFileContents::Pattern(0, entry->size);
        QFile kept(stored);
        return kept.open(QIODevice::ReadOnly) ? kept.readAll() : QByteArray();
    };
    const QByteArray before = bytesOnTheService();
    ASSERT_EQ(before.size(), 1500);
    const QString dropped = files.filePath("a.jpg");
    QByteArray droppedBytes(3000, Qt::Uninitialized);
    for (int i = 0; i < droppedBytes.size(); ++i)
        droppedBytes[i] = char(i * 13 % 241);
    {
        QFile f(dropped);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(droppedBytes) == droppedBytes.size());
    }

    StartProgram();
    const Window login = WaitForLogin("unasked-wm-replace-01-login");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    Click(login, 150, 211);
    Type("bergmann");
    Click(login, 150, 241);
    Type("run-password");
    Keys({"Return"});
    const Window main = WaitForWindow(kMain, "Vantorel");
    ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
    Settle();
    int mark = LogSize();
    Click(main, 620, 15);
    Type("Schuhe");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark)) << Describe();
    Settle();
    const int firstRow = FirstRow(Grab(main, "unasked-wm-replace-02-order-found"), 372, 32, 270, 15);
    ASSERT_GT(firstRow, 0) << "no rows in the list";
    ClickRow(main, 200, firstRow);
    mark = LogSize();
    Click(main, 87, 15); // open
    ASSERT_TRUE(WaitForRequest("GetFilesList", mark)) << "the order's folder is listed";
    Settle();
    Grab(main, "unasked-wm-replace-03-order-open");

    // The service holds the drop's check whether a.jpg is there until the typing has begun.
    const auto slowCheck = std::make_shared<FakeGate>();
    FakeInjection held = FakeInjection::Hold(slowCheck);
    held.action = QStringLiteral("FileExists");
    held.times = 1;
    local.Service().Inject(held);
    heldAtGates << slowCheck;
    mark = LogSize();
    // Below the tree's rows: the order's folder itself.
    ASSERT_TRUE(DragFiles({dropped}, main, 150, 400)) << "the tree took no drop; " << Describe();
    ASSERT_TRUE(WaitFor([&] { return slowCheck->Held() == 1; }, kHangMs))
        << "the drop never asked whether the file is there; " << Describe();

    const quint32 beforeTheTyping = InputTime(main);
    ASSERT_NO_FATAL_FAILURE(StartBurst(GetParam().keys, kSlowKeyMs));
    ASSERT_TRUE(WaitFor([&] { return InputTime(main) != beforeTheTyping; }, kHangMs))
        << "the program never read the first key typed; " << Describe();
    slowCheck->Open();
    const Window question =
        WaitForWindowInBurst([](const Window& w) { return w.geometry.size() != kMain; }, "replace question");
    ASSERT_FALSE(question.id.isEmpty());
    WaitForBurstEnd();
    Settle();
    ASSERT_TRUE(Windows().contains(question))
        << "a key typed at a steady pace answered the replace question; " << Describe();
    ExpectOnly({kMain, question.geometry.size()});
    EXPECT_EQ(CountRequests("/Upload.aspx", mark), 0) << "a key typed at a steady pace uploaded";
    EXPECT_TRUE(bytesOnTheService() == before) << "a key typed at a steady pace replaced the service's file";
    Grab(question, "unasked-wm-replace-04-question-after-the-typing");

    // The user stops, reads the question and presses Return: its default button, "Ersetzen".
    ASSERT_NO_FATAL_FAILURE(PauseBefore(question, "replace question", kSlowKeyMs));
    Keys({"Return"});
    ASSERT_TRUE(WaitForGone(question)) << "the Return after the pause did not answer; " << Describe();
    ASSERT_TRUE(WaitForRequest("/Upload.aspx", mark))
        << "the Return after the pause did not replace; " << Describe();
    ASSERT_TRUE(WaitFor([&] { return bytesOnTheService() == droppedBytes; }, kHangMs))
        << "the service's file was not replaced by the dropped one (" << bytesOnTheService().size()
        << " bytes); " << Describe();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    Settle();
    Grab(main, "unasked-wm-replace-05-replaced");
}

INSTANTIATE_TEST_SUITE_P(
    UnaskedWindowUnderWindowManager, TheReplaceQuestionAfterADrop,
    ::testing::Values(
        SlowTyping{"ANameAndReturnOneAndEightTenthsSecondsApart", {"a", "n", "n", "a", "Return"}, 1800},
        SlowTyping{"ALetterThenReturnTwoAndTwoTenthsSecondsLater", {"a", "Return"}, 2200},
        SlowTyping{"ALetterThenReturnThreeSecondsLater", {"a", "Return"}, 3000}),
    &NameOf);

// The offer opens by itself over the main window, where a search is typed but not sent, and the
// user clicks into it at once. The click is the user's move to it, whichever the program reads
// first, the activation that the click brings or the press: the offer keeps the keyboard, and
// the Return typed next installs rather than sending the search.
TEST_F(UnaskedWindowUnderWindowManager, AClickIntoAnOfferJustOpenedKeepsItAndReturnInstalls)
{
    std::shared_ptr<FakeGate> slowFeed;
    Window main;
    ASSERT_NO_FATAL_FAILURE(LogInWhileTheOfferWaits("unasked-wm-click-01-login", &slowFeed, &main));
    Click(main, 620, 15);
    Type("Tasche");
    Settle();

    const int mark = LogSize();
    slowFeed->Open();
    Window offer;
    ASSERT_NO_FATAL_FAILURE(ClickIntoTheOffer(&offer));
    ASSERT_EQ(Xdo({"getwindowfocus"}), offer.id)
        << "the activation that the click brought was taken back; " << Describe();
    Keys({"Return"});
    EXPECT_TRUE(WaitForRequest(QString::fromLatin1(FakeUpdateService::InstallerPath), mark))
        << "Return in the offer did not install";
    EXPECT_EQ(CountRequests("GetOrdersBySearchStringCustomerID", mark), 0) << "Return sent the search";
}

// The user clicks into the offer that opened after the login and presses Install Update; the
// download fails (the download host answers 503). Its message opens over the offer, which keeps
// the keyboard. The keys typed on as it opens do nothing; after a pause, Return goes to the
// message in front and closes it, and the offer stays.
TEST_F(UnaskedWindowUnderWindowManager, AMessageOverTheOfferHoldingTheKeyboardTakesReturnAfterAPause)
{
    std::shared_ptr<FakeGate> slowFeed;
    Window main;
    ASSERT_NO_FATAL_FAILURE(LogInWhileTheOfferWaits("unasked-wm-download-01-login", &slowFeed, &main));
    FakeInjection unavailable = FakeInjection::HttpError(503);
    unavailable.page = QString::fromLatin1(FakeUpdateService::InstallerPath).mid(1);
    unavailable.times = 1;
    local.Service().Inject(unavailable);
    slowFeed->Open();
    Window offer;
    ASSERT_NO_FATAL_FAILURE(ClickIntoTheOffer(&offer));
    const int mark = LogSize();
    Click(offer, 491, 370); // Install Update
    ASSERT_TRUE(WaitForRequest(QString::fromLatin1(FakeUpdateService::InstallerPath), mark)) << Describe();
    Window message;
    WaitFor(
        [&] {
            for (const Window& w : Windows())
                if (w.geometry.size() != kMain && w.geometry.size() != kOffer)
                    message = w;
            return !message.id.isEmpty();
        },
        kHangMs);
    ASSERT_FALSE(message.id.isEmpty()) << "the failed download was not told; " << Describe();
    ASSERT_NO_FATAL_FAILURE(StartBurst({"Return", "Escape", "x", "Return"}));
    WaitForBurstEnd();
    QTest::qWait(kUserPauseMs);
    ASSERT_TRUE(Windows().contains(message)) << "a key typed on closed the message; " << Describe();
    ASSERT_TRUE(Windows().contains(offer)) << "a key typed on closed the offer; " << Describe();
    EXPECT_TRUE(WaitForFocus(offer)) << "the offer under the message lost the keyboard; " << Describe();
    Grab(message, "unasked-wm-download-02-message-over-the-offer");
    Keys({"Return"});
    EXPECT_TRUE(WaitForGone(message))
        << "Return after a pause did not reach the message in front; " << Describe();
    Settle();
    EXPECT_TRUE(Windows().contains(offer)) << "the offer went with the message; " << Describe();
}

} // namespace
