#pragma once

#include "fakeservice/FakeLocalService.h"
#include "support/QStringPrinter.h"

#include <QDate>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <sys/types.h>

// The sizes the login and the main window open at.
inline const QSize kLogin(300, 331);
inline const QSize kMain(700, 500);

// The real program, started as scripts/run starts it, on a virtual X display (Xvfb) under a
// light window manager (openbox: frames, focus and stacking as on a desktop) against the local
// service in this process, with a fresh home folder; the
// credential store is the test session's keyring. The test drives it only as a user does:
// real pointer and key events through xdotool, windows found by their names and sizes, and
// pictures of them under build/artifacts.
class RunningProgram : public ::testing::Test {
  protected:
    // Guards a step against a hang only: ten times what a step of the program (a call, a
    // window that opens, a transfer of a few megabytes) takes on a busy two-CPU machine.
    static constexpr int kHangMs = 60'000;

    // A visible top-level window of the program.
    struct Window {
        QString id;
        QString name;
        QRect geometry; // its size; xdotool reports its position with the frame counted twice
        bool operator==(const Window& other) const { return id == other.id; }
    };

    void SetUp() override;
    void TearDown() override;

    // Starts the program against serviceUrl (the local service unless a test put a relay
    // in front of it).
    void StartProgram();
    // Waits until the program ended by itself; its exit code, or -1.
    int WaitForExit(int ms);

    // Waits while pumping events (the local service answers on its own threads).
    static bool WaitFor(const std::function<bool()>& done, int ms);

    // xdotool on the display; its standard output.
    QString Xdo(const QStringList& arguments);
    // The helper tool on the display (screenshots, clipboard, close box).
    QString Helper(const QStringList& arguments, int* exitCode = nullptr);

    // The program's visible top-level windows that carry a title and that the window manager
    // manages: not its pop-ups (menus, a chooser's list of completions, tool tips), which Qt
    // titles with the program's name too but which never take the keyboard.
    QList<Window> Windows();
    // Waits for a titled window of that size (and title, when given) to be shown.
    Window WaitForWindow(const QSize& size, const QString& name = QString(), int ms = kHangMs);
    // Waits for the titled windows to be exactly these sizes (any order).
    bool WaitForOnly(const QList<QSize>& sizes, int ms = kHangMs);
    // Waits until the window has the keyboard focus: keys typed next reach it.
    bool WaitForFocus(const Window& window, int ms = kHangMs);
    // Waits until the window is no longer shown (a chooser that the last key closes).
    bool WaitForGone(const Window& window, int ms = kHangMs);
    // The program reads the input made next only after the next step's first look at the screen
    // (it is stopped until then), as on a busy machine: what that step waits for must not be
    // met by what the screen showed before the program had handled the input.
    void ReadInputLate();
    // The program stopped (SIGSTOP) until Resume or the end of this object, as on a machine that
    // does not run it for a while: it reads nothing and paints nothing.
    class Stopped {
      public:
        explicit Stopped(qint64 pid) : mPid(pid) { mStopped = pid > 0 && ::kill(pid_t(pid), SIGSTOP) == 0; }
        ~Stopped() { Resume(); }
        Stopped(const Stopped&) = delete;
        Stopped& operator=(const Stopped&) = delete;
        bool IsStopped() const { return mStopped; }
        // True when the program runs again.
        bool Resume()
        {
            if (mStopped)
                mStopped = ::kill(pid_t(mPid), SIGCONT) != 0;
            return !mStopped;
        }

      private:
        qint64 mPid;
        bool mStopped = false;
    };
    // Waits for the login window and for the end of the start-up check that runs with it shown:
    // the service has answered the check's last call (the minimum version) since the driven
    // program started, the program has settled after reading that answer, and the window has the
    // keyboard. Only then do keys typed reach its fields. A quiet look alone (Settle) cannot
    // tell, as a call through a proxy may wait inside the proxy while nothing else moves; nor can
    // a picture, whose colours depend on the desktop's theme. Keeps the ready window's picture as
    // build/artifacts/<picture>.png.
    Window WaitForLogin(const QString& picture);
    // Takes pictures of the window until one `shows` what the step waits for (the hang guard
    // fails the test); keeps the last as build/artifacts/<name>.png and returns it.
    QImage WaitForPicture(const Window& window, const QString& name,
                          const std::function<bool(const QImage&)>& shows, const char* what);
    // The titled windows as a readable list, for failure messages.
    std::string Describe();
    // Fails when a titled window other than these shows, e.g. a message box.
    void ExpectOnly(const QList<QSize>& sizes);

    // A file or folder chooser (any window but these that is taller than a menu), shown and
    // painted, with the pointer over it so that the keys typed next reach it.
    Window WaitForChooser(const QList<QSize>& known, int ms = kHangMs);

    // Pointer and keys. Coordinates are the window's own.
    void Click(const Window& window, int x, int y);
    void DoubleClick(const Window& window, int x, int y);
    void Hover(const Window& window, int x, int y);
    void Type(const QString& text);
    void Keys(const QStringList& keys);
    // The X server's time of the last press on the window that the program has handled (0
    // before the first): it handles presses in order, also while it waits for a call.
    quint32 InputTime(const Window& window);
    static constexpr quint32 kWindowGone = 0xffffffff;
    // Clicks a button that opens a pop-up menu below it and waits until the menu shows: the
    // keys that follow choose from it.
    void OpenMenu(const Window& window, int x, int y);
    // Clicks and waits until the program has handled the click (whatever it made of it).
    void ClickHandled(const Window& window, int x, int y);
    // Clicks a row of the job list and waits for what the press starts: the row's details call
    // (its releasing user, when not yet known) begins only once a double-click could no longer
    // follow, the platform's double-click interval after the press, and a click made while it
    // runs is refused. So the step waits out that interval of the program's own, then settles.
    void ClickRow(const Window& window, int x, int y);
    // Asks the window to close, as a window manager's close box does.
    void CloseBox(const Window& window);
    // Drags local files from another program (a file manager's icon) onto the window at x, y
    // and drops them there. True when the program took the drop.
    bool DragFiles(const QStringList& paths, const Window& window, int x, int y);

