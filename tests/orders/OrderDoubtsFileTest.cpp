#include "orders/OrderDoubtsFile.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "orders/OrderDoubts.h"
#include "platform/SavingFile.h"
#include "services/WebServices.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "support/FakeMessageDialog.h"
#include "support/LockedEntry.h"
#include "support/PrivateHome.h"
#include "support/QStringPrinter.h"
#include "support/wsServiceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

// The doubts of orders kept in the user's profile, with real files in a private home and the
// real clients against the local service: what one run leaves open, a new run of the same user
// with the same service settles at its first read, once; a settled doubt is gone from the file at
// once; another user's or another service's doubts wait in the file for their own run; a file
// that cannot be read is set aside and told once, and the doubts go on being kept.
namespace {

class OrderDoubtsFileTest : public wsServiceFixture {
  protected:
    void SetUp() override
    {
        wsServiceFixture::SetUp();
        ASSERT_TRUE(home.isValid());
        WebServices::SetUserService(std::make_shared<wsUserService>());
        WebServices::SetOrderService(std::make_shared<wsOrderService>());
        service = WebServices::WebServiceBaseURL();
        path = OrderDoubtsFile::DefaultPath();
        ASSERT_TRUE(path.startsWith(home.path())) << path.toStdString();
    }
    void TearDown() override
    {
        OrderDoubts::Reset(); // this program ends while its profile is still there
        WebServices::SetUserService(nullptr);
        WebServices::SetOrderService(nullptr);
        wsServiceFixture::TearDown();
    }

    // The program ends (nothing is written then) and a new one logs in as the user with the
    // service at that address.
    void NewProgram(const QString& user, const QString& address = {})
    {
        OrderDoubts::Reset();
        Globals::Customers()->Clear();
        const QString userID = WebServices::UserService()->Login(user, kPassword);
        OrderDoubts::Resume(address.isEmpty() ? service : address, user);
        ASSERT_TRUE(Globals::Customers()->LoadCustomersByUserID(userID)) << user.toStdString();
        Service().ClearLog();
    }

    // A copy of the sample order 4701 (new) for the customer, under its own number and ID.
    QString CopyOrder(const QString& customerID = kBergmann)
    {
        QString id;
        local->WithData([&](FakeData& d) {
            FakeRecord copy = *d.Find(d.orders, "Number", "4701");
            id = FakeData::NewGuid();
            copy.Set("OrderID", id);
            copy.Set("Number", QString::number(++number));
            copy.Set("CustomerID", customerID);
            d.orders.append(copy);
        });
        return id;
    }

    // The change reached the service, and its answer was lost: the service holds the values,
    // and the order's doubt is kept.
    void LeaveOpen(const OrderDoubts::Doubt& doubt)
    {
        for (const OrderDoubts::Update& update : doubt.decisive)
            ASSERT_TRUE(WebServices::OrderService()->UpdateOrder(doubt.orderID, update.name, update.value));
        OrderDoubts::Add(doubt);
        Service().ClearLog();
    }

    static OrderDoubts::Doubt ReleaseOf(const QString& orderID, const QString& customerID = kBergmann)
    {
        OrderDoubts::Doubt doubt;
        doubt.kind = OrderDoubts::Kind::Release;
        doubt.orderID = orderID;
        doubt.customerID = customerID;
        doubt.decisive = {{"ProductionReleaseBy", kBergmannUser}};
        doubt.owed = {{"Sighted", "20261216071000"}, {"SightedBy", kBergmannUser}};
        doubt.mail =
            SellerMail::Letter{kSeller, "k.bergmann@bergmann-foto.example", "verkauf@orvenwald.example",
                               "Vantorel - New Job - BFG - " + orderID, "Auftrag\rÄnderung \"eilig\"\r"};
        return doubt;
    }

