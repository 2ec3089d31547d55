#include "app/RunningProgram.h"

#include "orders/OrderDoubtsFile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>
#include <functional>

// The real program leaves a change whose end is not known, and the profile's record of it is the
// one that every program on that profile settles from: a new run on the same profile logs in as
// the same user and its first read of the list finds the release held and does what it owed, the
// seller mail once, and nothing is sent again. Two programs running at once on one profile settle
// each doubt once between them and keep each other's doubts; a program killed in the middle of a
// settlement leaves what it had not yet done to the next start, and one asked to end (SIGTERM) in the
// middle of a call ends soon with what it sent in the record. A program that left a change unknown
// reads the order before it sends anything for it, also where another program settled the change.
// A doubt of another user in the same profile waits in the file for that user's run.
namespace {

class ProgramDoubtsAcrossRuns : public RunningProgram {
  protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        doubtsFile = home.path() + "/.config/Vantorel/Vantorel.doubts.db";
        begin = LogSize();
    }

    Window login; // the last login window

    // Waits for the login window and sends the login of bergmann: typed and kept ("save
    // login"), or the kept one filled in by the program.
    void SubmitLogin(bool remembered, const QString& picture)
    {
        login = WaitForLogin(picture);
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
            ASSERT_TRUE(PasswordShown(Grab(login, picture + "-password")))
                << "the stored password is not filled in: the credential store did not give it";
            Click(login, 150, 241); // the password filled in from the credential store
        }
        // The Return goes where the keyboard is: the login's own window, not the other program's.
        ASSERT_TRUE(WaitForFocus(login)) << "the login window lost the keyboard; " << Describe();
        Keys({"Return"});
    }

    void LogIn(bool remembered, const QString& picture)
    {
        ASSERT_NO_FATAL_FAILURE(SubmitLogin(remembered, picture));
        main = WaitForWindow(kMain, "Vantorel");
        if (main.id.isEmpty()) {
            // What the login window shows says which way it went: refused (red fields), or the
            // Return never reached the login.
            const bool red = LoginFieldsRed(Grab(login, picture + "-no-main", false));
            FAIL() << "no main window after the login; " << CountRequests("Login", mark)
                   << " Login request(s) since the Return, the fields " << (red ? "red" : "not red") << "; "
                   << Describe();
        }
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

    // Searches the job list and selects the first row found. The rows are taken from a picture
    // once the list shows as many rows as the service found: the list before the search, or one
    // not drawn yet, has other rows.
    void SelectFound(const QString& search, const QString& picture)
    {
        mark = LogSize();
        Click(main, 620, 15);
        Keys({"ctrl+a"});
        Type(search);
        Keys({"Return"});
        ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark));
        Settle();
        int found = 0;
        QString asked;
        for (const FakeLogEntry& e : LogSince(mark))
            if (e.action == "GetOrdersBySearchStringCustomerID") {
                found = int(QString::fromUtf8(e.reply).count(QLatin1String("<Order>")));
                asked = Param(e, "searchString");
            }
        ASSERT_GT(found, 0) << "the service found nothing for " << asked.toStdString();
        const auto rows = [&](const QImage& shown) { return RowsShown(shown, 372, 32, 270, 15, 64, 320); };
        const QImage shown = WaitForPicture(
            main, picture, [&](const QImage& p) { return rows(p) == found; }, "the rows found");
        if (rows(shown) != found) {
            Helper({"0", artifacts + "/" + picture + "-screen.png"});
            FAIL() << "the list shows " << rows(shown) << " row(s), the service found " << found << " for "
                   << asked.toStdString() << "; " << Describe();
        }
        ClickRow(main, 200, FirstRow(shown, 372, 32, 270, 15));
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

    // The reads of an order by its ID after the first readsAnswered fail, and the change named by
    // propertyName reaches the service with its answer lost.
    void LoseTheAnswerOf(const QString& propertyName, int readsAnswered = 1)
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
        unreadable.skip = readsAnswered; // the read right before the change is answered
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
    // "Bestellen" on the open page of 4701, a delivery day in its window and the window's OK;
    // beforeOk runs just before the OK.
    void Release(const std::function<void()>& beforeOk = {})
    {
        Click(main, 225, 14); // "Bestellen"
        const Window calendar = WaitForWindow(kDelivery);
        ASSERT_FALSE(calendar.id.isEmpty()) << "no delivery date window; " << Describe();
        const QDate today = QDate::currentDate();
        ClickCalendarDay(calendar, {44, 110}, today, DeliveryDay(today));
        Settle();
        if (beforeOk)
            beforeOk();
        Click(calendar, 185, 299);
    }

    void LeaveTheReleaseUnknown(const QString& pictures)
    {
        // A release reads the job at the press and again once the delivery window is answered.
        LoseTheAnswerOf("ProductionReleaseBy", 2);
        ASSERT_NO_FATAL_FAILURE(Release([&] { mark = LogSize(); }));
        const QString said = TakeMessage(pictures);
        EXPECT_TRUE(said.contains("Ob der Auftrag freigegeben wurde, ist nicht bekannt"))
            << said.toStdString() << "; " << Describe();
        local.Service().ClearInjections();
        ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
        Settle();
        EXPECT_EQ(CountRequests("SendMail", mark), 0) << "no mail while the release is not known";
        EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4701)), "INPROCESS") << "the service holds the release";
    }

    // A stage action of the order selected in the job list, by the list's button at x: the
    // service stores its time (step) and the answer is lost, and the order cannot be read after it.
    void LeaveTheStageActionUnknown(const QString& step, int x, const QString& picture)
    {
        LoseTheAnswerOf(step);
        mark = LogSize();
        Click(main, x, 15);
        const QString said = TakeMessage(picture);
        EXPECT_TRUE(said.contains("ließ sich danach nicht neu vom Dienst lesen")) << said.toStdString();
        local.Service().ClearInjections();
        ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
        Settle();
        EXPECT_EQ(CountRequests("SendMail", mark), 0);
    }
    // The cancel ("Löschen").
    void LeaveTheCancelUnknown(const QString& picture) { LeaveTheStageActionUnknown("Storno", 146, picture); }

    // Ends the program at once, as a crash or a power loss does: nothing of its own end runs.
    void Kill()
    {
        ASSERT_EQ(::kill(pid_t(driven->processId()), SIGKILL), 0);
        ASSERT_TRUE(WaitFor([&] { return driven->state() == QProcess::NotRunning; }, kHangMs))
            << "the killed program never ended (hung)";
        clicked.clear(); // a click it never read is no one's (its window's ID may come again)
    }

    // Asks the program to end, as a logout or a shutdown does (SIGTERM); whether it ended within
    // kEndMs.
    bool Terminate()
    {
        EXPECT_EQ(::kill(pid_t(driven->processId()), SIGTERM), 0);
        return WaitFor([&] { return driven->state() == QProcess::NotRunning; }, kEndMs);
    }

    // What a press opened, taken as a user takes it until only the main window is left: the
    // delivery window gets a day a week after the first release's and its OK, a message is read and
    // closed. The messages' texts; delivery tells whether the delivery window opened.
    QStringList TakeWhatOpens(const QString& pictures, bool* delivery)
    {
        QStringList said;
        for (int opened = 1; opened <= 4; ++opened) {
            Settle();
            const Window other = Other();
            if (other.id.isEmpty())
                break;
            const QString picture = pictures + QStringLiteral("-%1").arg(opened);
            if (other.geometry.size() != kDelivery) {
                said << TakeMessage(picture);
                continue;
            }
            *delivery = true;
            const QDate today = QDate::currentDate();
            ClickCalendarDay(other, {44, 110}, today, DeliveryDay(today).addDays(7));
            Settle();
            Grab(other, picture);
            Click(other, 185, 299);
        }
        ExpectOnly({kMain});
        return said;
    }

    // Whether a button's caption is drawn dark, as enabled text is (grey when disabled): the middle
    // of the button, away from its frame.
    static bool CaptionDark(const QImage& picture, const QRect& button)
    {
        const QRect inside = button.adjusted(8, 4, -8, -4);
        if (!picture.rect().contains(inside))
            return false;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (qGray(picture.pixel(x, y)) < 96)
                    return true;
        return false;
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

    // The delivery date window of a release.
    static inline const QSize kDelivery{238, 322};
    // The end that the program keeps after SIGTERM, whatever it waits for: a few seconds, with room
    // for a busy machine (a call held at the service waits until the test lets it go).
    static constexpr int kEndMs = 10'000;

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

// A change that program A left unknown and program B on the same profile settled, and the button
// that A's view of the order, unchanged since, still offers.
struct StalePress {
    const char* name;
    int number;         // the order
    const char* search; // what finds it in the list
    bool onPage;        // made and pressed again on the order's page; else on its row in the list
    const char* step;   // the update whose answer is lost
    QRect button;       // the button pressed again
};

void PrintTo(const StalePress& press, std::ostream* out)
{
    *out << press.name;
}

// Where the program is asked to end: a call held at the service, in the user's release or in the
// settlement of a release left unknown that the next start makes.
struct EndPoint {
    const char* name;
    const char* action;       // the call held
    const char* propertyName; // of an UpdateOrder; "" for any
    bool inTheRelease;
};

void PrintTo(const EndPoint& point, std::ostream* out)
{
    *out << point.name;
}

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

// Where the user's own release is broken off: a call held at the service, and how the program goes.
struct BreakPoint {
    const char* name;
    const char* propertyName; // the UpdateOrder held
    bool kill;                // SIGKILL (a crash, a power loss); else SIGTERM (a logout, a shutdown)
    bool committed;           // the service then holds the release's commit point
};

void PrintTo(const BreakPoint& point, std::ostream* out)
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

using doubtsacrossruns::StalePress;

class ProgramPressingAStaleView : public ProgramDoubtsAcrossRuns,
                                  public ::testing::WithParamInterface<StalePress> {};

// Program A leaves a change of an order unknown and program B on the same profile settles it, so
// that the record holds nothing of it any more: A's page or row still shows the order as it was
// before the change and offers the action again. A press there reads the order before anything is
// sent: nothing goes out again, the seller is mailed once in all, and A shows what the service holds.
TEST_P(ProgramPressingAStaleView, ReadsTheOrderBeforeSendingAnything)
{
    const StalePress press = GetParam();
    const QString pictures = QStringLiteral("doubts-stale-") + QLatin1String(press.name);
    const QString orderID = OrderNumbered(press.number).Get("OrderID");
    ASSERT_FALSE(orderID.isEmpty());

    // 1. A leaves the change unknown and stays where it made it.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(false, pictures + "-a-00-login"));
    const Window a = main;
    if (press.onPage) {
        ASSERT_NO_FATAL_FAILURE(OpenFound(press.search, pictures + "-a-01-found"));
        ASSERT_NO_FATAL_FAILURE(LeaveTheReleaseUnknown(pictures + "-a-02-unknown"));
    } else {
        ASSERT_NO_FATAL_FAILURE(SelectFound(press.search, pictures + "-a-01-found"));
        ASSERT_NO_FATAL_FAILURE(
            LeaveTheStageActionUnknown(press.step, press.button.center().x(), pictures + "-a-02-unknown"));
    }
    ASSERT_TRUE(WaitFor([&] { return InFile(orderID); }, kHangMs)) << "the doubt never reached the profile";

    // 2. B starts on the same profile and the same user logs in: its first list settles the change
    //    and sends what it owed.
    Drive(secondProgram);
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(true, pictures + "-b-00-login-remembered"));
    const Window b = main;
    const int settledByB = mark;
    ASSERT_NO_FATAL_FAILURE(PutOffTheUpdate(pictures + "-b-01-offer"));
    EXPECT_FALSE(UpdatesOf(orderID, settledByB).isEmpty()) << "B sends what the change owed";
    EXPECT_EQ(CountRequests("SendMail", settledByB), press.onPage ? 1 : 0);
    EXPECT_FALSE(InFile(orderID)) << "B's settlement leaves the record";
    const FakeRecord heldByB = OrderNumbered(press.number);

    // 3. Back in A, whose view still offers the action: the press reads the order and sends
    //    nothing; the delivery window, if one opens, gets a new day and its OK.
    ASSERT_NO_FATAL_FAILURE(Drive(vantorel, a));
    ASSERT_TRUE(CaptionDark(Grab(main, pictures + "-a-03-stale"), press.button))
        << "A's view no longer offers the action by itself";
    const int pressed = LogSize();
    Click(main, press.button.center().x(), press.button.center().y());
    bool delivery = false;
    const QStringList said = TakeWhatOpens(pictures + "-a-04-pressed", &delivery);
    const std::string told = said.join(" | ").toStdString();
    EXPECT_FALSE(delivery) << "the delivery window opened for a job the service holds released";
    if (press.onPage) {
        EXPECT_TRUE(said.join(' ').contains("war bereits freigegeben")) << "told why: " << told;
    }
    EXPECT_GE(CountRequests("GetOrderByID", pressed), 1) << "A never read the order; told: " << told;
    EXPECT_TRUE(UpdatesOf(orderID, pressed).isEmpty())
        << "A sends again: " << UpdatesOf(orderID, pressed).join(", ").toStdString() << "; told: " << told;
    EXPECT_EQ(CountRequests("SendMail", pressed), 0) << "A mails the seller again";
    EXPECT_TRUE(OrderNumbered(press.number).fields == heldByB.fields)
        << "the service's job is not as B left it";
    EXPECT_FALSE(CaptionDark(Grab(main, pictures + "-a-05-as-held"), press.button))
        << "A's view offers the action still, though the service's state no longer takes it; told: " << told;

    // 4. Both end by their close box: each step went out once, the seller was mailed once (a release)
    //    or never (a finish), and nothing is left open in the profile.
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    Drive(secondProgram);
    CloseBox(b);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    QStringList sent = UpdatesOf(orderID, begin);
    const QString all = sent.join(", ");
    EXPECT_EQ(sent.removeDuplicates(), 0) << "each step once: " << all.toStdString();
    if (press.onPage) {
        ExpectTheReleaseOnce(orderID);
    } else {
        EXPECT_TRUE(MailsSince(begin).isEmpty()) << MailsSince(begin).join(" | ").toStdString();
    }
    EXPECT_FALSE(InFile(orderID)) << "settled, gone from the record";
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ProgramDoubtsAcrossRuns, ProgramPressingAStaleView,
    ::testing::Values(
        // "Bestellen" on the order's page: the release's last step lost
        StalePress{"ReleaseOnThePage", 4701, "Schuhe", true, "ProductionReleaseBy", QRect(195, 5, 60, 19)},
        // "Ausblenden" on the job list's row of a ready order: the finish's time lost, its user owed
        StalePress{"FinishOnTheRow", 4703, "Taschen", false, "ProductionFinish", QRect(180, 6, 70, 19)}),
    [](const ::testing::TestParamInfo<StalePress>& info) { return std::string(info.param.name); });

