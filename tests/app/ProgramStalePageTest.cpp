#include "app/RunningProgram.h"
#include "support/ChangedElsewhere.h"

#include <optional>

// The real program's order page of the new job 4701, while another PC releases the job: a change
// made on the page reads the job right before its first call, after every window the user answered,
// sends nothing the job no longer takes, and says why.
namespace {

class ProgramStalePage : public RunningProgram {
  protected:
    // Logs in as bergmann, finds 4701 ("Schuhe") and opens its page, its folder listed; pictures
    // named by prefix.
    void OpenTheNewJob(const QString& prefix)
    {
        local.WithData([&](FakeData& d) {
            const FakeRecord* job = d.Find(d.orders, "Number", "4701");
            ASSERT_NE(job, nullptr);
            orderID = job->Get("OrderID");
        });
        ASSERT_FALSE(orderID.isEmpty());

        StartProgram();
        const Window login = WaitForLogin(prefix + "-01-login");
        ASSERT_FALSE(login.id.isEmpty()) << Describe();
        Click(login, 150, 211);
        Type("bergmann");
        Click(login, 150, 241);
        Type("run-password");
        int mark = LogSize();
        Keys({"Return"});
        main = WaitForWindow(kMain, "Vantorel");
        ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
        ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
        Settle();

        mark = LogSize();
        Click(main, 620, 15);
        Keys({"ctrl+a"});
        Type("Schuhe");
        Keys({"Return"});
        ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark));
        Settle();
        const int firstRow = FirstRow(Grab(main, prefix + "-02-found"), 372, 32, 270, 15);
        ASSERT_GT(firstRow, 0) << "no rows in the list";
        ClickRow(main, 200, firstRow);
        mark = LogSize();
        Click(main, 87, 15); // open
        ASSERT_TRUE(WaitForRequest("GetFilesList", mark)) << "the order's folder is listed";
        Settle();
        Grab(main, prefix + "-03-page");
    }

    // Another PC of the same user releases the job whole.
    void ReleasedElsewhere()
    {
        local.WithData([&](FakeData& d) {
            ChangeElsewhere(*d.Order(orderID), Elsewhere::Release, d.Order(orderID)->Get("CreatedByID"));
        });
    }

    // The program's message: its text; its picture kept and the message closed.
    QString TakeMessage(const QString& picture)
    {
        Window box;
        const QString told = WaitForMessage({kMain}, &box);
        if (!box.id.isEmpty()) {
            Grab(box, picture);
            Keys({"Return"});
            EXPECT_TRUE(WaitForGone(box)) << Describe();
        }
        Settle();
        return told;
    }

    QString Held(const char* field)
    {
        QString value;
        local.WithData([&](FakeData& d) { value = d.Order(orderID)->Get(field); });
        return value;
    }

    static inline const QSize kDelivery{238, 322}; // the delivery date window
    QString orderID;
    Window main;
};

// "Löschen" in the file browser of the page, the job released elsewhere since the page was read.
TEST_F(ProgramStalePage, ADeleteOnAPageOfAJobReleasedElsewhereDeletesNothing)
{
    const QString folder = QStringLiteral("NEW\\4701\\4701_BFG");
    ASSERT_NO_FATAL_FAILURE(OpenTheNewJob("stale-folder"));

    // The last file of the folder selected; then another PC releases the job whole.
    Click(main, 600, 240);
    Keys({"End"});
    Settle();
    QString lastFile;
    local.WithData([&](FakeData& d) {
        for (const FakeFile& f : d.List(d.Order(orderID)->Get("CustomerID"), folder))
            if (!f.directory && !f.hidden && f.Name().compare(lastFile, Qt::CaseInsensitive) > 0)
                lastFile = f.Name();
    });
    ASSERT_FALSE(lastFile.isEmpty());
    ReleasedElsewhere();

    const int mark = LogSize();
    Click(main, 150, 188); // "Löschen"
    const QString told = TakeMessage("stale-folder-04-told");
    EXPECT_TRUE(
        told.contains("Der Dienst hält ihn als freigegeben, daher kann er nicht mehr geändert werden"))
        << "the user reads why nothing was deleted: " << told.toStdString() << "; " << Describe();
    EXPECT_TRUE(told.contains("Es wurde nichts gesendet")) << told.toStdString();
    Grab(main, "stale-folder-05-page-as-read");
    EXPECT_EQ(CountRequests("GetOrderByID", mark), 1) << "the job was read before the delete";
    EXPECT_EQ(CountRequests("Delete", mark), 0) << "nothing deleted from a job in production";
    std::optional<FakeFile> kept;
    local.WithData([&](FakeData& d) {
        kept = d.Entry(d.Order(orderID)->Get("CustomerID"), folder + QLatin1Char('\\') + lastFile);
    });
    EXPECT_TRUE(kept.has_value()) << lastFile.toStdString() << " is still in the job's folder";
    ExpectOnly({kMain});
}

// "Bestellen", its delivery window left open while another PC releases the job whole, then a day
// and the window's OK: the job is read again after the window, nothing of this release is sent (no
// second seller mail, nothing over the other release's date and time), and the user reads why.
TEST_F(ProgramStalePage, BestellenConfirmedInAWindowThatStoodOpenWhileTheJobWasReleasedElsewhere)
{
    ASSERT_NO_FATAL_FAILURE(OpenTheNewJob("stale-release"));

    int mark = LogSize();
    Click(main, 225, 14); // "Bestellen"
    const Window calendar = WaitForWindow(kDelivery);
    ASSERT_FALSE(calendar.id.isEmpty()) << "no delivery date window; " << Describe();
    EXPECT_EQ(CountRequests("GetOrderByID", mark), 1) << "the job was read at the press";
    const QDate today = QDate::currentDate();
    ClickCalendarDay(calendar, {44, 110}, today, DeliveryDay(today));
    Settle();
    Grab(calendar, "stale-release-04-window");
    ReleasedElsewhere();

    mark = LogSize();
    Click(calendar, 185, 299); // the window's OK
    const QString told = TakeMessage("stale-release-05-told");
    EXPECT_TRUE(told.contains("wurde neu gelesen: Der Dienst hält ihn bereits als freigegeben; es wurde "
                              "nichts gesendet"))
        << "the user reads why nothing was sent: " << told.toStdString() << "; " << Describe();
    Grab(main, "stale-release-06-page-as-read");
    EXPECT_EQ(CountRequests("GetOrderByID", mark), 1) << "the job was read again after the window";
    EXPECT_EQ(CountRequests("UpdateOrder", mark), 0) << "nothing of this release goes";
    EXPECT_EQ(CountRequests("SendMail", mark), 0) << "no second seller mail";
    EXPECT_EQ(Held("StrRequestedDeliver"), QString(kElsewhereDate)) << "the other release's date stays";
    EXPECT_EQ(Held("StrProductionRelease"), QString(kElsewhereTime)) << "the other release's time stays";
    ExpectOnly({kMain});
}

} // namespace