    // The updates sent for the order, as name=value, in order.
    QStringList UpdatesSent(const QString& orderID)
    {
        QStringList out;
        for (const FakeLogEntry& e : Requests("UpdateOrder"))
            if (Param(e, "orderID").compare(orderID, Qt::CaseInsensitive) == 0)
                out << Param(e, "propertyName") + "=" + Param(e, "propertyValue");
        return out;
    }
    // The subjects of the mails sent, in order.
    QStringList MailsSent()
    {
        QStringList out;
        for (const FakeLogEntry& e : Requests("SendMail"))
            out << Param(e, "subject");
        return out;
    }
    static QString Param(const FakeLogEntry& entry, const QString& name)
    {
        const auto m = QRegularExpression(QStringLiteral("<(?:\\w+:)?%1\\b[^>]*>([^<]*)<").arg(name))
                           .match(QString::fromUtf8(entry.body));
        return m.captured(1).replace("&quot;", "\"").replace("&amp;", "&");
    }

    // The user's whole job list, as the main window reads it after the login.
    void ReadList(const QString& customerID = kBergmann)
    {
        bool loaded = false;
        WebServices::OrderService()->GetOrdersByCustomerID(customerID, &loaded);
        ASSERT_TRUE(loaded);
        QCoreApplication::processEvents(); // what a settlement tells comes after the read
    }

    QByteArray FileBytes() const
    {
        SavingFile::Wait(path, 30000);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The record's entries as the file holds them, and the file written as another program writes it.
    QJsonArray Entries() { return QJsonDocument::fromJson(FileBytes()).object().value("Doubts").toArray(); }
    void WriteEntries(const QJsonArray& entries)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(QJsonObject{{"Doubts", entries}}).toJson());
    }
    // The entries of the order, as the file holds them.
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

    static inline const QString kSeller = QStringLiteral("5e11e400-0000-4000-8000-0000000000aa");
    static inline const QString kNord = QStringLiteral("7a1c2d3e-4f50-4617-8a9b-0c1d2e3f4a5b");
    PrivateHome home;
    FakeMessageDialog messages;
    QString service;
    QString path;
    int number = 4790;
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
    EXPECT_FALSE(FileBytes().contains(kPassword.toUtf8())) << "no password in the file";

    // Settled: the file no longer holds them, whatever ends the program now.
    NewProgram("bergmann");
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
    EXPECT_TRUE(Requests("SendMail").isEmpty());
}

// However the read that settles a doubt ends, the file follows at once: a doubt the service holds
// or does not hold is gone from it; one whose read failed stays for the next run, which settles it.
TEST_F(OrderDoubtsFileTest, TheFileFollowsEachSettlementAtOnce)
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
    // Reads that show the other doubts' orders, and the own doubt settled and gone from the file.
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

// What a run does not read of the file (another user's entries, an entry of a kind that a newer
// version keeps) goes back into it as it was at every write; an unread entry of the user's own gives
// way for good to a newer change of its order.
TEST_F(OrderDoubtsFileTest, EntriesARunDoesNotReadAreWrittenBackAsTheyWere)
{
    const QString newer = CopyOrder();
    const QJsonArray unread{
        QJsonObject{{"Service", service},
                    {"User", "bergmann.nord"},
                    {"Kind", "Release"},
                    {"OrderID", CopyOrder(kNord)},
                    {"Note", "kept as it is"}},
        QJsonObject{
            {"Service", service}, {"User", "bergmann"}, {"Kind", "Reprint"}, {"OrderID", CopyOrder()}},
        QJsonObject{{"Service", service}, {"User", "bergmann"}, {"Kind", "Reprint"}, {"OrderID", newer}},
    };
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"Doubts", unread}}).toJson());
    }
    const auto entries = [&] {
        return QJsonDocument::fromJson(FileBytes()).object().value("Doubts").toArray();
    };

    NewProgram("bergmann");
    QCoreApplication::processEvents();
    EXPECT_TRUE(messages.shown.isEmpty()) << "the file is readable";
    for (const QJsonValue& entry : unread)
        EXPECT_FALSE(OrderDoubts::Open(entry.toObject().value("OrderID").toString()));
    const OrderDoubts::Doubt own = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(own));
    for (const QJsonValue& entry : unread)
        EXPECT_TRUE(entries().contains(entry)) << QJsonDocument(entry.toObject()).toJson().toStdString();
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(MailsSent(), QStringList{own.mail->subject});
    EXPECT_EQ(entries(), unread) << "the settled doubt gone, the rest as it was";

    // A change of the order that the unread entry names, settled: both are gone.
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(ReleaseOf(newer)));
    EXPECT_FALSE(entries().contains(unread[2]));
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(entries(), QJsonArray({unread[0], unread[1]}));
}