using doubtsacrossruns::EndPoint;

class ProgramEndedMidCall : public ProgramDoubtsAcrossRuns, public ::testing::WithParamInterface<EndPoint> {};

// A program asked to end (SIGTERM: a logout, a shutdown) while a call of a release, or of the
// settlement of one left unknown, waits at the service ends soon; what it sent is in the record, and
// the next start does the rest once: each step once, the seller mailed once in all.
TEST_P(ProgramEndedMidCall, EndsSoonAndTheNextStartFinishesOnce)
{
    const EndPoint point = GetParam();
    const QString pictures = QStringLiteral("doubts-ended-") + QLatin1String(point.name);
    const QString schuhe = OrderNumbered(4701).Get("OrderID");
    const auto gate = std::make_shared<FakeGate>();
    const auto hold = [&] {
        FakeInjection held = FakeInjection::Hold(gate);
        held.page = point.action == QLatin1String("SendMail") ? "UserServices.asmx" : "OrderServices.asmx";
        held.action = QLatin1String(point.action);
        if (*point.propertyName) {
            held.paramName = "propertyName";
            held.paramValue = QLatin1String(point.propertyName);
        }
        held.times = 1;
        local.Service().Inject(held);
    };

    // 1. The release of 4701 from its page: the call held there, or the release left unknown, the
    //    program ended by its close box and a new start's settlement held at the call.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(false, pictures + "-00-login"));
    ASSERT_NO_FATAL_FAILURE(OpenFound("Schuhe", pictures + "-01-found"));
    if (point.inTheRelease) {
        hold();
        ASSERT_NO_FATAL_FAILURE(Release());
    } else {
        ASSERT_NO_FATAL_FAILURE(LeaveTheReleaseUnknown(pictures + "-02-release-unknown"));
        CloseBox(main);
        ASSERT_EQ(WaitForExit(kHangMs), 0);
        ASSERT_TRUE(InFile(schuhe));
        hold();
        StartProgram();
        ASSERT_NO_FATAL_FAILURE(SubmitLogin(true, pictures + "-02-login-remembered"));
    }
    ASSERT_TRUE(WaitFor([&] { return gate->Held() == 1; }, kHangMs))
        << "the program never reached " << point.action << " (hung); " << Describe();
    int shown = 0;
    for (const Window& w : Windows())
        Grab(w, pictures + QStringLiteral("-03-at-the-signal-%1").arg(++shown), false);

    // 2. SIGTERM while the call waits: the program ends within its bound, in order. The held call
    //    then goes on at the service with no one waiting for its answer.
    const bool ended = Terminate();
    EXPECT_TRUE(ended) << "the program still ran " << kEndMs << " ms after SIGTERM; " << Describe();
    if (ended) {
        EXPECT_EQ(WaitForExit(0), 0) << "the program ends in order";
    }
    local.Service().ClearInjections();
    gate->Open();
    if (!ended && WaitForExit(kHangMs) == -1 && driven->state() != QProcess::NotRunning) {
        ASSERT_NO_FATAL_FAILURE(Kill());
    }
    clicked.clear(); // a click the ended program never read is no one's (its window's ID may come again)
    ASSERT_TRUE(WaitFor([&] { return local.Service().Answering() == 0; }, kHangMs)) << "the held call hung";

    // 3. The next start settles what the ended program left, once, and a refresh sends nothing more.
    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(true, pictures + "-04-login-remembered"));
    const int started = mark;
    const QStringList said = TakeWhatOpensAfterTheLogin(pictures + "-05-opened");
    Grab(main, pictures + "-06-settled");
    ExpectTheReleaseOnce(schuhe);
    for (const char* release : {"Express", "RequestedDeliver", "ProductionRelease", "ProductionReleaseBy"})
        EXPECT_FALSE(UpdatesOf(schuhe, started).contains(release)) << release << " sent again";
    ASSERT_NO_FATAL_FAILURE(Refresh());
    EXPECT_TRUE(UpdatesSince(mark).isEmpty()) << UpdatesSince(mark).join(", ").toStdString();
    EXPECT_EQ(CountRequests("SendMail", mark), 0);
    EXPECT_TRUE(DoubtsInFile("bergmann").isEmpty())
        << "settled, gone from the record; told: " << said.join(" | ").toStdString();
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ProgramDoubtsAcrossRuns, ProgramEndedMidCall,
                         ::testing::Values(
                             // the release's last step out (its answer not yet known)
                             EndPoint{"AtTheReleasesLastStep", "UpdateOrder", "ProductionReleaseBy", true},
                             // the first step that the release owed, in the next start's settlement
                             EndPoint{"AtTheFirstOwedStep", "UpdateOrder", "Sighted", false},
                             // the seller mail, the settlement's last call
                             EndPoint{"AtTheMail", "SendMail", "", false}),
                         [](const ::testing::TestParamInfo<EndPoint>& info) {
                             return std::string(info.param.name);
                         });

