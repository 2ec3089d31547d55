#include "orders/NewOrderSending.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"
#include "orders/ReleaseSequence.h"
#include "support/EndAtTheGate.h"
#include "support/HeldCalls.h"
#include "support/LockedEntry.h"
#include "support/OrderDoubtsFixture.h"
#include "support/QStringPrinter.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

// A change's whole plan is in the record before its first call. A run broken off at any call (the
// program's end, a kill) is decided at the next start by the plan's commit point: held, what
// follows it goes once, the mail too; not held, what the plan sent ahead of it is sent back, and
// the user is told which job was not released.
namespace {

class PlanAheadOfCalls : public OrderDoubtsFixture {
  protected:
    QList<OrderDoubts::Doubt> Held() { return OrderDoubtsFile::Read().doubts; }

    // The release as the order page sends it: the express flag and the delivery date changed.
    struct Release {
        QList<ReleaseSequence::Step> steps;
        SellerMail::Letter mail;
        QString expressBefore, deliverBefore;
    };
    Release ReleaseOf(const OrderPtr& page)
    {
        Release r;
        r.expressBefore = page->FieldSentAs("Express")->Text();
        r.deliverBefore = page->FieldSentAs("RequestedDeliver")->Text();
        const QString express = r.expressBefore.compare("t", Qt::CaseInsensitive) == 0 ? "f" : "t";
        r.steps = {
            {"Express", express, r.expressBefore},
            {"RequestedDeliver", "20261230160000", r.deliverBefore},
            {"ProductionRelease", "20261217090000", page->FieldSentAs("ProductionRelease")->Text()},
            {"ProductionReleaseBy", kBergmannUser, page->FieldSentAs("ProductionReleaseBy")->Text()},
            {"Sighted", "20261217090000", {}, false},
            {"SightedBy", kBergmannUser, {}, false},
        };
        r.mail = SellerMail::Letter{kSeller, "k.bergmann@bergmann-foto.example", "verkauf@orvenwald.example",
                                    "Vantorel - New Job - " + page->Number()->Text(), "Auftrag\r"};
        return r;
    }

    ReleaseSequence::Outcome Run(const OrderPtr& page, const Release& r)
    {
        return ReleaseSequence::Run(*WebServices::OrderService(), *WebServices::OrderService(), *page,
                                    r.steps, r.mail);
    }

    // Runs the release until the call that `at` matches is out, then ends the program there: the
    // end is asked (a signal, the last window), or the program is killed (the record stays as it was
    // while the call was out). The service takes the call all the same.
    void BreakOffAt(const OrderPtr& page, const Release& r, FakeInjection at, bool kill)
    {
        HeldCalls held;
        const std::shared_ptr<FakeGate> gate = held.NextMatching(Service(), at);
        const QString snapshot = path + QStringLiteral(".at-the-kill");
        QFile::remove(snapshot);
        {
            EndAtTheGate end(gate, [&] {
                if (kill) {
                    EXPECT_TRUE(QFile::copy(path, snapshot)) << "the record as the kill leaves it";
                }
            });
            Run(page, r);
            gate->Open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Service().Answering() == 0; }, 30000))
                << "the service hung";
        }
        if (kill) {
            OrderDoubts::Reset();
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(snapshot, path));
            OrderDoubts::Resume(service, QStringLiteral("bergmann"));
        }
    }
};

