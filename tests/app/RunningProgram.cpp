/*
 * Runs the built program on a private X display, with a window manager, home folder and local
 * service of its own, and drives it from outside as a user would. SetUp has to come before
 * StartProgram, because the environment built there tells the program its display, folders and
 * service. Input goes out through xdotool; a helper executable takes pictures and answers
 * questions about windows and the clipboard. The waiting methods poll windows, pictures or the
 * service's log through WaitFor. Click leaves its window and earlier input time in clicked and
 * clickedBefore, from which Settle knows that a click is still to be handled.
 */
#include "app/RunningProgram.h"

#include "fakeservice/FakeUpdateService.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStyleHints>
#include <QTest>

#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

void RunningProgram::SetUp()
{
    xvfb = QStandardPaths::findExecutable("Xvfb");
    xdotool = QStandardPaths::findExecutable("xdotool");
    // GTEST_SKIP returns from SetUp, so no process has been started when a tool is missing.
    // TearDown still runs after that and has to cope with it.
    if (xvfb.isEmpty() || xdotool.isEmpty())
        GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps installs them)";
    const QString build = QCoreApplication::applicationDirPath() + "/..";
    program = QDir(build).absoluteFilePath("src/Vantorel");
    helper = QDir(build).absoluteFilePath("tools/screenshot/vantorel-screenshot");
    artifacts = QDir(build).absoluteFilePath("artifacts");
    ASSERT_TRUE(QFile::exists(program)) << program.toStdString();
    ASSERT_TRUE(QFile::exists(helper)) << helper.toStdString();
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(files.isValid());
    ASSERT_TRUE(taken.isValid());
    ASSERT_TRUE(QDir().mkpath(artifacts));
    ASSERT_TRUE(local.Start()) << "the local service did not start";
    // StartProgram puts serviceUrl into the environment only when it starts the program, so a URL
    // set here between SetUp and the start is the one the program gets.
    serviceUrl = local.BaseUrl();

    // -displayfd picks a free display and tells its number.
    server.setProgram(xvfb);
    server.setArguments({"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    server.start();
    // An Xvfb that ends at once also ends the wait; the line read next is then empty and the
    // assertion on the number reports it.
    ASSERT_TRUE(
        WaitFor([&] { return server.canReadLine() || server.state() == QProcess::NotRunning; }, kHangMs));
    const QString number = QString::fromLatin1(server.readLine()).trimmed();
    ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";
    display = ":" + number;

    // DISPLAY has to be in place before the window manager starts, and before the first Xdo or
    // Helper call, as they get this environment too.
    environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", display);

    const QString openbox = QStandardPaths::findExecutable("openbox");
    ASSERT_FALSE(openbox.isEmpty()) << "openbox is needed (scripts/install-deps installs it)";
    windowManager.setProcessEnvironment(environment);
    windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Now and then openbox ends at once on a display just made, without a word; a new start
    // then comes up.
    int wmState = -1;
    // At most three starts. wmState is the helper's exit code, and 0 means that the window manager
    // is up. If openbox has ended, the inner wait stops with a nonzero wmState and the loop starts
    // it again; if it neither comes up nor ends within kHangMs, the assertion gives up without
    // another start.
    for (int attempt = 0; attempt < 3 && wmState != 0; ++attempt) {
        windowManager.start(openbox, {"--sm-disable"});
        ASSERT_TRUE(windowManager.waitForStarted(kHangMs));
        ASSERT_TRUE(WaitFor(
            [&] {
                Helper({"--wm"}, &wmState);
                return wmState == 0 || windowManager.state() == QProcess::NotRunning;
            },
            kHangMs))
            << "the window manager hung on its start";
        if (wmState != 0 && windowManager.state() == QProcess::NotRunning)
            fprintf(stderr, "openbox ended at its start with %d (%s); starting it again\n",
                    windowManager.exitCode(),
                    windowManager.exitStatus() == QProcess::CrashExit ? "crashed" : "exit code");
    }
    ASSERT_EQ(wmState, 0) << "the window manager did not come up"
                          << (windowManager.state() == QProcess::NotRunning
                                  ? " (it ended with " + std::to_string(windowManager.exitCode()) + ")"
                                  : std::string());

    // These come after the start of the window manager, which keeps the environment it was given.
    // The xcb platform makes the program an X11 client even when the tester's session is a Wayland
    // one, and the folders below keep the tester's own settings out of the run.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    environment.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    environment.insert("LANG", "de_DE.UTF-8");
    environment.insert("LANGUAGE", "de_DE");
    environment.insert("VANTOREL_UPDATE_URL", local.BaseUrl().chopped(1));
    environment.insert("VANTOREL_CA_FILE", local.CaFile());
}

void RunningProgram::TearDown()
{
    // Clients end before what they depend on: the programs first, then the window manager, and the
    // display server last, since X clients lose their connection when it goes. SetUp may have
    // stopped halfway, so a process that isn't running is passed over.
    for (QProcess* p : {&secondProgram, &vantorel, &windowManager, &server}) {
        if (p->state() == QProcess::NotRunning)
            continue;
        // A process gets 3 seconds to end by itself before it is killed. The second wait collects
        // the killed process; after a normal end it returns at once.
        p->terminate();
        if (!p->waitForFinished(3000))
            p->kill();
        p->waitForFinished(3000);
    }
    local.Stop();
}

void RunningProgram::StartProgram()
{
    environment.insert("VANTOREL_SERVICE_URL", serviceUrl);
    // Taken before the start, so that the requests of the start-up check lie behind this position
    // and WaitForLogin doesn't count those of an earlier run.
    startedAt = LogSize();
    driven->setProcessEnvironment(environment);
    driven->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    driven->start(program, {});
    // This only tells that the process exists. Its window comes later, see WaitForLogin.
    ASSERT_TRUE(driven->waitForStarted(kHangMs));
}

namespace {

// The socket inodes of a process.
QSet<QString> SocketInodes(qint64 pid)
{
    QSet<QString> out;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // The entries are links whose targets, such as "socket:[4711]", are no files in the file
    // system; Qt lists such dangling links only with QDir::System.
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        // The target is resolved to a path, so its last part is taken. From "socket:[4711]",
        // mid(8) leaves "4711]" and chopped(1) leaves "4711", the form in which the tables under
        // /proc/net give the inode.
        const QString target = fd.symLinkTarget().section('/', -1);
        if (target.startsWith(QLatin1String("socket:[")))
            out.insert(target.mid(8).chopped(1));
    }
    return out;
}

// Whether every TCP connection of those sockets, or on one of those ports, has nothing waiting
// to be read or to be acknowledged.
bool SocketsDrained(const QSet<QString>& inodes, const QSet<int>& ports)
{
    // IPv4 connections of a socket opened for both protocols stand in the tcp6 table, so both are
    // read. A table that can't be opened, as without IPv6, is passed over.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the heading
        // Files under /proc report a size of 0, so the loop ends on an empty read instead of
        // asking for the end of the file.
        for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() < 10 || f[3] != "01") // established only
                continue;
            // Addresses are written as hex "address:port": "0100007F:1F90" gives port 8080.
            const int localPort = f[1].split(':').value(1).toInt(nullptr, 16);
            const int remotePort = f[2].split(':').value(1).toInt(nullptr, 16);
            // The ports bring in the service's ends of the connections too, whose inodes belong to
            // this process and not to the driven one.
            if (!inodes.contains(QString::fromLatin1(f[9])) && !ports.contains(localPort) &&
                !ports.contains(remotePort))
                continue;
            // The field holds the send queue and the receive queue in bytes. Anything but two
            // zeros means data is still under way.
            if (f[4] != "00000000:00000000")
                return false;
        }
    }
    return true;
}