using doubtsacrossruns::BreakPoint;

class ProgramBrokenOffMidRelease : public ProgramDoubtsAcrossRuns,
                                   public ::testing::WithParamInterface<BreakPoint> {};

// The release of 4701 from its page, broken off while one of its calls is out: the plan was in the
// record before the first call, so the next start decides it by the release's commit point (its
// releasing user). Held: the steps after it and the seller mail go once. Not held: the delivery date
// that went ahead is sent back, nothing more goes, and the user reads that the job was not released.
TEST_P(ProgramBrokenOffMidRelease, TheNextStartFinishesOrUndoesItOnce)
{
    const BreakPoint point = GetParam();
    const QString pictures = QStringLiteral("doubts-broken-off-") + QLatin1String(point.name);
    const FakeRecord before = OrderNumbered(4701);
    const QString schuhe = before.Get("OrderID");
    const auto gate = std::make_shared<FakeGate>();
    FakeInjection held = FakeInjection::Hold(gate);
    held.page = "OrderServices.asmx";
    held.action = "UpdateOrder";
    held.paramName = "propertyName";
    held.paramValue = QLatin1String(point.propertyName);
    held.times = 1;

    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(false, pictures + "-00-login"));
    ASSERT_NO_FATAL_FAILURE(OpenFound("Schuhe", pictures + "-01-found"));
    local.Service().Inject(held);
    ASSERT_NO_FATAL_FAILURE(Release());
    ASSERT_TRUE(WaitFor([&] { return gate->Held() == 1; }, kHangMs))
        << "the program never reached " << point.propertyName << " (hung); " << Describe();
    if (point.kill) {
        ASSERT_NO_FATAL_FAILURE(Kill());
    } else {
        EXPECT_TRUE(Terminate()) << "the program still ran " << kEndMs << " ms after SIGTERM; " << Describe();
        if (driven->state() != QProcess::NotRunning) {
            ASSERT_NO_FATAL_FAILURE(Kill());
        }
    }
    local.Service().ClearInjections();
    gate->Open(); // the service takes the call all the same
    clicked.clear();
    ASSERT_TRUE(WaitFor([&] { return local.Service().Answering() == 0; }, kHangMs)) << "the held call hung";
    ASSERT_TRUE(InFile(schuhe)) << "the plan is in the record";

    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(true, pictures + "-02-login-remembered"));
    const int started = mark;
    const QStringList said = TakeWhatOpensAfterTheLogin(pictures + "-03-opened");
    Grab(main, pictures + "-04-settled");
    const QStringList sent = UpdatesOf(schuhe, started);
    if (point.committed) {
        ExpectTheReleaseOnce(schuhe);
        for (const char* release :
             {"Express", "RequestedDeliver", "ProductionRelease", "ProductionReleaseBy"})
            EXPECT_FALSE(sent.contains(release)) << release << " sent again";
        EXPECT_FALSE(said.join(' ').contains("nicht freigegeben")) << said.join(" | ").toStdString();
    } else {
        EXPECT_EQ(MailsSince(begin), QStringList()) << "no mail for a release that did not take place";
        EXPECT_FALSE(sent.contains("ProductionReleaseBy")) << sent.join(", ").toStdString();
        EXPECT_TRUE(sent.contains("RequestedDeliver")) << "sent back: " << sent.join(", ").toStdString();
        const FakeRecord now = OrderNumbered(4701);
        EXPECT_EQ(now.Get("StrExpress"), before.Get("StrExpress"));
        EXPECT_EQ(now.Get("StrRequestedDeliver"), before.Get("StrRequestedDeliver"));
        EXPECT_EQ(FakeData::StatusWord(now), FakeData::StatusWord(before));
        const QString words = said.join(' ');
        EXPECT_TRUE(words.contains("wurde nicht freigegeben") && words.contains("4701"))
            << "told which job: " << said.join(" | ").toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(Refresh());
    EXPECT_TRUE(UpdatesSince(mark).isEmpty()) << UpdatesSince(mark).join(", ").toStdString();
    EXPECT_EQ(CountRequests("SendMail", mark), 0);
    EXPECT_TRUE(DoubtsInFile("bergmann").isEmpty()) << "nothing left of the plan";
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    ProgramDoubtsAcrossRuns, ProgramBrokenOffMidRelease,
    ::testing::Values(BreakPoint{"KilledAtTheReleasesLastStep", "ProductionReleaseBy", true, true},
                      BreakPoint{"KilledAtItsSecondStep", "RequestedDeliver", true, false},
                      BreakPoint{"EndedAtItsThirdStep", "ProductionRelease", false, false}),
    [](const ::testing::TestParamInfo<BreakPoint>& info) { return std::string(info.param.name); });

} // namespace

