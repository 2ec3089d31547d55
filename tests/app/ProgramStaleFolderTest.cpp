/*
 * Drives the program through its window with clicks and keys at fixed positions, and checks the
 * outcome in the fake service's request log and data. The test logs in, opens job 4701 and selects
 * a file, then changes the job directly in the service's data, so the open page still shows the
 * job as it was read. Only then is the delete pressed. The order matters: a release made before
 * the page opened would already be known to it.
 */
#include "app/RunningProgram.h"
#include "support/ChangedElsewhere.h"

#include <optional>

// The real program's order page read before another PC released the job: "Löschen" in its file
// browser reads the job first, deletes nothing from a job in production, and says why.
namespace {

class ProgramStaleFolder : public RunningProgram {};

TEST_F(ProgramStaleFolder, ADeleteOnAPageOfAJobReleasedElsewhereDeletesNothing)
{
    const QString folder = QStringLiteral("NEW\\4701\\4701_BFG");
    QString orderID;
    local.WithData([&](FakeData& d) {
        const FakeRecord* job = d.Find(d.orders, "Number", "4701");
        ASSERT_NE(job, nullptr);
        orderID = job->Get("OrderID");
    });
    // An ASSERT inside the lambda leaves only the lambda, so this check is what stops the test
    // when the job is missing.
    ASSERT_FALSE(orderID.isEmpty());

    StartProgram();
    const Window login = WaitForLogin("stale-folder-01-login");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    Click(login, 150, 211);
    Type("bergmann");
    Click(login, 150, 241);
    Type("run-password");
    // Taken before the Return, so that a request sent at once still counts as new in the wait
    // below.
    int mark = LogSize();
    Keys({"Return"});
    const Window main = WaitForWindow(kMain, "Vantorel");
    ASSERT_FALSE(main.id.isEmpty()) << "no main window after the login; " << Describe();
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    Settle();

    // The new job 4701 ("Schuhe"), found and opened on its page; its folder is listed.
    mark = LogSize();
    Click(main, 620, 15);
    Keys({"ctrl+a"});
    Type("Schuhe");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark));
    Settle();
    const int firstRow = FirstRow(Grab(main, "stale-folder-02-found"), 372, 32, 270, 15);
    ASSERT_GT(firstRow, 0) << "no rows in the list";
    ClickRow(main, 200, firstRow);
    mark = LogSize();
    Click(main, 87, 15); // open
    ASSERT_TRUE(WaitForRequest("GetFilesList", mark)) << "the order's folder is listed";
    Settle();
    Grab(main, "stale-folder-03-page");

    // The last file of the folder selected; then another PC releases the job whole.
    Click(main, 600, 240);
    Keys({"End"});
    Settle();
    QString lastFile;
    local.WithData([&](FakeData& d) {
        // Finds the name that sorts last without regard to case, as the row End went to: of
        // "a.jpg" and "B.jpg" it keeps "B.jpg". Folders and hidden files are passed over.
        for (const FakeFile& f : d.List(d.Order(orderID)->Get("CustomerID"), folder))
            if (!f.directory && !f.hidden && f.Name().compare(lastFile, Qt::CaseInsensitive) > 0)
                lastFile = f.Name();
        ChangeElsewhere(*d.Order(orderID), Elsewhere::Release, d.Order(orderID)->Get("CreatedByID"));
    });
    ASSERT_FALSE(lastFile.isEmpty());

    // Counting starts after the release, so the requests counted below come from the delete alone.
    mark = LogSize();
    Click(main, 150, 188); // "Löschen"
    Window box;
    const QString told = WaitForMessage({kMain}, &box);
    EXPECT_TRUE(
        told.contains("Der Dienst hält ihn als freigegeben, daher kann er nicht mehr geändert werden"))
        << "the user reads why nothing was deleted: " << told.toStdString() << "; " << Describe();
    EXPECT_TRUE(told.contains("Es wurde nichts gesendet")) << told.toStdString();
    // Without a message there is no box to close, and the Return would go to another window.
    if (!box.id.isEmpty()) {
        Grab(box, "stale-folder-04-told");
        Keys({"Return"});
        EXPECT_TRUE(WaitForGone(box)) << Describe();
    }
    // A late delete request must have time to arrive, or the count of zero would prove nothing.
    Settle();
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

} // namespace