// Whether the process's main thread sleeps (waits for an event), rather than runs.
bool MainThreadSleeps(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true; // gone: nothing more comes from it
    const QByteArray text = stat.readAll();
    // The line reads like "4711 (name) S 1 ...". The name may itself hold blanks and brackets, so
    // the state is looked for two characters after the last closing bracket.
    const qsizetype end = text.lastIndexOf(')');
    return end < 0 || text.mid(end + 2, 1) != "R";
}

// Whether every thread of this process but the calling one waits, rather than runs: the local
// service logs a request before its answer goes out, and a relay in this process holds what it
// read until it has written it on.
bool OtherThreadsWait()
{
    // The calling thread is running while it reads these files and would always be found busy, so
    // it is left out.
    const QString caller = QString::number(::gettid());
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& thread : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (thread == caller)
            continue;
        QFile stat(tasks.filePath(thread + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        const QByteArray text = stat.readAll();
        const qsizetype end = text.lastIndexOf(')');
        if (end >= 0 && text.mid(end + 2, 1) == "R")
            return false;
    }
    return true;
}

} // namespace

bool RunningProgram::Quiet()
{
    // An answer held at a gate stays unfinished until the test opens the gate, so it mustn't count
    // as work. With one answer held, Answering() of 1 is quiet and 2 is not.
    int held = 0;
    for (const std::shared_ptr<FakeGate>& gate : heldAtGates)
        held += gate->Held();
    if (local.Service().Answering() > held || !OtherThreadsWait())
        return false;
    // A program that has ended does nothing more, so waiting for quiet ends here instead of
    // running into the time limit.
    if (driven->state() != QProcess::Running)
        return true;
    const qint64 pid = driven->processId();
    // These looks are taken one after the other, not at one instant: work may pass from a socket
    // to the thread between them. Settle therefore asks for two quiet looks in a row.
    return MainThreadSleeps(pid) && SocketsDrained(SocketInodes(pid), {local.Service().Port()});
}

