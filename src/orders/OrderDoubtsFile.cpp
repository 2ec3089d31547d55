#include "orders/OrderDoubtsFile.h"

#include "orders/OrderPlanRecord.h"

#include "platform/AtomicFile.h"
#include "platform/DiskWait.h"
#include "settings/Preferences.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace OrderDoubtsFile {

namespace {

const QString kDoubts = QStringLiteral("Doubts");
const QString kService = QStringLiteral("Service");
const QString kUser = QStringLiteral("User");
const QString kOrderID = QStringLiteral("OrderID");
const QString kEntry = QStringLiteral("Entry");
const QString kClaim = QStringLiteral("Claim");

// The database's layout; user_version 0 is a database this program has not written yet.
constexpr int kSchemaVersion = 1;
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS doubts (entry TEXT PRIMARY KEY NOT NULL, service TEXT NOT NULL, "
    "userName TEXT NOT NULL, orderID TEXT NOT NULL, doubt TEXT NOT NULL, claim TEXT NOT NULL DEFAULT '')",
    "CREATE INDEX IF NOT EXISTS doubtsOfScope ON doubts (service, userName)",
    // The earlier records taken over, by their bytes' hash: one that could not be removed is not
    // taken over again (its settled entries would come back).
    "CREATE TABLE IF NOT EXISTS taken (hash TEXT PRIMARY KEY NOT NULL)",
    "PRAGMA user_version = 1",
};

// SQLite's primary result codes that the record tells apart.
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteNotADatabase = 26;

// This program's mark and the file it holds locked while it runs, shared with the file threads.
struct Program {
    std::mutex mutex;
    QString mark;
    QString path; // the mark's file, once locked
    std::unique_ptr<QLockFile> running;
    bool closed = false; // the run has ended: its mark is not held again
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
    bool takeOver = false;            // the earlier record beside it is still to be taken over
    QSet<int> told;                   // notices told this run
};

Scope& TheScope()
{
    static Scope scope;
    return scope;
}

// The record while no file is: held by the program's own plans, which the application owns.
QList<OrderDoubts::Doubt>& InMemory()
{
    return OrderDoubts::Internal::Own().inMemory;
}

// The record's path and this program during a job on its file thread, for Runs.
thread_local QString tlPath;
thread_local Program* tlProgram = nullptr;

// Kinds go by name, so that a record stays readable when kinds are added; a name this program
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
    case OrderDoubts::Kind::NewJob:
        return QStringLiteral("NewJob");
    }
    return {};
}

std::optional<OrderDoubts::Kind> KindNamed(const QString& name)
{
    for (const OrderDoubts::Kind kind :
         {OrderDoubts::Kind::Creation, OrderDoubts::Kind::Release, OrderDoubts::Kind::StageAction,
          OrderDoubts::Kind::Update, OrderDoubts::Kind::NewJob})
        if (KindName(kind) == name)
            return kind;
    return std::nullopt;
}

QJsonArray UpdatesJson(const QList<OrderDoubts::Update>& updates)
{
    QJsonArray out;
    for (const OrderDoubts::Update& update : updates) {
        QJsonObject item{{QStringLiteral("Name"), update.name}, {QStringLiteral("Value"), update.value}};
        if (!update.before.isEmpty())
            item.insert(QStringLiteral("Before"), update.before);
        out.append(item);
    }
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
        const QJsonValue before = update.value(QStringLiteral("Before"));
        if (!name.isString() || name.toString().isEmpty() || !text.isString() ||
            !(before.isUndefined() || before.isString()))
            return std::nullopt;
        out.append({name.toString(), text.toString(), before.toString()});
    }
    return out;
}

