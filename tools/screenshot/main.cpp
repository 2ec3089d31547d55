// vantorel-screenshot: saves one window of an X display as a PNG file, so that a test can
// keep a picture of the real program. Run: DISPLAY=:N vantorel-screenshot WINDOW-ID FILE

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: vantorel-screenshot WINDOW-ID FILE\n");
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
