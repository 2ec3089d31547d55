#include "model/CustomDateTime.h"
#include "model/Customer.h"
#include "orders/NewOrderSending.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"
#include "orders/ReleaseSequence.h"
#include "services/wsFileTransferService.h"
#include "support/ChangedElsewhere.h"
#include "support/EndAtTheGate.h"
#include "support/HeldCalls.h"
#include "support/LockedEntry.h"
#include "support/OrderDoubtsFixture.h"
#include "support/QStringPrinter.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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

    // A save of one field (Info) of the job, its plan in the record before its call.
    static OrderDoubts::Begun BeginInfoPlan(const QString& id)
    {
        OrderDoubts::Doubt plan;
        plan.kind = OrderDoubts::Kind::Update;
        plan.orderID = id;
        plan.customerID = kBergmann;
        plan.decisive = {{"Info", "eilig"}};
        return OrderDoubts::Begin(plan);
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

    // Runs the release with the record held by another program from the moment the gated call is
    // out until the release has returned.
    ReleaseSequence::Outcome RunHeldFrom(const OrderPtr& page, const Release& r,
                                         const std::shared_ptr<FakeGate>& gate)
    {
        ReleaseSequence::Outcome outcome;
        {
            QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "another-program");
            holder.setDatabaseName(path);
            EXPECT_TRUE(holder.open());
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
            EXPECT_TRUE(holding) << "the record was held while the release ran";
            hold.exec("ROLLBACK");
            hold.finish();
            holder.close();
        }
        QSqlDatabase::removeDatabase("another-program");
        return outcome;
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
    const ReleaseSequence::Outcome outcome = RunHeldFrom(page, r, gate);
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
    // The record's cause in the user's language, not in its own.
    EXPECT_TRUE(decision.told.text.contains(": nicht lesbar")) << decision.told.text.toStdString();
    EXPECT_FALSE(decision.told.text.contains("not readable")) << decision.told.text.toStdString();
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
    const OrderDoubts::Begun begun = BeginInfoPlan(marked);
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

class ActOnWhatTheServiceHolds : public PlanAheadOfCalls {
  protected:
    static constexpr const char* kOtherRelease = kElsewhereTime;
    static constexpr const char* kOtherDate = kElsewhereDate;

    void Happen(const QString& id, Elsewhere what)
    {
        local->WithData([&](FakeData& d) {
            FakeRecord* o = d.Find(d.orders, "OrderID", id);
            ASSERT_TRUE(o);
            ChangeElsewhere(*o, what, kBergmannUser);
        });
    }
    QString Held(const QString& id, const char* field)
    {
        QString value;
        local->WithData([&](FakeData& d) { value = d.Find(d.orders, "OrderID", id)->Get(field); });
        return value;
    }
};

// A release broken off (ended or killed) before and at its commit point, and the job changed
// elsewhere before the next start: the next start sends nothing that the state read does not take
// (no second mail, no value over another change's), and the user reads what the service holds.
TEST_F(ActOnWhatTheServiceHolds, ARecoveryTakesNoOtherChangeForItsOwn)
{
    struct Cut {
        const char* property;
        bool committed;
    };
    const Cut cuts[] = {{"Express", false},
                        {"RequestedDeliver", false},
                        {"ProductionRelease", false},
                        {"ProductionReleaseBy", true}};
    struct Then {
        Elsewhere what;
        const char* name;
        const char* words; // what the user reads at the next start; "" where the release goes on
    };
    const Then thens[] = {
        {Elsewhere::Release, "released elsewhere", "inzwischen an anderer Stelle freigegeben"},
        {Elsewhere::Cancel, "cancelled elsewhere", "inzwischen an anderer Stelle gelöscht"},
        {Elsewhere::Finish, "finished elsewhere", "inzwischen an anderer Stelle abgeschlossen"},
        {Elsewhere::NewDate, "a new date elsewhere", nullptr},
    };
    for (const bool kill : {false, true})
        for (const Cut& cut : cuts)
            for (const Then& then : thens) {
                SCOPED_TRACE(std::string(kill ? "killed at " : "ended at ") + cut.property + ", then " +
                             then.name);
                NewProgram("bergmann");
                const QString id = CopyOrder();
                const OrderPtr page = Page(id);
                ASSERT_TRUE(page);
                const Release r = ReleaseOf(page);
                FakeInjection at;
                at.action = "UpdateOrder";
                at.paramName = "propertyName";
                at.paramValue = cut.property;
                ASSERT_NO_FATAL_FAILURE(BreakOffAt(page, r, at, kill));
                ASSERT_NO_FATAL_FAILURE(Happen(id, then.what));
                const QString dateThere = Held(id, "StrRequestedDeliver");

                messages.shown.clear();
                NewProgram("bergmann");
                ASSERT_NO_FATAL_FAILURE(ReadList());
                const QStringList sent = UpdatesSent(id);
                if (then.words) {
                    EXPECT_EQ(sent, QStringList()) << "nothing goes to a job another change moved on";
                    EXPECT_EQ(MailsSent(), QStringList()) << "no second mail";
                    EXPECT_TRUE(Told().contains(then.words)) << Told().toStdString();
                    EXPECT_TRUE(Told().contains(page->Number()->Text())) << "the job is named";
                    EXPECT_FALSE(Told().contains("erneut frei")) << Told().toStdString();
                } else if (cut.committed) {
                    // Its own release is held: what follows it goes once, and the other date stays.
                    EXPECT_EQ(sent, QStringList({"Sighted=20261217090000", "SightedBy=" + kBergmannUser}));
                    EXPECT_EQ(MailsSent().size(), 1);
                } else {
                    // Still new: what the service holds as this plan sent it goes back, never over the
                    // other date.
                    for (const QString& s : sent)
                        EXPECT_FALSE(s.startsWith("RequestedDeliver=")) << s.toStdString();
                    EXPECT_EQ(MailsSent(), QStringList());
                    EXPECT_TRUE(Told().contains("wurde nicht freigegeben")) << Told().toStdString();
                }
                if (then.what != Elsewhere::Nothing && then.what != Elsewhere::NewDate) {
                    EXPECT_EQ(Held(id, "StrRequestedDeliver"), dateThere) << "no value over another change's";
                }
                if (then.what == Elsewhere::Release) {
                    EXPECT_EQ(Held(id, "StrProductionRelease"), kOtherRelease);
                    EXPECT_EQ(Held(id, "StrSighted"), kOtherRelease)
                        << "its sighting stays the other release's";
                }
                EXPECT_TRUE(PlanAheadOfCalls::Held().isEmpty()) << "nothing left of the plan";
            }
}

// A cancel whose time the service stored while the program ended or was killed, and the job then
// released elsewhere: the next start does not cancel a job in production.
TEST_F(ActOnWhatTheServiceHolds, ARecoveryDoesNotCancelAJobReleasedElsewhere)
{
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "ended");
        NewProgram("bergmann");
        const QString id = CopyOrder();
        const OrderPtr page = Page(id);
        ASSERT_TRUE(page);
        HeldCalls held;
        FakeInjection at;
        at.action = "UpdateOrder";
        at.paramName = "propertyName";
        at.paramValue = "Storno";
        const std::shared_ptr<FakeGate> gate = held.NextMatching(Service(), at);
        const QString snapshot = path + QStringLiteral(".at-the-kill");
        QFile::remove(snapshot);
        {
            EndAtTheGate end(gate, [&] {
                if (kill) {
                    EXPECT_TRUE(QFile::copy(path, snapshot));
                }
            });
            page->Storno();
            gate->Open();
            ASSERT_TRUE(QTest::qWaitFor([&] { return Service().Answering() == 0; }, 30000))
                << "the service hung";
        }
        if (kill) {
            OrderDoubts::Reset();
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(snapshot, path));
        }
        local->WithData([&](FakeData& d) {
            FakeRecord* o = d.Find(d.orders, "OrderID", id);
            o->Set("StrProductionRelease", kOtherRelease);
            o->Set("ProductionReleaseByID", kBergmannUser);
        });
        messages.shown.clear();
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_EQ(UpdatesSent(id), QStringList()) << "no StornoBy to a job in production";
        EXPECT_TRUE(Held(id, "StornoByID").isEmpty() || !Order::IsSetReference(Held(id, "StornoByID")));
        EXPECT_TRUE(Told().contains("inzwischen an anderer Stelle freigegeben")) << Told().toStdString();
        EXPECT_TRUE(PlanAheadOfCalls::Held().isEmpty());
    }
}