// The doubt's own part of its row (the entry ID, its scope and its claim are columns).
QByteArray DoubtText(const OrderDoubts::Doubt& doubt)
{
    QJsonObject entry{{QStringLiteral("Kind"), KindName(doubt.kind)},
                      {kOrderID, doubt.orderID},
                      {QStringLiteral("CustomerID"), doubt.customerID},
                      {QStringLiteral("Decisive"), UpdatesJson(doubt.decisive)},
                      {QStringLiteral("Owed"), UpdatesJson(doubt.owed)},
                      {QStringLiteral("Since"), doubt.since.toUTC().toString(Qt::ISODateWithMs)}};
    if (doubt.held)
        entry.insert(QStringLiteral("Held"), true);
    if (!doubt.ahead.isEmpty())
        entry.insert(QStringLiteral("Ahead"), UpdatesJson(doubt.ahead));
    if (!doubt.unsent.isEmpty())
        entry.insert(QStringLiteral("Unsent"), UpdatesJson(doubt.unsent));
    if (doubt.untold)
        entry.insert(QStringLiteral("Untold"), true);
    if (doubt.kind == OrderDoubts::Kind::NewJob) {
        entry.insert(QStringLiteral("Images"), doubt.images);
        entry.insert(QStringLiteral("ImagesDone"), doubt.imagesDone);
    }
    if (!doubt.mailSending.isEmpty())
        entry.insert(QStringLiteral("MailSending"), doubt.mailSending);
    if (doubt.mail) {
        // The letter as it goes to the user service: addresses and words, no credentials.
        entry.insert(QStringLiteral("Mail"), QJsonObject{{QStringLiteral("SellerID"), doubt.mail->sellerID},
                                                         {QStringLiteral("From"), doubt.mail->from},
                                                         {QStringLiteral("To"), doubt.mail->to},
                                                         {QStringLiteral("Subject"), doubt.mail->subject},
                                                         {QStringLiteral("Body"), doubt.mail->body}});
    }
    return QJsonDocument(entry).toJson(QJsonDocument::Compact);
}

