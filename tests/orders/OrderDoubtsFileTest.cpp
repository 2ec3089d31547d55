#include "orders/OrderDoubtsFile.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "orders/OrderDoubts.h"
#include "platform/DiskWait.h"
#include "services/WebServices.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "support/FakeMessageDialog.h"
#include "support/FileSizeLimit.h"
#include "support/LockedEntry.h"
#include "support/OrderDoubtsFixture.h"
#include "support/PrivateHome.h"
#include "support/QStringPrinter.h"
#include "support/wsServiceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

// The doubts of orders kept in the user's profile, with real files in a private home and the
// real clients against the local service: what one run leaves open, a new run of the same user
// with the same service settles at its first read, once; a settled doubt is gone from the record at
// once; another user's or another service's doubts wait in the record for their own run; a record
// that cannot be read is set aside and told once, and the doubts go on being kept; a change that
// the record cannot take (not writable, held by another program) is not kept and says why.
namespace {

// Another program's connection to the record (the database file), on this thread.
class OtherConnection {
  public:
    explicit OtherConnection(const QString& path)
        : mName(QStringLiteral("other-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), mName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~OtherConnection()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(mName);
    }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    bool Exec(const QString& statement, const QVariantList& values = {})
    {
        QSqlQuery query(db);
        bool ok = query.prepare(statement);
        for (const QVariant& value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
        EXPECT_TRUE(ok) << statement.toStdString() << ": " << query.lastError().text().toStdString();
        return ok;
    }
    // The rows of a query, each as its columns.
    QList<QVariantList> Rows(const QString& statement)
    {
        QList<QVariantList> out;
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            out << row;
        }
        return out;
    }

    QSqlDatabase db;

  private:
    QString mName;
};

class OrderDoubtsFileTest : public OrderDoubtsFixture {
  protected:
    QByteArray FileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The earlier version's record beside the database.
    QString EarlierPath() const { return path.chopped(3); }

    // The record's entries as the database holds them, each as one object (its columns and its
    // doubt), in the order they were written.
    QJsonArray Entries()
    {
        QJsonArray out;
        if (!QFileInfo::exists(path))
            return out;
        OtherConnection other(path);
        for (const QVariantList& row :
             other.Rows("SELECT entry, service, userName, doubt, claim FROM doubts ORDER BY rowid")) {
            QJsonObject entry = QJsonDocument::fromJson(row[3].toByteArray()).object();
            entry.insert("Entry", row[0].toString());
            entry.insert("Service", row[1].toString());
            entry.insert("User", row[2].toString());
            if (!row[4].toString().isEmpty())
                entry.insert("Claim", row[4].toString());
            out.append(entry);
        }
        return out;
    }
    // The record written as another program of this version writes it: these entries and no others.
    void WriteEntries(const QJsonArray& entries)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        OtherConnection other(path);
        ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
        for (const char* statement :
             {"CREATE TABLE IF NOT EXISTS doubts (entry TEXT PRIMARY KEY NOT NULL, service TEXT NOT NULL, "
              "userName TEXT NOT NULL, orderID TEXT NOT NULL, doubt TEXT NOT NULL, claim TEXT NOT NULL "
              "DEFAULT '')",
              "CREATE INDEX IF NOT EXISTS doubtsOfScope ON doubts (service, userName)",
              "CREATE TABLE IF NOT EXISTS taken (hash TEXT PRIMARY KEY NOT NULL)", "PRAGMA user_version = 1",
              "DELETE FROM doubts"})
            ASSERT_TRUE(other.Exec(statement));
        for (const QJsonValue& value : entries) {
            QJsonObject doubt = value.toObject();
            const QString claim = doubt.take("Claim").toString(QStringLiteral(""));
            const QVariantList columns{doubt.take("Entry").toString(),
                                       doubt.take("Service").toString(),
                                       doubt.take("User").toString(),
                                       doubt.value("OrderID").toString(),
                                       QString::fromUtf8(QJsonDocument(doubt).toJson(QJsonDocument::Compact)),
                                       claim};
            ASSERT_FALSE(columns[0].toString().isEmpty()) << "every entry of the database has its ID";
            ASSERT_TRUE(other.Exec("INSERT INTO doubts (entry, service, userName, orderID, doubt, claim) "
                                   "VALUES (?, ?, ?, ?, ?, ?)",
                                   columns));
        }
        ASSERT_TRUE(other.Exec("COMMIT"));
    }
    // The earlier version's record (JSON) as it left it.
    void WriteEarlier(const QJsonArray& entries)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(EarlierPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(QJsonObject{{"Doubts", entries}}).toJson());
    }
    // The entries of the order, as the record holds them.
    QList<QJsonObject> EntriesOf(const QString& orderID)
    {
        QList<QJsonObject> out;
        for (const QJsonValue& entry : Entries())
            if (entry.toObject().value("OrderID").toString().compare(orderID, Qt::CaseInsensitive) == 0)
                out << entry.toObject();
        return out;
    }
    // An entry of the release as another program on the profile keeps it.
    QJsonObject EntryOfAnother(const OrderDoubts::Doubt& doubt, const QString& claim = {}, bool held = false,
                               const QJsonArray& owed = {})
    {
        QJsonObject entry{{"Service", service},
                          {"User", "bergmann"},
                          {"Entry", "entry-of-" + doubt.orderID},
                          {"Kind", "Release"},
                          {"OrderID", doubt.orderID},
                          {"CustomerID", doubt.customerID},
                          {"Decisive", QJsonArray{QJsonObject{{"Name", doubt.decisive[0].name},
                                                              {"Value", doubt.decisive[0].value}}}},
                          {"Owed", owed},
                          {"Since", "2026-12-16T07:10:00.000Z"},
                          {"Mail", QJsonObject{{"SellerID", doubt.mail->sellerID},
                                               {"From", doubt.mail->from},
                                               {"To", doubt.mail->to},
                                               {"Subject", doubt.mail->subject},
                                               {"Body", doubt.mail->body}}}};
        if (!claim.isEmpty())
            entry.insert("Claim", claim);
        if (held)
            entry.insert("Held", true);
        return entry;
    }
    static QJsonArray Sighting()
    {
        return {QJsonObject{{"Name", "Sighted"}, {"Value", "20261216071000"}},
                QJsonObject{{"Name", "SightedBy"}, {"Value", kBergmannUser}}};
    }