// A page or a list row read before another program changed the job: every change reads the job
// first and sends nothing that the state read does not take; the order then shows what was read.
TEST_F(ActOnWhatTheServiceHolds, AStalePageOrRowSendsNothingTheJobNoLongerTakes)
{
    struct Row {
        const char* what;
        Elsewhere elsewhere;
        std::function<bool(Order&)> press; // true: the change went on
        const char* words;
    };
    const Row rows[] = {
        {"Bestellen after a release elsewhere", Elsewhere::Release,
         [](Order& o) { return OrderDoubts::BeforeAction(o, OrderDoubts::Action::Release).go; },
         "bereits als freigegeben"},
        {"Löschen after a release elsewhere", Elsewhere::Release, [](Order& o) { return bool(o.Storno()); },
         "in Bearbeitung"},
        {"Löschen after a cancel elsewhere", Elsewhere::Cancel, [](Order& o) { return bool(o.Storno()); },
         "bereits als gelöscht"},
        {"a new date after a cancel elsewhere", Elsewhere::Cancel,
         [](Order& o) { return OrderDoubts::BeforeAction(o, OrderDoubts::Action::DeliveryDate).go; },
         "gelöscht"},
        {"Ändern after a release elsewhere", Elsewhere::Release,
         [](Order& o) { return OrderDoubts::BeforeAction(o, OrderDoubts::Action::Edit, {"Info"}).go; },
         "freigegeben"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        NewProgram("bergmann");
        const QString id = CopyOrder();
        const OrderPtr page = Page(id);
        ASSERT_TRUE(page);
        ASSERT_NO_FATAL_FAILURE(Happen(id, row.elsewhere));
        Service().ClearLog();
        messages.shown.clear();
        const bool went = row.press(*page);
        EXPECT_FALSE(went);
        EXPECT_EQ(Requests("GetOrderByID").size(), 1) << "the job is read first";
        EXPECT_EQ(UpdatesSent(id), QStringList()) << "nothing sent";
        EXPECT_EQ(MailsSent(), QStringList());
        EXPECT_NE(page->Status(), QStringLiteral("NEW")) << "the order shows what was read";
    }
}

// A save of a field that another program changed since the page read it sends nothing; a field
// only the other change touched is no reason to hold the save back.
TEST_F(ActOnWhatTheServiceHolds, ASaveHoldsBackOnlyWhereItsOwnFieldChangedElsewhere)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    const OrderPtr page = Page(id);
    ASSERT_TRUE(page);
    local->WithData([&](FakeData& d) { d.Find(d.orders, "OrderID", id)->Set("Info", "von woanders"); });
    Service().ClearLog();
    const OrderDoubts::Decision info = OrderDoubts::BeforeAction(*page, OrderDoubts::Action::Edit, {"Info"});
    EXPECT_FALSE(info.go);
    EXPECT_TRUE(info.told.text.contains("an anderer Stelle geändert")) << info.told.text.toStdString();
    EXPECT_EQ(page->Info()->Text(), "von woanders") << "the order shows what was read";

    const OrderPtr again = Page(id);
    local->WithData([&](FakeData& d) { d.Find(d.orders, "OrderID", id)->Set("Info", "noch einmal"); });
    const OrderDoubts::Decision name = OrderDoubts::BeforeAction(*again, OrderDoubts::Action::Edit, {"Name"});
    EXPECT_TRUE(name.go) << name.told.text.toStdString();
    EXPECT_EQ(again->Info()->Text(), "noch einmal") << "taken over, never sent back";
}