TEST_F(PlanAheadOfCalls, AReleaseBrokenOffAtAnyCallIsFinishedOrUndoneOnceAtTheNextStart)
{
    struct Cut {
        const char* what;
        const char* action;
        const char* property; // UpdateOrder's property held; "" for the mail
        bool committed;       // the service holds the release's commit point after the cut
        QStringList sentBack; // sent back at the next start (names), newest first
        QStringList after;    // the steps after the release sent at the next start
        int mailsThen;        // mails sent at the next start
    };
    const Cut cuts[] = {
        {"at Express", "UpdateOrder", "Express", false, {"Express"}, {}, 0},
        {"at RequestedDeliver",
         "UpdateOrder",
         "RequestedDeliver",
         false,
         {"RequestedDeliver", "Express"},
         {},
         0},
        {"at ProductionRelease",
         "UpdateOrder",
         "ProductionRelease",
         false,
         {"RequestedDeliver", "Express"},
         {},
         0},
        {"at ProductionReleaseBy",
         "UpdateOrder",
         "ProductionReleaseBy",
         true,
         {},
         {"Sighted", "SightedBy"},
         1},
        {"at Sighted", "UpdateOrder", "Sighted", true, {}, {"SightedBy"}, 1},
        {"at SightedBy", "UpdateOrder", "SightedBy", true, {}, {}, 1},
        {"at the mail", "SendMail", "", true, {}, {}, 0},
    };
    for (const bool kill : {false, true}) {
        for (const Cut& cut : cuts) {
            SCOPED_TRACE(std::string(kill ? "killed " : "ended ") + cut.what);
            NewProgram("bergmann");
            const QString id = CopyOrder();
            const OrderPtr page = Page(id);
            ASSERT_TRUE(page);
            const Release r = ReleaseOf(page);
            FakeInjection at;
            at.action = cut.action;
            if (*cut.property) {
                at.paramName = "propertyName";
                at.paramValue = cut.property;
            }
            ASSERT_NO_FATAL_FAILURE(BreakOffAt(page, r, at, kill));
            const int mailsBefore = MailsSent().size();
            ASSERT_EQ(Held().size(), 1) << "the plan is in the record";
            EXPECT_TRUE(Held()[0].untold) << "the user never saw its end";

            messages.shown.clear();
            NewProgram("bergmann");
            ASSERT_NO_FATAL_FAILURE(ReadList());
            const QStringList sent = UpdatesSent(id);
            QStringList expected;
            for (const QString& name : cut.sentBack)
                expected << name + "=" + (name == "Express" ? r.expressBefore : r.deliverBefore);
            for (const QString& name : cut.after)
                expected << name + "=" + (name == "Sighted" ? "20261217090000" : kBergmannUser);
            EXPECT_EQ(sent, expected);
            EXPECT_EQ(MailsSent().size(), cut.mailsThen);
            EXPECT_EQ(mailsBefore + MailsSent().size(), cut.committed ? 1 : 0) << "one mail for a release";
            EXPECT_TRUE(Held().isEmpty()) << "nothing left of the plan";
            const OrderPtr now = Page(id);
            ASSERT_TRUE(now);
            if (cut.committed) {
                EXPECT_EQ(now->FieldSentAs("SightedBy")->Text().toLower(), kBergmannUser.toLower());
            } else {
                EXPECT_EQ(now->FieldSentAs("Express")->Text(), r.expressBefore) << "sent back";
                EXPECT_EQ(now->FieldSentAs("RequestedDeliver")->Text(), r.deliverBefore) << "sent back";
                EXPECT_TRUE(Told().contains("wurde nicht freigegeben")) << Told().toStdString();
                EXPECT_TRUE(Told().contains(page->Number()->Text())) << "the job is named";
            }
            if (QLatin1String(cut.action) == QLatin1String("SendMail")) {
                EXPECT_TRUE(Told().contains("ob die Mail an den Verkäufer gesendet wurde, ist nicht bekannt"))
                    << Told().toStdString();
                EXPECT_TRUE(Told().contains(page->Number()->Text())) << "the job is named";
            } else if (cut.committed) {
                EXPECT_EQ(Told(), QString()) << "the release went through";
            }
            // Another start sends nothing more.
            NewProgram("bergmann");
            ASSERT_NO_FATAL_FAILURE(ReadList());
            EXPECT_EQ(UpdatesSent(id), QStringList());
            EXPECT_EQ(MailsSent(), QStringList());
        }
    }
}

