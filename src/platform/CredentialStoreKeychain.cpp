#include "platform/CredentialStoreKeychain.h"

#include "platform/EventPump.h"
#include "platform/ProgramEnd.h"
#include "platform/SavingFile.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QXmlStreamReader>
#include <algorithm>
#include <atomic>
#include <memory>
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
// wait finishes (and deletes itself) later. Every way out that leaves the job running (the end, a
// close box, the limit) hands it to follow, before the wait returns: what the store said is what
// the keyring holds once the job has ended. Its prompt stays: the keyring (gnome-keyring 42) aborts
// when an open unlock prompt is dismissed. Once the end is asked, no job starts.
// onDone runs only while we still wait, so it may touch the caller's locals.
JobResult RunJob(QKeychain::Job* job, int timeoutMs, const std::function<void(QKeychain::Job*)>& onDone = {},
                 const std::function<void(QKeychain::Job*)>& follow = {})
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
    // Not finished when it is left: a finished job ends the wait before the end or a close box is
    // seen.
    if (WaitRefusingInput([&] { return outcome != Outcome::TimedOut || late; }))
        outcome = Outcome::Left;
    // Left, or given up at the limit: the job is still out, and the keyring may carry it out.
    if ((outcome == Outcome::Left || outcome == Outcome::TimedOut) && follow)
        follow(job);
    return {outcome, error, prompt.EverSeen()};
}

// Hears how the keyring's prompts for this process end (org.freedesktop.Secret.Prompt's
// Completed): answered by the user or dismissed. The keyring sends it to the asker alone, so it is
// heard on the connection that asked, GIO's session bus connection under libsecret (under
// QtKeychain); its callback runs on this thread before libsecret's answer to the job, which comes
// after it over that connection. On the same connection it sees libsecret ask the keyring to show a
// prompt (org.freedesktop.Secret.Prompt's Prompt), as the call leaves: from then until the prompt's
// Completed, the keyring's own window is on the screen.
class PromptAnswer {
  public:
    enum class Heard { Nothing, Answered, Dismissed };

    PromptAnswer() : mBus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))
    {
        if (!mBus)
            return;
        mSubscription = g_dbus_connection_signal_subscribe(
            mBus, "org.freedesktop.secrets", "org.freedesktop.Secret.Prompt", "Completed", nullptr, nullptr,
            G_DBUS_SIGNAL_FLAGS_NONE, &PromptAnswer::Completed, this, nullptr);
        // The filter runs on GIO's own thread, and may still run after its removal: it counts into
        // a counter that the filter's own reference keeps alive until GIO lets go of it.
        mFilter = g_dbus_connection_add_filter(mBus, &PromptAnswer::Outgoing,
                                               new std::shared_ptr<std::atomic<int>>(mPromptsAsked),
                                               &PromptAnswer::ReleaseCounter);
    }
    // GIO calls no callback of a subscription that is gone, not even one already queued.
    ~PromptAnswer()
    {
        if (mBus) {
            g_dbus_connection_remove_filter(mBus, mFilter);
            g_dbus_connection_signal_unsubscribe(mBus, mSubscription);
            g_object_unref(mBus);
        }
    }
    PromptAnswer(const PromptAnswer&) = delete;
    PromptAnswer& operator=(const PromptAnswer&) = delete;

    // How the last prompt that ended since construction ended.
    Heard Last() const { return mHeard; }
    // A prompt that libsecret asked the keyring to show since construction is still open: no
    // Completed has been heard for it.
    bool Open() const { return *mPromptsAsked > mEnded; }

  private:
    static void Completed(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer self)
    {
        gboolean dismissed = TRUE;
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(bv)")))
            g_variant_get_child(parameters, 0, "b", &dismissed);
        auto* answer = static_cast<PromptAnswer*>(self);
        answer->mHeard = dismissed ? Heard::Dismissed : Heard::Answered;
        ++answer->mEnded;
    }

    static GDBusMessage* Outgoing(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer counter)
    {
        if (!incoming && g_dbus_message_get_message_type(message) == G_DBUS_MESSAGE_TYPE_METHOD_CALL &&
            g_strcmp0(g_dbus_message_get_interface(message), "org.freedesktop.Secret.Prompt") == 0 &&
            g_strcmp0(g_dbus_message_get_member(message), "Prompt") == 0)
            ++**static_cast<std::shared_ptr<std::atomic<int>>*>(counter);
        return message;
    }
    static void ReleaseCounter(gpointer counter) { delete static_cast<std::shared_ptr<std::atomic<int>>*>(counter); }

    GDBusConnection* mBus;
    guint mSubscription = 0;
    guint mFilter = 0;
    Heard mHeard = Heard::Nothing;
    std::shared_ptr<std::atomic<int>> mPromptsAsked = std::make_shared<std::atomic<int>>(0);
    int mEnded = 0;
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