// The record held by another program from the moment the gated call is out: the release's next
// mark waits its bound and stops the run while the program goes on.
class RecordStopsARun : public PlanAheadOfCalls {
  protected:
    ReleaseSequence::Outcome RunHeldFrom(const OrderPtr& page, const Release& r, const QString& property)
    {
        HeldCalls held;
        FakeInjection at;
        at.action = "UpdateOrder";
        at.paramName = "propertyName";
        at.paramValue = property;
        return PlanAheadOfCalls::RunHeldFrom(page, r, held.NextMatching(Service(), at));
    }
    QString Stored(const QString& id, const char* field)
    {
        QString value;
        local->WithData([&](FakeData& d) { value = d.Find(d.orders, "OrderID", id)->Get(field); });
        return value;
    }
};

// Stopped before its commit point: the words say what went and what the service keeps, never that
// nothing was sent; the next read takes it back without telling that the program was ended.
TEST_F(RecordStopsARun, ARunStoppedBeforeItsCommitPointSaysWhatWentAndIsUndoneAtTheNextRead)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    const OrderPtr page = Page(id);
    ASSERT_TRUE(page);
    const Release r = ReleaseOf(page);
    messages.shown.clear();
    ReleaseSequence::Outcome outcome = RunHeldFrom(page, r, "RequestedDeliver");
    EXPECT_FALSE(outcome.released);
    EXPECT_EQ(UpdatesSent(id),
              QStringList({"Express=" + r.steps[0].value, "RequestedDeliver=20261230160000"}));
    const OrderHeld::Reading reading =
        ReleaseSequence::ShowHeld(*page, *WebServices::OrderService(), r.steps, outcome);
    const QString words = ReleaseSequence::Message(outcome, {}, FailureMessage::Step::Release,
                                                   reading ? std::nullopt : std::optional(reading.outcome))
                              .text;
    EXPECT_FALSE(words.contains("Es wurde nichts gesendet")) << words.toStdString();
    EXPECT_TRUE(words.contains("Bereits gesendet")) << words.toStdString();
    EXPECT_TRUE(words.contains("Liefertermin") || words.contains("Lieferung")) << words.toStdString();

    ASSERT_TRUE(Page(id));
    QCoreApplication::processEvents();
    EXPECT_EQ(UpdatesSent(id).mid(2),
              QStringList({"RequestedDeliver=" + r.deliverBefore, "Express=" + r.expressBefore}))
        << "taken back at the next read";
    EXPECT_FALSE(Told().contains("beendet")) << Told().toStdString();
    EXPECT_TRUE(Held().isEmpty());
}