    static inline const QString kNord = QStringLiteral("7a1c2d3e-4f50-4617-8a9b-0c1d2e3f4a5b");
};

// One run leaves a doubt of each kind open; a new run of the same user settles each at its first
// read as the run that left it would have: a release, a stage action and an edit's field held by
// the service send what they owe and the mail, once; a new order the list shows is simply made.
// A run after that finds nothing more to do.
TEST_F(OrderDoubtsFileTest, EachKindLeftOpenIsSettledOnceByTheFirstReadOfTheNextRun)
{
    NewProgram("bergmann");
    using Updates = QList<OrderDoubts::Update>;
    const Updates sighted{{"Sighted", "20261216071000"}, {"SightedBy", kBergmannUser}};
    const struct {
        const char* what;
        OrderDoubts::Kind kind;
        Updates decisive; // what the service holds
        Updates owed;
        QStringList owedSent; // what the next run sends for it
        bool mailed;
    } kinds[] = {
        {"a release",
         OrderDoubts::Kind::Release,
         {{"ProductionReleaseBy", kBergmannUser}},
         sighted,
         {"Sighted=20261216071000", "SightedBy=" + kBergmannUser},
         true},
        {"a cancel",
         OrderDoubts::Kind::StageAction,
         {{"Storno", "20261216070500"}},
         {{"StornoBy", kBergmannUser}},
         {"StornoBy=" + kBergmannUser},
         true},
        {"an edit's field",
         OrderDoubts::Kind::Update,
         {{"Name", "Umbenannt"}},
         {{"Info", "Bitte eilig"}},
         {"Info=Bitte eilig"},
         true},
        {"a new order", OrderDoubts::Kind::Creation, {}, sighted, {}, false},
    };
    QStringList ids;
    for (const auto& kind : kinds) {
        OrderDoubts::Doubt doubt = ReleaseOf(CopyOrder());
        doubt.kind = kind.kind;
        doubt.decisive = kind.decisive;
        doubt.owed = kind.owed;
        ASSERT_NO_FATAL_FAILURE(LeaveOpen(doubt));
        ids << doubt.orderID;
    }

    NewProgram("bergmann");
    EXPECT_TRUE(Service().Log().isEmpty()) << "nothing is sent before a read";
    for (const QString& id : ids)
        EXPECT_TRUE(OrderDoubts::Open(id));
    ASSERT_NO_FATAL_FAILURE(ReadList());
    QStringList mailed;
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(kinds[i].what);
        EXPECT_EQ(UpdatesSent(ids[i]), kinds[i].owedSent);
        EXPECT_FALSE(OrderDoubts::Open(ids[i]));
        if (kinds[i].mailed)
            mailed << "Vantorel - New Job - BFG - " + ids[i];
    }
    QStringList sent = MailsSent();
    sent.sort();
    mailed.sort();
    EXPECT_EQ(sent, mailed) << "each owed mail once";
    local->WithData([&](FakeData& d) {
        ASSERT_FALSE(d.mails.isEmpty());
        EXPECT_EQ(d.mails.last().body, "Auftrag\rÄnderung \"eilig\"\r") << "the letter as it was";
        EXPECT_EQ(d.mails.last().toAddress, "verkauf@orvenwald.example");
    });
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_FALSE(FileBytes().contains(kPassword.toUtf8())) << "no password in the record";

    // Settled: the record no longer holds them, whatever ends the program now.
    NewProgram("bergmann");
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
    EXPECT_TRUE(Requests("SendMail").isEmpty());
}

// However the read that settles a doubt ends, the record follows at once: a doubt the service holds
// or does not hold is gone from it; one whose read failed stays for the next run, which settles it.
TEST_F(OrderDoubtsFileTest, TheRecordFollowsEachSettlementAtOnce)
{
    const struct {
        const char* what;
        bool held;        // the service holds the release
        bool readFails;   // the read before a change fails (503)
        bool nextRunOwes; // the next run still settles it
    } ends[] = {
        {"held", true, false, false},
        {"not held", false, false, false},
        {"the read failed", true, true, true},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.what);
        NewProgram("bergmann");
        const OrderDoubts::Doubt doubt = ReleaseOf(CopyOrder());
        if (end.held) {
            ASSERT_NO_FATAL_FAILURE(LeaveOpen(doubt));
        } else {
            OrderDoubts::Add(doubt);
        }
        if (end.readFails) {
            FakeInjection failing = FakeInjection::HttpError(503);
            failing.action = "GetOrderByID";
            Service().Inject(failing);
        }
        const OrderDoubts::Settlement settled = OrderDoubts::Settle(doubt.orderID);
        Service().ClearInjections();
        EXPECT_EQ(settled.Unknown(), end.readFails);

        NewProgram("bergmann");
        EXPECT_EQ(OrderDoubts::Open(doubt.orderID), end.nextRunOwes);
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_EQ(MailsSent().size(), end.nextRunOwes ? 1 : 0);
        EXPECT_EQ(UpdatesSent(doubt.orderID).size(), end.nextRunOwes ? 2 : 0);
    }
}

