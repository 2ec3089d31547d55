#include "support/RemovedKeyringItems.h"

// GIO's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

struct RemovedKeyringItems::Subscription {
    GDBusConnection* bus = nullptr;
    guint id = 0;
};

namespace {

void Removed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*,
             gpointer count)
{
    ++*static_cast<int*>(count);
}

} // namespace

RemovedKeyringItems::RemovedKeyringItems()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return;
    mSubscription = new Subscription{bus, 0};
    mSubscription->id = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.secrets", "org.freedesktop.Secret.Collection", "ItemDeleted", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &Removed, &mCount, nullptr);
}

// GIO calls no callback of a subscription that is gone, not even one already queued.
RemovedKeyringItems::~RemovedKeyringItems()
{
    if (!mSubscription)
        return;
    g_dbus_connection_signal_unsubscribe(mSubscription->bus, mSubscription->id);
    g_object_unref(mSubscription->bus);
    delete mSubscription;
}
