/*
 * Shows a small square window and plays the source side of an XDND drag of the given URIs from it.
 * Run is an event loop: a press takes the selection, motion goes through Move to find the target
 * and tell it the position, and the target's status messages decide whether the release becomes a
 * drop. The target then fetches the data through Answer and reports the end. Progress goes to
 * stdout as "ready", then "accepted" or "refused"; the exit code is 0 for either outcome, 1 for a
 * timeout and 2 without a display.
 */
#include "XdndSource.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

// The highest protocol version spoken here; Move lowers it to the target's if that is older.
constexpr long kVersion = 5;
// Hang guards: no press, or no answer of the target, for this long ends the source.
constexpr int kNoPressSeconds = 300;
constexpr int kNoAnswerSeconds = 60;

// The atoms are looked up once per connection. False makes the server create a name it doesn't
// know yet, so this also works before another program has used XDND.
struct Atoms {
    Atom aware, enter, position, status, leave, drop, finished, selection, actionCopy, typeList;
    Atom uriList, textPlain, targets;

    explicit Atoms(Display* d)
    {
        const auto a = [d](const char* name) { return XInternAtom(d, name, False); };
        aware = a("XdndAware");
        enter = a("XdndEnter");
        position = a("XdndPosition");
        status = a("XdndStatus");
        leave = a("XdndLeave");
        drop = a("XdndDrop");
        finished = a("XdndFinished");
        selection = a("XdndSelection");
        actionCopy = a("XdndActionCopy");
        typeList = a("XdndTypeList");
        uriList = a("text/uri-list");
        textPlain = a("text/plain");
        targets = a("TARGETS");
    }
};

// Holds one drag. pressed, released and dropped go from false to true in that order and are not
// reset, so an object serves for a single Run.
class Source {
  public:
    Source(Display* display, const std::vector<std::string>& uris)
        : d(display), atoms(display), root(DefaultRootWindow(display))
    {
        for (const std::string& uri : uris)
            mData += uri + "\r\n";
    }

    int Run(int x, int y)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True; // stands where it is put, above the others
        attributes.background_pixel = 0x00008b;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;
        window = XCreateWindow(d, root, x, y, 60, 60, 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        const Atom types[] = {atoms.uriList, atoms.textPlain};
        // Format 32 data is handed to Xlib as an array of longs whatever the machine's word size,
        // which is what Atom is.
        XChangeProperty(d, window, atoms.typeList, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(types), 2);
        XMapRaised(d, window);
        XFlush(d);

        bool ready = false;
        int waitSeconds = kNoPressSeconds;
        for (;;) {
            // Each call sets a new deadline, so the limit applies to the silence between two
            // events and not to the whole drag.
            if (!NextEvent(waitSeconds)) {
                std::fprintf(stderr, "vantorel-screenshot --drag: %s\n",
                             pressed ? "the target did not answer" : "the square was not pressed");
                // After a drop the target has the drag in hand, and a leave would no longer fit
                // the protocol.
                if (target && !dropped)
                    SendLeave();
                Finish(false);
                return 1;
            }
            switch (event.type) {
            case Expose:
                // The first Expose shows that the square is on screen and can be pressed. More may
                // follow, but the line is printed once.
                if (!ready) {
                    ready = true;
                    std::puts("ready");
                    std::fflush(stdout);
                }
                break;
            case ButtonPress:
                if (!pressed) {
                    pressed = true;
                    waitSeconds = kNoAnswerSeconds;
                    time = event.xbutton.time;
                    // The selection must be owned before a target hears of the drag, because it
                    // may ask for the data at once. The time of the press is used, as X expects
                    // for ownership.
                    XSetSelectionOwner(d, atoms.selection, window, time);
                    // The grab keeps motion and release coming to this window while the pointer is
                    // over others.
                    XGrabPointer(d, window, False, ButtonMotionMask | ButtonReleaseMask, GrabModeAsync,
                                 GrabModeAsync, None, None, time);
                }
                break;
            case MotionNotify:
                if (pressed && !released) {
                    time = event.xmotion.time;
                    Move(event.xmotion.x_root, event.xmotion.y_root);
                }
                break;
            case ButtonRelease:
                if (pressed && !released) {
                    released = true;
                    time = event.xbutton.time;
                    XUngrabPointer(d, time);
                    Move(event.xbutton.x_root, event.xbutton.y_root);
                    // Move leaves a status pending whenever there is a target, and the drop then
                    // waits for that answer. Otherwise the pointer is over no target, TryDrop
                    // returns false and the drag ends as refused.
                    if (!statusPending && !TryDrop())
                        return Finish(false);
                }
                break;
            case ClientMessage:
                // The sender is compared with the current target, so a late answer from a window
                // the pointer has left is ignored.
                if (event.xclient.message_type == atoms.status && Window(event.xclient.data.l[0]) == target) {
                    statusPending = false;
                    // Bit 0 says whether the target would take the drop at this position.
                    accepted = (event.xclient.data.l[1] & 1) != 0;
                    // The pointer moved meanwhile: the target says again for where it is now.
                    if (moved)
                        SendPosition();
                    else if (released && !dropped && !TryDrop())
                        return Finish(false);
                } else if (event.xclient.message_type == atoms.finished &&
                           Window(event.xclient.data.l[0]) == target && dropped) {
                    // Before version 5 the message says nothing of the outcome.
                    const bool done = targetVersion < 5 || (event.xclient.data.l[1] & 1) != 0;
                    return Finish(done);
                }
                break;
            case SelectionRequest:
                Answer(event.xselectionrequest);
                break;
            default:
                break;
            }
        }
    }