namespace doubtsacrossruns {

// A change of 4701 by this user, the program killed while one of its calls is out (the service takes
// the call); then another workstation of the same user releases the job whole, with its mail.
struct KilledThenReleasedElsewhere {
    const char* name;
    bool release;             // "Bestellen" on the page; else "Löschen" on the list's row
    const char* propertyName; // the UpdateOrder out at the kill
};

void PrintTo(const KilledThenReleasedElsewhere& row, std::ostream* out)
{
    *out << row.name;
}

} // namespace doubtsacrossruns

namespace {

using doubtsacrossruns::KilledThenReleasedElsewhere;

class ProgramKilledThenReleasedElsewhere : public ProgramDoubtsAcrossRuns,
                                           public ::testing::WithParamInterface<KilledThenReleasedElsewhere> {
};

// The next start takes the other release for no part of its own change: it sends nothing of the
// plan (no owed step, no mail, no cancel of a job in production, nothing over the other release's
// values) and tells the user, by the job's number, that the job was released elsewhere meanwhile.
TEST_P(ProgramKilledThenReleasedElsewhere, TheNextStartSendsNothingOfItsPlanAndSaysSo)
{
    const KilledThenReleasedElsewhere row = GetParam();
    const QString pictures = QStringLiteral("doubts-released-elsewhere-") + QLatin1String(row.name);
    const QString schuhe = OrderNumbered(4701).Get("OrderID");
    const auto gate = std::make_shared<FakeGate>();
    FakeInjection held = FakeInjection::Hold(gate);
    held.page = "OrderServices.asmx";
    held.action = "UpdateOrder";
    held.paramName = "propertyName";
    held.paramValue = QLatin1String(row.propertyName);
    held.times = 1;

    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(false, pictures + "-00-login"));
    if (row.release) {
        ASSERT_NO_FATAL_FAILURE(OpenFound("Schuhe", pictures + "-01-found"));
        local.Service().Inject(held);
        ASSERT_NO_FATAL_FAILURE(Release());
    } else {
        ASSERT_NO_FATAL_FAILURE(SelectFound("Schuhe", pictures + "-01-found"));
        local.Service().Inject(held);
        Click(main, 146, 15); // "Löschen"
    }
    ASSERT_TRUE(WaitFor([&] { return gate->Held() == 1; }, kHangMs))
        << "the program never reached " << row.propertyName << " (hung); " << Describe();
    ASSERT_NO_FATAL_FAILURE(Kill());
    local.Service().ClearInjections();
    gate->Open(); // the service takes the call all the same
    ASSERT_TRUE(WaitFor([&] { return local.Service().Answering() == 0; }, kHangMs)) << "the held call hung";
    ASSERT_TRUE(InFile(schuhe)) << "the plan is in the record";