// The same stop on a job that had no delivery date before: no send-back can take the date back, so
// the words say that the service keeps it for good, and the next read indeed leaves it there.
TEST_F(RecordStopsARun, ARunStoppedAfterAFirstDeliveryDateSaysTheServiceKeepsItForGood)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    local->WithData([&](FakeData& d) { d.Find(d.orders, "OrderID", id)->Set("StrRequestedDeliver", ""); });
    const OrderPtr page = Page(id);
    ASSERT_TRUE(page);
    const Release r = ReleaseOf(page);
    ASSERT_TRUE(r.deliverBefore.isEmpty());
    messages.shown.clear();
    ReleaseSequence::Outcome outcome = RunHeldFrom(page, r, "RequestedDeliver");
    ASSERT_FALSE(outcome.released);
    const OrderHeld::Reading reading =
        ReleaseSequence::ShowHeld(*page, *WebServices::OrderService(), r.steps, outcome);
    const QString words = ReleaseSequence::Message(outcome, {}, FailureMessage::Step::Release,
                                                   reading ? std::nullopt : std::optional(reading.outcome))
                              .text;
    EXPECT_TRUE(words.contains("Bereits gesendet: Lieferung; der Dienst behält dies dauerhaft"))
        << words.toStdString();
    EXPECT_FALSE(words.contains("zurücknimmt")) << words.toStdString();

    ASSERT_TRUE(Page(id));
    QCoreApplication::processEvents();
    EXPECT_EQ(UpdatesSent(id).mid(2), QStringList({"Express=" + r.expressBefore}))
        << "only the express flag goes back at the next read";
    EXPECT_EQ(Stored(id, "StrRequestedDeliver"), QStringLiteral("20261230160000")) << "the date stays, as told";
}