// The doubts of another user with the same service and of the same user with another service are
// not read, whatever the run reads and writes meanwhile; each is settled in a run of its own.
TEST_F(OrderDoubtsFileTest, AnotherUsersAndAnotherServicesDoubtsWaitForTheirOwnRun)
{
    const QString otherService = QStringLiteral("https://dienst.example/");
    NewProgram("bergmann.nord");
    const OrderDoubts::Doubt nord = ReleaseOf(CopyOrder(kNord), kNord);
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(nord));
    NewProgram("bergmann", otherService);
    const OrderDoubts::Doubt elsewhere = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(elsewhere));

    NewProgram("bergmann");
    EXPECT_FALSE(OrderDoubts::Open(nord.orderID));
    EXPECT_FALSE(OrderDoubts::Open(elsewhere.orderID));
    const OrderDoubts::Doubt own = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(own));
    // Reads that show the other doubts' orders, and the own doubt settled and gone from the record.
    ASSERT_NO_FATAL_FAILURE(ReadList());
    ASSERT_FALSE(WebServices::OrderService()->GetOrderByID(nord.orderID).Failed());
    EXPECT_EQ(MailsSent(), QStringList{own.mail->subject}) << "the own doubt only";
    EXPECT_TRUE(UpdatesSent(nord.orderID).isEmpty());
    EXPECT_TRUE(UpdatesSent(elsewhere.orderID).isEmpty());

    NewProgram("bergmann.nord");
    EXPECT_TRUE(OrderDoubts::Open(nord.orderID));
    EXPECT_FALSE(OrderDoubts::Open(elsewhere.orderID));
    ASSERT_NO_FATAL_FAILURE(ReadList(kNord));
    EXPECT_EQ(MailsSent(), QStringList{nord.mail->subject}) << "settled in its own run, once";
    EXPECT_EQ(UpdatesSent(nord.orderID).size(), 2);

    NewProgram("bergmann", otherService);
    EXPECT_TRUE(OrderDoubts::Open(elsewhere.orderID));
    EXPECT_FALSE(OrderDoubts::Open(nord.orderID));
    EXPECT_FALSE(OrderDoubts::Open(own.orderID));
}

// What a run does not read of the record (another user's entries, an entry of a kind that a newer
// version keeps) stays in it as it was at every write; an unread entry of the user's own gives way
// for good to a newer change of its order.
TEST_F(OrderDoubtsFileTest, EntriesARunDoesNotReadStayAsTheyWere)
{
    const QString newer = CopyOrder();
    const QJsonArray unread{
        QJsonObject{{"Service", service},
                    {"User", "bergmann.nord"},
                    {"Entry", "nord-1"},
                    {"Kind", "Release"},
                    {"OrderID", CopyOrder(kNord)},
                    {"Note", "kept as it is"}},
        QJsonObject{{"Service", service},
                    {"User", "bergmann"},
                    {"Entry", "reprint-1"},
                    {"Kind", "Reprint"},
                    {"OrderID", CopyOrder()}},
        QJsonObject{{"Service", service},
                    {"User", "bergmann"},
                    {"Entry", "reprint-2"},
                    {"Kind", "Reprint"},
                    {"OrderID", newer}},
    };
    ASSERT_NO_FATAL_FAILURE(WriteEntries(unread));

    NewProgram("bergmann");
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.shown.isEmpty()) << "the record is readable";
    for (const QJsonValue& entry : unread)
        EXPECT_FALSE(OrderDoubts::Open(entry.toObject().value("OrderID").toString()));
    const OrderDoubts::Doubt own = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(own));
    for (const QJsonValue& entry : unread)
        EXPECT_TRUE(Entries().contains(entry)) << QJsonDocument(entry.toObject()).toJson().toStdString();
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(MailsSent(), QStringList{own.mail->subject});
    EXPECT_EQ(Entries(), unread) << "the settled doubt gone, the rest as it was";

    // A change of the order that the unread entry names, settled: both are gone.
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(ReleaseOf(newer)));
    EXPECT_FALSE(Entries().contains(unread[2]));
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(Entries(), QJsonArray({unread[0], unread[1]}));
}

// A record that cannot be read keeps no run from starting: the database, or the earlier version's
// record waiting to be taken over, is moved aside as it is, the user is told once the login's wait
// is over, and the doubts of this run are kept in a new record.
TEST_F(OrderDoubtsFileTest, ARecordThatCannotBeReadIsSetAsideAndToldOnce)
{
    const QString told = QStringLiteral(
        "Die Liste der Aufträge, deren letzte Änderung noch nicht als gespeichert bekannt ist, ließ sich "
        "nicht lesen und wurde beiseitegelegt. Was diese Änderungen noch schuldig sind, wird nicht von "
        "selbst nachgeholt: Bitte prüfen Sie die zuletzt geänderten Aufträge.");
    const struct {
        const char* what;
        bool earlier;     // the earlier version's record (else the database)
        QByteArray bytes; // empty: a folder in the file's place
    } files[] = {
        {"a database that is not SQLite", false, "{\"Doubts\": [ {\"Kind\": \"Release\", "},
        {"a folder in the database's place", false, {}},
        {"an earlier record that is not JSON", true, "{\"Doubts\": [ {\"Kind\": \"Release\", "},
        {"an earlier record of JSON but no object", true, "[{\"Kind\": \"Release\"}]"},
        {"an earlier record whose entries are no list", true, "{\"Doubts\": \"Release\"}"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        const QString unreadable = file.earlier ? EarlierPath() : path;
        OrderDoubts::Reset();
        QDir(QFileInfo(path).path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        if (file.bytes.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(unreadable));
        } else {
            QFile f(unreadable);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(file.bytes);
        }
        messages.shown.clear();

        NewProgram("bergmann");
        EXPECT_TRUE(messages.shown.isEmpty()) << "not told inside the login";
        QCoreApplication::processEvents();
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, told);
        EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
        if (file.bytes.isEmpty()) {
            EXPECT_TRUE(QFileInfo(unreadable + ".bad").isDir());
        } else {
            QFile aside(unreadable + ".bad");
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "kept for the user";
            EXPECT_EQ(aside.readAll(), file.bytes);
        }
        EXPECT_FALSE(QFileInfo::exists(unreadable)) << "moved, not copied";

        // The run goes on keeping its doubts; the next run is told nothing and settles them.
        const OrderDoubts::Doubt doubt = ReleaseOf(CopyOrder());
        ASSERT_NO_FATAL_FAILURE(LeaveOpen(doubt));
        messages.shown.clear();
        NewProgram("bergmann");
        QCoreApplication::processEvents();
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        EXPECT_TRUE(OrderDoubts::Open(doubt.orderID));
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_EQ(MailsSent(), QStringList{doubt.mail->subject});
    }
}