    // Clicks `day` in a month calendar whose top-left corner is `origin` in the window and
    // which shows the month of `shown`: the arrow to the next month as often as needed, then
    // the day's cell (six week rows of seven days, Monday first).
    void ClickCalendarDay(const Window& window, const QPoint& origin, const QDate& shown, const QDate& day);

    // A delivery day well beyond every production time: the first workday from the 20th of
    // the month after today's.
    static QDate DeliveryDay(const QDate& today);
    // The service's record of the order with that number.
    FakeRecord OrderNumbered(int number);

    // Keeps a picture of the window as build/artifacts/<name>.png and returns it as taken, whatever
    // another run of the same build writes there meanwhile. A window that may close by itself
    // meanwhile (the transfer window) is not `required`.
    QImage Grab(const Window& window, const QString& name, bool required = true);

    // A message box of the program: waits for a titled window that is none of `known`,
    // selects its text with the mouse and copies it as a user can, and returns it; the box
    // stays open.
    QString WaitForMessage(const QList<QSize>& known, Window* box = nullptr, int ms = kHangMs);

    // The update offer's window.
    static inline const QSize kOffer{600, 400};
    // The first titled window of the driven program that is not its main window (none: an empty id).
    Window Other();
    // What a later start opens by itself once the login has ended, taken as a user takes it: the
    // update offer is put off ("Später"), each message is read, kept as a picture (pictures-N) and
    // closed, until the offer has been seen and only the main window is left. The messages' texts.
    QStringList TakeWhatOpensAfterTheLogin(const QString& pictures);

    // The clipboard's text once something was copied to it (after Helper({"--clear"})).
    QString WaitForClipboard();

    // Waits until the program has settled: it has handled the last click, the service is
    // answering nothing and has written its answers out (no thread of this process runs but the
    // test's own), every byte between
    // the program and the service has been read on both sides, and the program's main thread
    // sleeps, at two looks in a row with no new request between them. Input made while the
    // program waits for a call is refused, as a user sees by the busy pointer, so a step that
    // follows a call waits for it.
    void Settle();
    // Whether the program looks settled now (see Settle).
    bool Quiet();
    // Requests that the test holds at these gates do not keep the program from looking settled.
    QList<std::shared_ptr<FakeGate>> heldAtGates;
    // The version service names a newer version than the one that runs (as `scripts/run
    // --offer-update` has it), so the start-up check finds an update to offer; the update host's
    // feed answers once, only when the gate returned lets it go.
    std::shared_ptr<FakeGate> OfferAnUpdateWithASlowFeed();

    // The service's log since `from` (an index into the whole log).
    int LogSize() const;
    QList<FakeLogEntry> LogSince(int from) const;
    // Waits for a request of that action (SOAP) or path (pages) after `from`.
    bool WaitForRequest(const QString& actionOrPath, int from, int ms = kHangMs, int count = 1);
    int CountRequests(const QString& actionOrPath, int from) const;
    // A parameter's text in a SOAP request body.
    static QString Param(const FakeLogEntry& entry, const QString& name);

    // Horizontal bands of one colour along a column of a picture, top to bottom.
    struct Band {
        int top;
        int bottom; // exclusive
        QRgb colour;
    };
    static QList<Band> Bands(const QImage& picture, int x, int top, int bottom);
    // The middle of the first row of a list along column x (choose one without the current
    // cell's frame); -1 when there is none.
    static int FirstRow(const QImage& picture, int x, int top, int bottom, int rowHeight);
    // How many rows of such a list show something in the columns between left and right (a text,
    // whatever its colours), from the first row down to the first that shows nothing: the stripes
    // below the last row go on as if there were rows. -1 when the picture shows no list.
    static int RowsShown(const QImage& picture, int x, int top, int bottom, int rowHeight, int left, int right);
    // Whether the login window's two input fields show red text (a refused login).
    static bool LoginFieldsRed(const QImage& login);
    // Whether the login window's password field shows a password (its dots, or their selection),
    // not its empty field's hint.
    static bool PasswordShown(const QImage& login);

    // The window of the last click and its InputTime before it, until Settle has seen the
    // program handle it.
    QString clicked;
    quint32 clickedBefore = 0;

    QString xvfb, xdotool, program, helper, artifacts, display, serviceUrl;
    QTemporaryDir home;
    QTemporaryDir files; // the user's own files
    QTemporaryDir taken; // the pictures as taken (Grab), before they are kept as artifacts
    FakeLocalService local{FakeData::Sample(QStringLiteral("run-password"))};
    QProcess server, windowManager, vantorel;
    // A second program on the same profile beside the first: StartProgram, the windows, Settle,
    // ReadInputLate and WaitForExit act on the program that `driven` points to, `vantorel` until
    // a test points it to `secondProgram`.
    QProcess secondProgram;
    QProcess* driven = &vantorel;
    // The service's log size when the driven program was last started.
    int startedAt = 0;
    QProcessEnvironment environment;
};
