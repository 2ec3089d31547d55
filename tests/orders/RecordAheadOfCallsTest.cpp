#include "orders/NewOrderSending.h"
#include "orders/Order.h"
#include "orders/OrderDoubts.h"
#include "orders/OrderDoubtsFile.h"
#include "platform/DiskWait.h"
#include "platform/ProgramEnd.h"
#include "support/HeldCalls.h"
#include "support/LockedEntry.h"
#include "support/OrderDoubtsFixture.h"
#include "support/QStringPrinter.h"

#include <QFileInfo>
#include <QLockFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

// Nothing goes to the service ahead of the profile's record of doubts: a call that the record
// could not keep (it cannot be written, another program holds it) is not sent, and the words say
// why; the seller mail is marked on its way before it goes; the program's end gives up the call on
// its way and keeps in the record what is still owed; a program that left a change unknown reads
// the order before it sends anything for it, whoever settled the change meanwhile.
namespace {

class RecordAheadOfCalls : public OrderDoubtsFixture {
  protected:
    // Another program on the profile settles the order's doubt: it sends what the doubt owed and
    // takes the entry out of the record.
    void SettledByAnotherProgram(const OrderDoubts::Doubt& doubt)
    {
        for (const OrderDoubts::Update& update : doubt.owed)
            ASSERT_TRUE(WebServices::OrderService()->UpdateOrder(doubt.orderID, update.name, update.value));
        if (doubt.mail) {
            ASSERT_TRUE(WebServices::UserService()->SendMail(doubt.mail->sellerID, doubt.mail->from,
                                                             doubt.mail->to, doubt.mail->subject,
                                                             doubt.mail->body));
        }
        const QString orderID = doubt.orderID;
        const OrderDoubtsFile::Record removed =
            OrderDoubtsFile::Change([orderID](QList<OrderDoubts::Doubt>& all) {
                return all.removeIf([&](const OrderDoubts::Doubt& d) { return d.orderID == orderID; }) > 0;
            });
        ASSERT_TRUE(removed.written);
        Service().ClearLog();
    }