// The earlier version's record is taken over into the database at the first login and removed:
// its entries, of every scope, are the database's; each is settled once, by its own run. Where the
// earlier file cannot be removed, it is not taken over a second time (its settled entries would
// come back and mail the seller again).
TEST_F(OrderDoubtsFileTest, TheEarlierRecordIsTakenOverOnceAndRemoved)
{
    for (const bool removable : {true, false}) {
        SCOPED_TRACE(removable ? "removed" : "cannot be removed");
        if (!removable && geteuid() != 0)
            GTEST_SKIP() << "only root can make the file alone unremovable (the immutable flag); "
                            "a folder that cannot be written would keep the database out too";
        OrderDoubts::Reset();
        QDir(QFileInfo(path).path()).removeRecursively();
        const OrderDoubts::Doubt own = ReleaseOf(CopyOrder());
        ASSERT_TRUE(
            WebServices::OrderService()->UpdateOrder(own.orderID, "ProductionReleaseBy", kBergmannUser));
        const OrderDoubts::Doubt nord = ReleaseOf(CopyOrder(kNord), kNord);
        ASSERT_TRUE(
            WebServices::OrderService()->UpdateOrder(nord.orderID, "ProductionReleaseBy", kBergmannUser));
        const OrderDoubts::Doubt withoutID = ReleaseOf(CopyOrder());
        ASSERT_TRUE(WebServices::OrderService()->UpdateOrder(withoutID.orderID, "ProductionReleaseBy",
                                                             kBergmannUser));
        QJsonObject ofNord = EntryOfAnother(nord);
        ofNord.insert("User", "bergmann.nord");
        QJsonObject noID = EntryOfAnother(withoutID);
        noID.remove("Entry");
        ASSERT_NO_FATAL_FAILURE(WriteEarlier({EntryOfAnother(own), ofNord, noID}));
        std::unique_ptr<LockedEntry> locked;
        if (!removable) {
            locked = std::make_unique<LockedEntry>(EarlierPath());
            ASSERT_TRUE(locked->Ready());
        }

        NewProgram("bergmann");
        QCoreApplication::processEvents();
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        EXPECT_EQ(QFileInfo::exists(EarlierPath()), !removable);
        EXPECT_EQ(Entries().size(), 3) << "every scope's entries taken over";
        EXPECT_EQ(EntriesOf(nord.orderID).value(0).value("User").toString(), "bergmann.nord");
        EXPECT_TRUE(OrderDoubts::Open(own.orderID));
        EXPECT_TRUE(OrderDoubts::Open(withoutID.orderID));
        ASSERT_NO_FATAL_FAILURE(ReadList());
        QStringList mails = MailsSent();
        mails.sort();
        QStringList owed{own.mail->subject, withoutID.mail->subject};
        owed.sort();
        EXPECT_EQ(mails, owed) << "each once";

        NewProgram("bergmann");
        EXPECT_FALSE(OrderDoubts::Open(own.orderID)) << "not taken over again";
        EXPECT_FALSE(OrderDoubts::Open(withoutID.orderID));
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_TRUE(MailsSent().isEmpty());
        NewProgram("bergmann.nord");
        ASSERT_NO_FATAL_FAILURE(ReadList(kNord));
        EXPECT_EQ(MailsSent(), QStringList{nord.mail->subject}) << "in its own run, once";
        EXPECT_TRUE(Entries().isEmpty());
    }
}

// Two programs on one profile share its record: a doubt that the other program settled is not
// settled again from what this one read at its login; one that a running program settles now is
// left to it, and taken over once that program has ended; a doubt this program keeps goes into the
// record beside the other program's, whose owed mail is then sent once.
TEST_F(OrderDoubtsFileTest, TwoProgramsOnOneProfileSettleEachDoubtOnceAndDropNoneOfTheOthers)
{
    // 1. Left open here, settled by the other program: its entry is gone from the record.
    NewProgram("bergmann");
    const OrderDoubts::Doubt settledThere = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(settledThere));
    ASSERT_EQ(EntriesOf(settledThere.orderID).size(), 1);
    ASSERT_NO_FATAL_FAILURE(WriteEntries({}));
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_TRUE(MailsSent().isEmpty()) << "the other program mailed the seller already";
    EXPECT_TRUE(UpdatesSent(settledThere.orderID).isEmpty());

    // 2. Claimed by a program that runs: nothing is sent for it, here or at a change of the job.
    const OrderDoubts::Doubt claimed = ReleaseOf(CopyOrder());
    ASSERT_TRUE(
        WebServices::OrderService()->UpdateOrder(claimed.orderID, "ProductionReleaseBy", kBergmannUser));
    const QString otherMark = QStringLiteral("0b7e5d2c-other-program");
    auto running = std::make_unique<QLockFile>(OrderDoubtsFile::MarkFile(path, otherMark));
    ASSERT_TRUE(running->tryLock(0));
    ASSERT_NO_FATAL_FAILURE(WriteEntries({EntryOfAnother(claimed, otherMark, false, Sighting())}));
    Service().ClearLog();
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_TRUE(MailsSent().isEmpty()) << "the running program settles it";
    EXPECT_TRUE(UpdatesSent(claimed.orderID).isEmpty());
    EXPECT_EQ(EntriesOf(claimed.orderID).size(), 1);
    // That program ended without settling it (killed during its read): this one takes it over.
    running.reset();
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(MailsSent(), QStringList{claimed.mail->subject});
    EXPECT_EQ(UpdatesSent(claimed.orderID).size(), 2);
    EXPECT_TRUE(EntriesOf(claimed.orderID).isEmpty());

    // 3. The other program keeps a doubt; this one keeps its own after it: both are in the record.
    const OrderDoubts::Doubt theirs = ReleaseOf(CopyOrder());
    ASSERT_TRUE(
        WebServices::OrderService()->UpdateOrder(theirs.orderID, "ProductionReleaseBy", kBergmannUser));
    ASSERT_NO_FATAL_FAILURE(WriteEntries({EntryOfAnother(theirs)}));
    const OrderDoubts::Doubt ours = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(ours));
    EXPECT_EQ(EntriesOf(theirs.orderID).size(), 1) << "the other program's doubt is kept";
    EXPECT_EQ(EntriesOf(ours.orderID).size(), 1);
    NewProgram("bergmann");
    ASSERT_NO_FATAL_FAILURE(ReadList());
    QStringList mails = MailsSent();
    mails.sort();
    QStringList owed{theirs.mail->subject, ours.mail->subject};
    owed.sort();
    EXPECT_EQ(mails, owed) << "each owed mail once";
    EXPECT_TRUE(Entries().isEmpty());
}

