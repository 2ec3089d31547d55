// vantorel-screenshot: what the end-to-end tests need on an X display besides xdotool.
//   DISPLAY=:N vantorel-screenshot WINDOW-ID FILE   saves one window as a PNG file
//   DISPLAY=:N vantorel-screenshot --clipboard      prints the clipboard's text (UTF-8), or the
//                                                    mouse selection's when it holds none
//   DISPLAY=:N vantorel-screenshot --clear          empties the clipboard and the selection
//   DISPLAY=:N vantorel-screenshot --close WINDOW-ID
//       asks the window to close, as a window manager's close box does (WM_DELETE_WINDOW)

#include <QClipboard>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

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

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--close") == 0)
        return Close(std::strtoul(argv[2], nullptr, 0));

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
            "usage: vantorel-screenshot WINDOW-ID FILE | --clipboard | --clear | --close WINDOW-ID\n");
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