  private:
    // Waits for the next event and stores it in event; returns false once the time is up.
    bool NextEvent(int seconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        // XPending comes before select because Xlib may already have read events into its own
        // queue, where the socket no longer shows them. It also flushes waiting requests.
        while (!XPending(d)) {
            const auto left = until - std::chrono::steady_clock::now();
            if (left <= std::chrono::seconds(0))
                return false;
            const int fd = ConnectionNumber(d);
            fd_set read;
            FD_ZERO(&read);
            FD_SET(fd, &read);
            timeval wait{};
            // Rounded up, so that a remainder under a second doesn't turn into a zero wait and a
            // busy loop. With 0.4 s left it waits up to 1 s, and the deadline is checked again
            // after that.
            wait.tv_sec = long(std::chrono::duration_cast<std::chrono::seconds>(left).count()) + 1;
            select(fd + 1, &read, nullptr, nullptr, &wait);
        }
        XNextEvent(d, &event);
        return true;
    }

    // The XDND version of the window, 0 when it takes no drops.
    long AwareVersion(Window w)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long version = 0;
        if (XGetWindowProperty(d, w, atoms.aware, 0, 1, False, XA_ATOM, &type, &format, &items, &after,
                               &data) == Success &&
            type == XA_ATOM && items == 1 && data)
            version = long(reinterpret_cast<Atom*>(data)[0]);
        if (data)
            XFree(data);
        return version;
    }

    // The window under the root point that takes drops: a top-level client window (inside the
    // window manager's frame) with XdndAware.
    Window TargetAt(int x, int y, long& version)
    {
        // Goes down from the root, one child under the point at a time, and stops at the first
        // window with a version. The square itself is not asked, and where no child is left there
        // is no target.
        Window at = root;
        for (;;) {
            if (at != root && at != window) {
                version = AwareVersion(at);
                if (version > 0)
                    return at;
            }
            int cx = 0, cy = 0;
            Window child = None;
            if (!XTranslateCoordinates(d, root, at, x, y, &cx, &cy, &child) || child == None)
                return None;
            at = child;
        }
    }

    void Send(Window to, Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.display = d;
        message.xclient.window = to;
        message.xclient.message_type = type;
        message.xclient.format = 32;
        // The first field names this window, so the target knows where to send its answers.
        message.xclient.data.l[0] = long(window);
        message.xclient.data.l[1] = l1;
        message.xclient.data.l[2] = l2;
        message.xclient.data.l[3] = l3;
        message.xclient.data.l[4] = l4;
        XSendEvent(d, to, False, NoEventMask, &message);
        XFlush(d);
    }

    void SendLeave() { Send(target, atoms.leave, 0, 0, 0, 0); }

    void SendPosition()
    {
        // The root position is packed into one value, x in the upper 16 bits: (300,200) becomes
        // 300 * 65536 + 200 = 19661000.
        Send(target, atoms.position, 0, (long(px) << 16) | (py & 0xffff), long(time), long(atoms.actionCopy));
        statusPending = true;
        // The position just sent is the newest, so nothing is left to repeat when the status
        // comes.
        moved = false;
    }

    // Records the pointer position, changes the target if another window is under it, and sends
    // the position or leaves that to the next status.
    void Move(int x, int y)
    {
        px = x;
        py = y;
        long version = 0;
        const Window under = TargetAt(x, y, version);
        if (under != target) {
            if (target)
                SendLeave();
            target = under;
            targetVersion = version < kVersion ? version : kVersion;
            // What the old target said doesn't hold for the new one. Its open answer is no longer
            // waited for either, or the new target would not get a first position.
            accepted = false;
            statusPending = false;
            if (target)
                Send(target, atoms.enter, targetVersion << 24, long(atoms.uriList), long(atoms.textPlain),
                     None);
        }
        if (!target)
            return;
        // One position at a time: the next follows the target's status.
        moved = true;
        // While a status is due, moved stays set and the status handler in Run sends the newest
        // position. The ones in between are skipped.
        if (!statusPending)
            SendPosition();
    }

    // Drops on a target that said it takes the drag, else leaves it.
    bool TryDrop()
    {
        if (!target)
            return false;
        if (!accepted) {
            SendLeave();
            return false;
        }
        // The time goes along so that the target can use it when it asks for the selection.
        Send(target, atoms.drop, 0, long(time), 0, 0);
        dropped = true;
        return true;
    }

    // The target asks for the files.
    void Answer(const XSelectionRequestEvent& request)
    {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = d;
        reply.xselection.requestor = request.requestor;
        reply.xselection.selection = request.selection;
        reply.xselection.target = request.target;
        reply.xselection.time = request.time;
        // None tells the requestor that the request is refused. It stays so unless the selection
        // and type match and the data was stored.
        reply.xselection.property = None;
        // Older clients may leave the property out; the convention is then to use the target's
        // name for it.
        const Atom property = request.property != None ? request.property : request.target;
        if (request.selection == atoms.selection) {
            if (request.target == atoms.uriList || request.target == atoms.textPlain) {
                XChangeProperty(d, request.requestor, property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(mData.data()), int(mData.size()));
                reply.xselection.property = property;
            } else if (request.target == atoms.targets) {
                const Atom offered[] = {atoms.targets, atoms.uriList, atoms.textPlain};
                XChangeProperty(d, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 3);
                reply.xselection.property = property;
            }
        }
        // Sent after the property is written, since the requestor reads it as soon as this
        // arrives.
        XSendEvent(d, request.requestor, False, NoEventMask, &reply);
        XFlush(d);
    }

    // Both outcomes return 0, as the printed word carries the result. The timeout in Run prints
    // through this too but returns 1 itself.
    int Finish(bool done)
    {
        std::puts(done ? "accepted" : "refused");
        std::fflush(stdout);
        return 0;
    }

    Display* d;
    Atoms atoms;
    Window root;
    Window window = None;
    XEvent event{};
    std::string mData;
    // The server time of the latest press, motion or release, passed on with positions and the
    // drop.
    Time time = CurrentTime;
    Window target = None;
    long targetVersion = 0;
    int px = 0, py = 0;
    bool pressed = false, released = false, dropped = false;
    // statusPending: a position was sent and not yet answered. accepted: the current target's last
    // answer. moved: the pointer has a position the target was not told.
    bool statusPending = false, accepted = false, moved = false;
};

} // namespace

int RunXdndSource(int x, int y, const std::vector<std::string>& uris)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 2;
    // The Source is a temporary and is gone before the display closes. Closing the connection
    // removes its window and gives up the selection.
    const int code = Source(display, uris).Run(x, y);
    XCloseDisplay(display);
    return code;
}