// A doubt leaves the record only when what it owed is done: while its mail waits at the service,
// the record holds the release as held, its steps done and the mail still owed. A program ended in
// the middle leaves exactly that, and the next one sends only the rest, once.
TEST_F(OrderDoubtsFileTest, ADoubtLeavesTheRecordOnlyWhenWhatItOwedIsDone)
{
    NewProgram("bergmann");
    const OrderDoubts::Doubt doubt = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(doubt));
    auto gate = std::make_shared<FakeGate>();
    FakeInjection hold = FakeInjection::Hold(gate);
    hold.action = "SendMail";
    hold.times = 1;
    Service().Inject(hold);
    QList<QJsonObject> whileMailing;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (gate->Held() != 1 || gate->IsOpen())
            return;
        whileMailing = EntriesOf(doubt.orderID);
        gate->Open();
    });
    look.start(5);
    ASSERT_NO_FATAL_FAILURE(ReadList());
    look.stop();
    ASSERT_TRUE(gate->IsOpen()) << "the mail never reached the service (hung)";
    ASSERT_EQ(whileMailing.size(), 1) << "the doubt stays while its mail is sent";
    EXPECT_TRUE(whileMailing[0].value("Held").toBool());
    EXPECT_TRUE(whileMailing[0].value("Owed").toArray().isEmpty()) << "each step marked done as it was sent";
    EXPECT_TRUE(whileMailing[0].value("Mail").isObject()) << "the mail is owed until it has gone out";
    EXPECT_FALSE(whileMailing[0].value("Claim").toString().isEmpty())
        << "claimed by the program that settles it";
    EXPECT_TRUE(EntriesOf(doubt.orderID).isEmpty()) << "gone once all is done";
    EXPECT_EQ(MailsSent(), QStringList{doubt.mail->subject});

    // What a program ended midway left: a release whose read it never got back, and one whose
    // sighting it sent before it ended (its user still owed), each claimed by that program; and a
    // release as the earlier version without entry IDs left it in its record.
    const struct {
        const char* what;
        bool held;
        QJsonArray owed;
        QStringList sent; // what the next program sends of it
        bool withID = true;
    } left[] = {
        {"ended during the settling read",
         false,
         Sighting(),
         {"Sighted=20261216071000", "SightedBy=" + kBergmannUser}},
        {"ended after the sighting", true, QJsonArray{Sighting()[1]}, {"SightedBy=" + kBergmannUser}},
        {"left without an entry ID",
         false,
         Sighting(),
         {"Sighted=20261216071000", "SightedBy=" + kBergmannUser},
         false},
    };
    QJsonArray entries;
    QJsonArray earlier;
    QStringList ids;
    for (const auto& l : left) {
        const OrderDoubts::Doubt release = ReleaseOf(CopyOrder());
        ASSERT_TRUE(
            WebServices::OrderService()->UpdateOrder(release.orderID, "ProductionReleaseBy", kBergmannUser));
        QJsonObject entry = EntryOfAnother(release, QStringLiteral("5c0d-ended-program"), l.held, l.owed);
        if (!l.withID) {
            entry.remove("Entry");
            entry.remove("Claim");
            earlier.append(entry);
        } else {
            entries.append(entry);
        }
        ids << release.orderID;
    }
    ASSERT_NO_FATAL_FAILURE(WriteEntries(entries));
    ASSERT_NO_FATAL_FAILURE(WriteEarlier(earlier));
    NewProgram("bergmann");
    ASSERT_NO_FATAL_FAILURE(ReadList());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(left[i].what);
        EXPECT_EQ(UpdatesSent(ids[i]), left[i].sent);
        EXPECT_EQ(MailsSent().count("Vantorel - New Job - BFG - " + ids[i]), 1) << "the mail once";
    }
    EXPECT_TRUE(Entries().isEmpty());
    Service().ClearLog();
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
    EXPECT_TRUE(Requests("SendMail").isEmpty()) << "nothing done is done again";
}

// A newer change of a job whose end is not known either is kept beside what an older one still
// owes: the seller mail that the service refused goes out at the next read all the same.
TEST_F(OrderDoubtsFileTest, ANewerChangeOfAJobKeepsWhatAnOlderOneStillOwes)
{
    NewProgram("bergmann");
    const OrderDoubts::Doubt release = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(release));
    FakeInjection refuse = FakeInjection::Fault("refused");
    refuse.action = "SendMail";
    Service().Inject(refuse);
    const OrderDoubts::Settlement settled = OrderDoubts::Settle(release.orderID);
    ASSERT_TRUE(settled.Held());
    ASSERT_TRUE(settled.mailOwed);
    ASSERT_NE(settled.copy, nullptr);
    ASSERT_NO_FATAL_FAILURE(ReadList()); // refused again
    Service().ClearInjections();
    // The delivery date changed, its answer lost and the job unreadable.
    ASSERT_TRUE(
        WebServices::OrderService()->UpdateOrder(release.orderID, "RequestedDeliver", "20261230160000"));
    OrderDoubts::Doubt date;
    date.kind = OrderDoubts::Kind::Update;
    date.orderID = release.orderID;
    date.customerID = release.customerID;
    date.decisive = {{"RequestedDeliver", "20261230160000"}};
    OrderDoubts::Add(date);
    EXPECT_EQ(EntriesOf(release.orderID).size(), 2);
    Service().ClearLog();
    NewProgram("bergmann");
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(MailsSent(), QStringList{release.mail->subject}) << "the older change's mail, once";
    EXPECT_TRUE(EntriesOf(release.orderID).isEmpty());
}

