#include "platform/CredentialStoreKeychain.h"

#include "platform/EventPump.h"
#include "platform/ProgramEnd.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QXmlStreamReader>
#include <functional>
#include <qt6keychain/keychain.h>
#include <utility>

// GIO's headers name struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

namespace {

// Left: the program's end or a close box ended the wait; nothing more is asked of the keyring.
enum class Outcome { Done, NotFound, Failed, TimedOut, Left };

// Asks the Secret Service, without waiting for it, whether it shows the user a prompt: from a
// request that needs the user (a locked keyring's password, the password of the keyring that it
// creates when it has no default one) until the user has answered, a prompt object
// (org.freedesktop.Secret.Prompt) lives under /org/freedesktop/secrets/prompt. Only that says the
// user is being asked: the prompter's name on the bus does not (GNOME Shell owns it for the whole
// session), and a keyring that does not answer shows no prompt either.
class PromptWatch {
  public:
    explicit PromptWatch(QObject* context) : mContext(context) {}

    // Asks again unless the last question is still out; a keyring that never answers is asked
    // once.
    void Ask(int timeoutMs)
    {
        if (mAsking)
            return;
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        mAsking = true;
        QDBusMessage ask = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/prompt"),
            QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        // Asking starts no keyring: one that is not running shows no prompt.
        ask.setAutoStartService(false);
        // Parented to the wait's context: an answer after the wait reaches nothing.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(ask, timeoutMs), mContext);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, mContext, [this, watcher] {
            mAsking = false;
            const QDBusPendingReply<QString> reply = *watcher;
            if (reply.isValid() && HasChildNode(reply.value()))
                mSeen = mEverSeen = true;
            watcher->deleteLater();
        });
    }

    // True when an answer since the last call said that a prompt is open.
    bool TakeSeen() { return std::exchange(mSeen, false); }
    // True when any answer said that a prompt was open.
    bool EverSeen() const { return mEverSeen; }

  private:
    // The introspection data of /org/freedesktop/secrets/prompt names one child node per prompt.
    static bool HasChildNode(const QString& xml)
    {
        QXmlStreamReader reader(xml);
        int depth = 0;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                if (depth == 2 && reader.name() == QLatin1String("node"))
                    return true;
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                break;
            default:
                break;
            }
        }
        return false;
    }

    QObject* mContext;
    bool mAsking = false;
    bool mSeen = false;
    bool mEverSeen = false;
};

// Sees a close request to a window (its close box) during a store's wait, before the wait's
// refusal swallows it: the wait is left, and the close is carried out once the handler that waited
// has returned. Not in a loop begun inside the wait (a modal dialog's), which takes its own input.
class StoreWaitCloses : public QObject {
  public:
    StoreWaitCloses() : mLoopLevel(QThread::currentThread()->loopLevel()) {}

