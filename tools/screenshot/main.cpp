// vantorel-screenshot: what the end-to-end tests need on an X display besides xdotool.
//   DISPLAY=:N vantorel-screenshot WINDOW-ID FILE   saves one window as a PNG file
//   DISPLAY=:N vantorel-screenshot --clipboard      prints the clipboard's text (UTF-8), or the
//                                                    mouse selection's when it holds none
//   DISPLAY=:N vantorel-screenshot --clear          empties the clipboard and the selection
//   DISPLAY=:N vantorel-screenshot --close WINDOW-ID
//       asks the window to close, as a window manager's close box does (WM_DELETE_WINDOW)
//   DISPLAY=:N vantorel-screenshot --wm             exits 0 once a window manager runs
//   DISPLAY=:N vantorel-screenshot --drag X Y FILE...
//       shows a small square at X,Y that drags the files (as a file manager does) when the
//       pointer presses it; prints "ready" once shown, then "accepted" or "refused" once the
//       drag has ended, and exits

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>
#include <QUrl>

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

// Whether a window manager has said so on the root window (EWMH).
int WindowManagerRuns()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    Atom type = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int got = XGetWindowProperty(display, DefaultRootWindow(display),
                                       XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                       XA_WINDOW, &type, &format, &items, &after, &data);
    const bool runs = got == Success && type == XA_WINDOW && items == 1;
    if (data)
        XFree(data);
    XCloseDisplay(display);
    return runs ? 0 : 1;
}

// A drag source such as a file manager's icon.
class DragSource : public QRasterWindow {
  public:
    explicit DragSource(QList<QUrl> urls) : mUrls(std::move(urls)) {}

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), Qt::darkBlue); }
    void exposeEvent(QExposeEvent* event) override
    {
        QRasterWindow::exposeEvent(event);
        if (isExposed() && !mReady) {
            mReady = true;
            std::puts("ready");
            std::fflush(stdout);
        }
    }
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setUrls(mUrls);
        QDrag drag(this);
        drag.setMimeData(data);
        const Qt::DropAction done = drag.exec(Qt::CopyAction);
        std::puts(done == Qt::IgnoreAction ? "refused" : "accepted");
        std::fflush(stdout);
        // The drag ends with the drop sent; the target asks for the files after that.
        QTimer::singleShot(3000, qApp, &QCoreApplication::quit);
    }

  private:
    QList<QUrl> mUrls;
    bool mReady = false;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--close") == 0)
        return Close(std::strtoul(argv[2], nullptr, 0));
    if (argc == 2 && qstrcmp(argv[1], "--wm") == 0)
        return WindowManagerRuns();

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
    if (args.size() >= 5 && args[1] == QLatin1String("--drag")) {
        QList<QUrl> urls;
        for (qsizetype i = 4; i < args.size(); ++i)
            urls << QUrl::fromLocalFile(args[i]);
        DragSource source(urls);
        source.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        source.setGeometry(args[2].toInt(), args[3].toInt(), 60, 60);
        source.show();
        return app.exec();
    }
    if (args.size() != 3) {
        std::fprintf(
            stderr,
            "usage: vantorel-screenshot WINDOW-ID FILE | --clipboard | --clear | --close WINDOW-ID | --wm |"
            " --drag X Y FILE...\n");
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