// The seller mail held back by the record after the commit point: told as kept for the next read,
// which sends it once.
TEST_F(RecordStopsARun, AMailHeldBackIsToldAsKeptAndSentOnceAtTheNextRead)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    const OrderPtr page = Page(id);
    ASSERT_TRUE(page);
    const Release r = ReleaseOf(page);
    const ReleaseSequence::Outcome outcome = RunHeldFrom(page, r, "SightedBy");
    EXPECT_TRUE(outcome.released);
    EXPECT_EQ(MailsSent(), QStringList());
    const QString words =
        ReleaseSequence::Message(outcome, outcome.mail.value_or(CallOutcome::Refusal())).text;
    EXPECT_TRUE(words.contains("vorgemerkt")) << words.toStdString();
    EXPECT_TRUE(words.contains("hält die Liste")) << "the cause is named: " << words.toStdString();
    EXPECT_FALSE(words.contains("konnte nicht gesendet")) << words.toStdString();

    Service().ClearLog();
    ASSERT_TRUE(Page(id));
    QCoreApplication::processEvents();
    EXPECT_EQ(MailsSent().size(), 1) << "sent once at the next read";
    ASSERT_TRUE(Page(id));
    EXPECT_EQ(MailsSent().size(), 1) << "and never again";
    EXPECT_TRUE(Held().isEmpty());
}

// The read before a change fails: nothing is sent, and the words say that the job could not be read
// right before it (for every kind of change).
TEST_F(ActOnWhatTheServiceHolds, AChangeWhoseReadBeforeItFailsSendsNothing)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    const OrderPtr page = Page(id);
    ASSERT_TRUE(page);
    FakeInjection unread = FakeInjection::HttpError(503);
    unread.action = "GetOrderByID";
    Service().Inject(unread);
    Service().ClearLog();
    const Order::ActionResult cancel = page->Storno();
    EXPECT_FALSE(cancel);
    EXPECT_TRUE(cancel.Message().text.contains("direkt vor der Änderung nicht vom Dienst lesen"))
        << cancel.Message().text.toStdString();
    for (const OrderDoubts::Action action :
         {OrderDoubts::Action::Release, OrderDoubts::Action::Edit, OrderDoubts::Action::DeliveryDate}) {
        const OrderDoubts::Decision decision = OrderDoubts::BeforeAction(*page, action, {"Info"});
        EXPECT_FALSE(decision.go);
        EXPECT_TRUE(decision.told.text.contains("direkt vor der Änderung"))
            << decision.told.text.toStdString();
    }
    EXPECT_EQ(UpdatesSent(id), QStringList());
    Service().ClearInjections();
}

// A wizard's job is one plan from its making to its release: a run broken off during its upload (the
// program ended, killed or logged out) is told at the next start with how many of its images
// arrived, and nothing of it is uploaded or released then. A list read during the upload leaves it
// to the upload; an upload whose end was told leaves nothing behind.
TEST_F(PlanAheadOfCalls, ANewJobsUploadBrokenOffIsToldAtTheNextStart)
{
    WebServices::SetFileTransferService(std::make_shared<wsFileTransferService>());
    const auto files = qScopeGuard([] { WebServices::SetFileTransferService(nullptr); });
    enum class End { Told, Ended, Killed, LoggedOut };
    for (const End end : {End::Told, End::Ended, End::Killed, End::LoggedOut}) {
        SCOPED_TRACE(end == End::Told     ? "told"
                     : end == End::Ended  ? "ended"
                     : end == End::Killed ? "killed"
                                          : "logged out");
        NewProgram("bergmann");
        auto job = std::make_shared<Order>();
        job->CustomerID()->SetValue(kBergmann);
        job->Name()->SetValue("Sommerkollektion");
        job->CreatedByID()->SetValue(kBergmannUser);
        const auto service = WebServices::OrderService();
        const NewOrderSending::Sending sending = NewOrderSending::Send(
            *job, [&] { return service->CreateOrder(job); }, [&] { return service->LastOutcome(); }, true);
        ASSERT_GT(sending.number, 0);
        OrderDoubts::ImagesToUpload(job->OrderID()->Text(), 30);
        job->Number()->SetValue(sending.number);
        const QString snapshot = path + QStringLiteral(".at-the-kill");
        QFile::remove(snapshot);
        OrderDoubts::ImageArrived(job->OrderID()->Text());
        OrderDoubts::ImageArrived(job->OrderID()->Text());
        // The two images are in the job's folder, which the next start counts.
        local->WithData([&](FakeData& d) {
            for (const char* image : {"a.jpg", "b.jpg"})
                EXPECT_TRUE(d.AddFile(kBergmann, job->SubfolderNew() + "\\" + image, 10));
        });
        messages.shown.clear();
        ASSERT_NO_FATAL_FAILURE(ReadList()); // the list read again while the images go up
        EXPECT_EQ(Told(), QString()) << "the upload's own plan is left to it";
        switch (end) {
        case End::Told:
            OrderDoubts::UploadsEnded(job->OrderID()->Text(), true);
            break;
        case End::Ended:
            OrderDoubts::UploadsEnded(job->OrderID()->Text(), false);
            break;
        case End::Killed:
            ASSERT_TRUE(QFile::copy(path, snapshot));
            OrderDoubts::Reset();
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(snapshot, path));
            break;
        case End::LoggedOut:
            break; // the next login follows without the upload's end
        }
        messages.shown.clear();
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        if (end == End::Told) {
            EXPECT_EQ(Told(), QString());
        } else {
            EXPECT_TRUE(Told().contains("2 von 30 Bildern")) << Told().toStdString();
            EXPECT_TRUE(Told().contains("nicht freigegeben")) << Told().toStdString();
            EXPECT_TRUE(Told().contains(QString::number(sending.number))) << "the job is named";
        }
        EXPECT_TRUE(Requests("UpdateOrder").isEmpty()) << "nothing released by the recovery";
        EXPECT_TRUE(Requests("SendMail").isEmpty());
        EXPECT_TRUE(Held().isEmpty());
        messages.shown.clear();
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_EQ(Told(), QString()) << "told once";
    }
}