// A cancel broken off while its time is out: the time is its commit point. Held, its user follows
// once at the next start; not held (the service dropped the call), the user is told that the job
// was not cancelled.
TEST_F(PlanAheadOfCalls, ACancelBrokenOffAtItsTimeIsFinishedOrToldAtTheNextStart)
{
    for (const bool stored : {true, false}) {
        SCOPED_TRACE(stored ? "the service stored the time" : "the service dropped the call");
        NewProgram("bergmann");
        const QString id = CopyOrder();
        const OrderPtr page = Page(id);
        ASSERT_TRUE(page);
        HeldCalls held;
        FakeInjection at = stored ? FakeInjection() : FakeInjection::Drop();
        at.action = "UpdateOrder";
        at.paramName = "propertyName";
        at.paramValue = "Storno";
        const std::shared_ptr<FakeGate> gate = held.NextMatching(Service(), at);
        {
            EndAtTheGate end(gate);
            page->Storno();
            gate->Open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Service().Answering() == 0; }, 30000))
                << "the service hung";
        }
        EXPECT_EQ(UpdatesSent(id).size(), 1) << "nothing after the end was asked";

        messages.shown.clear();
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        const OrderPtr now = Page(id);
        ASSERT_TRUE(now);
        if (stored) {
            EXPECT_EQ(UpdatesSent(id), QStringList({"StornoBy=" + kBergmannUser}));
            EXPECT_EQ(now->FieldSentAs("StornoBy")->Text().toLower(), kBergmannUser.toLower());
            EXPECT_EQ(Told(), QString());
        } else {
            EXPECT_EQ(UpdatesSent(id), QStringList());
            EXPECT_TRUE(Told().contains("wurde nicht ausgeführt")) << Told().toStdString();
            EXPECT_TRUE(Told().contains(page->Number()->Text())) << "the job is named";
        }
        EXPECT_TRUE(Held().isEmpty());
    }
}

// The release's last step is stored but its answer lost, the order cannot be read after it, and
// another program holds the record while the release ends: the plan was in the record before the
// first call, so nothing of it is lost, and the next read finishes it once (the mail included).
TEST_F(PlanAheadOfCalls, ALostReleaseWhoseRecordIsBusyAtItsEndIsStillFinishedOnce)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    const OrderPtr page = Page(id);
    ASSERT_TRUE(page);
    const Release r = ReleaseOf(page);
    FakeInjection lost = FakeInjection::AnswerLost();
    lost.action = "UpdateOrder";
    lost.paramName = "propertyName";
    lost.paramValue = "ProductionReleaseBy";
    Service().Inject(lost);
    HeldCalls held;
    const std::shared_ptr<FakeGate> gate =
        held.Next(Service(), "GetOrderByID", FakeInjection::HttpError(503));
    ReleaseSequence::Outcome outcome;
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "another-program");
        holder.setDatabaseName(path);
        ASSERT_TRUE(holder.open());
        QSqlQuery hold(holder);
        bool holding = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (gate->Held() > 0 && !holding) {
                holding = hold.exec("BEGIN IMMEDIATE");
                gate->Open();
            }
        });
        poll.start(5);
        outcome = Run(page, r);
        poll.stop();
        EXPECT_TRUE(holding) << "the record was held while the release ended";
        hold.exec("ROLLBACK");
        hold.finish();
        holder.close();
    }
    QSqlDatabase::removeDatabase("another-program");
    EXPECT_TRUE(outcome.unknown);
    EXPECT_TRUE(MailsSent().isEmpty());
    Service().ClearInjections();
    Service().ClearLog();

    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(UpdatesSent(id), QStringList({"Sighted=20261217090000", "SightedBy=" + kBergmannUser}));
    EXPECT_EQ(MailsSent().size(), 1) << "the seller is mailed once";
    EXPECT_TRUE(Held().isEmpty());
}

// A record that cannot be read (garbled) in a folder that cannot be written: a change sends
// nothing, and the words name the record, never the service; the notice at the login says that
// nothing is sent while it cannot be read.
TEST_F(PlanAheadOfCalls, AGarbledRecordThatCannotBeSetAsideIsNamedNotTheService)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    OrderDoubts::Reset();
    {
        QFile garbled(path);
        ASSERT_TRUE(garbled.open(QIODevice::WriteOnly | QIODevice::Truncate));
        garbled.write(QByteArray(4096, '\x5a'));
    }
    LockedEntry locked(QFileInfo(path).path());
    if (!locked.Ready())
        GTEST_SKIP() << "the record's folder cannot be made unwritable here";
    messages.shown.clear();
    NewProgram("bergmann");
    const OrderPtr page = Page(id);
    ASSERT_TRUE(page);
    QCoreApplication::processEvents();
    EXPECT_TRUE(
        Told().contains("wird keine Änderung eines Auftrags und keine Mail an den Verkäufer gesendet"))
        << Told().toStdString();
    Service().ClearLog();
    const OrderDoubts::Decision decision = OrderDoubts::BeforeAction(*page, OrderDoubts::Action::Release);
    EXPECT_FALSE(decision.go) << "the record that would settle the job cannot be read";
    EXPECT_TRUE(decision.told.text.contains("lässt sich nicht lesen")) << decision.told.text.toStdString();
    EXPECT_FALSE(decision.told.text.contains("vom Dienst")) << decision.told.text.toStdString();
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty()) << "nothing sent";
    EXPECT_TRUE(Requests("GetOrderByID").isEmpty()) << "the service is not asked";
    OrderDoubts::Reset();
}