// A change that the record cannot take is not kept, not even in this program's memory: the change
// answers so, with the file and the cause, the user is told once a run, and the record reads as it
// was. A change with nothing to write still reads. A record that can be neither read nor set aside
// is told so at the login, and stays as it was; an earlier record that cannot be taken over still
// shows its doubts.
TEST_F(OrderDoubtsFileTest, AChangeThatTheRecordCannotTakeIsNotKeptAndToldOnce)
{
    enum class Blocked { File, Folder, FileSize, Journal };
    const struct {
        const char* what;
        Blocked blocked;
        QString cause;        // in the detail
        bool garbled = false; // the database is not one
        bool earlier = false; // the doubt waits in the earlier version's record
    } records[] = {
        {"a file that cannot be written", Blocked::File, "read-only"},
        {"a folder that cannot be written", Blocked::Folder, "folder read-only"},
        {"a full disk", Blocked::FileSize, {}},
        {"a journal that cannot be written", Blocked::Journal,
         "its journal " + QFileInfo(path).fileName() + "-journal is read-only"},
        {"a garbled database in a folder that cannot be written", Blocked::Folder, "not readable", true},
        {"an earlier record in a folder that cannot be written", Blocked::Folder, "folder read-only", false,
         true},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.what);
        OrderDoubtsFile::Close();
        QDir(QFileInfo(path).path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        // The record holds one doubt.
        const OrderDoubts::Doubt held = ReleaseOf(CopyOrder());
        if (record.earlier) {
            ASSERT_NO_FATAL_FAILURE(WriteEarlier({EntryOfAnother(held)}));
        } else if (record.garbled) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("{\"Doubts\": [");
        } else {
            OrderDoubtsFile::Open(service, "bergmann", path);
            ASSERT_TRUE(OrderDoubtsFile::Change([&](QList<OrderDoubts::Doubt>& doubts) {
                            doubts << held;
                            return true;
                        }).written);
            OrderDoubtsFile::Close();
        }
        const QByteArray before = FileBytes();
        std::unique_ptr<LockedEntry> locked;
        std::unique_ptr<FileSizeLimit> limit;
        if (record.blocked == Blocked::Journal) {
            QFile journal(path + "-journal");
            ASSERT_TRUE(journal.open(QIODevice::WriteOnly)); // left by nothing: empty, no change to undo
        }
        if (record.blocked != Blocked::FileSize) {
            locked = std::make_unique<LockedEntry>(record.blocked == Blocked::Folder ? QFileInfo(path).path()
                                                   : record.blocked == Blocked::Journal ? path + "-journal"
                                                                                        : path);
            if (!locked->Ready())
                GTEST_SKIP() << "the file system keeps nothing from being written here";
        }

        const OrderDoubtsFile::Opened opened = OrderDoubtsFile::Open(service, "bergmann", path);
        if (record.garbled) {
            EXPECT_EQ(opened.notice, OrderDoubtsFile::Notice::LeftAsItIs);
            EXPECT_TRUE(opened.detail.contains(QDir::toNativeSeparators(path)))
                << opened.detail.toStdString();
        } else {
            EXPECT_TRUE(opened.read);
            ASSERT_EQ(opened.doubts.size(), 1) << "what the record holds still reads";
            EXPECT_EQ(opened.doubts[0].orderID, held.orderID);
            EXPECT_EQ(opened.notice,
                      record.earlier ? OrderDoubtsFile::Notice::NotWritten : OrderDoubtsFile::Notice::None)
                << "a login that writes nothing tells nothing";
        }
        if (record.blocked == Blocked::FileSize)
            limit = std::make_unique<FileSizeLimit>(before.size());

        const auto add = [&] {
            OrderDoubts::Doubt doubt = ReleaseOf(CopyOrder());
            doubt.mail->body = QString(8192, 'x'); // more than the record's free pages hold
            return OrderDoubtsFile::Change([doubt](QList<OrderDoubts::Doubt>& doubts) {
                doubts << doubt;
                return true;
            });
        };
        const OrderDoubtsFile::Record first = add();
        const OrderDoubtsFile::Record second = add();
        const OrderDoubtsFile::Record nothing =
            OrderDoubtsFile::Change([](QList<OrderDoubts::Doubt>&) { return false; });
        const OrderDoubtsFile::Record read = OrderDoubtsFile::Read();
        limit.reset();
        const OrderDoubtsFile::Failure failure =
            record.garbled ? OrderDoubtsFile::Failure::NotRead : OrderDoubtsFile::Failure::NotWritable;
        for (const OrderDoubtsFile::Record* change : {&first, &second}) {
            EXPECT_FALSE(change->written);
            EXPECT_EQ(change->failure, failure);
            EXPECT_TRUE(change->detail.startsWith(QDir::toNativeSeparators(path)))
                << change->detail.toStdString();
            if (!record.cause.isEmpty()) {
                EXPECT_TRUE(change->detail.endsWith(record.cause)) << change->detail.toStdString();
            }
        }
        if (!record.garbled && !record.earlier) {
            EXPECT_EQ(first.notice, OrderDoubtsFile::Notice::NotWritten);
        }
        EXPECT_EQ(second.notice, OrderDoubtsFile::Notice::None) << "told once a run";
        if (!record.garbled) {
            EXPECT_TRUE(nothing.written) << "nothing was to be written";
            EXPECT_EQ(nothing.failure, OrderDoubtsFile::Failure::None);
            ASSERT_EQ(nothing.doubts.size(), 1);
            EXPECT_TRUE(read.read);
            ASSERT_EQ(read.doubts.size(), 1) << "nothing of the changes kept";
            EXPECT_EQ(read.doubts[0].orderID, held.orderID);
        }
        EXPECT_EQ(FileBytes(), before) << "the record as it was";
        locked.reset();
        OrderDoubtsFile::Close();
    }
}

