#include "app/RunningProgram.h"

#include "orders/OrderDoubtsFile.h"

#include <QFile>

#include <csignal>

// The real program leaves a change whose end is not known, and the profile's record of it is the
// one that every program on that profile settles from: a new run on the same profile logs in as
// the same user and its first read of the list finds the release held and does what it owed, the
// seller mail once, and nothing is sent again. Two programs running at once on one profile settle
// each doubt once between them and keep each other's doubts; a program killed in the middle of a
// settlement leaves what it had not yet done to the next start. A doubt of another user in the
// same profile waits in the file for that user's run.
namespace {

class ProgramDoubtsAcrossRuns : public RunningProgram {
  protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        doubtsFile = home.path() + "/.config/Vantorel/Vantorel.doubts";
        begin = LogSize();
    }

    // Waits for the login window and sends the login of bergmann: typed and kept ("save
    // login"), or the kept one filled in by the program.
    void SubmitLogin(bool remembered, const QString& picture)
    {
        const Window login = WaitForLogin(picture);
        ASSERT_FALSE(login.id.isEmpty()) << Describe();
        Settle(); // the version check follows the window; input made meanwhile is refused
        mark = LogSize();
        if (!remembered) {
            Click(login, 150, 211);
            Type("bergmann");
            Click(login, 150, 241);
            Type("run-password");
            Click(login, 72, 308); // "save login", as every running-program test keeps it
        } else {
            Click(login, 150, 241); // the password filled in from the credential store
        }
        Keys({"Return"});
    }

    void LogIn(bool remembered, const QString& picture)
    {
        ASSERT_NO_FATAL_FAILURE(SubmitLogin(remembered, picture));
        main = WaitForWindow(kMain, "Vantorel");
        ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
        ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
        Settle();
    }

    // From the second start on a profile, the update the program looks for by itself is offered
    // once the login has ended; it waits ("Später").
    void PutOffTheUpdate(const QString& picture)
    {
        const Window offer = WaitForWindow(QSize(600, 400));
        ASSERT_FALSE(offer.id.isEmpty()) << "no update offer; " << Describe();
        Grab(offer, picture);
        Click(offer, 315, 370); // later
        ASSERT_TRUE(WaitForOnly({kMain})) << "a message besides the list? " << Describe();
        Settle();
    }

    // The steps from now on act on this program; its main window, when given, comes to the
    // front (the other program's windows may cover it) and takes the keyboard.
    void Drive(QProcess& program, const Window& window = {})
    {
        driven = &program;
        if (window.id.isEmpty())
            return;
        main = window;
        Xdo({"windowactivate", "--sync", window.id});
        ASSERT_TRUE(WaitForFocus(window)) << "the program's window never came to the front; " << Describe();
        Settle();
    }