// What this process knows of the writes of one entry that were left: their wait said "not kept"
// while they were still out.
// Writes are numbered in the order they are asked.
struct LeftEntry {
    quint64 writesAsked = 0;  // writes of the entry asked in this process
    quint64 waiting = 0;      // the write whose wait runs, or 0
    quint64 kept = 0;         // the last write that the keyring kept within its wait, or 0
    QList<quint64> out;       // writes left and not answered yet
    int removing = 0;         // removals of what such a write stored, on their way
    bool laterDecides = false; // a left write stored its password while a later write was on its way
    bool unsettled = false;   // its password may be kept: from an earlier run, or a removal failed
    bool Recorded() const { return !out.isEmpty() || removing > 0 || laterDecides || unsettled; }
    bool LaterOnItsWay(quint64 write) const
    {
        return waiting > write || std::any_of(out.cbegin(), out.cend(), [write](quint64 w) { return w > write; });
    }
};

struct LeftService {
    bool loaded = false;
    bool earlierRunSettled = false;
    QHash<QString, LeftEntry> entries;
    QStringList onDisk; // the keys that the record on disk names
};

QHash<QString, LeftService>& LeftServices()
{
    static QHash<QString, LeftService> services;
    return services;
}

// Writes left and removals following them that have not ended (the program's end waits for them).
int& LateWorkOut()
{
    static int out = 0;
    return out;
}

// Beside the preferences, in the folder named after the service.
QString LeftWritesFile(const QString& service)
{
    QString root;
#ifdef Q_OS_WIN
    root = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
#endif
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (root.isEmpty() || service.isEmpty() || service.contains(QLatin1Char('/')))
        return QString();
    return root + QLatin1Char('/') + service + QLatin1Char('/') + service + QStringLiteral(".keyring-left");
}

// The service's entries, with what the record on disk names from an earlier run.
LeftService& LeftServiceOf(const QString& service)
{
    LeftService& left = LeftServices()[service];
    if (!left.loaded) {
        left.loaded = true;
        QFile file(LeftWritesFile(service));
        if (!file.fileName().isEmpty() && file.open(QIODevice::ReadOnly)) {
            const QJsonArray keys = QJsonDocument::fromJson(file.readAll()).array();
            for (const QJsonValue& key : keys) {
                if (!key.isString())
                    continue;
                left.entries[key.toString()].unsettled = true;
                left.onDisk.append(key.toString());
            }
            left.onDisk.sort();
        }
    }
    return left;
}

// Hands the service's record to a file thread when it changed (the program's end waits for it):
// false when it could not be.
bool SaveLeftWrites(const QString& service)
{
    LeftService& left = LeftServiceOf(service);
    QStringList keys;
    for (auto it = left.entries.cbegin(); it != left.entries.cend(); ++it) {
        if (it->Recorded())
            keys.append(it.key());
    }
    keys.sort();
    if (keys == left.onDisk)
        return true;
    const QString path = LeftWritesFile(service);
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    if (!SavingFile::Save(path, QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact)))
        return false;
    left.onDisk = keys;
    return true;
}