// Another program holds the record (its transaction open, as a program stopped in the middle of a
// change): a change waits for the record's busy time-out and is then not kept, saying so; the windows
// stay alive meanwhile; a read still answers, with what the record holds. Once the other program
// lets go, the next change is kept.
TEST_F(OrderDoubtsFileTest, ARecordHeldByAnotherProgramEndsAChangeAsBusy)
{
    const OrderDoubts::Doubt held = ReleaseOf(CopyOrder());
    OrderDoubtsFile::Open(service, "bergmann", path);
    const auto add = [](const OrderDoubts::Doubt& doubt) {
        return OrderDoubtsFile::Change([doubt](QList<OrderDoubts::Doubt>& doubts) {
            doubts << doubt;
            return true;
        });
    };
    ASSERT_TRUE(add(held).written);
    OtherConnection other(path);
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));

    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(50);
    QElapsedTimer waited;
    waited.start();
    const OrderDoubtsFile::Record busy = add(ReleaseOf(CopyOrder()));
    const qint64 waitedMs = waited.elapsed();
    EXPECT_FALSE(busy.written);
    EXPECT_EQ(busy.failure, OrderDoubtsFile::Failure::Busy);
    EXPECT_TRUE(busy.detail.startsWith(QDir::toNativeSeparators(path))) << busy.detail.toStdString();
    EXPECT_EQ(busy.notice, OrderDoubtsFile::Notice::None);
    EXPECT_GE(waitedMs, OrderDoubtsFile::kBusyTimeoutMs) << "the busy time-out is waited for";
    EXPECT_LT(waitedMs, 10 * OrderDoubtsFile::kBusyTimeoutMs) << "the change hung";
    EXPECT_GT(ticks, 0) << "the timers fire while the change waits";

    const OrderDoubtsFile::Record read = OrderDoubtsFile::Read();
    EXPECT_TRUE(read.read);
    EXPECT_EQ(read.failure, OrderDoubtsFile::Failure::None);
    ASSERT_EQ(read.doubts.size(), 1) << "the busy change is not kept";
    EXPECT_EQ(read.doubts[0].orderID, held.orderID);
    const OrderDoubtsFile::Record nothing =
        OrderDoubtsFile::Change([](QList<OrderDoubts::Doubt>&) { return false; });
    EXPECT_TRUE(nothing.written) << "a change with nothing to write reads";
    EXPECT_EQ(nothing.doubts.size(), 1);

    ASSERT_TRUE(other.Exec("ROLLBACK"));
    const OrderDoubts::Doubt later = ReleaseOf(CopyOrder());
    EXPECT_TRUE(add(later).written);
    EXPECT_EQ(OrderDoubtsFile::Read().doubts.size(), 2);
}

// The program's end does not leave a change of the record half-waited: asked to end while a
// change waits for another program's transaction, the change still ends and is kept, and changes
// asked after the end was asked are kept too.
TEST_F(OrderDoubtsFileTest, TheProgramsEndDoesNotSkipTheRecordsChanges)
{
    OrderDoubtsFile::Open(service, "bergmann", path);
    const auto add = [](const OrderDoubts::Doubt& doubt) {
        return OrderDoubtsFile::Change([doubt](QList<OrderDoubts::Doubt>& doubts) {
            doubts << doubt;
            return true;
        });
    };
    ASSERT_TRUE(add(ReleaseOf(CopyOrder())).written); // the record exists
    auto other = std::make_unique<OtherConnection>(path);
    ASSERT_TRUE(other->Exec("BEGIN IMMEDIATE"));
    // The end is asked while the change waits; the other program lets go a moment later.
    QTimer::singleShot(100, [] { DiskWait::Leave(); });
    QTimer::singleShot(300, [&] { other->Exec("ROLLBACK"); });
    const OrderDoubtsFile::Record during = add(ReleaseOf(CopyOrder()));
    EXPECT_TRUE(DiskWait::Leaving()) << "the end was asked during the change";
    EXPECT_TRUE(during.written);
    EXPECT_EQ(during.failure, OrderDoubtsFile::Failure::None);
    DiskWait::Leave();
    const OrderDoubtsFile::Record after = add(ReleaseOf(CopyOrder()));
    EXPECT_TRUE(after.written);
    DiskWait::Reset();
    EXPECT_EQ(OrderDoubtsFile::Read().doubts.size(), 3);
}

