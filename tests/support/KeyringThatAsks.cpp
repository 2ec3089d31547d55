#include "support/KeyringThatAsks.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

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

} // namespace

KeyringThatAsks::KeyringThatAsks(Why why) : mWhy(why), mDefault(Alias())
{
    if (mDefault.path().isEmpty() || mDefault.path() == QLatin1String("/"))
        return;
    switch (mWhy) {
    case Why::Locked:
        mAsks = Succeeded(Call(kServicePath, kServiceInterface, "Lock",
                               {QVariant::fromValue(QList<QDBusObjectPath>{mDefault})}));
        break;
    case Why::NoDefaultCollection:
        mAsks = SetAlias(QDBusObjectPath(QStringLiteral("/")));
        break;
    }
}

KeyringThatAsks::~KeyringThatAsks()
{
    if (mDefault.path().isEmpty() || mDefault.path() == QLatin1String("/"))
        return;
    switch (mWhy) {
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