    // The other workstation's whole release, as its calls leave the job.
    const QString user = OrderNumbered(4701).Get("CreatedByID");
    const QString otherRelease = QStringLiteral("20261217100000");
    local.WithData([&](FakeData& d) {
        FakeRecord* o = d.Find(d.orders, "OrderID", schuhe);
        ASSERT_NE(o, nullptr);
        o->Set("StrRequestedDeliver", QStringLiteral("20261231120000"));
        o->Set("StrProductionRelease", otherRelease);
        o->Set("ProductionReleaseByID", user);
        o->Set("StrSighted", otherRelease);
        o->Set("SightedByID", user);
        o->Set("OrderStatusID", "2");
    });
    const FakeRecord releasedElsewhere = OrderNumbered(4701);

    StartProgram();
    ASSERT_NO_FATAL_FAILURE(LogIn(true, pictures + "-02-login-remembered"));
    const int started = mark;
    const QStringList said = TakeWhatOpensAfterTheLogin(pictures + "-03-opened");
    Grab(main, pictures + "-04-settled");
    const QString words = said.join(" | ");
    EXPECT_EQ(UpdatesOf(schuhe, started), QStringList())
        << "sent to a job released elsewhere; told: " << words.toStdString();
    EXPECT_EQ(MailsSince(begin), QStringList()) << "a mail for the other workstation's release";
    EXPECT_TRUE(OrderNumbered(4701).fields == releasedElsewhere.fields)
        << "the job is not as the other release left it";
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4701)), "INPROCESS");
    EXPECT_TRUE(words.contains("inzwischen an anderer Stelle freigegeben") && words.contains("4701"))
        << "told which job and what the service holds: " << words.toStdString();
    EXPECT_FALSE(words.contains("erneut frei")) << words.toStdString();
    ASSERT_NO_FATAL_FAILURE(Refresh());
    EXPECT_TRUE(UpdatesSince(mark).isEmpty()) << UpdatesSince(mark).join(", ").toStdString();
    EXPECT_EQ(CountRequests("SendMail", mark), 0);
    EXPECT_TRUE(DoubtsInFile("bergmann").isEmpty()) << "nothing left of the plan";
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0);
    EXPECT_TRUE(local.Service().Errors().isEmpty()) << local.Service().Errors().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(ProgramDoubtsAcrossRuns, ProgramKilledThenReleasedElsewhere,
                         ::testing::Values(
                             // the release from the page, before its commit point
                             KilledThenReleasedElsewhere{"ReleaseKilledAtRequestedDeliver", true,
                                                         "RequestedDeliver"},
                             // "Löschen" on the list's row, the service storing its time
                             KilledThenReleasedElsewhere{"CancelKilledAtStorno", false, "Storno"}),
                         [](const ::testing::TestParamInfo<KilledThenReleasedElsewhere>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