// A change writes only the entries that differ: a part marked done rewrites its entry's row alone,
// a doubt gone deletes its row alone, and the rows of other programs' scopes are not touched.
TEST_F(OrderDoubtsFileTest, AChangeWritesOnlyTheEntriesThatDiffer)
{
    OrderDoubtsFile::Open(service, "bergmann", path);
    QList<OrderDoubts::Doubt> three{ReleaseOf(CopyOrder()), ReleaseOf(CopyOrder()), ReleaseOf(CopyOrder())};
    const OrderDoubtsFile::Record kept = OrderDoubtsFile::Change([&](QList<OrderDoubts::Doubt>& doubts) {
        doubts << three;
        return true;
    });
    ASSERT_TRUE(kept.written);
    ASSERT_EQ(kept.doubts.size(), 3);
    QStringList entries;
    for (const OrderDoubts::Doubt& doubt : kept.doubts)
        entries << doubt.entry;
    {
        OtherConnection other(path);
        ASSERT_TRUE(other.Exec("INSERT INTO doubts (entry, service, userName, orderID, doubt) "
                               "VALUES ('of-nord', ?, 'bergmann.nord', 'x', '{}')",
                               {service}));
        ASSERT_TRUE(other.Exec("CREATE TABLE touched (entry TEXT, how TEXT)"));
        for (const char* trigger :
             {"CREATE TRIGGER onUpdate AFTER UPDATE ON doubts BEGIN INSERT INTO touched VALUES (old.entry, "
              "'update'); END",
              "CREATE TRIGGER onDelete AFTER DELETE ON doubts BEGIN INSERT INTO touched VALUES (old.entry, "
              "'delete'); END",
              "CREATE TRIGGER onInsert AFTER INSERT ON doubts BEGIN INSERT INTO touched VALUES (new.entry, "
              "'insert'); END"})
            ASSERT_TRUE(other.Exec(trigger));
    }
    const struct {
        const char* what;
        std::function<bool(QList<OrderDoubts::Doubt>&)> change;
        QStringList touched; // entry index:how
    } changes[] = {
        {"a part done",
         [](QList<OrderDoubts::Doubt>& doubts) {
             doubts[1].owed.removeFirst();
             return true;
         },
         {"1:update"}},
        {"a claim",
         [](QList<OrderDoubts::Doubt>& doubts) {
             doubts[2].claim = OrderDoubtsFile::Mark();
             return true;
         },
         {"2:update"}},
        {"nothing changed, written all the same", [](QList<OrderDoubts::Doubt>&) { return true; }, {}},
        {"a doubt gone",
         [](QList<OrderDoubts::Doubt>& doubts) {
             doubts.removeAt(0);
             return true;
         },
         {"0:delete"}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        OtherConnection other(path);
        ASSERT_TRUE(other.Exec("DELETE FROM touched"));
        ASSERT_TRUE(OrderDoubtsFile::Change(change.change).written);
        QStringList touched;
        for (const QVariantList& row : other.Rows("SELECT entry, how FROM touched"))
            touched << QString::number(entries.indexOf(row[0].toString())) + ":" + row[1].toString();
        EXPECT_EQ(touched, change.touched);
    }
    OtherConnection other(path);
    EXPECT_EQ(other.Rows("SELECT entry FROM doubts WHERE userName = 'bergmann.nord'").size(), 1);
}

// The mark file of a program that has ended (killed: the file stays behind) is removed where it is
// met: by the question whether that program runs, and at a login, whether or not an entry names
// it. The mark file of a program that runs stays.
TEST_F(OrderDoubtsFileTest, AnEndedProgramsMarkFileIsRemovedWhereItIsMet)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    // A lock file as a killed program leaves it: made by this process, then naming a process that
    // was killed.
    QProcess killed;
    killed.start("sleep", {"60"});
    ASSERT_TRUE(killed.waitForStarted(30000));
    const qint64 killedPid = killed.processId();
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(30000)) << "the program hung";
    const auto leaveBehind = [&](const QString& mark) {
        const QString file = OrderDoubtsFile::MarkFile(path, mark);
        QByteArray bytes;
        {
            QLockFile lock(file);
            EXPECT_TRUE(lock.tryLock(0));
            QFile f(file);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            bytes = f.readAll();
        }
        QList<QByteArray> lines = bytes.split('\n');
        lines[0] = QByteArray::number(killedPid);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join('\n'));
        return file;
    };
    const QString unnamed = leaveBehind("ended-and-named-nowhere");
    QLockFile running(OrderDoubtsFile::MarkFile(path, "running"));
    ASSERT_TRUE(running.tryLock(0));

    OrderDoubtsFile::Open(service, "bergmann", path);
    EXPECT_FALSE(QFileInfo::exists(unnamed)) << "removed at the login";
    EXPECT_TRUE(QFileInfo::exists(OrderDoubtsFile::MarkFile(path, "running")));
    EXPECT_TRUE(QFileInfo::exists(OrderDoubtsFile::MarkFile(path, OrderDoubtsFile::Mark())))
        << "this program's own";

    const QString asked = leaveBehind("ended-and-asked");
    EXPECT_TRUE(OrderDoubtsFile::Runs("running"));
    EXPECT_TRUE(QFileInfo::exists(OrderDoubtsFile::MarkFile(path, "running")));
    EXPECT_FALSE(OrderDoubtsFile::Runs("ended-and-asked"));
    EXPECT_FALSE(QFileInfo::exists(asked)) << "removed when asked";
}

// A settling read that leaves an owed step open again sends nothing more for the action the user
// asked for, though the state read would take it: the in-house seller's delivery date after a
// release whose new files were lost again.
TEST_F(OrderDoubtsFileTest, ASettlementThatLeavesAnOwedStepOpenSendsNothingMoreForTheAction)
{
    NewProgram("harbor");
    QString harborCustomer;
    local->WithData(
        [&](FakeData& d) { harborCustomer = d.Find(d.orders, "Number", "4710")->Get("CustomerID"); });
    const QString id = CopyOrder(harborCustomer);
    local->WithData([&](FakeData& d) { d.Find(d.orders, "OrderID", id)->Set("NewFiles", ""); });
    const LookupAnswer<OrderPtr> read = WebServices::OrderService()->GetOrderByID(id);
    ASSERT_FALSE(read.Failed());
    const OrderPtr order = read.Value();
    OrderDoubts::Doubt release = ReleaseOf(id, harborCustomer);
    release.owed = {{"NewFiles", "1"}};
    release.mail.reset();
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(release));
    ASSERT_TRUE(OrderDoubts::Allows(*order, OrderDoubts::Action::DeliveryDate) ||
                order->Status() == QLatin1String("NEW"));

    FakeInjection lost = FakeInjection::AnswerLost();
    lost.action = "UpdateOrder";
    lost.paramName = "propertyName";
    lost.paramValue = "NewFiles";
    lost.times = 1;
    Service().Inject(lost);
    FakeInjection unreadable = FakeInjection::HttpError(503);
    unreadable.action = "GetOrderByID";
    unreadable.skip = 1; // the settling read passes, the read after the lost answer fails
    Service().Inject(unreadable);
    const OrderDoubts::Decision decision =
        OrderDoubts::BeforeAction(*order, OrderDoubts::Action::DeliveryDate);
    Service().ClearInjections();
    ASSERT_TRUE(decision.settled.has_value());
    EXPECT_TRUE(decision.settled->Held());
    EXPECT_EQ(order->Status(), "INPROCESS") << "read as released";
    EXPECT_TRUE(OrderDoubts::Allows(*order, OrderDoubts::Action::DeliveryDate)) << "the state takes a date";
    EXPECT_FALSE(decision.go) << "but the new files are not known to be held";
    EXPECT_EQ(
        decision.told.text,
        "The job was read again, but whether the service holds what its last change still owed is not "
        "known, so nothing was sent for this. Only what its last change still owed was sent: New files.\n"
        "Error: the connection to '127.0.0.1' broke off before its answer came.\n"
        "The job was released, but whether the service stored these values is not known: New files. They "
        "are sent when the job is next read, unless the service holds them.")
        << decision.told.text.toStdString();
    EXPECT_EQ(UpdatesSent(id), QStringList{"NewFiles=1"}) << "nothing but the owed step";
    EXPECT_EQ(EntriesOf(id).size(), 1) << "still owed";
}

} // namespace