    bool Requested() const { return mRequested; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && event->spontaneous() && watched->isWindowType() &&
            QThread::currentThread()->loopLevel() <= mLoopLevel && !mRequested) {
            mRequested = true;
            const QPointer<QWindow> window = static_cast<QWindow*>(watched);
            EventPump::OutsideWaits(window, [window] {
                if (window && window->isVisible())
                    window->close();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    int mLoopLevel;
    bool mRequested = false;
};

// Turns the event loop until over() holds. The store answers over D-Bus while a handler (a login)
// waits, and may first ask the system for the keyring's password: a wait like a service call's,
// input refused and the busy pointer shown after a moment. The tick wakes it for the pointer;
// between events it sleeps, one wait however many turns it takes. The keyring may keep it long
// (its prompt open), so the program's end and a close box leave it: true when they did.
bool WaitRefusingInput(const std::function<bool()>& over)
{
    const EventPump::Waiting waiting;
    QTimer tick;
    tick.start(EventPump::kSliceMs);
    StoreWaitCloses closes;
    QCoreApplication* const app = QCoreApplication::instance();
    struct Removed {
        QCoreApplication* app;
        QObject* filter;
        ~Removed() { app->removeEventFilter(filter); }
    } removed{app, &closes};
    while (!over()) {
        if (ProgramEnd::Asked() || closes.Requested())
            return true;
        // Ahead of the wait's own refusal of the close box, which filters before it otherwise.
        app->installEventFilter(&closes);
        EventPump::RefusingInput(true);
    }
    return false;
}

struct JobResult {
    Outcome outcome = Outcome::TimedOut;
    QKeychain::Error error = QKeychain::NoError;
    // The keyring showed the user a prompt while the job ran.
    bool prompted = false;
};

// Runs the job and waits for it: at most timeoutMs, or for as long as the keyring shows the user
// a prompt (the user is answering it; giving up then would say "not kept" of a password that is
// kept a moment later), until the program's end or a close box leaves it. A job that outlives the
// wait finishes (and deletes itself) later. A job left that way and carried out all the same (its
// prompt answered afterwards) has undoLate run: what the store said is what the keyring holds.
// Its prompt stays: the keyring (gnome-keyring 42) aborts when an open unlock prompt is dismissed.
// Once the end is asked, no job starts.
// onDone runs only while we still wait, so it may touch the caller's locals.
JobResult RunJob(QKeychain::Job* job, int timeoutMs, const std::function<void(QKeychain::Job*)>& onDone = {},
                 const std::function<void()>& undoLate = {})
{
    if (ProgramEnd::Asked()) {
        delete job;
        return {Outcome::Left};
    }
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // never a clear-text file in place of the store

    // Lives only as long as this wait: a job that outlives it no longer reaches the locals.
    QObject listener;
    Outcome outcome = Outcome::TimedOut;
    QKeychain::Error error = QKeychain::NoError;
    QObject::connect(job, &QKeychain::Job::finished, &listener, [&](QKeychain::Job* finished) {
        error = finished->error();
        switch (error) {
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
    // Asked a few times within each period of the limit, so that an answer is there when the
    // limit comes: a keyring that does not answer keeps the windows waiting no longer than it.
    PromptWatch prompt(&listener);
    QTimer ask;
    QObject::connect(&ask, &QTimer::timeout, &listener, [&] { prompt.Ask(timeoutMs); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &listener, [&] {
        if (prompt.TakeSeen())
            limit.start(timeoutMs);
        else
            late = true;
    });
    job->start();
    limit.start(timeoutMs);
    ask.start(qBound(1, timeoutMs / 4, 500));
    // The job may already have finished inside start().
    if (WaitRefusingInput([&] { return outcome != Outcome::TimedOut || late; })) {
        // Not finished: a finished job ends the wait before the end or a close box is seen.
        outcome = Outcome::Left;
        if (undoLate)
            QObject::connect(job, &QKeychain::Job::finished, job, [undoLate](QKeychain::Job* finished) {
                if (finished->error() == QKeychain::NoError)
                    undoLate();
            });
    }
    return {outcome, error, prompt.EverSeen()};
}

// Hears how the keyring's prompts for this process end (org.freedesktop.Secret.Prompt's
// Completed): answered by the user or dismissed. The keyring sends it to the asker alone, so it is
// heard on the connection that asked, GIO's session bus connection under libsecret (under
// QtKeychain); its callback runs on this thread before libsecret's answer to the job, which comes
// after it over that connection.
class PromptAnswer {
  public:
    enum class Heard { Nothing, Answered, Dismissed };

    PromptAnswer() : mBus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))
    {
        if (mBus)
            mSubscription = g_dbus_connection_signal_subscribe(
                mBus, "org.freedesktop.secrets", "org.freedesktop.Secret.Prompt", "Completed", nullptr,
                nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &PromptAnswer::Completed, this, nullptr);
    }
    // GIO calls no callback of a subscription that is gone, not even one already queued.
    ~PromptAnswer()
    {
        if (mBus) {
            g_dbus_connection_signal_unsubscribe(mBus, mSubscription);
            g_object_unref(mBus);
        }
    }
    PromptAnswer(const PromptAnswer&) = delete;
    PromptAnswer& operator=(const PromptAnswer&) = delete;

    // How the last prompt that ended since construction ended.
    Heard Last() const { return mHeard; }

  private:
    static void Completed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self)
    {
        gboolean dismissed = TRUE;
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)")))
            g_variant_get_child(parameters, 0, "b", &dismissed);
        static_cast<PromptAnswer*>(self)->mHeard = dismissed ? Heard::Dismissed : Heard::Answered;
    }

    GDBusConnection* mBus;
    guint mSubscription = 0;
    Heard mHeard = Heard::Nothing;
};

enum class Unlock { Unlocked, NotUnlocked, Left };

// Waits until the keyring's default collection shows itself unlocked. The keyring's unlock after
// its prompt was answered can take effect only after the prompt has said so (on a busy machine
// well after it), and libsecret's one retry of a write straight after the prompt then meets the
// collection still locked. Once the keyring has said that the user answered its prompt, the
// unlock is waited for up to unlockAfterAnswerMs, as long as the keyring answers (each question
// within timeoutMs); without that word, the wait ends at timeoutMs. The program's end and a close
// box leave it at once.
Unlock WaitUntilDefaultCollectionUnlocked(int timeoutMs, bool promptAnswered, int unlockAfterAnswerMs)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Unlock::NotUnlocked;
    QObject listener;
    bool unlocked = false;
    bool gone = false;
    bool asking = false;
    const auto ask = [&] {
        if (asking)
            return;
        asking = true;
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"),
            QStringLiteral("/org/freedesktop/secrets/aliases/default"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
        get.setAutoStartService(false);
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, timeoutMs), &listener);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &listener, [&, watcher] {
            asking = false;
            const QDBusPendingReply<QDBusVariant> reply = *watcher;
            if (reply.isValid())
                unlocked = !reply.value().variant().toBool();
            else
                gone = true; // no default collection, no keyring, or one that did not answer in time
            watcher->deleteLater();
        });
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &listener, ask);
    bool late = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &listener, [&] { late = true; });
    ask();
    poll.start(qBound(1, timeoutMs / 10, 50));
    limit.start(promptAnswered ? unlockAfterAnswerMs : timeoutMs);
    if (WaitRefusingInput([&] { return unlocked || gone || late; }))
        return Unlock::Left;
    return unlocked ? Unlock::Unlocked : Unlock::NotUnlocked;
}

