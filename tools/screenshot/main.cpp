// vantorel-screenshot: what the end-to-end tests need on an X display besides xdotool.
//   DISPLAY=:N vantorel-screenshot WINDOW-ID FILE   saves one window as a PNG file
//   DISPLAY=:N vantorel-screenshot --clipboard      prints the clipboard's text (UTF-8), or the
//                                                    mouse selection's when it holds none
//   DISPLAY=:N vantorel-screenshot --clear          empties the clipboard and the selection
//   DISPLAY=:N vantorel-screenshot --close WINDOW-ID
//       asks the window to close, as a window manager's close box does (WM_DELETE_WINDOW)
//   DISPLAY=:N vantorel-screenshot --wm             exits 0 once a window manager runs
//   DISPLAY=:N vantorel-screenshot --user-time WINDOW-ID
//       prints the time of the last press that the window's program has handled
//       (_NET_WM_USER_TIME, which it sets as it handles a press; 0 before the first)
//   DISPLAY=:N vantorel-screenshot --managed        prints the ids of the windows that the window
//       manager manages (_NET_CLIENT_LIST), one a line: not pop-ups, menus or tool tips, which
//       bypass it (override-redirect) and never take the keyboard
//   DISPLAY=:N vantorel-screenshot --drag X Y FILE...
//       shows a small square at X,Y that drags the files (XDND, as a file manager does) when
//       the pointer presses it; prints "ready" once shown, then "accepted" or "refused" once
//       the drag has ended, and exits

#include "XdndSource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

int Close(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    XCloseDisplay(display);
    return sent ? 0 : 1;
}

// The first item of a window's 32-bit property of that type, or nothing.
std::optional<unsigned long> Property(Display* display, unsigned long window, const char* name, Atom wanted)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1, False, wanted, &type,
                           &format, &items, &after, &data) == Success &&
        type == wanted && items == 1 && data)
        value = reinterpret_cast<unsigned long*>(data)[0];
    if (data)
        XFree(data);
    return value;
}

int UserTime(unsigned long window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    // A window that has gone is an answer, not an error to print.
    static bool failed = false;
    XSetErrorHandler([](Display*, XErrorEvent*) {
        failed = true;
        return 0;
    });
    const unsigned long time = Property(display, window, "_NET_WM_USER_TIME", XA_CARDINAL).value_or(0);
    XSync(display, False);
    XCloseDisplay(display);
    if (failed)
        return 1;
    std::printf("%lu\n", time);
    return 0;
}

// Whether a window manager has said so on the root window (EWMH).
int WindowManagerRuns()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    const bool runs =
        Property(display, DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).has_value();
    XCloseDisplay(display);
    return runs ? 0 : 1;
}

int ManagedWindows()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display),
                           XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 65536, False, XA_WINDOW, &type,
                           &format, &items, &after, &data) == Success &&
        type == XA_WINDOW && data)
        for (unsigned long i = 0; i < items; ++i)
            std::printf("%lu\n", reinterpret_cast<unsigned long*>(data)[i]);
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--close") == 0)
        return Close(std::strtoul(argv[2], nullptr, 0));
    if (argc == 2 && qstrcmp(argv[1], "--wm") == 0)
        return WindowManagerRuns();
    if (argc == 2 && qstrcmp(argv[1], "--managed") == 0)
        return ManagedWindows();
    if (argc == 3 && qstrcmp(argv[1], "--user-time") == 0)
        return UserTime(std::strtoul(argv[2], nullptr, 0));
    if (argc >= 5 && qstrcmp(argv[1], "--drag") == 0) {
        std::vector<std::string> uris;
        for (int i = 4; i < argc; ++i)
            uris.push_back(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i])).toEncoded().toStdString());
        return RunXdndSource(std::atoi(argv[2]), std::atoi(argv[3]), uris);
    }

    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("--clear")) {
        // Owned by this process, both end with it.
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        return 0;
    }
    if (args.size() == 2 && args[1] == QLatin1String("--clipboard")) {
        // The mouse selection when nothing was copied.
        QString text = QGuiApplication::clipboard()->text();
        if (text.isEmpty())
            text = QGuiApplication::clipboard()->text(QClipboard::Selection);
        std::fputs(text.toUtf8().constData(), stdout);
        return 0;
    }
    if (args.size() != 3) {
        std::fprintf(
            stderr,
            "usage: vantorel-screenshot WINDOW-ID FILE | --clipboard | --clear | --close WINDOW-ID | --wm |"
            " --user-time WINDOW-ID | --managed | --drag X Y FILE...\n");
        return 2;
    }
    bool ok = false;
    const WId window = args[1].toULongLong(&ok, 0);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ok || !screen) {
        std::fprintf(stderr, "no window id or no screen\n");
        return 2;
    }
    const QPixmap picture = screen->grabWindow(window);
    if (picture.isNull() || !picture.save(args[2], "PNG")) {
        std::fprintf(stderr, "could not grab or save the window\n");
        return 1;
    }
    return 0;
}
