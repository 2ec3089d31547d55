#include "platform/CredentialStoreKeychain.h"

#include "platform/EventPump.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QTimer>
#include <functional>
#include <qt6keychain/keychain.h>

namespace {

enum class Outcome { Done, NotFound, Failed, TimedOut };

// True while the system shows the keyring's own prompt (choose or type the keyring's password):
// GNOME's prompter is on the session bus then, and the store answers once the user has.
bool KeyringPromptOpen()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    return daemon && daemon->isServiceRegistered(QStringLiteral("org.gnome.keyring.SystemPrompter")).value();
}

// Runs the job and waits for it: at most timeoutMs, or for as long as the keyring's prompt is
// open (the user is answering it; giving up then would say "not kept" of a password that is
// kept a moment later). A job that outlives the wait finishes (and deletes itself) later;
// nothing here listens any more.
// onDone runs only while we still wait, so it may touch the caller's locals.
Outcome RunJob(QKeychain::Job* job, int timeoutMs, const std::function<void(QKeychain::Job*)>& onDone = {})
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // never a clear-text file in place of the store

    // Lives only as long as this wait: a job that outlives it no longer reaches the locals.
    QObject listener;
    Outcome outcome = Outcome::TimedOut;
    QObject::connect(job, &QKeychain::Job::finished, &listener, [&](QKeychain::Job* finished) {
        switch (finished->error()) {
        case QKeychain::NoError:
            outcome = Outcome::Done;
            if (onDone)
                onDone(finished);
            break;
        case QKeychain::EntryNotFound:
            outcome = Outcome::NotFound;
            break;
        default:
            outcome = Outcome::Failed;
            break;
        }
    });
    bool late = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &listener, [&] {
        if (KeyringPromptOpen())
            limit.start(timeoutMs);
        else
            late = true;
    });
    job->start();
    limit.start(timeoutMs);
    // The store answers over D-Bus while a handler (a login) waits, and may first ask the
    // system for the keyring's password: a wait like a service call's, input refused and the
    // busy pointer shown after a moment. The tick wakes it for the pointer; between events it
    // sleeps, one wait however many turns it takes.
    const EventPump::Waiting waiting;
    QTimer tick;
    tick.start(EventPump::kSliceMs);
    // The job may already have finished inside start().
    while (outcome == Outcome::TimedOut && !late)
        EventPump::RefusingInput(true);
    return outcome;
}

} // namespace

CredentialStoreKeychain::CredentialStoreKeychain(int timeoutMs) : mTimeoutMs(timeoutMs) {}

std::optional<QString> CredentialStoreKeychain::Read(const QString& service, const QString& key)
{
    if (mUnavailable || !QCoreApplication::instance())
        return std::nullopt;
    auto* job = new QKeychain::ReadPasswordJob(service);
    job->setKey(key);
    QString secret;
    const auto take = [&secret](QKeychain::Job* done) {
        secret = static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
    };
    switch (RunJob(job, mTimeoutMs, take)) {
    case Outcome::Done:
        return secret;
    case Outcome::NotFound:
        return QString();
    case Outcome::TimedOut:
        mUnavailable = true;
        return std::nullopt;
    case Outcome::Failed:
        break;
    }
    return std::nullopt;
}

bool CredentialStoreKeychain::Write(const QString& service, const QString& key, const QString& secret)
{
    if (mUnavailable || !QCoreApplication::instance())
        return false;
    auto* job = new QKeychain::WritePasswordJob(service);
    job->setKey(key);
    job->setTextData(secret);
    const Outcome outcome = RunJob(job, mTimeoutMs);
    if (outcome == Outcome::TimedOut)
        mUnavailable = true;
    return outcome == Outcome::Done;
}

bool CredentialStoreKeychain::Remove(const QString& service, const QString& key)
{
    if (mUnavailable || !QCoreApplication::instance())
        return false;
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    const Outcome outcome = RunJob(job, mTimeoutMs);
    if (outcome == Outcome::TimedOut)
        mUnavailable = true;
    return outcome == Outcome::Done || outcome == Outcome::NotFound;
}
