#pragma once

#include <QByteArray>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

// Stands in for the desktop's keyring prompter (GNOME Shell, or gcr-prompter elsewhere) on the
// session bus: the keyring asks it whenever it needs the user, for a keyring's password above
// all. It owns the prompter's name for as long as it lives, as GNOME Shell does for a whole
// session, and keeps each prompt open until the test answers it as the user would: a
// password (sent to the keyring in its secret exchange, as the real prompter sends it) or Cancel.
class StandInPrompter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")

  public:
    StandInPrompter();
    ~StandInPrompter() override;
    StandInPrompter(const StandInPrompter&) = delete;
    StandInPrompter& operator=(const StandInPrompter&) = delete;

    static QString Name() { return QStringLiteral("org.gnome.keyring.SystemPrompter"); }

    // The prompter's name and object are ours on the session bus.
    bool Registered() const { return mRegistered; }
    // A prompt is on the screen and the user has not answered it yet.
    bool Prompting() const { return mPending; }
    // Prompts shown so far (a wrong password brings the next one).
    int Shown() const { return mShown; }

    // From the next prompt on, the secret that the prompter shares with the keyring to send the
    // password begins with a zero byte, as one in 256 does by chance: the prompter chooses its key
    // once it knows the keyring's.
    void SetSecretsLedByZero(bool on) { mSecretsLedByZero = on; }

    // The user types the password and presses Continue.
    void Answer(const QString& password);
    // The user presses Cancel.
    void Cancel();

  public slots:
    // The keyring's side of a prompt, called over the session bus.
    void BeginPrompting(const QDBusObjectPath& callback);
    void PerformPrompt(const QDBusObjectPath& callback, const QString& type, const QVariantMap& properties,
                       const QString& exchange);
    void StopPrompting(const QDBusObjectPath& callback);

  private:
    // The prompter's half of the keyring's secret exchange (Diffie-Hellman, then AES).
    struct ExchangeKey {
        QByteArray privatePart;
        QByteArray publicPart;
    };
    static ExchangeKey NewKey();
    static ExchangeKey NewKeyWithZeroLedSecret(const QByteArray& peerPublic);
    QString Opening() const;
    QString WithSecret(const QString& password) const;
    void Ready(const QString& reply, const QString& exchange, const QVariantMap& properties = {});

    bool mRegistered = false;
    QString mCaller;
    QString mCallback;
    QString mType;
    ExchangeKey mKey;
    QByteArray mPeerPublic;
    bool mPending = false;
    int mShown = 0;
    bool mSecretsLedByZero = false;
};