    QList<OrderDoubts::Doubt> Held() { return OrderDoubtsFile::Read().doubts; }
};

// A program leaves a change unknown; another program on the profile settles it (the mail once);
// the first program's page still shows the order as it was. Its next press reads the order first:
// nothing is sent, and the page shows what the service holds.
TEST_F(RecordAheadOfCalls, APageLeftUnknownIsReadBeforeItsNextPressSendsAnything)
{
    const struct {
        const char* what;
        const char* from; // the sample order copied
        OrderDoubts::Doubt (*doubt)(const QString& orderID);
        const char* shownField; // the page shows the service's value of it afterwards
    } rows[] = {
        {"a release, then Bestellen", "4701", [](const QString& id) { return ReleaseOf(id); },
         "ProductionReleaseBy"},
        {"a finish, then Ausblenden", "4703",
         [](const QString& id) {
             OrderDoubts::Doubt doubt;
             doubt.kind = OrderDoubts::Kind::StageAction;
             doubt.orderID = id;
             doubt.customerID = kBergmann;
             doubt.decisive = {{"ProductionFinish", "20261216070500"}};
             doubt.owed = {{"ProductionFinishBy", kBergmannUser}};
             return doubt;
         },
         "ProductionFinishBy"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        NewProgram("bergmann");
        const QString id = CopyOrder(kBergmann, row.from);
        const OrderPtr page = Page(id);
        ASSERT_TRUE(page);
        const OrderDoubts::Doubt doubt = row.doubt(id);
        ASSERT_NO_FATAL_FAILURE(LeaveOpen(doubt));
        ASSERT_NO_FATAL_FAILURE(SettledByAnotherProgram(doubt));
        ASSERT_FALSE(page->FieldSentAs(row.shownField)->Text().contains(kBergmannUser, Qt::CaseInsensitive));

        if (doubt.kind == OrderDoubts::Kind::Release) {
            const OrderDoubts::Decision decision =
                OrderDoubts::BeforeAction(*page, OrderDoubts::Action::Release);
            EXPECT_FALSE(decision.go);
        } else {
            const Order::ActionResult result = page->ProductionFinish();
            EXPECT_FALSE(result.unknown);
            EXPECT_TRUE(result.done) << "the service holds the finish done";
        }
        EXPECT_EQ(Requests("GetOrderByID").size(), 1) << "the order is read first";
        EXPECT_EQ(UpdatesSent(id), QStringList()) << "nothing is sent to the job the service holds done";
        EXPECT_EQ(MailsSent(), QStringList());
        EXPECT_EQ(page->FieldSentAs(row.shownField)->Text().toLower(), kBergmannUser.toLower());
    }
}

// A new job whose making this program left unknown, settled by another program meanwhile: the
// next Bestellen decides from this program's own read of the whole list, and the job is not made
// twice.
TEST_F(RecordAheadOfCalls, ANewJobSettledByAnotherProgramIsNotSentAgain)
{
    NewProgram("bergmann");
    const QString id = CopyOrder(); // the service made it; its answer was lost
    const OrderPtr job = Page(id);
    ASSERT_TRUE(job);
    FakeInjection unlisted = FakeInjection::HttpError(503);
    unlisted.action = "GetOrdersByCustomerID";
    Service().Inject(unlisted);
    FakeInjection unread = FakeInjection::HttpError(503);
    unread.action = "GetOrderByID";
    Service().Inject(unread);
    CallOutcome lost;
    lost.kind = CallOutcome::Kind::NotReached;
    lost.curlCode = CallOutcome::kGotNothing;
    const NewOrderSending::Sending sending = NewOrderSending::Send(
        *job, [] { return 0; }, [&] { return lost; });
    EXPECT_EQ(NewOrderSending::Failed(*job, sending.outcome, {}).held, NewOrderSending::Held::Unknown);
    Service().ClearInjections();

    OrderDoubts::Doubt creation;
    creation.kind = OrderDoubts::Kind::Creation;
    creation.orderID = id;
    creation.customerID = kBergmann;
    ASSERT_NO_FATAL_FAILURE(SettledByAnotherProgram(creation));

    const NewOrderSending::Known known = NewOrderSending::BeforeSending(*job, {});
    EXPECT_EQ(known.held, NewOrderSending::Held::Made) << "sent again though the list shows it";
    EXPECT_EQ(Requests("GetOrdersByCustomerID").size(), 1);
    EXPECT_TRUE(Requests("CreateOrder").isEmpty());
}

// The seller mail is the one owed call that cannot be sent again unseen: while it is out, the record
// shows it on its way; a mail a program that ended left on its way counts as sent with its answer
// lost (not sent again, and the user is told so), and the rest of what the doubt owed goes once.
TEST_F(RecordAheadOfCalls, TheMailIsMarkedOnItsWayBeforeItGoes)
{
    NewProgram("bergmann");
    const OrderDoubts::Doubt doubt = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(doubt));
    NewProgram("bergmann");
    HeldCalls held;
    const std::shared_ptr<FakeGate> gate = held.Next(Service(), "SendMail");
    QList<OrderDoubts::Doubt> seenWhileOut;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (gate->Held() > 0 && seenWhileOut.isEmpty()) {
            seenWhileOut = Held();
            gate->Open();
        }
    });
    poll.start(5);
    ASSERT_NO_FATAL_FAILURE(ReadList());
    ASSERT_EQ(seenWhileOut.size(), 1);
    EXPECT_TRUE(seenWhileOut[0].mail.has_value());
    EXPECT_EQ(seenWhileOut[0].mailSending, OrderDoubtsFile::Mark()) << "the mail is on its way in the record";
    EXPECT_TRUE(Held().isEmpty());
    EXPECT_EQ(MailsSent().size(), 1);

    // A program killed while its mail was out: the entry keeps the mail on its way under a mark
    // that no running program holds.
    NewProgram("bergmann");
    OrderDoubts::Doubt killed = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(killed));
    ASSERT_TRUE(OrderDoubtsFile::Change([](QList<OrderDoubts::Doubt>& all) {
                    all[0].held = true;
                    all[0].claim = QStringLiteral("ended-program");
                    all[0].mailSending = QStringLiteral("ended-program");
                    return true;
                }).written);
    NewProgram("bergmann");
    messages.shown.clear();
    ASSERT_NO_FATAL_FAILURE(ReadList());
    EXPECT_EQ(MailsSent(), QStringList()) << "the mail on its way is not sent again";
    EXPECT_EQ(UpdatesSent(killed.orderID),
              QStringList({"Sighted=20261216071000", "SightedBy=" + kBergmannUser}));
    EXPECT_TRUE(Held().isEmpty());
    EXPECT_TRUE(Told().contains("ob die Mail an den Verkäufer gesendet wurde, ist nicht bekannt"))
        << Told().toStdString();
}

