#include "ui/update/UpdateOfferHold.h"

#include "platform/EventPump.h"
#include "ui/update/UpdateWindow.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>

namespace {

struct Hold {
    QPointer<QWidget> window;
    QMetaObject::Connection gone;
    std::optional<UpdateOffer> waiting;
    // The feed fetch that answers the user's own check: gone with that check, so that its end
    // (an offer, nothing found, a failure) leaves nothing behind that a later check could read.
    std::weak_ptr<UpdateTransfer> asked;
};

Hold& State()
{
    static Hold hold;
    return hold;
}

} // namespace

void UpdateOfferHold::HoldWhile(QWidget* window)
{
    Hold& h = State();
    QObject::disconnect(h.gone);
    h.window = window;
    if (window)
        h.gone = QObject::connect(window, &QObject::destroyed, [] { Release(); });
}

void UpdateOfferHold::UserAsks()
{
    State().asked = UpdaterEngine::State().CURLForSearchUpdate;
}

void UpdateOfferHold::Offer(const UpdateOffer& offer)
{
    Hold& h = State();
    // Only the fetch that finishes now can have sent the offer.
    const bool asked = !h.asked.expired();
    h.asked.reset();
    if (h.window && !asked) {
        h.waiting = offer; // the newest offer counts
        return;
    }
    // The offer the user sees now answers a waiting one too.
    h.waiting.reset();
    if (asked)
        UpdateWindow::Offer(offer);
    else
        UpdateWindow::OfferUnasked(offer);
}

bool UpdateOfferHold::Waiting()
{
    return State().waiting.has_value();
}

void UpdateOfferHold::Release()
{
    Hold& h = State();
    h.window = nullptr;
    if (!h.waiting)
        return;
    // Not while the window is taken down, nor inside a call: once the program is back in its
    // event loop.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        EventPump::OutsideWaits(QCoreApplication::instance(), [] {
            Hold& now = State();
            if (!now.waiting || now.window)
                return;
            const UpdateOffer offer = *now.waiting;
            now.waiting.reset();
            UpdateWindow::OfferUnasked(offer);
        });
    });
}

void UpdateOfferHold::Reset()
{
    Hold& h = State();
    QObject::disconnect(h.gone);
    h = Hold{};
}
