#include "orders/OrderDoubtsFile.h"
#include "model/Customers.h"
#include "model/ModelGlobals.h"
#include "orders/OrderDoubts.h"
#include "platform/SavingFile.h"
#include "services/WebServices.h"
#include "services/wsOrderService.h"
#include "services/wsUserService.h"
#include "support/FakeMessageDialog.h"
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
#include <QRegularExpression>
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

} // namespace