// A call is marked on its way by a write of the record itself, also where nothing of its plan
// changes with the mark: a record that can no longer be written holds the call back.
TEST_F(PlanAheadOfCalls, AMarkIsAWriteOfTheRecordEvenWhereThePlanDoesNotChange)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    const OrderDoubts::Begun begun = BeginInfoPlan(id);
    ASSERT_TRUE(begun.Kept());
    LockedEntry locked(path);
    if (!locked.Ready())
        GTEST_SKIP() << "the record cannot be made unwritable here";
    const std::optional<CallOutcome> heldBack = OrderDoubts::OnItsWay(begun.entry, "Info");
    ASSERT_TRUE(heldBack.has_value()) << "marked on its way though the record could not keep it";
    EXPECT_EQ(heldBack->heldBack, CallOutcome::HeldBack::RecordNotWritable);
    OrderDoubts::Reset();
}

// Its own release held, a step after it set meanwhile by another change (another user sighted the
// job): that step is not sent over it, and the rest (the mail) goes once.
TEST_F(ActOnWhatTheServiceHolds, AnOwedStepSetElsewhereIsNotSentOverIt)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    const OrderPtr page = Page(id);
    ASSERT_TRUE(page);
    const Release r = ReleaseOf(page);
    FakeInjection at;
    at.action = "UpdateOrder";
    at.paramName = "propertyName";
    at.paramValue = "ProductionReleaseBy";
    ASSERT_NO_FATAL_FAILURE(BreakOffAt(page, r, at, true));
    const QString otherUser = QStringLiteral("0c0c0c0c-0000-4000-8000-00000000cc01");
    local->WithData([&](FakeData& d) {
        FakeRecord* o = d.Find(d.orders, "OrderID", id);
        o->Set("StrSighted", kOtherRelease);
        o->Set("SightedByID", otherUser);
    });
    messages.shown.clear();
    NewProgram("bergmann");
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(UpdatesSent(id), QStringList()) << "the other sighting stays";
    EXPECT_EQ(MailsSent().size(), 1) << "its own release's mail, once";
    EXPECT_EQ(Held(id, "SightedByID").toLower(), otherUser.toLower());
    EXPECT_TRUE(PlanAheadOfCalls::Held().isEmpty());
}

