#include "fakeservice/FakeLocalService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// The real program, started as scripts/run starts it, on a virtual X display: a user logs
// in with the keyboard and mouse, and the main window with the job list is kept as a
// picture in the build's artifacts folder (build/artifacts/main-window.png, and the login
// window before it as login-window.png).
namespace {

class RunningProgram : public ::testing::Test {
  protected:
    void SetUp() override
    {
        xvfb = QStandardPaths::findExecutable("Xvfb");
        xdotool = QStandardPaths::findExecutable("xdotool");
        if (xvfb.isEmpty() || xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps installs them)";
        const QString build = QCoreApplication::applicationDirPath() + "/..";
        program = QDir(build).absoluteFilePath("src/Vantorel");
        grabber = QDir(build).absoluteFilePath("tools/screenshot/vantorel-screenshot");
        artifacts = QDir(build).absoluteFilePath("artifacts");
        ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
        ASSERT_TRUE(QFile::exists(grabber)) << grabber.toStdString();
        ASSERT_TRUE(home.isValid());
        ASSERT_TRUE(local.Start()) << "the local service did not start";

        // -displayfd picks a free display and tells its number.
        server.setProgram(xvfb);
        server.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        server.start();
        ASSERT_TRUE(
            WaitFor([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; }, 10000));
        const QString number = QString::fromLatin1(server.readLine()).trimmed();
        ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";
        display = ":" + number;

        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        environment.insert("VANTOREL_SERVICE_URL", local.BaseUrl());
        environment.insert("VANTOREL_UPDATE_URL", local.BaseUrl().chopped(1));
        environment.insert("VANTOREL_CA_FILE", local.CaFile());
    }

    void TearDown() override
    {
        for (QProcess* p : {&vantorel, &server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(3000))
                p->kill();
            p->waitForFinished(3000);
        }
    }

    // Waits while pumping events (the local service answers on its own threads).
    static bool WaitFor(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms)
                return false;
            QTest::qWait(50);
        }
        return true;
    }

    // Runs xdotool on the display; its standard output.
    QString Xdo(const QStringList& arguments)
    {
        QProcess p;
        p.setProcessEnvironment(environment);
        p.start(xdotool, arguments);
        p.waitForFinished(10000);
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    }

    // The visible top-level windows named "Vantorel" and their sizes.
    QMap<QString, QString> Windows()
    {
        QMap<QString, QString> out;
        for (const QString& id :
             Xdo({"search", "--onlyvisible", "--name", "^Vantorel$"}).split('\n', Qt::SkipEmptyParts)) {
            const QString geometry = Xdo({"getwindowgeometry", id});
            const qsizetype at = geometry.indexOf("Geometry: ");
            out.insert(id, at < 0 ? QString() : geometry.mid(at + 10).section('\n', 0, 0).trimmed());
        }
        return out;
    }

    // Saves the window as a PNG file.
    void Grab(const QString& window, const QString& file)
    {
        QFile::remove(file);
        QProcess grab;
        grab.setProcessEnvironment(environment);
        grab.setProcessChannelMode(QProcess::ForwardedChannels);
        grab.start(grabber, {window, file});
        ASSERT_TRUE(grab.waitForFinished(10000));
        ASSERT_EQ(grab.exitCode(), 0) << file.toStdString();
    }

    QString xvfb, xdotool, program, grabber, artifacts, display;
    QTemporaryDir home;
    FakeLocalService local{FakeData::Sample(QStringLiteral("run-password"))};
    QProcess server, vantorel;
    QProcessEnvironment environment;
};

TEST_F(RunningProgram, LogsInAndShowsTheJobList)
{
    vantorel.setProcessEnvironment(environment);
    vantorel.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    vantorel.start(program, {});
    ASSERT_TRUE(vantorel.waitForStarted(10000));

    // The login window: 300 x 331, frameless.
    QString login;
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto windows = Windows();
            login = windows.key(QStringLiteral("300x331"));
            return !login.isEmpty();
        },
        20000))
        << "no login window";
    // The start-up check has run against the local service before the window takes input.
    ASSERT_TRUE(WaitFor([&] { return local.Service().Log().size() >= 2; }, 20000));

    ASSERT_TRUE(QDir().mkpath(artifacts));
    Grab(login, artifacts + "/login-window.png");

    Xdo({"mousemove", "--window", login, "150", "211", "click", "1"});
    Xdo({"type", "--delay", "15", "bergmann"});
    Xdo({"mousemove", "--window", login, "150", "241", "click", "1"});
    Xdo({"type", "--delay", "15", "run-password"});
    Xdo({"key", "Return"});

    QString main;
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto windows = Windows();
            main = windows.key(QStringLiteral("700x500"));
            return !main.isEmpty() && !windows.contains(login);
        },
        20000))
        << "no main window after the login";
    bool listed = false;
    for (const FakeLogEntry& e : local.Service().Log())
        listed = listed || e.action == QLatin1String("GetOrdersByCustomerID");
    EXPECT_TRUE(listed) << "the main window loaded the orders";
    QTest::qWait(300); // the first paint after mapping

    const QString file = artifacts + "/main-window.png";
    Grab(main, file);

    const QImage picture(file);
    ASSERT_FALSE(picture.isNull()) << file.toStdString();
    EXPECT_EQ(picture.size(), QSize(700, 500));
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3)
            colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 20) << "a drawn window, not an empty one";
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

} // namespace