// A doubts file that cannot be read keeps no run from starting: it is moved aside as it is, the
// user is told once the login's wait is over, and the doubts of this run are kept in a new file.
TEST_F(OrderDoubtsFileTest, AFileThatCannotBeReadIsSetAsideAndToldOnce)
{
    const QString told = QStringLiteral(
        "Die Liste der Aufträge, deren letzte Änderung noch nicht als gespeichert bekannt ist, ließ sich "
        "nicht lesen und wurde beiseitegelegt. Was diese Änderungen noch schuldig sind, wird nicht von "
        "selbst nachgeholt: Bitte prüfen Sie die zuletzt geänderten Aufträge.");
    const struct {
        const char* what;
        QByteArray bytes; // empty: a folder in the file's place
    } files[] = {
        {"not JSON", "{\"Doubts\": [ {\"Kind\": \"Release\", "},
        {"JSON but no object", "[{\"Kind\": \"Release\"}]"},
        {"entries that are no list", "{\"Doubts\": \"Release\"}"},
        {"a folder", {}},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.what);
        OrderDoubts::Reset();
        QDir(QFileInfo(path).path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        if (file.bytes.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            QFile f(path);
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
            EXPECT_TRUE(QFileInfo(path + ".bad").isDir());
        } else {
            QFile aside(path + ".bad");
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << "kept for the user";
            EXPECT_EQ(aside.readAll(), file.bytes);
        }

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

// Two programs on one profile share its record: a doubt that the other program settled is not
// settled again from what this one read at its login; one that a running program settles now is
// left to it, and taken over once that program has ended; a doubt this program keeps goes into the
// record beside the other program's, whose owed mail is then sent once.
TEST_F(OrderDoubtsFileTest, TwoProgramsOnOneProfileSettleEachDoubtOnceAndDropNoneOfTheOthers)
{
    // 1. Left open here, settled by the other program: its entry is gone from the file.
    NewProgram("bergmann");
    const OrderDoubts::Doubt settledThere = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(settledThere));
    ASSERT_EQ(EntriesOf(settledThere.orderID).size(), 1);
    WriteEntries({});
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
    WriteEntries({EntryOfAnother(claimed, otherMark, false, Sighting())});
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

    // 3. The other program keeps a doubt; this one keeps its own after it: both are in the file.
    const OrderDoubts::Doubt theirs = ReleaseOf(CopyOrder());
    ASSERT_TRUE(
        WebServices::OrderService()->UpdateOrder(theirs.orderID, "ProductionReleaseBy", kBergmannUser));
    WriteEntries({EntryOfAnother(theirs)});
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
    // release as a version without entry IDs left it.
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
    QStringList ids;
    for (const auto& l : left) {
        const OrderDoubts::Doubt release = ReleaseOf(CopyOrder());
        ASSERT_TRUE(
            WebServices::OrderService()->UpdateOrder(release.orderID, "ProductionReleaseBy", kBergmannUser));
        QJsonObject entry = EntryOfAnother(release, QStringLiteral("5c0d-ended-program"), l.held, l.owed);
        if (!l.withID) {
            entry.remove("Entry");
            entry.remove("Claim");
        }
        entries.append(entry);
        ids << release.orderID;
    }
    WriteEntries(entries);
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
    OrderDoubts::KeepUnknown(*settled.copy, {"RequestedDeliver", "20261230160000"});
    EXPECT_EQ(EntriesOf(release.orderID).size(), 2);
    Service().ClearLog();
    NewProgram("bergmann");
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(MailsSent(), QStringList{release.mail->subject}) << "the older change's mail, once";
    EXPECT_TRUE(EntriesOf(release.orderID).isEmpty());
}

// A record that cannot be written is told once, saying that what the last changes owe does not
// outlive the program; this run still settles them. A file that can be neither read nor set aside
// is told so, and stays as it was.
TEST_F(OrderDoubtsFileTest, ARecordThatCannotBeWrittenIsToldOnce)
{
    const QString notWritten = QStringLiteral(
        "Die Liste der Aufträge, deren letzte Änderung noch nicht als gespeichert bekannt ist, ließ sich "
        "nicht "
        "schreiben. Was die letzten Änderungen noch schuldig sind, wird beim nächsten Lesen ihrer Aufträge "
        "gesendet, solange das Programm läuft, geht aber mit dem Ende des Programms verloren: Bitte prüfen "
        "Sie "
        "diese Aufträge nach dem nächsten Start.");
    const QString notMoved =
        QStringLiteral("Die Liste der Aufträge, deren letzte Änderung noch nicht als gespeichert bekannt "
                       "ist, ließ sich weder "
                       "lesen noch beiseitelegen: Sie bleibt, wie sie ist. Was diese Änderungen noch "
                       "schuldig sind, wird nicht "
                       "von selbst nachgeholt, und was die Änderungen von jetzt an schulden, bleibt nur "
                       "erhalten, solange das "
                       "Programm läuft: Bitte prüfen Sie die zuletzt geänderten Aufträge.");
    const struct {
        const char* what;
        QByteArray bytes;  // the file as it is
        bool lockFolder;   // the folder cannot be written (else the file)
        QString toldFirst; // at the login
    } records[] = {
        {"a file that cannot be written", "{\"Doubts\": []}", false, {}},
        {"a folder that cannot be written", "{\"Doubts\": []}", true, {}},
        {"a garbled file in a folder that cannot be written", "{\"Doubts\": [", true, notMoved},
    };
    for (const auto& record : records) {
        SCOPED_TRACE(record.what);
        OrderDoubts::Reset();
        QDir(QFileInfo(path).path()).removeRecursively();
        ASSERT_NO_FATAL_FAILURE(WriteEntries({}));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(record.bytes);
        }
        messages.shown.clear();
        LockedEntry locked(record.lockFolder ? QFileInfo(path).path() : path);
        if (!locked.Ready())
            GTEST_SKIP() << "the file system keeps nothing from being written here";
        NewProgram("bergmann");
        QCoreApplication::processEvents();
        if (record.toldFirst.isEmpty()) {
            EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).text.toStdString();
        } else {
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].text, record.toldFirst);
        }
        messages.shown.clear();

        const OrderDoubts::Doubt first = ReleaseOf(CopyOrder());
        ASSERT_NO_FATAL_FAILURE(LeaveOpen(first));
        const OrderDoubts::Doubt second = ReleaseOf(CopyOrder());
        ASSERT_NO_FATAL_FAILURE(LeaveOpen(second));
        QCoreApplication::processEvents();
        if (record.toldFirst.isEmpty()) {
            ASSERT_EQ(messages.shown.size(), 1) << "told once";
            EXPECT_EQ(messages.shown[0].text, notWritten);
            EXPECT_EQ(messages.shown[0].icon, MessageBoxRequest::Icon::Warning);
        } else {
            EXPECT_TRUE(messages.shown.isEmpty()) << "told once a run";
        }
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), record.bytes) << "the file as it was";
        }
        // This run still settles them, once.
        ASSERT_NO_FATAL_FAILURE(ReadList());
        QStringList mails = MailsSent();
        mails.sort();
        QStringList owed{first.mail->subject, second.mail->subject};
        owed.sort();
        EXPECT_EQ(mails, owed);
        Service().ClearLog();
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_TRUE(MailsSent().isEmpty());
    }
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