std::shared_ptr<FakeGate> RunningProgram::OfferAnUpdateWithASlowFeed()
{
    // The service now names the new version as the current one, which is what makes the program
    // offer an update.
    local.WithData([](FakeData& d) { d.currentVersion = QLatin1String(FakeUpdateService::NewVersion); });
    auto slowFeed = std::make_shared<FakeGate>();
    FakeInjection held = FakeInjection::Hold(slowFeed);
    held.page = QString::fromLatin1(FakeUpdateService::FeedPage);
    held.times = 1;
    local.Service().Inject(held);
    // Quiet subtracts what the gates in this list hold. Without the entry, Settle would run into
    // its time limit for as long as the feed is held. The caller gets the same gate, to open it.
    heldAtGates << slowFeed;
    return slowFeed;
}

RunningProgram::Window RunningProgram::Other()
{
    // Windows are told apart by size alone. With none but the main window open the result has an
    // empty id, which is what callers test for.
    for (const Window& w : Windows())
        if (w.geometry.size() != kMain)
            return w;
    return {};
}

QStringList RunningProgram::TakeWhatOpensAfterTheLogin(const QString& pictures)
{
    QStringList said;
    bool offered = false;
    int opened = 0;
    QElapsedTimer guard;
    guard.start();
    // Message boxes may come before or after the update offer, so whatever is open is dealt with
    // in turn. No window before the offer means keep waiting; after the offer it means the end,
    // once the program has settled and still shows nothing new.
    while (guard.elapsed() < kHangMs) {
        const Window other = Other();
        if (other.id.isEmpty()) {
            if (!offered) {
                QTest::qWait(50);
                continue;
            }
            Settle();
            if (Other().id.isEmpty())
                break;
            continue;
        }
        // The pictures are numbered in the order of the windows: "name-1", "name-2" and so on.
        const QString picture = pictures + QStringLiteral("-%1").arg(++opened);
        if (other.geometry.size() == kOffer) {
            Grab(other, picture);
            Click(other, 315, 370); // later
            offered = true;
        } else {
            // WaitForMessage looks for the box anew by its size, so the offer has to be among the
            // known sizes or it could be taken for a message.
            said << WaitForMessage({kMain, kOffer});
            Grab(other, picture);
            // The click is recorded, and Return may close the box before Settle looks at it. A
            // closed window has the input time kWindowGone, which counts as handled.
            Click(other, other.geometry.width() / 2, 4);
            Keys({"Return"});
        }
        EXPECT_TRUE(WaitForGone(other)) << "the window never closed (hung); " << Describe();
        Settle();
    }
    EXPECT_TRUE(offered) << "no update offer (hung); " << Describe();
    ExpectOnly({kMain});
    return said;
}

// Waits until the program has handled the last click and then has nothing left to do: no answer
// under way, no waiting data, no running thread and no new request between two looks. Call it
// before checking what an action led to.
void RunningProgram::Settle()
{
    // A click that the program has not read yet looks settled: first the click.
    if (!clicked.isEmpty()) {
        // InputTime needs nothing but the id, so name and geometry stay empty.
        const Window window{clicked, QString(), QRect()};
        EXPECT_TRUE(WaitFor([&] { return InputTime(window) != clickedBefore; }, kHangMs))
            << "the program never handled the last click (hung); " << Describe();
        clicked.clear();
    }
    int seen = -1;
    int quietLooks = 0;
    const bool settled = WaitFor(
        [&] {
            const int size = LogSize();
            const bool quiet = Quiet();
            // Example: the first quiet look at a log of 12 entries gives 1, and a second with
            // still 12 gives 2 and ends the wait. If the log has grown to 13, counting starts
            // again at 1, and a busy look sets it to 0.
            quietLooks = !quiet ? 0 : size == seen ? quietLooks + 1 : 1;
            seen = size;
            return quietLooks >= 2;
        },
        kHangMs);
    EXPECT_TRUE(settled) << "the program never settled (a call or a busy loop hung); " << Describe();
}

// Gives -1 for a program that is still running after the wait and for one that crashed; real exit
// codes lie between 0 and 255, so they can't be mistaken for it.
int RunningProgram::WaitForExit(int ms)
{
    if (!WaitFor([&] { return driven->state() == QProcess::NotRunning; }, ms))
        return -1;
    return driven->exitStatus() == QProcess::NormalExit ? driven->exitCode() : -1;
}

// Looks first and waits afterwards, so a condition that already holds costs no time, and the last
// look comes after the last wait. qWait runs this process's event loop, which timers such as the
// one in ReadInputLate depend on. The condition's own time comes on top of the limit.
bool RunningProgram::WaitFor(const std::function<bool()>& done, int ms)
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