// The changes (writes and removals) asked of each entry in this process, counted: a late undo of
// one change leaves what a later one asked.
quint64& Changes(const QString& service, const QString& key)
{
    static QHash<QString, quint64> changes;
    return changes[service + QLatin1Char('\n') + key];
}

// Runs once the wait for the write was left and the keyring stored the password after all: it goes
// again, unless a later change of the entry has been asked since.
std::function<void()> RemoveWhatTheLeftWriteStored(const QString& service, const QString& key)
{
    return [service, key, change = Changes(service, key)] {
        if (Changes(service, key) != change)
            return;
        auto* remove = new QKeychain::DeletePasswordJob(service);
        remove->setKey(key);
        remove->setAutoDelete(true);
        remove->setInsecureFallback(false);
        remove->start();
    };
}

} // namespace

CredentialStoreKeychain::CredentialStoreKeychain(int timeoutMs, int unlockAfterAnswerMs)
    : mTimeoutMs(timeoutMs), mUnlockAfterAnswerMs(unlockAfterAnswerMs)
{
}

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
    switch (RunJob(job, mTimeoutMs, take).outcome) {
    case Outcome::Done:
        return secret;
    case Outcome::NotFound:
        return QString();
    case Outcome::TimedOut:
        mUnavailable = true;
        return std::nullopt;
    case Outcome::Failed:
    case Outcome::Left:
        break;
    }
    return std::nullopt;
}

bool CredentialStoreKeychain::Write(const QString& service, const QString& key, const QString& secret)
{
    if (mUnavailable || !QCoreApplication::instance())
        return false;
    ++Changes(service, key);
    const auto write = [&] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(secret);
        return RunJob(job, mTimeoutMs, {}, RemoveWhatTheLeftWriteStored(service, key));
    };
    // Listening before the job starts: its prompt ends while it runs.
    const PromptAnswer prompt;
    JobResult result = write();
    // Refused as locked after the keyring asked the user: the user may have given its password
    // and the unlock not yet taken effect. Once the collection shows unlocked, the write goes
    // again, once; a dismissed prompt leaves it locked, and a collection still locked at the
    // wait's bound too: the write stays not kept.
    if (result.outcome == Outcome::Failed && result.error == QKeychain::AccessDenied && result.prompted &&
        prompt.Last() != PromptAnswer::Heard::Dismissed &&
        WaitUntilDefaultCollectionUnlocked(mTimeoutMs, prompt.Last() == PromptAnswer::Heard::Answered,
                                           mUnlockAfterAnswerMs) == Unlock::Unlocked)
        result = write();
    if (result.outcome == Outcome::TimedOut)
        mUnavailable = true;
    return result.outcome == Outcome::Done;
}

bool CredentialStoreKeychain::Remove(const QString& service, const QString& key)
{
    if (mUnavailable || !QCoreApplication::instance())
        return false;
    ++Changes(service, key);
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    const Outcome outcome = RunJob(job, mTimeoutMs).outcome;
    if (outcome == Outcome::TimedOut)
        mUnavailable = true;
    return outcome == Outcome::Done || outcome == Outcome::NotFound;
}
