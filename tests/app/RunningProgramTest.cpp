#include "app/RunningProgram.h"

#include <QSet>

// The real program on a virtual X display: a user logs in with the keyboard and mouse, and
// the main window with the job list is kept as a picture in the build's artifacts folder
// (build/artifacts/main-window.png, and the login window before it as login-window.png).
namespace {

// A window drawn by the program: a window not painted yet shows one colour, or what lay beneath.
bool Painted(const QImage& shown)
{
    QSet<QRgb> colours;
    for (int y = 0; y < shown.height(); y += 3)
        for (int x = 0; x < shown.width(); x += 3)
            colours.insert(shown.pixel(x, y));
    return colours.size() > 20;
}

TEST_F(RunningProgram, LogsInAndShowsTheJobList)
{
    StartProgram();

    // The login window: 300 x 331, frameless. The start-up check runs against the local service
    // with it shown; the window takes input once the check has ended.
    const Window login = WaitForLogin("login-window");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    EXPECT_GE(LogSize(), 2) << "the start-up check asked the service";

    Click(login, 150, 211);
    Type("bergmann");
    Click(login, 150, 241);
    Type("run-password");
    Keys({"Return"});

    Window main;
    ASSERT_TRUE(WaitFor(
        [&] {
            main = WaitForWindow({700, 500}, "Vantorel", 0);
            return !main.id.isEmpty() && !Windows().contains(login);
        },
        kHangMs))
        << "no main window after the login; " << Describe();
    EXPECT_GE(CountRequests("GetOrdersByCustomerID", 0), 1) << "the main window loaded the orders";

    // A drawn window, not an empty one, once its first paint after mapping has come.
    const QImage picture = WaitForPicture(main, "main-window", &Painted, "its content");
    EXPECT_EQ(picture.size(), QSize(700, 500));
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

// The login looks ready only once its start-up check has ended, also where the window system shows
// the window before the program has painted it (on a busy machine, a moment after it is mapped):
// what the screen holds there is no caption of the program's.
TEST_F(RunningProgram, TheLoginLooksReadyOnlyOnceTheStartUpCheckHasEnded)
{
    // The check's first call waits at the gate: the window is up, the check still runs.
    const auto check = std::make_shared<FakeGate>();
    FakeInjection held = FakeInjection::Hold(check);
    held.action = QStringLiteral("Ping");
    held.times = 1;
    local.Service().Inject(held);
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return check->Arrived() == 1; }, kHangMs)) << "no start-up check (hung)";
    Window login = WaitForWindow(kLogin, QStringLiteral("Vantorel"));
    ASSERT_FALSE(login.id.isEmpty()) << "no login window; " << Describe();
    EXPECT_FALSE(LoginReady(WaitForPicture(login, "login-during-check", &Painted, "its content")))
        << "the login looked ready during the check";

    // The program stopped, its window mapped anew: the screen shows it as one not painted yet.
    Stopped stopped(driven->processId());
    ASSERT_TRUE(stopped.IsStopped());
    Xdo({"windowunmap", "--sync", login.id});
    Xdo({"windowmap", "--sync", login.id});
    login = WaitForWindow(kLogin, QStringLiteral("Vantorel"));
    ASSERT_FALSE(login.id.isEmpty()) << "the login window did not come back; " << Describe();
    const QImage unpainted = Grab(login, "login-not-painted");
    EXPECT_FALSE(Painted(unpainted)) << "the window kept its picture: nothing here is unpainted";
    EXPECT_FALSE(LoginReady(unpainted)) << "a window not painted yet looked like a ready login";

    ASSERT_TRUE(stopped.Resume());
    check->Open();
    login = WaitForLogin("login-after-check");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    EXPECT_EQ(CountRequests("Ping", 0), 2) << "ready before the check's second call";
}

} // namespace