// Returns once xdotool has ended: the input has then been sent, but the program need not have read
// it. A failed call gives an empty text.
QString RunningProgram::Xdo(const QStringList& arguments)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.start(xdotool, arguments);
    p.waitForFinished(kHangMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QString RunningProgram::Helper(const QStringList& arguments, int* exitCode)
{
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(helper, arguments);
    const bool finished = p.waitForFinished(kHangMs);
    // -1 stands for a helper that didn't start or didn't end in time. Callers that don't need the
    // code pass null.
    if (exitCode)
        *exitCode = finished ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QList<RunningProgram::Window> RunningProgram::Windows()
{
    QList<Window> out;
    // No windows for a program that isn't running, so waits for a window to go end when the
    // program does.
    if (driven->state() != QProcess::Running)
        return out;
    const QStringList managed = Helper({"--managed"}).split('\n', Qt::SkipEmptyParts);
    // One xdotool for all: the names, one a line, then six lines of geometry per window.
    QProcess p;
    p.setProcessEnvironment(environment);
    // xdotool takes a window that meets any one condition unless told --all: with a second
    // program on the display, only the driven program's windows.
    const QStringList all =
        secondProgram.state() == QProcess::NotRunning ? QStringList() : QStringList{QStringLiteral("--all")};
    // The empty pattern matches any name, and "%@" passes on the whole list of windows found, so
    // names and geometry come in the same order.
    p.start(xdotool, QStringList{"search", "--onlyvisible"} + all +
                         QStringList{"--pid", QString::number(driven->processId()), "", "getwindowname", "%@",
                                     "getwindowgeometry", "--shell", "%@"});
    p.waitForFinished(kHangMs);
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // Only the piece behind the final line end is dropped. Empty lines elsewhere are windows
    // without a name and have to stay, or the count below would be wrong.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Seven lines per window: one name and six of geometry. Two windows give 14 lines, with the
    // names in 0 and 1, the first geometry in 2 to 7 and the second in 8 to 13. Output that
    // doesn't fit, say because a window closed meanwhile, gives an empty list, and the polling
    // callers look again.
    const qsizetype count = lines.size() / 7;
    if (count == 0 || lines.size() != count * 7)
        return out;
    for (qsizetype i = 0; i < count; ++i) {
        QMap<QString, int> values;
        QString id;
        for (qsizetype k = 0; k < 6; ++k) {
            const QString line = lines[count + i * 6 + k];
            values.insert(line.section('=', 0, 0), line.section('=', 1).toInt());
            if (line.startsWith("WINDOW="))
                id = line.section('=', 1);
        }
        Window w;
        w.id = id;
        w.name = lines[i];
        w.geometry =
            QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
        // The window manager's own 1x1 check window answers the search too.
        if (!w.name.isEmpty() && !id.isEmpty() && w.name != QLatin1String("Openbox") && managed.contains(id))
            out.append(w);
    }
    return out;
}

// An empty name accepts any window of the size. If none comes in time, the returned window has an
// empty id.
RunningProgram::Window RunningProgram::WaitForWindow(const QSize& size, const QString& name, int ms)
{
    Window found;
    WaitFor(
        [&] {
            for (const Window& w : Windows())
                if (w.geometry.size() == size && (name.isEmpty() || w.name == name)) {
                    found = w;
                    return true;
                }
            return false;
        },
        ms);
    return found;
}

// Compares as a multiset: each size uses up one window, so two equal sizes in the list need two
// such windows, and an extra window makes the answer false.
bool RunningProgram::WaitForOnly(const QList<QSize>& sizes, int ms)
{
    return WaitFor(
        [&] {
            QList<QSize> seen;
            for (const Window& w : Windows())
                seen.append(w.geometry.size());
            if (seen.size() != sizes.size())
                return false;
            for (const QSize& s : sizes)
                if (!seen.removeOne(s))
                    return false;
            return true;
        },
        ms);
}

// The chooser's size isn't known beforehand, so it is recognised as a window of no known size that
// is more than 200 high; a lower one, such as a short message box, doesn't pass.
RunningProgram::Window RunningProgram::WaitForChooser(const QList<QSize>& known, int ms)
{
    Window found;
    WaitFor(
        [&] {
            for (const Window& w : Windows())
                if (!known.contains(w.geometry.size()) && w.geometry.height() > 200)
                    found = w;
            return !found.id.isEmpty();
        },
        ms);
    if (found.id.isEmpty())
        return found;
    // The keyboard focus is awaited before returning, since Type and Keys send to whatever window
    // has it.
    Hover(found, found.geometry.width() / 2, found.geometry.height() / 2);
    EXPECT_TRUE(WaitForFocus(found)) << "the chooser never took the keyboard; " << Describe();
    return found;
}

bool RunningProgram::WaitForFocus(const Window& window, int ms)
{
    return WaitFor([&] { return Xdo({"getwindowfocus"}) == window.id; }, ms);
}

bool RunningProgram::WaitForGone(const Window& window, int ms)
{
    return WaitFor([&] { return !Windows().contains(window); }, ms);
}

void RunningProgram::ReadInputLate()
{
    // The stopped program can't read what is sent to it, so input stays queued and a step that
    // looks too early sees the old state each time instead of now and then. A pid of 0 or below
    // must not reach kill, where it means a whole group of processes.
    const auto pid = pid_t(driven->processId());
    if (pid <= 0 || ::kill(pid, SIGSTOP) != 0)
        return;
    // Steps look first and only then let events run (QTest::qWait).
    QTimer::singleShot(0, [pid] { ::kill(pid, SIGCONT); });
}

// Returns the login window only when it is ready for input: the start-up check has sent its last
// request, the program has settled on the answer, and the window has the keyboard.
RunningProgram::Window RunningProgram::WaitForLogin(const QString& picture)
{
    const Window login = WaitForWindow({300, 331}, QStringLiteral("Vantorel"));
    if (login.id.isEmpty()) {
        ADD_FAILURE() << "no login window; " << Describe();
        return login;
    }
    // The check asks for the minimum version last, whatever it found before.
    EXPECT_TRUE(WaitForRequest("GetMinVersion", startedAt))
        << "the start-up check never asked for the minimum version (hung); " << Describe();
    Settle();
    Grab(login, picture);
    EXPECT_TRUE(WaitForFocus(login)) << "the login window never took the keyboard; " << Describe();
    return login;
}

// Takes a fresh picture for each look; shows is never called with a null one. After a timeout the
// last picture comes back, which may be null, so callers should check before reading pixels.
QImage RunningProgram::WaitForPicture(const Window& window, const QString& name,
                                      const std::function<bool(const QImage&)>& shows, const char* what)
{
    QImage picture;
    const bool shown = WaitFor(
        [&] {
            picture = Grab(window, name);
            return !picture.isNull() && shows(picture);
        },
        kHangMs);
    EXPECT_TRUE(shown) << "the window never showed " << what << " (hung); " << Describe();
    return picture;
}

// Meant for failure messages: the text after an EXPECT is only built when it fails, so the windows
// are listed as they are at that moment.
std::string RunningProgram::Describe()
{
    QStringList lines;
    for (const Window& w : Windows())
        lines << QStringLiteral("\"%1\" %2x%3").arg(w.name).arg(w.geometry.width()).arg(w.geometry.height());
    return ("windows: " + lines.join(", ")).toStdString();
}

// Looks once, without waiting, and only for windows that shouldn't be there: a listed size that
// isn't open is no failure. WaitForOnly checks both ways.
void RunningProgram::ExpectOnly(const QList<QSize>& sizes)
{
    for (const Window& w : Windows())
        EXPECT_TRUE(sizes.contains(w.geometry.size()))
            << "an unexpected window: \"" << w.name.toStdString() << "\" " << w.geometry.width() << "x"
            << w.geometry.height() << (w.name == "Vantorel" ? " (a message box?)" : "");
}

void RunningProgram::Click(const Window& window, int x, int y)
{
    // The input time is read before the click goes out; read afterwards, it might already include
    // the click, and the wait for a change would never end. Only one click is remembered, so
    // another Click replaces one that hasn't been confirmed.
    clicked = window.id;
    clickedBefore = InputTime(window);
    Xdo({"mousemove", "--window", window.id, QString::number(x), QString::number(y), "click", "1"});
}

quint32 RunningProgram::InputTime(const Window& window)
{
    int code = -1;
    const QString time = Helper({"--user-time", window.id}, &code).trimmed();
    // A window that has gone (the click closed it) has handled what it got.
    return code == 0 ? time.toUInt() : kWindowGone;
}

// Waits until the window has taken the click, not for what follows from it, such as a request;
// Settle does that.
void RunningProgram::ClickHandled(const Window& window, int x, int y)
{
    Click(window, x, y);
    EXPECT_TRUE(WaitFor([&] { return InputTime(window) != clickedBefore; }, kHangMs))
        << "the program never handled the click (hung); " << Describe();
    clicked.clear();
}

void RunningProgram::ClickRow(const Window& window, int x, int y)
{
    // The next click on a row must not be joined with this one into a double click. With an
    // interval of 400 ms the wait is 450 ms, counted from a moment after the press was handled.
    ClickHandled(window, x, y);
    // The program's timer started when it handled the press, before the look above saw it.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    Settle();
}

void RunningProgram::OpenMenu(const Window& window, int x, int y)
{
    // The menu covers what the window showed below the button.
    const QRect below = QRect(x - 10, y + 20, 60, 30).intersected(QRect(QPoint(), window.geometry.size()));
    // The picture has to be taken before the click, as the menu is recognised by the change in
    // this cut-out. For a button at (100, 10) it starts at (90, 30) and is 60 by 30, clipped to
    // the window.
    const QImage before = Grab(window, "menu-before").copy(below);
    Click(window, x, y);
    WaitForPicture(
        window, "menu-open", [&](const QImage& shown) { return shown.copy(below) != before; }, "the menu");
}

// Both clicks come from one xdotool call, 80 ms apart, so that the time a new process needs can't
// stretch them beyond the double-click interval.
void RunningProgram::DoubleClick(const Window& window, int x, int y)
{
    clicked = window.id;
    clickedBefore = InputTime(window);
    Xdo({"mousemove", "--window", window.id, QString::number(x), QString::number(y), "click", "--repeat", "2",
         "--delay", "80", "1"});
}

void RunningProgram::Hover(const Window& window, int x, int y)
{
    Xdo({"mousemove", "--window", window.id, QString::number(x), QString::number(y)});
}

// Goes to the window that has the keyboard, so wait for the focus first. Unlike clicks, keys
// aren't recorded for Settle.
void RunningProgram::Type(const QString& text)
{
    Xdo({"type", "--delay", "12", text});
}

void RunningProgram::Keys(const QStringList& keys)
{
    Xdo(QStringList{"key", "--delay", "60"} + keys);
}

// Only asks the window to close; the program decides what to do about it. WaitForGone tells when
// it has gone.
void RunningProgram::CloseBox(const Window& window)
{
    int code = -1;
    Helper({"--close", window.id}, &code);
    EXPECT_EQ(code, 0) << "could not ask the window to close";
}

bool RunningProgram::DragFiles(const QStringList& paths, const Window& window, int x, int y)
{
    QProcess source;
    source.setProcessEnvironment(environment);
    source.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The point on the screen: where the pointer goes for it (the window's own position as
    // xdotool reports it counts the window manager's frame twice).
    Hover(window, x, y);
    QPoint target;
    for (const QString& line : Xdo({"getmouselocation", "--shell"}).split('\n')) {
        if (line.startsWith("X="))
            target.setX(line.mid(2).toInt());
        if (line.startsWith("Y="))
            target.setY(line.mid(2).toInt());
    }
    // The source's square stands left of the point, a little away from it.
    const QPoint at(qMax(0, target.x() - 150), target.y());
    source.start(helper, QStringList{"--drag", QString::number(at.x()), QString::number(at.y())} + paths);
    // Reads one line from the source, or an empty one if it ended without a word, which the
    // comparisons below treat as a failure.
    const auto line = [&] {
        EXPECT_TRUE(
            WaitFor([&] { return source.canReadLine() || source.state() == QProcess::NotRunning; }, kHangMs))
            << "the drag source hung";
        return source.readLine().trimmed();
    };
    // The square must be up before the mouse is pressed, or the press would land on whatever lies
    // there.
    if (!source.waitForStarted(kHangMs) || line() != "ready")
        return false;
    // Press on the square, then the pointer goes to the point in steps, as a hand moves it, and
    // lets go. The source follows the pointer in the order of its events, whenever it runs.
    QStringList hand{"mousemove", QString::number(at.x() + 30), QString::number(at.y() + 30), "mousedown",
                     "1"};
    for (int step = 1; step <= 10; ++step) {
        // For a target at (400, 300) the square stands at (250, 300) and the press is at (280,
        // 330). The way left is (120, -30): step 1 goes to (292, 327), step 10 to the target.
        const QPoint p = at + QPoint(30, 30) + (target - at - QPoint(30, 30)) * step / 10;
        hand << "mousemove" << QString::number(p.x()) << QString::number(p.y());
    }
    // Step 10 already stands on the target, so one pixel more gives another real movement there
    // before the button is let go.
    hand << "mousemove" << QString::number(target.x() + 1) << QString::number(target.y()) << "mouseup"
         << "1";
    Xdo(hand);
    // Once the target has taken the files (or refused them) the source says so and ends.
    const QByteArray outcome = line();
    if (!source.waitForFinished(kHangMs))
        source.kill();
    return outcome == "accepted";
}

void RunningProgram::ClickCalendarDay(const Window& window, const QPoint& origin, const QDate& shown,
                                      const QDate& day)
{
    // From November to January of the next year this gives 2 clicks on the arrow. It only goes
    // forward: for a day before the shown month nothing is turned, so day must not lie earlier.
    const int months = (day.year() * 12 + day.month()) - (shown.year() * 12 + shown.month());
    for (int i = 0; i < months; ++i)
        Click(window, origin.x() + 142, origin.y() + 7);
    const QDate first(day.year(), day.month(), 1);
    // Weeks start on Monday and the first row holds the 1st. If that is a Wednesday, day 20 gives
    // 19 + 2 = 21: column 0, row 3, a Monday. The click goes to the middle of the cell of 20 by 18
    // pixels.
    const int offset = day.day() - 1 + first.dayOfWeek() - 1;
    const int column = offset % 7, row = offset / 7;
    Click(window, origin.x() + 5 + 20 * column + 10, origin.y() + 34 + 18 * row + 9);
}

// The 20th of next month, or the Monday after it if that is a weekend: a Saturday becomes the
// 22nd, a Sunday the 21st. Starting from the 20th, the result stays within the month.
QDate RunningProgram::DeliveryDay(const QDate& today)
{
    const QDate next = today.addMonths(1);
    QDate day(next.year(), next.month(), 20);
    while (day.dayOfWeek() > 5)
        day = day.addDays(1);
    return day;
}

// Gives an empty record if no order has the number, and the last one if several do.
FakeRecord RunningProgram::OrderNumbered(int number)
{
    FakeRecord found;
    local.WithData([&](FakeData& d) {
        for (const FakeRecord& o : d.orders)
            if (o.Get("Number") == QString::number(number))
                found = o;
    });
    return found;
}

QImage RunningProgram::Grab(const Window& window, const QString& name, bool required)
{
    // Taken into a folder of this test's own and read back from there: another test program of the
    // same build (a second run, ctest's process per test) may write the artifact of the same name
    // at the same time, and a picture read while it does is half a file or none.
    const QString file = taken.filePath(name + ".png");
    // A picture of the same name from an earlier call must go first, or a helper that fails would
    // leave it to be read as the new one. Without it the result is a null image.
    QFile::remove(file);
    int code = -1;
    Helper({window.id, file}, &code);
    if (required) {
        EXPECT_EQ(code, 0) << file.toStdString();
    }
    const QImage picture(file);
    // Kept for people to look at, put in place whole.
    QFile own(file);
    // QSaveFile writes beside the target and renames on commit, so a reader finds the old picture
    // or the new one, never a part.
    QSaveFile kept(artifacts + "/" + name + ".png");
    if (own.open(QIODevice::ReadOnly) && kept.open(QIODevice::WriteOnly)) {
        kept.write(own.readAll());
        kept.commit();
    }
    return picture;
}

// Finds a box by its unknown size and returns its text as copied by the program itself. The result
// is empty if no box came, and box is then left untouched.
QString RunningProgram::WaitForMessage(const QList<QSize>& known, Window* box, int ms)
{
    Window found;
    const bool shown = WaitFor(
        [&] {
            for (const Window& w : Windows())
                if (!known.contains(w.geometry.size())) {
                    found = w;
                    return true;
                }
            return false;
        },
        ms);
    if (!shown)
        return QString();
    if (box)
        *box = found;
    // The box takes the keyboard once shown, and the copy's keys go to it.
    EXPECT_TRUE(WaitForFocus(found)) << "the message box never took the keyboard; " << Describe();
    Helper({"--clear"}); // no text of an earlier box
    // The text is selected with the mouse, right of the icon, down to above the buttons,
    // and copied, as a user can.
    const QString w = QString::number(found.geometry.width() - 8);
    const QString h = QString::number(found.geometry.height() - 40);
    Xdo({"mousemove", "--window", found.id, "64", "16", "mousedown", "1", "mousemove", "--window", found.id,
         w, h, "mouseup", "1"});
    Keys({"ctrl+c"});
    return WaitForClipboard();
}

// Takes the first text that isn't empty, so an old one has to be cleared before the copy, as
// WaitForMessage does.
QString RunningProgram::WaitForClipboard()
{
    QString text;
    WaitFor(
        [&] {
            text = Helper({"--clipboard"});
            return !text.isEmpty();
        },
        kHangMs);
    return text;
}

// The result serves as a position: taken before an action and passed as from, it limits LogSince
// and CountRequests to what came after.
int RunningProgram::LogSize() const
{
    return int(const_cast<FakeLocalService&>(local).Service().Log().size());
}

QList<FakeLogEntry> RunningProgram::LogSince(int from) const
{
    return const_cast<FakeLocalService&>(local).Service().Log().mid(from);
}

int RunningProgram::CountRequests(const QString& actionOrPath, int from) const
{
    int count = 0;
    for (const FakeLogEntry& e : LogSince(from))
        if (e.action == actionOrPath || e.path == actionOrPath)
            ++count;
    return count;
}

// A logged request may not have been answered yet; follow with Settle when the effect of the
// answer matters.
bool RunningProgram::WaitForRequest(const QString& actionOrPath, int from, int ms, int count)
{
    return WaitFor([&] { return CountRequests(actionOrPath, from) >= count; }, ms);
}

// Takes the text of the first element of that name, with or without a namespace prefix. A missing
// element and an empty one both give an empty text.
QString RunningProgram::Param(const FakeLogEntry& entry, const QString& name)
{
    const auto m = QRegularExpression(
                       QStringLiteral("<(?:\\w+:)?%1\\b[^>]*>([^<]*)<").arg(QRegularExpression::escape(name)))
                       .match(QString::fromUtf8(entry.body));
    if (!m.hasMatch())
        return QString();
    QString text = m.captured(1);
    // The ampersand has to be decoded last. Done first, an escaped ampersand followed by "lt;"
    // would turn into an entity and then wrongly into a bracket.
    text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'");
    return text.replace("&amp;", "&");
}

// Cuts column x into runs of one colour, each with its top included and its bottom not. Three
// white rows from 10 and two grey ones give 10 to 13 and 13 to 15. The rows are clipped to the
// picture, but x has to lie inside it.
QList<RunningProgram::Band> RunningProgram::Bands(const QImage& picture, int x, int top, int bottom)
{
    QList<Band> out;
    for (int y = qMax(0, top); y < qMin(bottom, picture.height()); ++y) {
        const QRgb c = picture.pixel(x, y);
        if (!out.isEmpty() && out.last().colour == c && out.last().bottom == y)
            out.last().bottom = y + 1;
        else
            out.append({y, y + 1, c});
    }
    return out;
}

int RunningProgram::FirstRow(const QImage& picture, int x, int top, int bottom, int rowHeight)
{
    // Rows are striped, so the first row is the first of two bands of a row's height: the
    // header's bands never are.
    const QList<Band> bands = Bands(picture, x, top, bottom);
    // One pixel of tolerance: with a row height of 18, bands of 10 to 28 and 28 to 45 both pass,
    // and the result is 19, the middle of the first. Column x must be free of text, which would
    // break up the bands.
    const auto rowLike = [&](const Band& b) { return qAbs((b.bottom - b.top) - rowHeight) <= 1; };
    for (qsizetype i = 0; i + 1 < bands.size(); ++i)
        if (rowLike(bands[i]) && rowLike(bands[i + 1]))
            return (bands[i].top + bands[i].bottom) / 2;
    return -1;
}

// Counts from the first row down to the first empty one, so rows below a gap aren't counted. -1
// means no striped rows were found at all, 0 that the first is empty.
int RunningProgram::RowsShown(const QImage& picture, int x, int top, int bottom, int rowHeight, int left,
                              int right)
{
    const int first = FirstRow(picture, x, top, bottom, rowHeight);
    if (first < 0)
        return -1;
    int rows = 0;
    for (int middle = first; middle + rowHeight / 2 < qMin(bottom, picture.height()); middle += rowHeight) {
        // The row's own colour is the stripe's along column x; a row that shows something has
        // other colours between left and right.
        const QRgb stripe = picture.pixel(x, middle);
        int other = 0;
        // Two pixels at the top and bottom are left out, so that the neighbouring rows don't
        // count: with middle 19 and height 18, rows 12 to 26 are read. Fewer than 4 differing
        // pixels pass as empty.
        for (int y = middle - rowHeight / 2 + 2; y <= middle + rowHeight / 2 - 2; ++y)
            for (int cx = qMax(0, left); cx < qMin(right, picture.width()); ++cx)
                other += picture.pixel(cx, y) != stripe ? 1 : 0;
        if (other < 4)
            break;
        ++rows;
    }
    return rows;
}

// A single clearly red pixel is enough. The area is fixed, so the picture must be one of the whole
// login window.
bool RunningProgram::LoginFieldsRed(const QImage& login)
{
    for (int y = 200; y < 252; ++y)
        for (int x = 70; x < 230; ++x) {
            const QRgb p = login.pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) < 80 && qBlue(p) < 80)
                return true;
        }
    return false;
}

bool RunningProgram::PasswordShown(const QImage& login)
{
    // The field (65, 230, 170 x 22) inside its frame: the hint is light grey, the dots dark, and
    // a selection's background blue.
    int marked = 0;
    for (int y = 233; y < 251; ++y)
        for (int x = 70; x < 230; ++x) {
            const QRgb p = login.pixel(x, y);
            const bool dark = qRed(p) < 100 && qGreen(p) < 100 && qBlue(p) < 100;
            const bool selected = qBlue(p) > 150 && qRed(p) < 100;
            marked += dark || selected ? 1 : 0;
        }
    // Out of 160 by 18 pixels, more than 100 must be marked. A text cursor one pixel wide adds at
    // most 18, so an empty field with the cursor in it stays below.
    return marked > 100;
}
