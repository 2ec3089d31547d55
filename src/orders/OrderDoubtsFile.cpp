#include "orders/OrderDoubtsFile.h"

#include "platform/AtomicFile.h"
#include "platform/DiskWait.h"
#include "settings/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSet>
#include <QUuid>
#include <memory>
#include <mutex>
#include <optional>

namespace OrderDoubtsFile {

namespace {

const QString kDoubts = QStringLiteral("Doubts");
const QString kService = QStringLiteral("Service");
const QString kUser = QStringLiteral("User");
const QString kOrderID = QStringLiteral("OrderID");
const QString kEntry = QStringLiteral("Entry");
const QString kClaim = QStringLiteral("Claim");

// How long a change waits at most for another program's change of the file (a few milliseconds
// each, unless its disk stalls): the change is then not made.
constexpr int kLockWaitMs = 20000;
// A lock older than this is another host's that ended without letting go (a lock of a program on
// this machine is let go of as soon as that program has ended).
constexpr int kLockStaleMs = 120000;

// This program's mark and the file it holds locked while it runs, shared with the file threads.
struct Program {
    std::mutex mutex;
    QString mark;
    QString path; // the mark's file, once locked
    std::unique_ptr<QLockFile> running;
};

std::shared_ptr<Program>& ThisProgram()
{
    static std::shared_ptr<Program> program = std::make_shared<Program>();
    return program;
}

struct Scope {
    QString path; // empty: the record is in memory
    QString service;
    QString user;
    QList<OrderDoubts::Doubt> memory; // the record while no file is
    QSet<int> told;                   // notices told this run
};

Scope& TheScope()
{
    static Scope scope;
    return scope;
}

// The record's path and this program during a change on its file thread, for Runs.
thread_local QString tlPath;
thread_local Program* tlProgram = nullptr;

// Kinds go by name, so that a file stays readable when kinds are added; a name this program
// does not know is not read.
QString KindName(OrderDoubts::Kind kind)
{
    switch (kind) {
    case OrderDoubts::Kind::Creation:
        return QStringLiteral("Creation");
    case OrderDoubts::Kind::Release:
        return QStringLiteral("Release");
    case OrderDoubts::Kind::StageAction:
        return QStringLiteral("StageAction");
    case OrderDoubts::Kind::Update:
        return QStringLiteral("Update");
    }
    return {};
}

std::optional<OrderDoubts::Kind> KindNamed(const QString& name)
{
    for (const OrderDoubts::Kind kind : {OrderDoubts::Kind::Creation, OrderDoubts::Kind::Release,
                                         OrderDoubts::Kind::StageAction, OrderDoubts::Kind::Update})
        if (KindName(kind) == name)
            return kind;
    return std::nullopt;
}

QJsonArray UpdatesJson(const QList<OrderDoubts::Update>& updates)
{
    QJsonArray out;
    for (const OrderDoubts::Update& update : updates)
        out.append(
            QJsonObject{{QStringLiteral("Name"), update.name}, {QStringLiteral("Value"), update.value}});
    return out;
}

std::optional<QList<OrderDoubts::Update>> UpdatesOf(const QJsonValue& value)
{
    if (value.isUndefined())
        return QList<OrderDoubts::Update>();
    if (!value.isArray())
        return std::nullopt;
    QList<OrderDoubts::Update> out;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject update = item.toObject();
        const QJsonValue name = update.value(QStringLiteral("Name"));
        const QJsonValue text = update.value(QStringLiteral("Value"));
        if (!name.isString() || name.toString().isEmpty() || !text.isString())
            return std::nullopt;
        out.append({name.toString(), text.toString()});
    }
    return out;
}

QJsonObject EntryOf(const OrderDoubts::Doubt& doubt, const QString& service, const QString& user)
{
    QJsonObject entry{{kService, service},
                      {kUser, user},
                      {kEntry, doubt.entry},
                      {QStringLiteral("Kind"), KindName(doubt.kind)},
                      {kOrderID, doubt.orderID},
                      {QStringLiteral("CustomerID"), doubt.customerID},
                      {QStringLiteral("Decisive"), UpdatesJson(doubt.decisive)},
                      {QStringLiteral("Owed"), UpdatesJson(doubt.owed)},
                      {QStringLiteral("Since"), doubt.since.toUTC().toString(Qt::ISODateWithMs)}};
    if (doubt.held)
        entry.insert(QStringLiteral("Held"), true);
    if (!doubt.claim.isEmpty())
        entry.insert(kClaim, doubt.claim);
    if (doubt.mail) {
        // The letter as it goes to the user service: addresses and words, no credentials.
        entry.insert(QStringLiteral("Mail"), QJsonObject{{QStringLiteral("SellerID"), doubt.mail->sellerID},
                                                         {QStringLiteral("From"), doubt.mail->from},
                                                         {QStringLiteral("To"), doubt.mail->to},
                                                         {QStringLiteral("Subject"), doubt.mail->subject},
                                                         {QStringLiteral("Body"), doubt.mail->body}});
    }
    return entry;
}

// The doubt of an entry of the scope; nothing where any of it cannot be read.
std::optional<OrderDoubts::Doubt> DoubtOf(const QJsonObject& entry)
{
    const std::optional<OrderDoubts::Kind> kind = KindNamed(entry.value(QStringLiteral("Kind")).toString());
    const QString orderID = entry.value(kOrderID).toString().trimmed();
    const std::optional<QList<OrderDoubts::Update>> decisive =
        UpdatesOf(entry.value(QStringLiteral("Decisive")));
    const std::optional<QList<OrderDoubts::Update>> owed = UpdatesOf(entry.value(QStringLiteral("Owed")));
    if (!kind || orderID.isEmpty() || !decisive || !owed)
        return std::nullopt;
    OrderDoubts::Doubt doubt;
    doubt.kind = *kind;
    doubt.orderID = orderID;
    doubt.customerID = entry.value(QStringLiteral("CustomerID")).toString();
    doubt.decisive = *decisive;
    doubt.owed = *owed;
    doubt.since = QDateTime::fromString(entry.value(QStringLiteral("Since")).toString(), Qt::ISODateWithMs);
    doubt.entry = entry.value(kEntry).toString();
    doubt.held = entry.value(QStringLiteral("Held")).toBool();
    doubt.claim = entry.value(kClaim).toString();
    const QJsonValue mail = entry.value(QStringLiteral("Mail"));
    if (mail.isObject()) {
        const QJsonObject letter = mail.toObject();
        doubt.mail = SellerMail::Letter{letter.value(QStringLiteral("SellerID")).toString(),
                                        letter.value(QStringLiteral("From")).toString(),
                                        letter.value(QStringLiteral("To")).toString(),
                                        letter.value(QStringLiteral("Subject")).toString(),
                                        letter.value(QStringLiteral("Body")).toString()};
    } else if (!mail.isUndefined() && !mail.isNull()) {
        return std::nullopt;
    }
    return doubt;
}

bool OfScope(const QJsonObject& entry, const QString& service, const QString& user)
{
    return entry.value(kService).toString() == service && entry.value(kUser).toString() == user;
}

// The file's entries; nothing when it cannot be read as a doubts file.
std::optional<QJsonArray> ReadEntries(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QJsonArray();
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray raw = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (raw.trimmed().isEmpty())
        return QJsonArray();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue entries = document.object().value(kDoubts);
    if (entries.isUndefined())
        return QJsonArray();
    if (!entries.isArray())
        return std::nullopt;
    return entries.toArray();
}

QString KeyOfID(const QString& orderID)
{
    return orderID.trimmed().toLower();
}

// Gives new doubts their entry ID.
void Number(QList<OrderDoubts::Doubt>& doubts)
{
    for (OrderDoubts::Doubt& doubt : doubts)
        if (doubt.entry.isEmpty())
            doubt.entry = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// One change of the file, on its file thread: what it needs, and what it found.
struct Job {
    QString path;
    QString service;
    QString user;
    std::shared_ptr<Program> program;
    std::function<bool(QList<OrderDoubts::Doubt>&)> change;
    // Found:
    bool read = false;
    bool toMemory = false; // the file cannot take the change: the record goes on in memory
    QList<OrderDoubts::Doubt> doubts;
    Notice notice = Notice::None;
};

// Locks this program's mark file once, so that other programs see the mark as running.
void HoldMark(Program& program, const QString& path)
{
    const std::lock_guard<std::mutex> lock(program.mutex);
    if (program.running || program.mark.isEmpty())
        return;
    auto running = std::make_unique<QLockFile>(MarkFile(path, program.mark));
    running->setStaleLockTime(0);
    if (running->tryLock(0)) {
        program.path = path;
        program.running = std::move(running);
    }
}

bool Transact(Job& job)
{
    tlPath = job.path;
    tlProgram = job.program.get();
    const QString folder = QFileInfo(job.path).path();
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    QLockFile lock(job.path + QStringLiteral(".lock"));
    lock.setStaleLockTime(kLockStaleMs);
    const bool locked = lock.tryLock(kLockWaitMs);
    // Another program holds the lock for longer than any change takes: nothing is read or changed.
    if (!locked && lock.error() == QLockFile::LockFailedError)
        return false;
    // Where no lock can be made (the folder cannot be written), the file is read as it is; a change
    // then cannot be written.
    HoldMark(*job.program, job.path);
    std::optional<QJsonArray> entries = ReadEntries(job.path);
    bool writable = locked;
    if (!entries) {
        // Kept for the user rather than overwritten; where it cannot be moved, it is not written.
        if (locked && !AtomicFile::MoveAside(job.path).isEmpty()) {
            job.notice = Notice::SetAside;
        } else {
            job.notice = Notice::LeftAsItIs;
            writable = false;
            job.toMemory = true;
        }
        entries = QJsonArray();
    }
    QJsonArray others; // other scopes' entries and those this program cannot read, as they were
    for (const QJsonValue& value : *entries) {
        std::optional<OrderDoubts::Doubt> doubt;
        if (value.isObject() && OfScope(value.toObject(), job.service, job.user))
            doubt = DoubtOf(value.toObject());
        if (doubt)
            job.doubts.append(*doubt);
        else
            others.append(value);
    }
    job.read = true;
    // An entry written before entries had IDs gets one, kept from the first write on.
    Number(job.doubts);
    QSet<QString> before;
    for (const OrderDoubts::Doubt& doubt : job.doubts)
        before.insert(doubt.entry);
    if (!job.change(job.doubts))
        return true;
    Number(job.doubts);
    // An entry of the scope that this program could not read gives way to a newer change of its
    // order, for good.
    QSet<QString> newer;
    for (const OrderDoubts::Doubt& doubt : job.doubts)
        if (!before.contains(doubt.entry))
            newer.insert(KeyOfID(doubt.orderID));
    QJsonArray all;
    for (const QJsonValue& value : others)
        if (!(value.isObject() && OfScope(value.toObject(), job.service, job.user) &&
              newer.contains(KeyOfID(value.toObject().value(kOrderID).toString()))))
            all.append(value);
    for (const OrderDoubts::Doubt& doubt : job.doubts)
        all.append(EntryOf(doubt, job.service, job.user));
    if (!writable ||
        !AtomicFile::Write(job.path,
                           QJsonDocument(QJsonObject{{kDoubts, all}}).toJson(QJsonDocument::Indented))) {
        if (job.notice == Notice::None)
            job.notice = Notice::NotWritten;
        job.toMemory = true;
    }
    return true;
}

} // namespace

QString DefaultPath()
{
    const QString root = Preferences::UserPreferencesFolder();
    if (root.isEmpty())
        return {};
    const QString base = Preferences::BaseName();
    return root + QLatin1Char('/') + base + QLatin1Char('/') + base + QStringLiteral(".doubts");
}

Opened Open(const QString& service, const QString& user, const QString& path)
{
    Scope& scope = TheScope();
    const QSet<int> told = scope.told;
    scope = Scope();
    scope.told = told;
    scope.path = path;
    scope.service = service;
    scope.user = user;
    const Record record = Change([](QList<OrderDoubts::Doubt>&) { return false; });
    return {record.doubts, record.notice};
}

bool IsOpen(const QString& service, const QString& user)
{
    const Scope& scope = TheScope();
    return !scope.service.isEmpty() && scope.service == service && scope.user == user;
}

void Close()
{
    TheScope() = Scope();
    // A new mark for the next run; this one's file goes with the lock.
    ThisProgram() = std::make_shared<Program>();
}

Record Change(const std::function<bool(QList<OrderDoubts::Doubt>&)>& change)
{
    Scope& scope = TheScope();
    Record record;
    if (scope.path.isEmpty()) {
        record.read = true;
        if (change(scope.memory))
            Number(scope.memory);
        record.doubts = scope.memory;
        return record;
    }
    Mark();
    auto job = std::make_shared<Job>();
    job->path = scope.path;
    job->service = scope.service;
    job->user = scope.user;
    job->program = ThisProgram();
    job->change = change;
    // The job is shared: when the wait is left (the program ends), the change still ends on its
    // thread, and nothing of it is used here.
    if (!DiskWait::Run([job] { return Transact(*job); }) || !job->read)
        return record;
    record.read = true;
    record.doubts = job->doubts;
    if (job->toMemory && &scope == &TheScope() && scope.path == job->path) {
        scope.path.clear();
        scope.memory = job->doubts;
    }
    if (job->notice != Notice::None && !scope.told.contains(int(job->notice))) {
        scope.told.insert(int(job->notice));
        record.notice = job->notice;
    }
    return record;
}

QString Mark()
{
    Program& program = *ThisProgram();
    const std::lock_guard<std::mutex> lock(program.mutex);
    if (program.mark.isEmpty())
        program.mark = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return program.mark;
}

bool Runs(const QString& mark)
{
    if (mark.isEmpty())
        return false;
    {
        Program& program = tlProgram ? *tlProgram : *ThisProgram();
        const std::lock_guard<std::mutex> lock(program.mutex);
        if (mark == program.mark)
            return true;
    }
    const QString path = !tlPath.isEmpty() ? tlPath : TheScope().path;
    if (path.isEmpty())
        return false;
    QLockFile probe(MarkFile(path, mark));
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock(); // gone with the program that ended
        return false;
    }
    // Held by a running program, or not to be told here: either way its claim stands.
    return true;
}

QString MarkFile(const QString& path, const QString& mark)
{
    return path + QLatin1Char('.') + mark + QStringLiteral(".run");
}

} // namespace OrderDoubtsFile