// The program's end gives up the call on its way and sends nothing more; what the settlement still
// owed stays in the record for the next start, which sends it once: one mail in all.
TEST_F(RecordAheadOfCalls, TheProgramsEndKeepsWhatIsStillOwedInTheRecord)
{
    const struct {
        const char* what;
        const char* action;    // held at a gate when the end is asked
        const char* paramName; // of that call
        const char* paramValue;
        bool kept; // the record still holds the doubt after the end
    } cuts[] = {
        // The mail on its way may have arrived: it stays on its way in the record, so that the next
        // start counts it as sent and tells so, naming the job.
        {"during the mail", "SendMail", "", "", true},
        // The steps after it are held back by the end: still owed, not refused.
        {"during an owed step", "UpdateOrder", "propertyName", "Info", true},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.what);
        NewProgram("bergmann");
        OrderDoubts::Doubt doubt = ReleaseOf(CopyOrder());
        doubt.owed.prepend({"Info", "eilig"});
        ASSERT_NO_FATAL_FAILURE(LeaveOpen(doubt));
        NewProgram("bergmann");
        HeldCalls held;
        FakeInjection at;
        at.action = cut.action;
        at.paramName = cut.paramName;
        at.paramValue = cut.paramValue;
        const std::shared_ptr<FakeGate> gate = held.NextMatching(Service(), at);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (gate->Held() > 0 && !ProgramEnd::Asked()) {
                // What the end does first (a signal, the last window closed).
                ProgramEnd::Ask();
                DiskWait::Leave();
            }
        });
        poll.start(5);
        ASSERT_NO_FATAL_FAILURE(ReadList());
        poll.stop();
        gate->Open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Service().Answering() == 0; }, 30000));
        const int mailsBefore = MailsSent().size();
        EXPECT_EQ(Requests("GetOrderByID").size(), 0) << "nothing is sent after the end was asked";
        EXPECT_EQ(Held().size(), cut.kept ? 1 : 0) << "what is still owed is in the record";
        ProgramEnd::ForgetAsk();
        DiskWait::Reset();

        NewProgram("bergmann");
        messages.shown.clear();
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_EQ(mailsBefore + MailsSent().size(), 1) << "one mail in all";
        if (std::string(cut.action) == "SendMail") {
            EXPECT_TRUE(Told().contains("ob die Mail an den Verkäufer gesendet wurde, ist nicht bekannt"))
                << Told().toStdString();
            EXPECT_TRUE(Told().contains(Page(doubt.orderID)->Number()->Text())) << "the job is named";
        }
        EXPECT_TRUE(Held().isEmpty());
        const OrderPtr done = Page(doubt.orderID);
        ASSERT_TRUE(done);
        EXPECT_EQ(done->FieldSentAs("SightedBy")->Text().toLower(), kBergmannUser.toLower())
            << "each owed step goes once the program is back";
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_EQ(MailsSent(), QStringList());
    }
}