    // Searches the job list and selects the first row found.
    void SelectFound(const QString& search, const QString& picture)
    {
        mark = LogSize();
        Click(main, 620, 15);
        Keys({"ctrl+a"});
        Type(search);
        Keys({"Return"});
        ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark));
        Settle();
        const int row = FirstRow(Grab(main, picture), 372, 32, 270, 15);
        ASSERT_GE(row, 0) << "nothing found for " << search.toStdString();
        ClickRow(main, 200, row);
    }

    // "Aktualisieren": the list read again, the whole one or the search's.
    void Refresh()
    {
        mark = LogSize();
        Click(main, 294, 15);
        ASSERT_TRUE(WaitFor(
            [&] {
                return CountRequests("GetOrdersByCustomerID", mark) +
                           CountRequests("GetOrdersBySearchStringCustomerID", mark) >
                       0;
            },
            kHangMs))
            << "the list was never read again (hung); " << Describe();
        Settle();
    }

    void OpenFound(const QString& search, const QString& picture)
    {
        ASSERT_NO_FATAL_FAILURE(SelectFound(search, picture));
        mark = LogSize();
        Click(main, 87, 15); // open
        ASSERT_TRUE(WaitForRequest("GetFilesList", mark));
        Settle();
    }

    // The next reads of an order by its ID fail, and the change named by propertyName reaches
    // the service with its answer lost.
    void LoseTheAnswerOf(const QString& propertyName)
    {
        FakeInjection lost = FakeInjection::AnswerLost();
        lost.page = "OrderServices.asmx";
        lost.action = "UpdateOrder";
        lost.paramName = "propertyName";
        lost.paramValue = propertyName;
        local.Service().Inject(lost);
        FakeInjection unreadable = FakeInjection::HttpError(503);
        unreadable.page = "OrderServices.asmx";
        unreadable.action = "GetOrderByID";
        local.Service().Inject(unreadable);
    }

    // Waits for the program's message, keeps its picture and closes it; its text.
    QString TakeMessage(const QString& picture)
    {
        Window box;
        const QString said = WaitForMessage({kMain}, &box);
        EXPECT_FALSE(box.id.isEmpty()) << "no message; " << Describe();
        if (!box.id.isEmpty()) {
            Grab(box, picture);
            Click(box, box.geometry.width() / 2, 4);
            Keys({"Return"});
        }
        return said;
    }

    // The release of "Frühjahrskollektion Schuhe" (4701) from its open page: the service stores
    // its last step and the answer is lost, and the order cannot be read after it.
    void LeaveTheReleaseUnknown(const QString& pictures)
    {
        LoseTheAnswerOf("ProductionReleaseBy");
        Click(main, 225, 14); // release
        const Window calendar = WaitForWindow(QSize(238, 322));
        ASSERT_FALSE(calendar.id.isEmpty()) << "no delivery date window; " << Describe();
        const QDate today = QDate::currentDate();
        ClickCalendarDay(calendar, {44, 110}, today, DeliveryDay(today));
        Settle();
        mark = LogSize();
        Click(calendar, 185, 299);
        const QString said = TakeMessage(pictures);
        EXPECT_TRUE(said.contains("Ob der Auftrag freigegeben wurde, ist nicht bekannt"))
            << said.toStdString() << "; " << Describe();
        local.Service().ClearInjections();
        ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
        Settle();
        EXPECT_EQ(CountRequests("SendMail", mark), 0) << "no mail while the release is not known";
        EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4701)), "INPROCESS") << "the service holds the release";
    }

    // The cancel ("Löschen") of the order selected in the job list: the service stores its time
    // and the answer is lost, and the order cannot be read after it.
    void LeaveTheCancelUnknown(const QString& picture)
    {
        LoseTheAnswerOf("Storno");
        mark = LogSize();
        Click(main, 146, 15); // "Löschen"
        const QString said = TakeMessage(picture);
        EXPECT_TRUE(said.contains("ließ sich danach nicht neu vom Dienst lesen")) << said.toStdString();
        local.Service().ClearInjections();
        ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
        Settle();
        EXPECT_EQ(CountRequests("SendMail", mark), 0);
    }

    // Ends the program at once, as a crash or a power loss does: nothing of its own end runs.
    void Kill()
    {
        ASSERT_EQ(::kill(pid_t(driven->processId()), SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return driven->state() == QProcess::NotRunning; }, kHangMs))
            << "the killed program never ended (hung)";
        clicked.clear(); // a click it never read is no one's (its window's ID may come again)
    }

    // A second new order of bergmann's beside 4701, copied from it.
    QString AddNewOrder(int number, const QString& name)
    {
        QString id;
        local.WithData([&](FakeData& d) {
            FakeRecord copy = *d.Find(d.orders, "Number", "4701");
            id = FakeData::NewGuid();
            copy.Set("OrderID", id);
            copy.Set("Number", QString::number(number));
            copy.Set("Name", name);
            d.orders.append(copy);
        });
        return id;
    }

    // The doubts the profile's file holds for the user with this service, read as a run of that
    // user reads them.
    QList<OrderDoubts::Doubt> DoubtsInFile(const QString& user)
    {
        const QList<OrderDoubts::Doubt> doubts = OrderDoubtsFile::Open(Scope(), user, doubtsFile).doubts;
        OrderDoubtsFile::Close();
        return doubts;
    }
    bool InFile(const QString& orderID)
    {
        for (const OrderDoubts::Doubt& doubt : DoubtsInFile("bergmann"))
            if (doubt.orderID.compare(orderID, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    QString Scope() const { return serviceUrl.endsWith('/') ? serviceUrl : serviceUrl + '/'; }

    QStringList UpdatesSince(int from)
    {
        QStringList names;
        for (const FakeLogEntry& e : LogSince(from))
            if (e.action == "UpdateOrder")
                names << Param(e, "propertyName");
        return names;
    }
    // The names of the updates of one order sent since `from`, in order.
    QStringList UpdatesOf(const QString& orderID, int from)
    {
        QStringList names;
        for (const FakeLogEntry& e : LogSince(from))
            if (e.action == "UpdateOrder" && Param(e, "orderID").compare(orderID, Qt::CaseInsensitive) == 0)
                names << Param(e, "propertyName");
        return names;
    }
    // The subjects of the seller mails sent since `from`.
    QStringList MailsSince(int from)
    {
        QStringList subjects;
        for (const FakeLogEntry& e : LogSince(from))
            if (e.action == "SendMail")
                subjects << Param(e, "subject");
        return subjects;
    }
    // Every release step of 4701 went out once over the whole test, the owed ones included.
    void ExpectTheReleaseOnce(const QString& orderID)
    {
        QStringList sent = UpdatesOf(orderID, begin);
        const QString all = sent.join(", ");
        for (const char* step : {"ProductionReleaseBy", "Sighted", "SightedBy"})
            EXPECT_EQ(sent.count(step), 1) << step << ": " << all.toStdString();
        EXPECT_EQ(sent.removeDuplicates(), 0) << "each step once: " << all.toStdString();
        const QStringList mails = MailsSince(begin);
        ASSERT_EQ(mails.size(), 1) << "the seller is mailed once: " << mails.join(" | ").toStdString();
        EXPECT_TRUE(mails[0].contains("BFG - 4701")) << mails[0].toStdString();
        EXPECT_NE(OrderNumbered(4701).Get("SightedByID"), FakeData::EmptyGuid)
            << "the service holds the owed steps";
    }

    Window main;
    int mark = 0;
    int begin = 0; // the log's size at the test's start
    QString doubtsFile;
};

TEST_F(ProgramDoubtsAcrossRuns, AReleaseLeftUnknownIsFinishedOnceByTheNextRunOfTheSameUser)
{
    // A release of harbor's that an earlier run of that user left open in this profile.
    const QString harborOrder = OrderNumbered(4710).Get("OrderID");
    ASSERT_FALSE(harborOrder.isEmpty());
    {
        OrderDoubts::Doubt harbor;
        harbor.orderID = harborOrder;
        harbor.customerID = OrderNumbered(4710).Get("CustomerID");
        harbor.decisive = {{"ProductionReleaseBy", "1d4f5061-7283-494a-bdce-3f4a5b6c7d8f"}};
        harbor.mail =
            SellerMail::Letter{OrderNumbered(4710).Get("CustomerID"), "oliver.grant@harborlane.example",
                               "sales@orvenwald.example", "Vantorel - New Job - HLI - 4710", "harbor"};
        OrderDoubtsFile::Open(Scope(), "harbor", doubtsFile);
        ASSERT_TRUE(OrderDoubtsFile::Change([harbor](QList<OrderDoubts::Doubt>& doubts) {
                        doubts.append(harbor);
                        return true;
                    }).read);
        OrderDoubtsFile::Close();
    }

    // 1. The release of "Frühjahrskollektion Schuhe" (4701): the service stores its last step and
    //    the answer is lost, and the order cannot be read after it.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(false, "doubts-00-login"));
    ASSERT_NO_FATAL_FAILURE(OpenFound("Schuhe", "doubts-01-found"));
    ASSERT_NO_FATAL_FAILURE(LeaveTheReleaseUnknown("doubts-02-release-unknown"));

    // 2. The program's own end; the doubt waits in the profile beside harbor's, with no password.
    CloseBox(main);
    ASSERT_EQ(WaitForExit(kHangMs), 0) << "the program ends cleanly";
    const QString schuhe = OrderNumbered(4701).Get("OrderID");
    {
        const QList<OrderDoubts::Doubt> left = DoubtsInFile("bergmann");
        ASSERT_EQ(left.size(), 1);
        EXPECT_EQ(left[0].orderID.toLower(), schuhe.toLower());
        EXPECT_TRUE(left[0].mail.has_value()) << "the seller mail is owed";
        QFile file(doubtsFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("run-password")) << "no password in the file";
    }

    // 3. A new run on the same profile: the login and its first read of the list finish the
    //    release once; a refresh sends nothing more.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(true, "doubts-03-login-remembered"));
    const int started = mark;
    ASSERT_TRUE(WaitForRequest("SendMail", started)) << "the seller mail owed; " << Describe();
    Settle();
    ASSERT_NO_FATAL_FAILURE(PutOffTheUpdate("doubts-03b-offer"));
    EXPECT_EQ(CountRequests("SendMail", started), 1) << "the mail once";
    QStringList after = UpdatesSince(started);
    for (const char* release : {"Express", "RequestedDeliver", "ProductionRelease", "ProductionReleaseBy"})
        EXPECT_FALSE(after.contains(release)) << release << " sent again";
    const QString sent = after.join(", ");
    EXPECT_EQ(after.removeDuplicates(), 0) << "each owed step once: " << sent.toStdString();
    Grab(main, "doubts-04-settled");
    mark = LogSize();
    Click(main, 294, 15); // refresh
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    Settle();
    EXPECT_EQ(CountRequests("SendMail", started), 1) << "nothing repeated";
    EXPECT_TRUE(UpdatesSince(mark).isEmpty());
    for (const FakeLogEntry& e : LogSince(started))
        EXPECT_FALSE(QString::fromUtf8(e.body).contains(harborOrder, Qt::CaseInsensitive))
            << "harbor's order is not touched: " << e.action.toStdString();
    EXPECT_TRUE(DoubtsInFile("bergmann").isEmpty()) << "settled, gone from the file";
    const QList<OrderDoubts::Doubt> waiting = DoubtsInFile("harbor");
    ASSERT_EQ(waiting.size(), 1) << "harbor's doubt waits for harbor";
    EXPECT_EQ(waiting[0].orderID, harborOrder);
    ASSERT_TRUE(waiting[0].mail.has_value());
    EXPECT_EQ(waiting[0].mail->subject, "Vantorel - New Job - HLI - 4710");
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

// Two programs on one profile, the same user in both: what one of them settled, the other does
// not settle again from its own memory.
TEST_F(ProgramDoubtsAcrossRuns, TwoProgramsOnOneProfileSettleADoubtOnce)
{
    // 1. Program A leaves the release of 4701 unknown and stays on the order's page.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(false, "doubts-two-a-00-login"));
    const Window a = main;
    ASSERT_NO_FATAL_FAILURE(OpenFound("Schuhe", "doubts-two-a-01-found"));
    ASSERT_NO_FATAL_FAILURE(LeaveTheReleaseUnknown("doubts-two-a-02-release-unknown"));
    const QString schuhe = OrderNumbered(4701).Get("OrderID");
    ASSERT_TRUE(WaitFor([&] { return InFile(schuhe); }, kHangMs)) << "the doubt never reached the profile";

    // 2. Program B starts on the same profile while A runs, and the same user logs in: its first
    //    list finds the release held, sends what it owed and mails the seller.
    Drive(secondProgram);
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(true, "doubts-two-b-00-login-remembered"));
    const Window b = main;
    const int settledByB = mark;
    ASSERT_TRUE(WaitForRequest("SendMail", settledByB))
        << "B's first list settles the release; " << Describe();
    ASSERT_NO_FATAL_FAILURE(PutOffTheUpdate("doubts-two-b-01-offer"));
    EXPECT_EQ(CountRequests("SendMail", settledByB), 1);
    Grab(b, "doubts-two-b-02-settled");

    // 3. Back in A: its page, the list read again and a search that shows the order send
    //    nothing of what B settled.
    ASSERT_NO_FATAL_FAILURE(Drive(vantorel, a));
    const int back = LogSize();
    Click(main, 35, 14); // "Zurück"
    Settle();
    Grab(main, "doubts-two-a-03-back");
    ASSERT_NO_FATAL_FAILURE(Refresh());
    ASSERT_NO_FATAL_FAILURE(SelectFound("Schuhe", "doubts-two-a-04-found-again"));
    ExpectOnly({kMain});
    Grab(main, "doubts-two-a-05-nothing-sent");
    EXPECT_EQ(CountRequests("SendMail", back), 0) << "A mails the seller again";
    EXPECT_TRUE(UpdatesSince(back).isEmpty())
        << "A sends again: " << UpdatesSince(back).join(", ").toStdString();
    ExpectTheReleaseOnce(schuhe);

    // 4. Both end by their close box; nothing is left open in the profile.
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    Drive(secondProgram);
    CloseBox(b);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    EXPECT_EQ(CountRequests("SendMail", begin), 1);
    EXPECT_TRUE(DoubtsInFile("bergmann").isEmpty()) << "settled, gone from the file";
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

// Two programs on one profile, the same user in both, each leave a doubt: neither program's
// writes drop the other's, and the next start settles both, once.
TEST_F(ProgramDoubtsAcrossRuns, TwoProgramsKeepEachOthersDoubtsForTheNextStart)
{
    const QString jacken = AddNewOrder(4790, "Winterjacken");
    const QString stornoBefore = OrderNumbered(4790).Get("StrStorno");

    // 1. A logs in; B starts beside it on the same profile and leaves the release of 4701
    //    unknown.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(false, "doubts-keep-a-00-login"));
    const Window a = main;
    Drive(secondProgram);
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(true, "doubts-keep-b-00-login-remembered"));
    ASSERT_NO_FATAL_FAILURE(PutOffTheUpdate("doubts-keep-b-01-offer"));
    const Window b = main;
    ASSERT_NO_FATAL_FAILURE(OpenFound("Schuhe", "doubts-keep-b-02-found"));
    ASSERT_NO_FATAL_FAILURE(LeaveTheReleaseUnknown("doubts-keep-b-03-release-unknown"));
    const QString schuhe = OrderNumbered(4701).Get("OrderID");
    ASSERT_TRUE(WaitFor([&] { return InFile(schuhe); }, kHangMs)) << "B's doubt never reached the profile";

    // 2. In A, the cancel of another new order from the job list is left unknown.
    ASSERT_NO_FATAL_FAILURE(Drive(vantorel, a));
    ASSERT_NO_FATAL_FAILURE(SelectFound("Winterjacken", "doubts-keep-a-01-found"));
    ASSERT_NO_FATAL_FAILURE(LeaveTheCancelUnknown("doubts-keep-a-02-cancel-unknown"));
    EXPECT_NE(OrderNumbered(4790).Get("StrStorno"), stornoBefore) << "the service holds the cancel's time";
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4790)), "NEW") << "its user is still owed";
    ASSERT_TRUE(WaitFor([&] { return InFile(jacken); }, kHangMs)) << "A's doubt never reached the profile";
    EXPECT_TRUE(InFile(schuhe)) << "A's write dropped B's doubt";

    // 3. Both end by their close box: the profile keeps both doubts.
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    Drive(secondProgram);
    CloseBox(b);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    EXPECT_TRUE(InFile(schuhe)) << "B's release is kept for the next start";
    EXPECT_TRUE(InFile(jacken)) << "A's cancel is kept for the next start";

    // 4. A new start and the login: the release owed its steps and the seller mail, the cancel
    //    its user; each goes out once, and a refresh sends nothing more.
    Drive(vantorel);
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(true, "doubts-keep-c-00-login-remembered"));
    const int started = mark;
    ASSERT_NO_FATAL_FAILURE(PutOffTheUpdate("doubts-keep-c-01-offer"));
    Grab(main, "doubts-keep-c-02-settled");
    ExpectTheReleaseOnce(schuhe);
    EXPECT_EQ(UpdatesOf(jacken, started), QStringList{"StornoBy"}) << "the cancel's owed user, once";
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4790)), "STORNO");
    ASSERT_NO_FATAL_FAILURE(Refresh());
    EXPECT_TRUE(UpdatesSince(mark).isEmpty()) << UpdatesSince(mark).join(", ").toStdString();
    EXPECT_EQ(CountRequests("SendMail", mark), 0);
    EXPECT_TRUE(DoubtsInFile("bergmann").isEmpty()) << "settled, gone from the file";
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

} // namespace