// Removes what a left write stored, without waiting: the program's end waits for it, bounded.
void RemoveLeftPassword(const QString& service, const QString& key)
{
    ++LeftServiceOf(service).entries[key].removing;
    ++LateWorkOut();
    auto* remove = new QKeychain::DeletePasswordJob(service);
    remove->setKey(key);
    remove->setAutoDelete(true);
    remove->setInsecureFallback(false);
    QObject::connect(remove, &QKeychain::Job::finished, remove, [service, key](QKeychain::Job* done) {
        --LateWorkOut();
        LeftEntry& entry = LeftServiceOf(service).entries[key];
        --entry.removing;
        entry.unsettled = done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound;
        SaveLeftWrites(service);
    });
    remove->start();
}

// A write of the entry has ended without a password kept (within its wait, or late): a password
// that a left write stored meanwhile, waiting for this one to decide, goes unless a write still on
// its way decides.
void EndedNotKept(const QString& service, const QString& key, quint64 write)
{
    LeftEntry& entry = LeftServiceOf(service).entries[key];
    if (entry.laterDecides && entry.kept < write && !entry.LaterOnItsWay(write)) {
        entry.laterDecides = false;
        RemoveLeftPassword(service, key);
    }
}

// Follows a write whose wait said "not kept" while it was still out. When the keyring stores its
// password after all, the password goes again, unless a later write of the entry kept its own;
// a later write still on its way decides by what it keeps. Named in the record on disk until
// then; false when the record could not be handed to the disk.
bool FollowLeftWrite(QKeychain::Job* job, const QString& service, const QString& key, quint64 write)
{
    LeftServiceOf(service).entries[key].out.append(write);
    ++LateWorkOut();
    QObject::connect(job, &QKeychain::Job::finished, job, [service, key, write](QKeychain::Job* finished) {
        --LateWorkOut();
        LeftEntry& entry = LeftServiceOf(service).entries[key];
        entry.out.removeOne(write);
        if (finished->error() != QKeychain::NoError) {
            EndedNotKept(service, key, write);
        } else if (entry.kept < write) { // else a later write kept its own password over this one
            if (entry.LaterOnItsWay(write)) {
                entry.laterDecides = true;
            } else {
                entry.laterDecides = false;
                RemoveLeftPassword(service, key);
            }
        }
        SaveLeftWrites(service);
    });
    return SaveLeftWrites(service);
}

// Once in a process for each service, before its entries are first read or written: removes
// what the record on disk names from an earlier run, whose end came before the keyring's answer
// to a write left there, or before the removal that followed it.
void SettleEarlierRun(const QString& service, const std::function<Outcome(const QString&)>& remove)
{
    LeftService& left = LeftServiceOf(service);
    if (std::exchange(left.earlierRunSettled, true))
        return;
    QStringList keys;
    for (auto it = left.entries.cbegin(); it != left.entries.cend(); ++it) {
        if (it->unsettled && it->out.isEmpty() && it->removing == 0)
            keys.append(it.key());
    }
    for (const QString& key : keys) {
        const Outcome outcome = remove(key);
        if (outcome == Outcome::Done || outcome == Outcome::NotFound)
            LeftServiceOf(service).entries[key].unsettled = false;
    }
    SaveLeftWrites(service);
}

} // namespace

CredentialStoreKeychain::CredentialStoreKeychain(int timeoutMs, int unlockAfterAnswerMs)
    : mTimeoutMs(timeoutMs), mUnlockAfterAnswerMs(unlockAfterAnswerMs)
{
}

void CredentialStoreKeychain::SettleEarlierRunOf(const QString& service)
{
    SettleEarlierRun(service, [this, &service](const QString& key) {
        auto* job = new QKeychain::DeletePasswordJob(service);
        job->setKey(key);
        const Outcome outcome = RunJob(job, mTimeoutMs).outcome;
        if (outcome == Outcome::TimedOut)
            mUnavailable = true;
        return outcome;
    });
}