// A record that can be read but not written (its file, its folder): a change is not sent, and an
// entry waits unsettled, with the words told once; once the record can be written, the entry is
// settled once: one mail in all.
TEST_F(RecordAheadOfCalls, NothingIsSentThatARecordThatCannotBeWrittenCouldNotKeep)
{
    for (const bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "its folder" : "the file");
        NewProgram("bergmann");
        const OrderDoubts::Doubt doubt = ReleaseOf(CopyOrder());
        ASSERT_NO_FATAL_FAILURE(LeaveOpen(doubt));
        const QString other = CopyOrder();
        OrderDoubts::Reset();
        {
            LockedEntry locked(folder ? QFileInfo(path).path() : path);
            if (!locked.Ready())
                GTEST_SKIP() << "the record cannot be made unwritable here";
            for (int start = 0; start < 2; ++start) {
                messages.shown.clear();
                NewProgram("bergmann");
                ASSERT_NO_FATAL_FAILURE(ReadList());
                EXPECT_EQ(MailsSent(), QStringList());
                EXPECT_FALSE(WebServices::OrderService()->UpdateOrder(other, "Info", "eilig"));
                const CallOutcome outcome = WebServices::OrderService()->LastOutcome();
                EXPECT_EQ(outcome.heldBack, CallOutcome::HeldBack::RecordNotWritable);
                EXPECT_TRUE(Requests("UpdateOrder").isEmpty()) << "nothing sent";
                const QString words = FailureMessage::Tell(outcome, FailureMessage::Step::OrderChange).text;
                EXPECT_TRUE(words.contains("lässt sich nicht schreiben")) << words.toStdString();
                EXPECT_TRUE(words.contains(QFileInfo(path).fileName())) << words.toStdString();
                EXPECT_EQ(messages.shown.size(), 1) << "told once: " << Told().toStdString();
            }
            OrderDoubts::Reset();
        }
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_EQ(MailsSent().size(), 1);
        NewProgram("bergmann");
        ASSERT_NO_FATAL_FAILURE(ReadList());
        EXPECT_EQ(MailsSent(), QStringList());
    }
}

// Another program on the profile holds the record (stopped in the middle of its change) or settles
// the job right now: nothing is sent, no change is dropped, the wait is no longer than the record's
// own, and the words name the cause, never the service.
TEST_F(RecordAheadOfCalls, ARecordHeldByAnotherProgramSendsNothingAndSaysWhy)
{
    NewProgram("bergmann");
    const OrderDoubts::Doubt doubt = ReleaseOf(CopyOrder());
    ASSERT_NO_FATAL_FAILURE(LeaveOpen(doubt));
    const QString other = CopyOrder();
    NewProgram("bergmann");
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "another-program");
        holder.setDatabaseName(path);
        ASSERT_TRUE(holder.open());
        QSqlQuery hold(holder);
        ASSERT_TRUE(hold.exec("BEGIN IMMEDIATE"));

        ASSERT_NO_FATAL_FAILURE(ReadList()); // ends once the record's busy time-out has passed
        EXPECT_EQ(MailsSent(), QStringList());
        EXPECT_FALSE(WebServices::OrderService()->UpdateOrder(other, "Info", "eilig"));
        const CallOutcome outcome = WebServices::OrderService()->LastOutcome();
        EXPECT_EQ(outcome.heldBack, CallOutcome::HeldBack::RecordBusy);
        EXPECT_TRUE(Requests("UpdateOrder").isEmpty());
        const QString words = FailureMessage::Tell(outcome, FailureMessage::Step::OrderChange).text;
        EXPECT_TRUE(words.contains("Ein anderes Vantorel")) << words.toStdString();
        EXPECT_FALSE(words.contains("Dienst")) << words.toStdString();
        hold.exec("ROLLBACK");
        holder.close();
    }
    QSqlDatabase::removeDatabase("another-program");
    EXPECT_EQ(Held().size(), 1) << "the entry is kept";

    // Another running program has claimed the job's doubt and reads it right now.
    QLockFile running(OrderDoubtsFile::MarkFile(path, "another-program"));
    ASSERT_TRUE(running.tryLock(0));
    ASSERT_TRUE(OrderDoubtsFile::Change([](QList<OrderDoubts::Doubt>& all) {
                    all[0].claim = QStringLiteral("another-program");
                    return true;
                }).written);
    const OrderPtr page = Page(doubt.orderID);
    Service().ClearLog();
    const OrderDoubts::Decision decision = OrderDoubts::BeforeAction(*page, OrderDoubts::Action::Cancel);
    EXPECT_FALSE(decision.go);
    EXPECT_TRUE(Service().Log().isEmpty()) << "nothing asked of the service";
    EXPECT_TRUE(decision.told.text.contains("klärt gerade die letzte Änderung dieses Auftrags"))
        << decision.told.text.toStdString();
    EXPECT_FALSE(decision.told.text.contains("vom Dienst")) << decision.told.text.toStdString();
}

} // namespace
