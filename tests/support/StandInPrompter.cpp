#include "support/StandInPrompter.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMessageAuthenticationCode>
#include <QTimer>

#include <memory>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QString kObjectPath = QStringLiteral("/org/gnome/keyring/Prompter");
const QString kCallbackInterface = QStringLiteral("org.gnome.keyring.internal.Prompter.Callback");
const QString kProtocol = QStringLiteral("[sx-aes-1]");

using Number = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

Number NumberOf(const QByteArray& bytes)
{
    return Number(
        BN_bin2bn(reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()), nullptr),
        &BN_free);
}

QByteArray BytesOf(const BIGNUM* n, int width = 0)
{
    QByteArray bytes(qMax(BN_num_bytes(n), width), '\0');
    BN_bn2binpad(n, reinterpret_cast<unsigned char*>(bytes.data()), int(bytes.size()));
    return bytes;
}

// One value of an exchange text: "[sx-aes-1]\npublic=...\n", a key file of one group.
QByteArray ExchangeValue(const QString& exchange, const QString& name)
{
    for (const QString& line : exchange.split(QLatin1Char('\n'))) {
        if (line.startsWith(name + QLatin1Char('=')))
            return QByteArray::fromBase64(line.mid(name.size() + 1).trimmed().toLatin1());
    }
    return {};
}

// HKDF (RFC 5869) with SHA-256, no salt and no info, as the exchange derives its AES key.
QByteArray Hkdf(const QByteArray& secret, int length)
{
    const QByteArray key =
        QMessageAuthenticationCode::hash(secret, QByteArray(32, '\0'), QCryptographicHash::Sha256);
    QByteArray out;
    QByteArray block;
    for (char counter = 1; out.size() < length; ++counter) {
        block = QMessageAuthenticationCode::hash(block + counter, key, QCryptographicHash::Sha256);
        out += block;
    }
    return out.left(length);
}

QByteArray Random(int size)
{
    QByteArray bytes(size, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), size);
    return bytes;
}

QByteArray EncryptAes128Cbc(const QByteArray& key, const QByteArray& iv, const QByteArray& plain)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(),
                                                                        &EVP_CIPHER_CTX_free);
    QByteArray out(plain.size() + 32, '\0');
    int written = 0;
    int last = 0;
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, k, v); // PKCS#7 padding by default
    EVP_EncryptUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(plain.constData()),
                      int(plain.size()));
    EVP_EncryptFinal_ex(ctx.get(), o + written, &last);
    out.resize(written + last);
    return out;
}

// The exchange's Diffie-Hellman group (RFC 3526, 1536 bits, generator 2).
Number Prime()
{
    return Number(BN_get_rfc3526_prime_1536(nullptr), &BN_free);
}

QByteArray PowerOf(const QByteArray& base, const QByteArray& exponent)
{
    const Number prime = Prime();
    const Number b = NumberOf(base);
    const Number e = NumberOf(exponent);
    Number result(BN_new(), &BN_free);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
    BN_mod_exp(result.get(), b.get(), e.get(), prime.get(), ctx.get());
    return BytesOf(result.get());
}

QString Line(const QString& name, const QByteArray& value)
{
    return name + QLatin1Char('=') + QString::fromLatin1(value.toBase64()) + QLatin1Char('\n');
}

} // namespace

StandInPrompter::ExchangeKey StandInPrompter::NewKey()
{
    const Number prime = Prime();
    Number key(BN_new(), &BN_free);
    BN_rand_range(key.get(), prime.get());
    return {BytesOf(key.get()), PowerOf(QByteArray(1, '\2'), BytesOf(key.get()))};
}

// Steps a random private key up by one until the secret it shares with the peer begins with a zero
// byte: each step multiplies the secret by the peer's public key, so that the search of some 256
// steps costs two exponentiations in all, never a pause of the prompter.
StandInPrompter::ExchangeKey StandInPrompter::NewKeyWithZeroLedSecret(const QByteArray& peerPublic)
{
    const Number prime = Prime();
    const int width = BN_num_bytes(prime.get());
    const Number peer = NumberOf(peerPublic);
    Number key(BN_new(), &BN_free);
    BN_rand_range(key.get(), prime.get());
    const Number secret = NumberOf(PowerOf(peerPublic, BytesOf(key.get())));
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), &BN_CTX_free);
    while (BN_num_bytes(secret.get()) == width) {
        BN_add_word(key.get(), 1);
        BN_mod_mul(secret.get(), secret.get(), peer.get(), prime.get(), ctx.get());
    }
    return {BytesOf(key.get()), PowerOf(QByteArray(1, '\2'), BytesOf(key.get()))};
}

