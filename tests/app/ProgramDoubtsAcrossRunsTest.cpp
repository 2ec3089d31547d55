#include "app/RunningProgram.h"

#include "orders/OrderDoubtsFile.h"

#include <QFile>

// The real program leaves a release whose end is not known, is ended by its own quit path, and a
// new run on the same profile logs in as the same user: its first read of the list finds the
// release held and does what it owed, the seller mail once, and nothing is sent again. A doubt of
// another user in the same profile waits in the file for that user's run.
namespace {

class ProgramDoubtsAcrossRuns : public RunningProgram {
  protected:
    void LogIn(bool remembered)
    {
        const Window login = WaitForLogin(remembered ? "doubts-03-login-remembered" : "doubts-00-login");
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
        main = WaitForWindow(kMain, "Vantorel");
        ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
        ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
        Settle();
    }

    // The doubts the profile's file holds for the user with this service, read as a run of that
    // user reads them.
    QList<OrderDoubts::Doubt> DoubtsInFile(const QString& user)
    {
        const QList<OrderDoubts::Doubt> doubts = OrderDoubtsFile::Open(Scope(), user, doubtsFile).doubts;
        OrderDoubtsFile::Close();
        return doubts;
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

    Window main;
    int mark = 0;
    QString doubtsFile;
};

TEST_F(ProgramDoubtsAcrossRuns, AReleaseLeftUnknownIsFinishedOnceByTheNextRunOfTheSameUser)
{
    doubtsFile = home.path() + "/.config/Vantorel/Vantorel.doubts";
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
    ASSERT_NO_FATAL_FAILURE(LogIn(false));
    Click(main, 620, 15);
    Keys({"ctrl+a"});
    Type("Schuhe");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark));
    Settle();
    ClickRow(main, 200, FirstRow(Grab(main, "doubts-01-found"), 372, 32, 270, 15));
    mark = LogSize();
    Click(main, 87, 15); // open
    ASSERT_TRUE(WaitForRequest("GetFilesList", mark));
    Settle();
    FakeInjection lost = FakeInjection::AnswerLost();
    lost.page = "OrderServices.asmx";
    lost.action = "UpdateOrder";
    lost.paramName = "propertyName";
    lost.paramValue = "ProductionReleaseBy";
    local.Service().Inject(lost);
    FakeInjection unreadable = FakeInjection::HttpError(503);
    unreadable.page = "OrderServices.asmx";
    unreadable.action = "GetOrderByID";
    local.Service().Inject(unreadable);
    Click(main, 225, 14); // release
    const Window calendar = WaitForWindow(QSize(238, 322));
    ASSERT_FALSE(calendar.id.isEmpty()) << "no delivery date window; " << Describe();
    const QDate today = QDate::currentDate();
    ClickCalendarDay(calendar, {44, 110}, today, DeliveryDay(today));
    Settle();
    mark = LogSize();
    Click(calendar, 185, 299);
    {
        Window box;
        const QString said = WaitForMessage({kMain}, &box);
        EXPECT_TRUE(said.contains("Ob der Auftrag freigegeben wurde, ist nicht bekannt"))
            << said.toStdString() << "; " << Describe();
        if (!box.id.isEmpty()) {
            Grab(box, "doubts-02-release-unknown");
            Click(box, box.geometry.width() / 2, 4);
            Keys({"Return"});
        }
    }
    local.Service().ClearInjections();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    Settle();
    EXPECT_EQ(CountRequests("SendMail", mark), 0) << "no mail while the release is not known";
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4701)), "INPROCESS") << "the service holds the release";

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
    ASSERT_NO_FATAL_FAILURE(LogIn(true));
    const int started = mark;
    ASSERT_TRUE(WaitForRequest("SendMail", started)) << "the seller mail owed; " << Describe();
    Settle();
    // From the second start on, the update the program looks for by itself is offered after the
    // login; it waits.
    const Window offer = WaitForWindow(QSize(600, 400));
    ASSERT_FALSE(offer.id.isEmpty()) << Describe();
    Click(offer, 315, 370); // later
    ASSERT_TRUE(WaitForOnly({kMain})) << "a message besides the list? " << Describe();
    Settle();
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

} // namespace