// A new job whose CreateOrder is out when the program's end is asked: the call is its commit point.
// The next start's whole list decides: made, the user is told once that the job was made and what is
// left to do; not made (the service dropped the call), that it was not made. It is never sent twice.
TEST_F(PlanAheadOfCalls, ANewJobBrokenOffAtItsCreateOrderIsToldOnceAtTheNextStart)
{
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "the service made it" : "the service dropped the call");
        NewProgram("bergmann");
        auto job = std::make_shared<Order>();
        job->CustomerID()->SetValue(kBergmann);
        job->Name()->SetValue(made ? "Neue Kollektion" : "Verworfene Kollektion");
        job->CreatedByID()->SetValue(kBergmannUser);
        HeldCalls held;
        const std::shared_ptr<FakeGate> gate =
            held.Next(Service(), "CreateOrder", made ? FakeInjection() : FakeInjection::Drop());
        {
            EndAtTheGate end(gate);
            const auto service = WebServices::OrderService();
            NewOrderSending::Send(
                *job, [&] { return service->CreateOrder(job); }, [&] { return service->LastOutcome(); });
            gate->Open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Service().Answering() == 0; }, 30000))
                << "the service hung";
        }
        ASSERT_EQ(Held().size(), 1) << "the plan is in the record";

        messages.shown.clear();
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        if (made) {
            EXPECT_TRUE(Told().contains("wurde angelegt")) << Told().toStdString();
            EXPECT_TRUE(Told().contains("Neue Kollektion")) << "the job is named";
        } else {
            EXPECT_TRUE(Told().contains("„Verworfene Kollektion“ wurde nicht angelegt"))
                << Told().toStdString();
        }
        EXPECT_TRUE(Held().isEmpty());
        EXPECT_FALSE(NewOrderSending::Open(*job));
        EXPECT_EQ(NewOrderSending::BeforeSending(*job).held, NewOrderSending::Held::None);
        EXPECT_TRUE(Requests("CreateOrder").isEmpty()) << "never sent again";
        messages.shown.clear();
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_EQ(Told(), QString()) << "told once";
    }
}

// A plan's mark of its call on its way stands for that call's own check of the record, and for no
// other: a call of another job that follows, with the record no longer writable, is not sent.
TEST_F(PlanAheadOfCalls, AMarkOnItsWayStandsForItsOwnCallOnly)
{
    NewProgram("bergmann");
    const QString marked = CopyOrder();
    const QString other = CopyOrder();
    OrderDoubts::Doubt plan;
    plan.kind = OrderDoubts::Kind::Update;
    plan.orderID = marked;
    plan.customerID = kBergmann;
    plan.decisive = {{"Info", "eilig"}};
    const OrderDoubts::Begun begun = OrderDoubts::Begin(plan);
    ASSERT_TRUE(begun.Kept());
    ASSERT_FALSE(OrderDoubts::OnItsWay(begun.entry, "Info")); // and then its call never went
    LockedEntry locked(path);
    if (!locked.Ready())
        GTEST_SKIP() << "the record cannot be made unwritable here";
    EXPECT_FALSE(WebServices::OrderService()->UpdateOrder(other, "Info", "eilig"));
    EXPECT_EQ(WebServices::OrderService()->LastOutcome().heldBack, CallOutcome::HeldBack::RecordNotWritable);
    EXPECT_TRUE(Requests("UpdateOrder").isEmpty()) << "sent though the record could not keep it";
    OrderDoubts::Reset();
}

} // namespace