// Named, not private to this source: the test program's other sources print their own rows.
namespace doubtsacrossruns {

// Where a settlement is when its program is killed: a call it waits for, held at the service.
struct KillPoint {
    const char* name;
    const char* action;       // the call held
    const char* propertyName; // of an UpdateOrder; "" for any
};

void PrintTo(const KillPoint& point, std::ostream* out)
{
    *out << point.name;
}

} // namespace doubtsacrossruns

namespace {

using doubtsacrossruns::KillPoint;

class ProgramKilledMidSettlement : public ProgramDoubtsAcrossRuns,
                                   public ::testing::WithParamInterface<KillPoint> {};

// A program killed while it settles a release left unknown leaves what it had not done to the
// next start, which does it once: the seller mail once, each owed step once.
TEST_P(ProgramKilledMidSettlement, TheNextStartFinishesWhatWasNotDoneOnce)
{
    const KillPoint point = GetParam();
    const QString pictures = QStringLiteral("doubts-killed-") + QLatin1String(point.name);

    // 1. The release of 4701 is left unknown, and the program ends by its close box.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(false, pictures + "-00-login"));
    ASSERT_NO_FATAL_FAILURE(OpenFound("Schuhe", pictures + "-01-found"));
    ASSERT_NO_FATAL_FAILURE(LeaveTheReleaseUnknown(pictures + "-02-release-unknown"));
    CloseBox(main);
    ASSERT_EQ(WaitForExit(kHangMs), 0);
    const QString schuhe = OrderNumbered(4701).Get("OrderID");
    ASSERT_TRUE(InFile(schuhe));

    // 2. A new start logs in; its settlement waits for a call that the service holds, and the
    //    program is killed there.
    const auto gate = std::make_shared<FakeGate>();
    {
        FakeInjection held = FakeInjection::Hold(gate);
        held.page = "OrderServices.asmx";
        held.action = QLatin1String(point.action);
        if (*point.propertyName) {
            held.paramName = "propertyName";
            held.paramValue = QLatin1String(point.propertyName);
        }
        held.times = 1;
        local.Service().Inject(held);
    }
    const int killedRun = LogSize();
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(SubmitLogin(true, pictures + "-03-login-remembered"));
    ASSERT_TRUE(WaitFor([&] { return gate->Held() == 1; }, kHangMs))
        << "the settlement never reached " << point.action << " (hung); " << Describe();
    int shown = 0;
    for (const Window& w : Windows())
        Grab(w, pictures + QStringLiteral("-04-held-%1").arg(++shown), false);
    EXPECT_EQ(CountRequests("SendMail", killedRun), 0) << "the mail comes after the held call";
    ASSERT_NO_FATAL_FAILURE(Kill());
    // The held call goes on at the service with no one waiting for its answer.
    local.Service().ClearInjections();
    gate->Open();
    ASSERT_TRUE(WaitFor([&] { return local.Service().Answering() == 0; }, kHangMs)) << "the held call hung";

    // 3. The next start settles what the killed one left: once.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(true, pictures + "-05-login-remembered"));
    ASSERT_NO_FATAL_FAILURE(PutOffTheUpdate(pictures + "-06-offer"));
    Grab(main, pictures + "-07-settled");
    ExpectTheReleaseOnce(schuhe);
    for (const char* release : {"Express", "RequestedDeliver", "ProductionRelease", "ProductionReleaseBy"})
        EXPECT_FALSE(UpdatesOf(schuhe, killedRun).contains(release)) << release << " sent again";
    EXPECT_TRUE(DoubtsInFile("bergmann").isEmpty()) << "settled, gone from the file";
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ProgramDoubtsAcrossRuns, ProgramKilledMidSettlement,
                         ::testing::Values(
                             // the first list after the login, which shows the order
                             KillPoint{"AtTheListRead", "GetOrdersByCustomerID", ""},
                             // the first step that the release owed, after that list
                             KillPoint{"AtTheFirstOwedStep", "UpdateOrder", "Sighted"}),
                         [](const ::testing::TestParamInfo<KillPoint>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
