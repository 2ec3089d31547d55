#include "app/RunningProgram.h"

#include <QFile>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <thread>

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

// The login counts as ready only once its start-up check has ended: the keys typed as soon as the
// wait for the login returns reach its name field, which takes none while the check runs. The
// check's last call waits at the service until the wait for the login has begun.
TEST_F(RunningProgram, TheLoginIsReadyOnlyOnceTheStartUpCheckHasEnded)
{
    const auto check = std::make_shared<FakeGate>();
    FakeInjection held = FakeInjection::Hold(check);
    held.action = QStringLiteral("GetMinVersion");
    held.times = 1;
    local.Service().Inject(held);
    StartProgram();
    ASSERT_TRUE(WaitFor([&] { return check->Held() == 1; }, kHangMs)) << "no start-up check (hung)";
    ASSERT_FALSE(WaitForWindow(kLogin, QStringLiteral("Vantorel")).id.isEmpty())
        << "no login window; " << Describe();

    // Let go at the wait's first pause, the window shown and the check still running.
    QTimer::singleShot(0, [check] { check->Open(); });
    const Window login = WaitForLogin("login-after-check");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    EXPECT_TRUE(check->IsOpen()) << "ready while the check's last call waited";
    EXPECT_EQ(CountRequests("Ping", 0), 2) << "the start-up check";

    Helper({"--clear"});
    Type("bergmann");
    Keys({"ctrl+a", "ctrl+c"});
    EXPECT_EQ(WaitForClipboard().toStdString(), "bergmann") << "the keys typed at once went nowhere";
}

// Runs of the same build side by side (two whole runs, ctest's process per test) keep their
// pictures under the same names: a picture is read as it was taken, whatever another run writes to
// the artifact of that name meanwhile.
TEST_F(RunningProgram, APictureIsReadAsTakenWhateverAnotherRunKeepsUnderItsName)
{
    StartProgram();
    const Window login = WaitForLogin("login-taken-twice");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    const QString kept = artifacts + "/login-taken-twice.png";
    std::atomic<bool> stop{false};
    std::thread otherRun([&] {
        // Another run keeps its own picture of that name: it removes the file and writes it anew.
        while (!stop) {
            QFile::remove(kept);
            QFile file(kept);
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray("\x89PNG\r\n\x1a\n", 8));
        }
    });
    int unreadable = 0;
    for (int i = 0; i < 20; ++i)
        unreadable += Grab(login, "login-taken-twice").size() == kLogin ? 0 : 1;
    stop = true;
    otherRun.join();
    EXPECT_EQ(unreadable, 0) << "of 20 pictures of the login";
}

} // namespace