std::optional<QString> CredentialStoreKeychain::Read(const QString& service, const QString& key)
{
    if (mUnavailable || !QCoreApplication::instance())
        return std::nullopt;
    SettleEarlierRunOf(service);
    // A password that a left write may have stored and that could not be removed yet is not read
    // as kept.
    if (mUnavailable || LeftServiceOf(service).entries.value(key).unsettled)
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
    mLastNotKept = AfterNotKept::Nothing;
    if (mUnavailable || !QCoreApplication::instance())
        return false;
    SettleEarlierRunOf(service);
    const quint64 number = ++LeftServiceOf(service).entries[key].writesAsked;
    LeftServiceOf(service).entries[key].waiting = number;
    bool recorded = true;
    const auto write = [&] {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setKey(key);
        job->setTextData(secret);
        return RunJob(job, mTimeoutMs, {}, [&](QKeychain::Job* left) {
            recorded = FollowLeftWrite(left, service, key, number);
        });
    };
    // Listening before the job starts: its prompt ends while it runs.
    const PromptAnswer prompt;
    JobResult result = mUnavailable ? JobResult{Outcome::Failed} : write();
    // Refused as locked after the keyring asked the user: the user may have given its password
    // and the unlock not yet taken effect. Once the collection shows unlocked, the write goes
    // again, once; a dismissed prompt leaves it locked, and a collection still locked at the
    // wait's bound too: the write stays not kept.
    if (result.outcome == Outcome::Failed && result.error == QKeychain::AccessDenied && result.prompted &&
        prompt.Last() != PromptAnswer::Heard::Dismissed &&
        WaitUntilDefaultCollectionUnlocked(mTimeoutMs, prompt.Last() == PromptAnswer::Heard::Answered,
                                           mUnlockAfterAnswerMs) == Unlock::Unlocked)
        result = write();
    LeftEntry& entry = LeftServiceOf(service).entries[key];
    if (entry.waiting == number)
        entry.waiting = 0;
    switch (result.outcome) {
    case Outcome::Done:
        if (entry.kept < number)
            entry.kept = number;
        // What this write kept replaces whatever an earlier write left.
        if (entry.writesAsked == number) {
            entry.laterDecides = false;
            entry.unsettled = false;
        }
        SaveLeftWrites(service);
        break;
    case Outcome::TimedOut:
        mUnavailable = true;
        [[fallthrough]];
    case Outcome::Left:
        if (prompt.Open())
            mLastNotKept = AfterNotKept::PromptOpen;
        else if (!recorded)
            mLastNotKept = AfterNotKept::MayLandLater;
        break;
    case Outcome::NotFound:
    case Outcome::Failed:
        EndedNotKept(service, key, number);
        SaveLeftWrites(service);
        break;
    }
    return result.outcome == Outcome::Done;
}

bool CredentialStoreKeychain::Remove(const QString& service, const QString& key)
{
    if (mUnavailable || !QCoreApplication::instance())
        return false;
    SettleEarlierRunOf(service);
    if (mUnavailable)
        return false;
    auto* job = new QKeychain::DeletePasswordJob(service);
    job->setKey(key);
    const Outcome outcome = RunJob(job, mTimeoutMs).outcome;
    if (outcome == Outcome::TimedOut)
        mUnavailable = true;
    const bool gone = outcome == Outcome::Done || outcome == Outcome::NotFound;
    if (gone && std::exchange(LeftServiceOf(service).entries[key].unsettled, false))
        SaveLeftWrites(service);
    return gone;
}

bool CredentialStoreKeychain::FinishLateWork(int timeoutMs)
{
    if (LateWorkOut() == 0 || !QCoreApplication::instance())
        return LateWorkOut() == 0;
    // The keyring's answers come through the event loop; the windows take no input meanwhile.
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&loop] {
        if (LateWorkOut() == 0)
            loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start(EventPump::kSliceMs);
    limit.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return LateWorkOut() == 0;
}
