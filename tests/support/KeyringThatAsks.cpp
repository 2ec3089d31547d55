#include "support/KeyringThatAsks.h"

// GIO's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>
#include <atomic>

namespace {

const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
const QString kServicePath = QStringLiteral("/org/freedesktop/secrets");
const QString kServiceInterface = QStringLiteral("org.freedesktop.Secret.Service");

QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                  const QVariantList& args)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kSecrets, path, interface, method);
    call.setArguments(args);
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 30000);
}

bool Succeeded(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage;
}

QDBusObjectPath PathOf(const QVariant& value)
{
    return value.value<QDBusObjectPath>();
}

QDBusObjectPath Alias()
{
    const QDBusMessage reply =
        Call(kServicePath, kServiceInterface, "ReadAlias", {QStringLiteral("default")});
    return Succeeded(reply) ? PathOf(reply.arguments().value(0)) : QDBusObjectPath();
}

bool SetAlias(const QDBusObjectPath& collection)
{
    return Succeeded(Call(kServicePath, kServiceInterface, "SetAlias",
                          {QStringLiteral("default"), QVariant::fromValue(collection)}));
}

// Unlocks the collection with its password directly, as the desktop's login does: no prompt.
bool UnlockWithPassword(const QDBusObjectPath& collection, const QString& password)
{
    const QDBusMessage session =
        Call(kServicePath, kServiceInterface, "OpenSession",
             {QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString()))});
    if (!Succeeded(session))
        return false;
    QDBusArgument secret;
    secret.beginStructure();
    secret << PathOf(session.arguments().value(1)) << QByteArray() << password.toUtf8()
           << QStringLiteral("text/plain");
    secret.endStructure();
    return Succeeded(
        Call(kServicePath, QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
             "UnlockWithMasterPassword", {QVariant::fromValue(collection), QVariant::fromValue(secret)}));
}

bool Lock(const QDBusObjectPath& collection)
{
    return Succeeded(Call(kServicePath, kServiceInterface, "Lock",
                          {QVariant::fromValue(QList<QDBusObjectPath>{collection})}));
}

} // namespace

// Sits in this process's own connection to the session bus, the one libsecret (under
// QtKeychain) uses, and sees its messages before libsecret does, on GIO's own thread. When the
// keyring's answered prompt says it is complete, the collection is locked again before libsecret
// hears of it, so the write that libsecret sends next is refused as locked; once that refusal
// has come, the timer starts that unlocks the collection with its password.
struct KeyringThatAsks::LateUnlock {
    enum Stage { Armed, Relocked, Done };

    QDBusObjectPath collection;
    QTimer* unlock = nullptr;
    GDBusConnection* bus = nullptr;
    guint filter = 0;
    std::atomic<int> stage{Armed};

    static GDBusMessage* Filter(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data)
    {
        auto* self = static_cast<LateUnlock*>(data);
        if (!incoming)
            return message;
        const GDBusMessageType type = g_dbus_message_get_message_type(message);
        if (self->stage == Armed && type == G_DBUS_MESSAGE_TYPE_SIGNAL &&
            g_strcmp0(g_dbus_message_get_interface(message), "org.freedesktop.Secret.Prompt") == 0 &&
            g_strcmp0(g_dbus_message_get_member(message), "Completed") == 0) {
            GVariant* body = g_dbus_message_get_body(message);
            gboolean dismissed = TRUE;
            if (body && g_variant_is_of_type(body, G_VARIANT_TYPE("(bv)")))
                g_variant_get_child(body, 0, "b", &dismissed);
            // Over the test's own (Qt's) connection: this one is held until the lock is done.
            if (!dismissed && Lock(self->collection))
                self->stage = Relocked;
        } else if (self->stage == Relocked && type == G_DBUS_MESSAGE_TYPE_ERROR &&
                   g_strcmp0(g_dbus_message_get_error_name(message),
                             "org.freedesktop.Secret.Error.IsLocked") == 0) {
            self->stage = Done;
            QTimer* unlock = self->unlock;
            QMetaObject::invokeMethod(
                unlock, [unlock] { unlock->start(); }, Qt::QueuedConnection);
        }
        return message;
    }

    static void Free(gpointer data) { delete static_cast<LateUnlock*>(data); }
};

KeyringThatAsks::KeyringThatAsks(Why why, int unlockAfterMs) : mWhy(why), mDefault(Alias())
{
    if (mDefault.path().isEmpty() || mDefault.path() == QLatin1String("/"))
        return;
    switch (mWhy) {
    case Why::Locked:
        mAsks = Lock(mDefault);
        break;
    case Why::UnlockedOnlyAfterThePrompt: {
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (!bus || !QCoreApplication::instance())
            break;
        mUnlock.setSingleShot(true);
        mUnlock.setInterval(unlockAfterMs);
        QObject::connect(&mUnlock, &QTimer::timeout,
                         [collection = mDefault] { UnlockWithPassword(collection, Password()); });
        mLate = new LateUnlock;
        mLate->collection = mDefault;
        mLate->unlock = &mUnlock;
        mLate->bus = bus;
        // GIO frees it once the filter is gone and no longer running.
        mLate->filter = g_dbus_connection_add_filter(bus, &LateUnlock::Filter, mLate, &LateUnlock::Free);
        mAsks = Lock(mDefault);
        break;
    }
    case Why::NoDefaultCollection:
        mAsks = SetAlias(QDBusObjectPath(QStringLiteral("/")));
        break;
    }
}

bool KeyringThatAsks::Refused() const
{
    return mLate && mLate->stage == LateUnlock::Done;
}

bool KeyringThatAsks::UnlockNow()
{
    const QDBusObjectPath collection = Alias();
    return !collection.path().isEmpty() && collection.path() != QLatin1String("/") &&
           UnlockWithPassword(collection, Password());
}

bool KeyringThatAsks::LockNow()
{
    const QDBusObjectPath collection = Alias();
    return !collection.path().isEmpty() && collection.path() != QLatin1String("/") && Lock(collection);
}

bool KeyringThatAsks::Unlocked()
{
    const QDBusObjectPath collection = Alias();
    if (collection.path().isEmpty() || collection.path() == QLatin1String("/"))
        return false;
    const QDBusMessage reply =
        Call(collection.path(), QStringLiteral("org.freedesktop.DBus.Properties"), "Get",
             {QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Locked")});
    return Succeeded(reply) && !reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
}

KeyringThatAsks::~KeyringThatAsks()
{
    if (mDefault.path().isEmpty() || mDefault.path() == QLatin1String("/"))
        return;
    switch (mWhy) {
    case Why::UnlockedOnlyAfterThePrompt:
        if (mLate) {
            GDBusConnection* bus = mLate->bus;
            g_dbus_connection_remove_filter(bus, mLate->filter);
            g_object_unref(bus);
        }
        [[fallthrough]];
    case Why::Locked:
        UnlockWithPassword(mDefault, Password());
        break;
    case Why::NoDefaultCollection: {
        // The keyring that the prompt made goes again; the old one is the default once more.
        const QDBusObjectPath made = Alias();
        SetAlias(mDefault);
        if (!made.path().isEmpty() && made.path() != QLatin1String("/") && made != mDefault)
            Call(made.path(), QStringLiteral("org.freedesktop.Secret.Collection"), "Delete", {});
        break;
    }
    }
}