// The doubt of an entry of the scope; nothing where any of it cannot be read.
std::optional<OrderDoubts::Doubt> DoubtOf(const QJsonObject& entry)
{
    const std::optional<OrderDoubts::Kind> kind = KindNamed(entry.value(QStringLiteral("Kind")).toString());
    const QString orderID = entry.value(kOrderID).toString().trimmed();
    const std::optional<QList<OrderDoubts::Update>> decisive =
        UpdatesOf(entry.value(QStringLiteral("Decisive")));
    const std::optional<QList<OrderDoubts::Update>> owed = UpdatesOf(entry.value(QStringLiteral("Owed")));
    const std::optional<QList<OrderDoubts::Update>> ahead = UpdatesOf(entry.value(QStringLiteral("Ahead")));
    const std::optional<QList<OrderDoubts::Update>> unsent = UpdatesOf(entry.value(QStringLiteral("Unsent")));
    if (!kind || orderID.isEmpty() || !decisive || !owed || !ahead || !unsent)
        return std::nullopt;
    OrderDoubts::Doubt doubt;
    doubt.kind = *kind;
    doubt.orderID = orderID;
    doubt.customerID = entry.value(QStringLiteral("CustomerID")).toString();
    doubt.decisive = *decisive;
    doubt.owed = *owed;
    doubt.ahead = *ahead;
    doubt.unsent = *unsent;
    doubt.untold = entry.value(QStringLiteral("Untold")).toBool();
    doubt.images = entry.value(QStringLiteral("Images")).toInt();
    doubt.imagesDone = entry.value(QStringLiteral("ImagesDone")).toInt();
    doubt.since = QDateTime::fromString(entry.value(QStringLiteral("Since")).toString(), Qt::ISODateWithMs);
    doubt.held = entry.value(QStringLiteral("Held")).toBool();
    doubt.mailSending = entry.value(QStringLiteral("MailSending")).toString();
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

// One row of the record.
struct Row {
    QString entry;
    QString service;
    QString user;
    QString orderID;
    QByteArray doubt;
    QString claim;
    std::optional<OrderDoubts::Doubt> read; // the doubt, where this program can read it

    void Read()
    {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(doubt, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return;
        read = DoubtOf(document.object());
        if (read) {
            read->entry = entry;
            read->claim = claim;
        }
    }
};

// The earlier version's record beside the database: <B>.doubts for <B>.doubts.db.
QString EarlierPath(const QString& path)
{
    return path.endsWith(QStringLiteral(".db")) ? path.chopped(3) : QString();
}

// The earlier record's bytes and entries; nothing in it when there is none, nothing at all when
// it cannot be read as such a record.
struct Earlier {
    QByteArray bytes;
    QJsonArray entries;
};
std::optional<Earlier> ReadEarlier(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || (!info.exists() && !info.isSymLink()))
        return Earlier();
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    Earlier earlier;
    earlier.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    if (earlier.bytes.trimmed().isEmpty())
        return earlier;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(earlier.bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue entries = document.object().value(kDoubts);
    if (entries.isUndefined())
        return earlier;
    if (!entries.isArray())
        return std::nullopt;
    earlier.entries = entries.toArray();
    return earlier;
}

// An entry of the earlier record as a row. An entry written before entries had IDs gets one from
// its content, so that reading it twice names it the same.
std::optional<Row> RowOfEarlier(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt; // of no scope: nobody reads it
    QJsonObject entry = value.toObject();
    Row row;
    row.service = entry.value(kService).toString();
    row.user = entry.value(kUser).toString();
    row.entry = entry.value(kEntry).toString();
    if (row.entry.isEmpty())
        row.entry = QUuid::createUuidV5(QUuid(QStringLiteral("6f2f7c1e-3b8a-4d57-9a61-0d5e2b7c4a19")),
                                        QJsonDocument(entry).toJson(QJsonDocument::Compact))
                        .toString(QUuid::WithoutBraces);
    row.orderID = entry.value(kOrderID).toString().trimmed();
    row.claim = entry.value(kClaim).toString();
    for (const QString& column : {kService, kUser, kEntry, kClaim})
        entry.remove(column);
    row.doubt = QJsonDocument(entry).toJson(QJsonDocument::Compact);
    return row;
}

QString HashOf(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

int SqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : -1;
}

bool IsBusy(const QSqlError& error)
{
    const int code = SqliteCode(error);
    return code == kSqliteBusy || code == kSqliteLocked;
}

bool IsGarbage(const QSqlError& error)
{
    const int code = SqliteCode(error);
    return code == kSqliteNotADatabase || code == kSqliteCorrupt;
}

// "<file>: <cause>", for the words that tell why the record was not written.
QString DetailOf(const QString& path, const QString& cause)
{
    return QDir::toNativeSeparators(path) + QStringLiteral(": ") + cause;
}

QString CauseOf(const QString& path, const QSqlError& error)
{
    if (IsBusy(error))
        return QStringLiteral("held by another program");
    if (SqliteCode(error) == kSqliteFull)
        return QStringLiteral("disk full");
    const QFileInfo file(path);
    if (file.exists() && !file.isWritable())
        return QStringLiteral("read-only");
    if (!QFileInfo(file.absolutePath()).isWritable())
        return QStringLiteral("folder read-only");
    // The journal beside it keeps a change safe until it is written whole: one that cannot be
    // written stops every change.
    const QFileInfo journal(path + QStringLiteral("-journal"));
    if (journal.exists() && !journal.isWritable())
        return QStringLiteral("its journal %1 is read-only").arg(journal.fileName());
    if (SqliteCode(error) == kSqliteIoError)
        return QStringLiteral("the disk could not be written");
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("not written") : text;
}

// A connection to the record on the thread that makes it, gone with the object.
class RecordConnection {
  public:
    explicit RecordConnection(const QString& path)
        : mName(QStringLiteral("doubts-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        mDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), mName);
        mDb.setDatabaseName(path);
        mDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
        if (!mDb.open())
            mError = mDb.lastError();
    }
    ~RecordConnection()
    {
        mDb.close();
        mDb = QSqlDatabase();
        QSqlDatabase::removeDatabase(mName);
    }
    RecordConnection(const RecordConnection&) = delete;
    RecordConnection& operator=(const RecordConnection&) = delete;

    bool Failed() const { return mError.isValid(); }
    const QSqlError& Error() const { return mError; }

    // Runs a statement; false (and the first error kept) when it fails.
    bool Run(const QString& statement, const QVariantList& values = {})
    {
        QSqlQuery query(mDb);
        return Exec(query, statement, values);
    }

    // The first column of the first row of a query; nothing when it fails or has no row.
    std::optional<QVariant> Value(const QString& statement, const QVariantList& values = {})
    {
        QSqlQuery query(mDb);
        if (!Exec(query, statement, values) || !query.next())
            return std::nullopt;
        return query.value(0);
    }

    // The scope's rows, in the order they were written; nothing when the query fails.
    std::optional<std::vector<Row>> RowsOf(const QString& service, const QString& user)
    {
        // A database this program has not written yet holds nothing.
        const std::optional<QVariant> version = Value(QStringLiteral("PRAGMA user_version"));
        if (!version)
            return std::nullopt;
        std::vector<Row> rows;
        if (version->toInt() == 0)
            return rows;
        QSqlQuery query(mDb);
        if (!Exec(query,
                  QStringLiteral("SELECT entry, orderID, doubt, claim FROM doubts "
                                 "WHERE service = ? AND userName = ? ORDER BY rowid"),
                  {service, user}))
            return std::nullopt;
        while (query.next()) {
            Row row;
            row.entry = query.value(0).toString();
            row.service = service;
            row.user = user;
            row.orderID = query.value(1).toString();
            row.doubt = query.value(2).toByteArray();
            row.claim = query.value(3).toString();
            row.Read();
            rows.push_back(std::move(row));
        }
        if (query.lastError().isValid()) {
            Keep(query.lastError());
            return std::nullopt;
        }
        return rows;
    }

    // Ends a transaction without keeping it (after a failure).
    void RollBack()
    {
        QSqlQuery query(mDb);
        query.exec(QStringLiteral("ROLLBACK"));
    }

  private:
    bool Exec(QSqlQuery& query, const QString& statement, const QVariantList& values)
    {
        query.setForwardOnly(true);
        bool ok = values.isEmpty() ? query.exec(statement) : query.prepare(statement);
        if (ok && !values.isEmpty()) {
            // A null string would be bound as NULL: the columns hold text.
            for (const QVariant& value : values)
                query.addBindValue(value.userType() == QMetaType::QString && value.toString().isNull()
                                       ? QVariant(QStringLiteral(""))
                                       : value);
            ok = query.exec();
        }
        if (!ok)
            Keep(query.lastError());
        return ok;
    }
    void Keep(const QSqlError& error)
    {
        if (!mError.isValid())
            mError = error;
    }

    QString mName;
    QSqlDatabase mDb;
    QSqlError mError;
};

// Locks this program's mark file once, so that other programs see the mark as running.
void HoldMark(Program& program, const QString& path)
{
    const std::lock_guard<std::mutex> lock(program.mutex);
    if (program.running || program.mark.isEmpty() || program.closed)
        return;
    auto running = std::make_unique<QLockFile>(MarkFile(path, program.mark));
    running->setStaleLockTime(0);
    if (running->tryLock(0)) {
        program.path = path;
        program.running = std::move(running);
    }
}

// Whether the program holding the mark file runs; the file of one that has ended is removed.
bool MarkHeld(const QString& file)
{
    QLockFile probe(file);
    probe.setStaleLockTime(0);
    if (probe.tryLock(0)) {
        probe.unlock(); // the lock of an ended program is taken over and removed with this one
        return false;
    }
    // Held by a running program, or not to be told here: either way its claim stands.
    return true;
}

// Removes the mark files of the programs that have ended, whether or not an entry names them.
void RemoveEndedMarks(const QString& path, const QString& ownMark)
{
    const QFileInfo pattern(MarkFile(path, QStringLiteral("*")));
    const QDir folder = pattern.absoluteDir();
    for (const QString& name : folder.entryList({pattern.fileName()}, QDir::Files | QDir::Hidden)) {
        if (!ownMark.isEmpty() && name == QFileInfo(MarkFile(path, ownMark)).fileName())
            continue;
        MarkHeld(folder.filePath(name));
    }
}

// One job on the record, on its file thread: what it needs, and what it found.
struct RecordJob {
    enum class Is { Open, Change, Read };
    Is is = Is::Change;
    QString path;
    QString service;
    QString user;
    bool takeOver = false;
    bool probe = false; // writes without changing an entry: whether a change could be kept now
    std::shared_ptr<Program> program;
    std::function<bool(QList<OrderDoubts::Doubt>&)> change;
    // Found:
    bool read = false;
    bool written = false;
    bool takenOver = false; // nothing of the earlier record is left to take over
    bool garbage = false;   // the record is not one that can be read
    bool wanted = false;    // something was to be written
    Failure failure = Failure::None;
    QList<OrderDoubts::Doubt> doubts;
    Notice notice = Notice::None;
    QString detail;

    void Tell(Notice told, const QString& cause)
    {
        if (notice != Notice::None)
            return;
        notice = told;
        detail = cause;
    }
    void Fail(Failure why, const QString& cause)
    {
        failure = why;
        if (detail.isEmpty())
            detail = cause;
    }
};

// The earlier record's entries of the scope that the rows lack (it could not be taken over).
void AddEarlier(RecordJob& job, std::vector<Row>& rows)
{
    const std::optional<Earlier> earlier = ReadEarlier(EarlierPath(job.path));
    if (!earlier)
        return;
    QSet<QString> have;
    for (const Row& row : rows)
        have.insert(row.entry);
    for (const QJsonValue& value : earlier->entries) {
        std::optional<Row> row = RowOfEarlier(value);
        if (row && row->service == job.service && row->user == job.user && !have.contains(row->entry)) {
            row->Read();
            rows.push_back(std::move(*row));
        }
    }
}

void TakeReadable(RecordJob& job, const std::vector<Row>& rows)
{
    job.doubts.clear();
    for (const Row& row : rows)
        if (row.read)
            job.doubts.append(*row.read);
}

// Reads the scope as the record holds it now: a plain read that waits for no writer's transaction.
void ReadScope(RecordJob& job)
{
    const QFileInfo info(job.path);
    std::vector<Row> rows;
    if (info.exists() || info.isSymLink()) {
        if (!info.isFile()) {
            job.garbage = true;
            job.Fail(Failure::NotRead, DetailOf(job.path, QStringLiteral("not a file")));
            return;
        }
        RecordConnection connection(job.path);
        std::optional<std::vector<Row>> read;
        if (!connection.Failed())
            read = connection.RowsOf(job.service, job.user);
        if (!read) {
            job.garbage = IsGarbage(connection.Error());
            job.Fail(IsBusy(connection.Error()) ? Failure::Busy : Failure::NotRead,
                     DetailOf(job.path, CauseOf(job.path, connection.Error())));
            return;
        }
        rows = std::move(*read);
    }
    if (job.takeOver)
        AddEarlier(job, rows);
    TakeReadable(job, rows);
    job.read = true;
}

// How a transaction ended.
enum class Ended { Kept, Failed, Garbage };

// Takes the earlier record over in the transaction; false when that fails.
bool TakeOver(RecordConnection& connection, const Earlier& earlier, bool& taken)
{
    const QString hash = HashOf(earlier.bytes);
    taken = true;
    if (connection.Value(QStringLiteral("SELECT 1 FROM taken WHERE hash = ?"), {hash}))
        return true;
    if (connection.Error().isValid())
        return false;
    for (const QJsonValue& value : earlier.entries) {
        const std::optional<Row> row = RowOfEarlier(value);
        if (row && !connection.Run(QStringLiteral("INSERT OR IGNORE INTO doubts "
                                                  "(entry, service, userName, orderID, doubt, claim) "
                                                  "VALUES (?, ?, ?, ?, ?, ?)"),
                                   {row->entry, row->service, row->user, row->orderID,
                                    QString::fromUtf8(row->doubt), row->claim}))
            return false;
    }
    return connection.Run(QStringLiteral("INSERT INTO taken (hash) VALUES (?)"), {hash});
}

// Writes what the change made of the scope's rows: new entries, changed ones, gone ones.
bool WriteChange(RecordConnection& connection, const RecordJob& job, const std::vector<Row>& rows,
                 const QList<OrderDoubts::Doubt>& doubts)
{
    QHash<QString, const Row*> before;
    for (const Row& row : rows)
        if (row.read)
            before.insert(row.entry, &row);
    QSet<QString> kept;
    QSet<QString> newer; // orders with a new entry
    for (const OrderDoubts::Doubt& doubt : doubts) {
        kept.insert(doubt.entry);
        const QByteArray text = DoubtText(doubt);
        const Row* const was = before.value(doubt.entry);
        if (!was) {
            newer.insert(KeyOfID(doubt.orderID));
            if (!connection.Run(QStringLiteral("INSERT INTO doubts "
                                               "(entry, service, userName, orderID, doubt, claim) "
                                               "VALUES (?, ?, ?, ?, ?, ?)"),
                                {doubt.entry, job.service, job.user, doubt.orderID, QString::fromUtf8(text),
                                 doubt.claim}))
                return false;
        } else if (DoubtText(*was->read) != text || was->claim != doubt.claim) {
            if (!connection.Run(
                    QStringLiteral("UPDATE doubts SET orderID = ?, doubt = ?, claim = ? WHERE entry = ?"),
                    {doubt.orderID, QString::fromUtf8(text), doubt.claim, doubt.entry}))
                return false;
        }
    }
    for (const Row& row : rows) {
        // An entry of the scope that this program could not read gives way to a newer change of its
        // order, for good.
        const bool gone = row.read ? !kept.contains(row.entry) : newer.contains(KeyOfID(row.orderID));
        if (gone && !connection.Run(QStringLiteral("DELETE FROM doubts WHERE entry = ?"), {row.entry}))
            return false;
    }
    return true;
}

// Runs the change on the doubts read, in the transaction or without one.
bool Changes(RecordJob& job, QList<OrderDoubts::Doubt>& doubts)
{
    if (!job.change || !job.change(doubts))
        return false;
    Number(doubts);
    return true;
}

// One transaction: the earlier record taken over where it waits, the scope read, the change run
// and what differs written.
Ended Transact(RecordJob& job, const std::optional<Earlier>& earlier)
{
    const QFileInfo info(job.path);
    if ((info.exists() || info.isSymLink()) && !info.isFile())
        return Ended::Garbage;
    RecordConnection connection(job.path);
    const auto failed = [&] {
        if (IsGarbage(connection.Error()))
            return Ended::Garbage;
        job.Fail(IsBusy(connection.Error()) ? Failure::Busy : Failure::NotWritable,
                 DetailOf(job.path, CauseOf(job.path, connection.Error())));
        return Ended::Failed;
    };
    if (connection.Failed() || !connection.Run(QStringLiteral("BEGIN IMMEDIATE"))) {
        const Ended ended = failed();
        if (ended == Ended::Garbage)
            return ended;
        // No transaction (the record cannot be written, or another program holds it): a change that
        // writes nothing still reads what the record holds.
        const Failure failure = job.failure;
        ReadScope(job);
        if (job.garbage)
            return Ended::Garbage;
        if (!job.read)
            return Ended::Failed;
        QList<OrderDoubts::Doubt> doubts = job.doubts;
        // The earlier record that waits is the login's to take over, not a change's.
        job.wanted = Changes(job, doubts) || (earlier && job.is == RecordJob::Is::Open);
        if (!job.wanted) {
            job.failure = Failure::None;
            job.detail.clear();
            job.written = true;
            job.doubts = doubts;
            return Ended::Kept;
        }
        job.failure = failure;
        return Ended::Failed;
    }
    const auto rolledBack = [&] {
        connection.RollBack();
        return failed();
    };
    const std::optional<QVariant> version = connection.Value(QStringLiteral("PRAGMA user_version"));
    if (!version)
        return rolledBack();
    if (version->toInt() < kSchemaVersion)
        for (const char* statement : kSchema)
            if (!connection.Run(QString::fromLatin1(statement)))
                return rolledBack();
    bool taken = false;
    if (earlier) {
        job.wanted = true;
        if (!TakeOver(connection, *earlier, taken))
            return rolledBack();
    }
    std::optional<std::vector<Row>> rows = connection.RowsOf(job.service, job.user);
    if (!rows)
        return rolledBack();
    TakeReadable(job, *rows);
    job.read = true;
    QList<OrderDoubts::Doubt> doubts = job.doubts;
    if (Changes(job, doubts)) {
        job.wanted = true;
        if (!WriteChange(connection, job, *rows, doubts))
            return rolledBack();
    }
    // A write that changes nothing but needs what every change needs (the journal, the file's
    // first page): a full disk or a file that cannot be written shows here.
    if (job.probe && !connection.Run(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion)))
        return rolledBack();
    if (!job.wanted) {
        // Nothing to write: the transaction is let go as it is.
        connection.RollBack();
    } else if (!connection.Run(QStringLiteral("COMMIT"))) {
        return rolledBack();
    }
    job.written = true;
    job.doubts = doubts;
    if (earlier) {
        job.takenOver = true;
        // In the record now: the earlier file goes. Where it cannot, its hash keeps it from being
        // taken over again (its settled entries would come back).
        if (taken)
            QFile::remove(EarlierPath(job.path));
    }
    return Ended::Kept;
}

// Sets a record that cannot be read aside; false (told so) where it cannot be moved.
bool SetAside(RecordJob& job)
{
    const QString cause = DetailOf(job.path, QStringLiteral("not readable"));
    job.garbage = false;
    job.failure = Failure::None;
    if (AtomicFile::MoveAside(job.path).isEmpty()) {
        job.Tell(Notice::LeftAsItIs, cause);
        job.Fail(Failure::NotRead, cause);
        return false;
    }
    job.Tell(Notice::SetAside, cause);
    return true;
}

// The earlier record, where one waits to be taken over; one that cannot be read is set aside.
std::optional<Earlier> EarlierToTakeOver(RecordJob& job)
{
    if (!job.takeOver)
        return std::nullopt;
    const QString earlierPath = EarlierPath(job.path);
    std::optional<Earlier> earlier = ReadEarlier(earlierPath);
    if (!earlier) {
        // Kept for the user rather than read again at every start.
        const QString cause = DetailOf(earlierPath, QStringLiteral("not readable"));
        job.Tell(AtomicFile::MoveAside(earlierPath).isEmpty() ? Notice::LeftAsItIs : Notice::SetAside, cause);
        job.takenOver = true; // nothing more of it is read this run
        return std::nullopt;
    }
    if (earlier->bytes.trimmed().isEmpty()) {
        job.takenOver = true;
        if (QFileInfo::exists(earlierPath))
            QFile::remove(earlierPath);
        return std::nullopt;
    }
    return earlier;
}

void RunJob(RecordJob& job)
{
    tlPath = job.path;
    tlProgram = job.program.get();
    if (job.is == RecordJob::Is::Read) {
        ReadScope(job);
        return;
    }
    const QString folder = QFileInfo(job.path).absolutePath();
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    HoldMark(*job.program, job.path);
    if (job.is == RecordJob::Is::Open) {
        QString ownMark;
        {
            const std::lock_guard<std::mutex> lock(job.program->mutex);
            ownMark = job.program->mark;
        }
        RemoveEndedMarks(job.path, ownMark);
    }
    const std::optional<Earlier> earlier = EarlierToTakeOver(job);
    // Open only reads, unless an earlier record is to be taken over.
    const bool reading = job.is == RecordJob::Is::Open && !earlier;
    const auto attempt = [&] {
        if (!reading)
            return Transact(job, earlier);
        ReadScope(job);
        return job.garbage ? Ended::Garbage : Ended::Kept;
    };
    Ended ended = attempt();
    if (ended == Ended::Garbage) {
        if (!SetAside(job))
            return;
        ended = attempt();
        if (ended == Ended::Garbage) {
            job.Fail(Failure::NotRead, DetailOf(job.path, QStringLiteral("not readable")));
            return;
        }
    }
    if (ended == Ended::Failed && job.failure == Failure::NotWritable && job.wanted)
        job.Tell(Notice::NotWritten, job.detail);
}
// Runs the job on a file thread and waits for it to end, also while the program ends.
void RunOnFileThread(const std::shared_ptr<RecordJob>& job)
{
    if (!DiskWait::RunToEnd([job] {
            RunJob(*job);
            return true;
        })) {
        job->failure = Failure::NotRead;
        job->detail = DetailOf(job->path, QStringLiteral("no thread to read it"));
    }
}

std::shared_ptr<RecordJob> JobOf(RecordJob::Is is)
{
    Scope& scope = TheScope();
    auto job = std::make_shared<RecordJob>();
    job->is = is;
    job->path = scope.path;
    job->service = scope.service;
    job->user = scope.user;
    job->takeOver = scope.takeOver;
    job->program = ThisProgram();
    return job;
}

// What the job found, for the caller: its notice once a run.
Record RecordOf(Scope& scope, const RecordJob& job)
{
    Record record;
    record.read = job.read;
    record.written = job.written;
    record.failure = job.failure;
    record.doubts = job.doubts;
    record.detail = job.detail;
    if (&scope == &TheScope() && scope.path == job.path && job.takenOver)
        scope.takeOver = false;
    if (job.notice != Notice::None && !scope.told.contains(int(job.notice))) {
        scope.told.insert(int(job.notice));
        record.notice = job.notice;
    }
    return record;
}

} // namespace

QString DefaultPath()
{
    const QString root = Preferences::UserPreferencesFolder();
    if (root.isEmpty())
        return {};
    const QString base = Preferences::BaseName();
    return root + QLatin1Char('/') + base + QLatin1Char('/') + base + QStringLiteral(".doubts.db");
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
    scope.takeOver = !EarlierPath(path).isEmpty();
    if (path.isEmpty())
        return {true, {}, Notice::None, {}};
    Mark();
    const std::shared_ptr<RecordJob> job = JobOf(RecordJob::Is::Open);
    RunOnFileThread(job);
    const Record record = RecordOf(scope, *job);
    return {record.read, record.doubts, record.notice, record.detail};
}

bool IsOpen(const QString& service, const QString& user)
{
    const Scope& scope = TheScope();
    return !scope.service.isEmpty() && scope.service == service && scope.user == user;
}

void Close()
{
    TheScope() = Scope();
    if (OrderDoubts::Internal::HasPlans())
        InMemory().clear(); // the doubts kept in memory until now are forgotten
    // This run's mark file goes now, whichever thread lets go of the program last.
    {
        Program& program = *ThisProgram();
        const std::lock_guard<std::mutex> lock(program.mutex);
        program.closed = true;
        program.running.reset();
    }
    // A new mark for the next run.
    ThisProgram() = std::make_shared<Program>();
}

Record Change(const std::function<bool(QList<OrderDoubts::Doubt>&)>& change, bool probe)
{
    Scope& scope = TheScope();
    if (scope.path.isEmpty()) {
        Record record;
        record.read = true;
        record.written = true;
        QList<OrderDoubts::Doubt>& memory = InMemory();
        if (change(memory))
            Number(memory);
        record.doubts = memory;
        return record;
    }
    Mark();
    const std::shared_ptr<RecordJob> job = JobOf(RecordJob::Is::Change);
    job->change = change;
    job->probe = probe;
    RunOnFileThread(job);
    return RecordOf(scope, *job);
}

Record Probe()
{
    Scope& scope = TheScope();
    if (scope.path.isEmpty()) {
        Record record;
        record.read = true;
        record.written = true;
        record.doubts = InMemory();
        return record;
    }
    Mark();
    const std::shared_ptr<RecordJob> job = JobOf(RecordJob::Is::Change);
    job->probe = true;
    job->change = [](QList<OrderDoubts::Doubt>&) { return true; };
    RunOnFileThread(job);
    return RecordOf(scope, *job);
}

Record Read()
{
    Scope& scope = TheScope();
    if (scope.path.isEmpty()) {
        Record record;
        record.read = true;
        record.doubts = InMemory();
        return record;
    }
    const std::shared_ptr<RecordJob> job = JobOf(RecordJob::Is::Read);
    RunOnFileThread(job);
    return RecordOf(scope, *job);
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
    return MarkHeld(MarkFile(path, mark));
}

QString MarkFile(const QString& path, const QString& mark)
{
    // Named as the earlier version named them, so that its claims taken over still count.
    const QString earlier = EarlierPath(path);
    return (earlier.isEmpty() ? path : earlier) + QLatin1Char('.') + mark + QStringLiteral(".run");
}

} // namespace OrderDoubtsFile
