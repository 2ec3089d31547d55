/*
 * Picks X11 close requests out of the native event stream before Qt handles them. Watch files a
 * window under its native ID in one shared filter, which is installed with the application on
 * first use. The filter consumes a request only when its window is watched and a different window
 * is modal, and then queues the callback; other events go on to Qt.
 */
#include "platform/BlockedCloseRequests.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace BlockedCloseRequests {

namespace {

// The 0 lets the server create a name it does not know yet, so XCB_ATOM_NONE comes back only when
// the request fails. The reply belongs to the caller and is released with free.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

class Filter : public QAbstractNativeEventFilter {
  public:
    explicit Filter(xcb_connection_t* connection)
        : mProtocols(Atom(connection, "WM_PROTOCOLS")), mDelete(Atom(connection, "WM_DELETE_WINDOW"))
    {
    }

    struct Watched {
        // Becomes null when the window is destroyed, so an entry left in the hash is passed over.
        QPointer<QWindow> window;
        std::function<void()> onRequest;
    };
    QHash<quintptr, Watched> watched;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || mDelete == XCB_ATOM_NONE)
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client, as a window manager's are, and is
        // masked off before the comparison.
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
            return false;
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (client->format != 32 || client->type != mProtocols || client->data.data32[0] != mDelete)
            return false;
        const auto it = watched.constFind(client->window);
        if (it == watched.constEnd() || !it->window)
            return false;
        // Not blocked: the window's own close handling takes it.
        QWindow* modal = QGuiApplication::modalWindow();
        if (!modal || modal == it->window)
            return false;
        // Outside the window system's event handling.
        const QPointer<QWindow> window = it->window;
        // Copied because the entry may be replaced before the timer fires; the window as context
        // cancels the call if it is destroyed first.
        const std::function<void()> onRequest = it->onRequest;
        QTimer::singleShot(0, window, [onRequest] { onRequest(); });
        return true;
    }

  private:
    xcb_atom_t mProtocols;
    xcb_atom_t mDelete;
};

Filter* InstalledFilter()
{
    // A null result is kept too, so the application object must exist before the first Watch.
    static Filter* filter = []() -> Filter* {
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return nullptr;
        auto* made = new Filter(x11->connection());
        qGuiApp->installNativeEventFilter(made);
        return made;
    }();
    return filter;
}

} // namespace

void Watch(QWindow* window, std::function<void()> onRequest)
{
    Filter* filter = window ? InstalledFilter() : nullptr;
    if (!filter)
        return;
    filter->watched.insert(quintptr(window->winId()), {window, std::move(onRequest)});
}

} // namespace BlockedCloseRequests
