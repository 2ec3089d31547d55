#include "app/RunningProgram.h"

#include <QSet>

// The real program on a virtual X display: a user logs in with the keyboard and mouse, and
// the main window with the job list is kept as a picture in the build's artifacts folder
// (build/artifacts/main-window.png, and the login window before it as login-window.png).
namespace {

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
    const QImage picture = WaitForPicture(
        main, "main-window",
        [](const QImage& shown) {
            QSet<QRgb> colours;
            for (int y = 0; y < shown.height(); y += 3)
                for (int x = 0; x < shown.width(); x += 3)
                    colours.insert(shown.pixel(x, y));
            return colours.size() > 20;
        },
        "its content");
    EXPECT_EQ(picture.size(), QSize(700, 500));
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

} // namespace