QString StandInPrompter::Opening() const
{
    return kProtocol + QLatin1Char('\n') + Line(QStringLiteral("public"), mKey.publicPart);
}

// The shared secret made into an AES key, and the password encrypted with it. The keyring takes the
// secret's own bytes, without leading zeros: one secret in 256 is a byte shorter than the prime.
QString StandInPrompter::WithSecret(const QString& password) const
{
    const QByteArray shared = PowerOf(mPeerPublic, mKey.privatePart);
    const QByteArray key = Hkdf(shared, 16);
    const QByteArray iv = Random(16);
    return Opening() + Line(QStringLiteral("secret"), EncryptAes128Cbc(key, iv, password.toUtf8())) +
           Line(QStringLiteral("iv"), iv);
}

StandInPrompter::StandInPrompter()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    mRegistered = bus.isConnected() &&
                  bus.registerObject(kObjectPath, this, QDBusConnection::ExportAllSlots) &&
                  bus.registerService(Name());
}

StandInPrompter::~StandInPrompter()
{
    if (mPending)
        Cancel();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (mRegistered)
        bus.unregisterService(Name());
    bus.unregisterObject(kObjectPath);
}

void StandInPrompter::BeginPrompting(const QDBusObjectPath& callback)
{
    mCaller = message().service();
    mCallback = callback.path();
    mKey = NewKey();
    // Ready for the keyring's first question, once it has the answer to this call. Without its
    // public key, the keyring takes the one that comes with the answer.
    const QString opening = mSecretsLedByZero ? kProtocol + QLatin1Char('\n') : Opening();
    QTimer::singleShot(0, this, [this, opening] { Ready(QString(), opening); });
}

void StandInPrompter::PerformPrompt(const QDBusObjectPath& callback, const QString& type, const QVariantMap&,
                                    const QString& exchange)
{
    mCaller = message().service();
    mCallback = callback.path();
    mType = type;
    mPeerPublic = ExchangeValue(exchange, QStringLiteral("public"));
    mPending = true;
    ++mShown;
}

void StandInPrompter::StopPrompting(const QDBusObjectPath& callback)
{
    mPending = false;
    QDBusConnection::sessionBus().send(QDBusMessage::createMethodCall(message().service(), callback.path(),
                                                                      kCallbackInterface, "PromptDone"));
}

void StandInPrompter::Answer(const QString& password)
{
    if (!mPending)
        return;
    mPending = false;
    if (mType == QLatin1String("password")) {
        if (mSecretsLedByZero)
            mKey = NewKeyWithZeroLedSecret(mPeerPublic);
        // As the real prompter says how strong the typed password is (each property in a variant
        // of its own, as the keyring reads them): a keyring that creates a collection asks again
        // before it takes a blank one.
        Ready(QStringLiteral("yes"), WithSecret(password),
              {{QStringLiteral("password-strength"),
                QVariant::fromValue(QDBusVariant(password.isEmpty() ? 0 : 1))}});
    } else {
        Ready(QStringLiteral("yes"), Opening());
    }
}

void StandInPrompter::Cancel()
{
    if (!mPending)
        return;
    mPending = false;
    Ready(QStringLiteral("no"), Opening());
}

void StandInPrompter::Ready(const QString& reply, const QString& exchange, const QVariantMap& properties)
{
    QDBusMessage ready =
        QDBusMessage::createMethodCall(mCaller, mCallback, kCallbackInterface, "PromptReady");
    ready << reply << properties << exchange;
    // Not waited for: the keyring answers it with its next question, and the test may be
    // inside the store's wait.
    QDBusConnection::sessionBus().send(ready);
}