// The seller mail owed by a release broken off after its commit point, the job then given a new
// delivery date elsewhere: the mail that goes at the next start names the date the service holds
// then, not the one the plan sent.
TEST_F(ActOnWhatTheServiceHolds, AnOwedMailNamesTheDeliveryTheServiceHoldsWhenItGoes)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    const OrderPtr page = Page(id);
    ASSERT_TRUE(page);
    Release r = ReleaseOf(page);
    // The letter as the release writes it, with the date the plan sends.
    page->FieldSentAs("RequestedDeliver")->SetValue(QStringLiteral("20261230160000"));
    page->FieldSentAs("ProductionRelease")->SetValue(QStringLiteral("20261217090000"));
    r.mail = SellerMail::LetterOf(*page, *Globals::Customers()->BaseCustomer(), true);
    ASSERT_TRUE(r.mail.body.contains("Delivery: " + CustomDateTime(QStringLiteral("20261230160000"))
                                                        .AddGMTOffset()
                                                        .DateTimeDisplayString()));
    FakeInjection at;
    at.action = "UpdateOrder";
    at.paramName = "propertyName";
    at.paramValue = "ProductionReleaseBy";
    ASSERT_NO_FATAL_FAILURE(BreakOffAt(page, r, at, true));
    ASSERT_NO_FATAL_FAILURE(Happen(id, Elsewhere::NewDate));
    messages.shown.clear();
    NewProgram("bergmann");
    ASSERT_NO_FATAL_FAILURE(ReadList());
    const QList<FakeLogEntry> mails = Requests("SendMail");
    ASSERT_EQ(mails.size(), 1) << "the owed mail, once";
    const QString body = Param(mails[0], "body");
    const QString heldDate = CustomDateTime(QString(kOtherDate)).AddGMTOffset().DateTimeDisplayString();
    const QString planDate = CustomDateTime(QStringLiteral("20261230160000")).AddGMTOffset().DateTimeDisplayString();
    EXPECT_TRUE(body.contains("Delivery: " + heldDate)) << body.toStdString();
    EXPECT_FALSE(body.contains(planDate)) << body.toStdString();
    EXPECT_TRUE(Param(mails[0], "subject").contains(page->Number()->Text()));
    EXPECT_EQ(Held(id, "StrRequestedDeliver"), kOtherDate) << "the other date stays";
}

// The release's last call, its answer lost, while another workstation of the same user released the
// job in that very moment: the read after it shows the same releasing user but another release time.
// That release is not taken for this one: nothing follows it (no sighting, no mail), nothing is sent
// back over its values, and the user reads that the job was released elsewhere.
TEST_F(ActOnWhatTheServiceHolds, ALostCommitAnswerIsNotTakenForTheSameUsersOtherRelease)
{
    NewProgram("bergmann");
    const QString id = CopyOrder();
    const OrderPtr page = Page(id);
    ASSERT_TRUE(page);
    const Release r = ReleaseOf(page);
    HeldCalls held;
    FakeInjection at = FakeInjection::AnswerLost();
    at.action = "UpdateOrder";
    at.paramName = "propertyName";
    at.paramValue = "ProductionReleaseBy";
    const std::shared_ptr<FakeGate> gate = held.NextMatching(Service(), at);
    QTimer elsewhere;
    QObject::connect(&elsewhere, &QTimer::timeout, [&] {
        if (gate->Held() > 0 && !gate->IsOpen()) {
            Happen(id, Elsewhere::Release);
            gate->Open();
        }
    });
    elsewhere.start(5);
    messages.shown.clear();
    ReleaseSequence::Outcome outcome = Run(page, r);
    elsewhere.stop();
    ASSERT_TRUE(gate->IsOpen()) << "the last call never reached the service";

    EXPECT_FALSE(outcome.released) << "another release is not this one";
    const QStringList sent = UpdatesSent(id);
    ASSERT_EQ(sent.size(), 4) << sent.join(", ").toStdString();
    EXPECT_TRUE(sent.last().startsWith("ProductionReleaseBy=")) << "nothing after it, nothing sent back";
    EXPECT_EQ(MailsSent(), QStringList()) << "no second seller mail";
    EXPECT_EQ(Held(id, "StrProductionRelease"), kOtherRelease);
    EXPECT_EQ(Held(id, "StrRequestedDeliver"), kOtherDate) << "the other release's date stays";
    EXPECT_EQ(Held(id, "StrSighted"), kOtherRelease) << "its sighting stays the other release's";
    const QString words = ReleaseSequence::Message(outcome, {}).text;
    EXPECT_TRUE(words.contains("inzwischen an anderer Stelle freigegeben")) << words.toStdString();
    EXPECT_TRUE(words.contains(page->Number()->Text())) << "the job is named";
    EXPECT_TRUE(PlanAheadOfCalls::Held().isEmpty()) << "nothing left of the plan";

    // The next start has nothing of it to send either.
    NewProgram("bergmann");
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(UpdatesSent(id), QStringList());
    EXPECT_EQ(MailsSent(), QStringList());
}

} // namespace
