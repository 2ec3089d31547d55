#include "app/RunningProgram.h"
#include "support/CuttingRelay.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <memory>
#include <optional>

// The real program when the service misbehaves: a refused login, a list
// answered with HTTP 500 (also right after a switch of customer), a slow load, a
// slow release, a connection cut in the middle of an upload, a failed check before an upload
// and a service that
// stops while the program runs. Each ends in a message that names what failed
// (or, for the slow answers, in the done load or release; for a finish while the service is
// gone, the connection), input made during a
// wait comes to nothing, and the program answers the next action. The slow answers
// are calls that the service holds until the test has acted. All traffic goes
// through a relay that can cut connections.
namespace {

// Hang guard of a step that ends in a failed call: beyond the program's own 60 s limit of a call.
constexpr int kFailedCallHangMs = 75'000;

class ProgramUnderFaults : public RunningProgram {
  protected:
    void SetUp() override
    {
        RunningProgram::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        relay = std::make_unique<CuttingRelay>(local.Service().Port());
        ASSERT_TRUE(relay->Start());
        serviceUrl = QStringLiteral("https://127.0.0.1:%1/").arg(relay->Port());
    }

    void TearDown() override
    {
        RunningProgram::TearDown();
        relay.reset();
    }

    // Dismisses a message box with Return and waits until only `left` shows.
    void Dismiss(const Window& box, const QList<QSize>& left)
    {
        Click(box, box.geometry.width() / 2, 4);
        Keys({"Return"});
        EXPECT_TRUE(WaitForOnly(left)) << "the message box never closed; " << Describe();
    }

    // The next order list is answered with HTTP 500.
    void FailNextList()
    {
        FakeInjection error = FakeInjection::HttpError(500);
        error.page = "OrderServices.asmx";
        error.action = "GetOrdersByCustomerID";
        error.times = 1;
        local.Service().Inject(error);
    }

    // A refresh that fails: a message says the list could not be loaded, and once it is
    // dismissed the rows shown before are still there.
    void RefreshFailsKeepingTheRows(const Window& main, const QImage& shown, const QString& boxPicture,
                                    const QString& listPicture)
    {
        Click(main, 294, 15); // refresh
        Window box;
        const QString message = WaitForMessage({kMain}, &box, kFailedCallHangMs);
        EXPECT_FALSE(box.id.isEmpty()) << "no message: the failed refresh hung; " << Describe();
        EXPECT_TRUE(message.contains("Die Aufträge konnten nicht vom Dienst geladen werden"))
            << "a message says the list could not be loaded: " << message.toStdString() << "; " << Describe();
        if (!box.id.isEmpty()) {
            Grab(box, boxPicture);
            Dismiss(box, {kMain});
        }
        Settle();
        // Beside the first column, where the current cell's frame may show once the list has focus.
        EXPECT_EQ(Grab(main, listPicture).copy(62, 50, 638, 220), shown.copy(62, 50, 638, 220))
            << "the rows it showed stay";
    }

    std::unique_ptr<CuttingRelay> relay;
};

TEST_F(ProgramUnderFaults, EveryFailureIsToldAndTheProgramGoesOn)
{
    const QString big = files.filePath("Gross.tif");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray chunk(64 * 1024, 'v');
        for (int i = 0; i < 48; ++i) // 3 MB
            f.write(chunk);
    }

    StartProgram();
    const Window login = WaitForWindow(kLogin, "Vantorel");
    ASSERT_FALSE(login.id.isEmpty()) << Describe();
    ASSERT_TRUE(WaitForRequest("Ping", 0, kHangMs, 2)) << "the start-up check hung";
    Settle(); // the version check follows the window; input made meanwhile is refused

    // 1. The service answers the login once with a fault: that is its error, not a wrong
    //    password. A message names it, the fields stay as typed and are not red, no window
    //    opens. A wrong password is the service's own no: the fields turn red. The next try goes in.
    local.Service().Inject([] {
        FakeInjection fault = FakeInjection::Fault("Server was unable to process request.");
        fault.page = "UserServices.asmx";
        fault.action = "Login";
        fault.times = 1;
        return fault;
    }());
    int mark = LogSize();
    Click(login, 150, 211);
    Type("bergmann");
    Click(login, 150, 241);
    Type("run-password");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("Login", mark));
    {
        Window box;
        const QString said = WaitForMessage({kLogin}, &box, kFailedCallHangMs);
        EXPECT_FALSE(box.id.isEmpty()) << "no message: the login's fault is not told; " << Describe();
        EXPECT_TRUE(said.contains("Server was unable to process request."))
            << "the message names the service's error: " << said.toStdString() << "; " << Describe();
        if (!box.id.isEmpty()) {
            Grab(box, "faults-01-login-fault");
            Dismiss(box, {kLogin});
        }
    }
    Settle();
    ExpectOnly({kLogin});
    EXPECT_FALSE(LoginFieldsRed(Grab(login, "faults-01b-login-not-blamed"))) << "the fields are not blamed";
    mark = LogSize();
    Click(login, 150, 241);
    Keys({"ctrl+a"});
    Type("wrong-password");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("Login", mark));
    WaitForPicture(login, "faults-01c-login-refused", &RunningProgram::LoginFieldsRed,
                   "the fields that say the login failed");
    Settle();
    ExpectOnly({kLogin});
    mark = LogSize();
    Click(login, 150, 241);
    Keys({"ctrl+a"});
    Type("run-password");
    Keys({"Return"});
    const Window main = WaitForWindow(kMain, "Vantorel");
    ASSERT_FALSE(main.id.isEmpty()) << "the second try logs in; " << Describe();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    Settle();
    const QImage listed = Grab(main, "faults-02-list");

    // 2. The list answered with HTTP 500: a message, and the rows stay.
    FailNextList();
    RefreshFailsKeepingTheRows(main, listed, "faults-03-list-failed", "faults-04-list-kept");
    // The next action is answered.
    mark = LogSize();
    Click(main, 294, 15);
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    Settle();
    ExpectOnly({kMain});

    // 2b. The list fails right after a switch to another customer: no row of the customer
    //     before stays under the new one's name, and a message says so. Back at the user's own
    //     customer, its list loads again.
    const QString nord = [&] {
        QString id;
        local.WithData([&](FakeData& d) {
            for (const FakeRecord& c : d.customers)
                if (c.Get("CompanyCode") == "BFN")
                    id = c.Get("CustomerID");
        });
        return id.toLower();
    }();
    ASSERT_FALSE(nord.isEmpty());
    FailNextList();
    mark = LogSize();
    OpenMenu(main, 442, 15);            // access
    Keys({"Up", "Up", "Up", "Return"}); // Studio Nord
    Window box;
    const QString message = WaitForMessage({kMain}, &box);
    EXPECT_TRUE(message.contains("Die Aufträge dieses Kunden konnten nicht vom Dienst geladen werden"))
        << "a message says the new customer's list could not be loaded: " << message.toStdString() << "; "
        << Describe();
    QString asked;
    for (const FakeLogEntry& e : LogSince(mark))
        if (e.action == "GetOrdersByCustomerID")
            asked = Param(e, "customerID").toLower();
    EXPECT_EQ(asked, nord) << "the list of the customer switched to was asked for";
    if (!box.id.isEmpty()) {
        Grab(box, "faults-03b-other-customer-failed");
        Dismiss(box, {kMain});
    }
    Settle();
    const QImage emptied = Grab(main, "faults-03c-other-customer-no-rows");
    // Rows are striped even where the list is empty; a row's text is what shows one.
    const auto textPixels = [](const QImage& picture) {
        int dark = 0;
        for (int y = 46; y < 350; ++y)
            for (int x = 4; x < 696; ++x)
                dark += qGray(picture.pixel(x, y)) < 100 ? 1 : 0;
        return dark;
    };
    ASSERT_GT(textPixels(listed), 0);
    EXPECT_EQ(textPixels(emptied), 0) << "no rows under the new customer";
    mark = LogSize();
    ClickHandled(main, 87, 15); // open: nothing to open
    Settle();
    ExpectOnly({kMain});
    EXPECT_EQ(CountRequests("GetFilesList", mark), 0) << "no order was opened";
    mark = LogSize();
    OpenMenu(main, 442, 15);
    Keys({"Up", "Return"}); // Bergmann Fotografie
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark)) << Describe();
    Settle();
    ExpectOnly({kMain});
    EXPECT_EQ(Grab(main, "faults-03d-own-customer-again").copy(62, 50, 638, 220),
              listed.copy(62, 50, 638, 220))
        << "the user's own customer's rows are back";

    // 2c. While the program waits for a slow load it takes no input, as behind a modal window: a
    //     second click on Refresh and a picture dragged onto the window come to nothing,
    //     during the call and after it. The service holds the load until both have come. Once
    //     the call has ended, the window takes the drag: the job wizard opens with the picture.
    const QString picture = files.filePath("Blume.jpg");
    ASSERT_TRUE(QImage(QSize(64, 48), QImage::Format_RGB32).save(picture, "JPG"));
    const auto gate = std::make_shared<FakeGate>();
    local.Service().Inject([&] {
        FakeInjection slow = FakeInjection::Hold(gate);
        slow.page = "OrderServices.asmx";
        slow.action = "GetOrdersByCustomerID";
        slow.times = 1;
        return slow;
    }());
    mark = LogSize();
    Click(main, 294, 15); // refresh
    ASSERT_TRUE(WaitFor([&] { return gate->Held() == 1; }, kHangMs)) << "the load never came (hung)";
    ClickHandled(main, 294, 15); // refresh again, during the wait
    EXPECT_FALSE(DragFiles({picture}, main, 350, 150)) << "the window refused the drag";
    EXPECT_EQ(gate->Held(), 1) << "the click and the drag came during the call";
    gate->Open();
    ASSERT_TRUE(WaitForRequest("GetOrdersByCustomerID", mark));
    Settle();
    EXPECT_EQ(CountRequests("GetOrdersByCustomerID", mark), 1) << "one load: the second click had no effect";
    ExpectOnly({kMain});
    EXPECT_TRUE(DragFiles({picture}, main, 350, 150)) << "after the call the window takes the drag";
    const QSize wizardSize(448, 243);
    const Window wizard = WaitForWindow(wizardSize);
    ASSERT_FALSE(wizard.id.isEmpty()) << "the dropped picture opens no job wizard; " << Describe();
    Grab(wizard, "faults-03e-dropped-picture-wizard");
    CloseBox(wizard); // the close box is the wizard's Cancel
    ASSERT_TRUE(WaitForOnly({kMain})) << "the wizard did not close; " << Describe();
    Settle();

    // 3. A connection cut in the middle of an upload into a new order's folder: the transfer
    //    window says so with the transfer library's code, and nothing half-made stays on the
    //    server.
    mark = LogSize();
    Click(main, 620, 15);
    Type("Schuhe");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark));
    Settle();
    ClickRow(main, 200, FirstRow(Grab(main, "faults-04-one-order"), 372, 32, 270, 15));
    mark = LogSize();
    Click(main, 87, 15); // open
    ASSERT_TRUE(WaitForRequest("GetFilesList", mark));
    Settle();
    relay->CutAfter(1024 * 1024, -1);
    mark = LogSize();
    OpenMenu(main, 352, 188);     // add
    Keys({"Up", "Up", "Return"}); // "Bilder..."
    const Window chooser = WaitForChooser({kMain});
    ASSERT_FALSE(chooser.id.isEmpty()) << "no file chooser; " << Describe();
    Type(big);
    Keys({"Return"});
    // The transfer window grows to show the error.
    Window transfer;
    ASSERT_TRUE(WaitFor(
        [&] {
            for (const Window& w : Windows())
                if (w.geometry.width() == 550 && w.geometry.height() > 130)
                    transfer = w;
            return !transfer.id.isEmpty();
        },
        kFailedCallHangMs))
        << "no error in the transfer window: the cut upload hung; " << Describe();
    EXPECT_GE(relay->Cuts(), 1);
    Settle();
    Grab(transfer, "faults-05-upload-cut");
    relay->CutAfter(-1, 0);
    // The error text, copied from its field as a user can: the transfer library's
    // code for the broken connection (the window's file line names the file).
    Helper({"--clear"});
    Click(transfer, 275, 180);
    Keys({"ctrl+a", "ctrl+c"});
    const QString uploadError = WaitForClipboard();
    EXPECT_TRUE(QRegularExpression("^Errorcode: (55|56), \\d+$").match(uploadError).hasMatch())
        << uploadError.toStdString();
    Click(transfer, 500, 115); // close
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    std::optional<FakeFile> stored;
    local.WithData([&](FakeData& d) {
        stored = d.Entry(OrderNumbered(4701).Get("CustomerID"), "NEW\\4701\\4701_BFG\\Gross.tif");
    });
    EXPECT_TRUE(!stored || stored->size == 0 || stored->size == 3 * 1024 * 1024)
        << "no half file on the server";

    // 3a. A file whose name the order's folder already holds, added while the check whether it
    //     is there fails (a gateway's 503, then a fault with HTTP 200): no replace question comes,
    //     nothing is uploaded, the service's file stays as it was, and a message names the cause.
    const QString customerID = OrderNumbered(4701).Get("CustomerID");
    const QString shoe = QStringLiteral("NEW\\4701\\4701_BFG\\Schuh.jpg");
    local.WithData([&](FakeData& d) { d.AddFile(customerID, shoe, 2300); });
    const QString localShoe = files.filePath("Schuh.jpg");
    {
        QFile f(localShoe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3000, 's'));
    }
    const struct {
        const char* name;
        FakeInjection answer;
        const char* cause;
    } checks[] = {
        {"503", FakeInjection::HttpError(503), "(HTTP-Status 503)"},
        {"fault", FakeInjection::Fault("Server was unable to process request."),
         "hat mit einem Fehler geantwortet: Server was unable to process request."},
    };
    for (const auto& check : checks) {
        SCOPED_TRACE(check.name);
        FakeInjection failing = check.answer;
        failing.page = "FileServices.asmx";
        failing.action = "FileExists";
        local.Service().Inject(failing);
        mark = LogSize();
        OpenMenu(main, 352, 188);     // add
        Keys({"Up", "Up", "Return"}); // "Bilder..."
        const Window shoeChooser = WaitForChooser({kMain});
        ASSERT_FALSE(shoeChooser.id.isEmpty()) << "no file chooser; " << Describe();
        Type(localShoe);
        Keys({"Return"});
        Window box;
        const QString said = WaitForMessage({kMain}, &box, kFailedCallHangMs);
        EXPECT_FALSE(box.id.isEmpty()) << "no message: the check hung; " << Describe();
        EXPECT_TRUE(said.contains(QLatin1String(check.cause)) &&
                    said.contains("Ob \"Schuh.jpg\" schon auf dem Server liegt, ließ sich nicht prüfen.") &&
                    said.contains("Es wurde nichts hochgeladen oder ersetzt."))
            << "the message names the cause: " << said.toStdString() << "; " << Describe();
        EXPECT_FALSE(said.contains("Möchten Sie es durch das Objekt ersetzen")) << "no replace question";
        if (!box.id.isEmpty()) {
            Grab(box, QStringLiteral("faults-05a-check-failed-%1").arg(QLatin1String(check.name)));
            Dismiss(box, {kMain});
        }
        local.Service().ClearInjections();
        Settle();
        ExpectOnly({kMain}); // no question, no transfer window
        EXPECT_GE(CountRequests("FileExists", mark), 1);
        std::optional<FakeFile> held;
        local.WithData([&](FakeData& d) { held = d.Entry(customerID, shoe); });
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->size, 2300) << "the service's file is unchanged";
    }

    // 3b. The service is gone before the release is pressed: the message names the connection
    //     (not a clock of the service), nothing is sent, and the order stays new.
    relay->CutAfter(0, -1);
    relay->CutOpenConnections();
    mark = LogSize();
    Click(main, 225, 14); // release
    {
        Window box;
        const QString said = WaitForMessage({kMain}, &box, kFailedCallHangMs);
        EXPECT_FALSE(box.id.isEmpty()) << "no message: the release hung; " << Describe();
        EXPECT_TRUE(said.contains("Fehler: ") && said.contains("127.0.0.1"))
            << "the message names the connection: " << said.toStdString() << "; " << Describe();
        // The job is read right before the release: that read names what was not sent.
        EXPECT_TRUE(said.contains("daher wurde nichts gesendet")) << said.toStdString();
        EXPECT_FALSE(said.contains("Uhrzeit")) << "no clock is blamed: " << said.toStdString();
        if (!box.id.isEmpty()) {
            Grab(box, "faults-05b-release-service-gone");
            Dismiss(box, {kMain});
        }
    }
    relay->CutAfter(-1, 0);
    Settle();
    ExpectOnly({kMain});
    EXPECT_EQ(CountRequests("UpdateOrder", mark), 0) << "nothing was sent";
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4701)), "NEW");

    // 4. A slow answer on the release: the service holds it while the program waits and nothing
    //    follows it meanwhile; once answered, the release is done and no message shows.
    const auto releaseGate = std::make_shared<FakeGate>();
    local.Service().Inject([&] {
        FakeInjection slow = FakeInjection::Hold(releaseGate);
        slow.page = "OrderServices.asmx";
        slow.action = "UpdateOrder";
        slow.times = 1;
        return slow;
    }());
    Click(main, 225, 14); // release
    const QSize calendarSize(238, 322);
    const Window calendar = WaitForWindow(calendarSize);
    ASSERT_FALSE(calendar.id.isEmpty()) << "no delivery date window; " << Describe();
    const QDate today = QDate::currentDate();
    const QDate delivery = DeliveryDay(today);
    ClickCalendarDay(calendar, {44, 110}, today, delivery);
    Settle();
    Grab(calendar, "faults-06-release-date");
    mark = LogSize();
    Click(calendar, 185, 299);
    ASSERT_TRUE(WaitFor([&] { return releaseGate->Held() == 1; }, kHangMs))
        << "the release never came (hung)";
    EXPECT_EQ(CountRequests("SendMail", mark), 0) << "no mail before the release is answered";
    releaseGate->Open();
    ASSERT_TRUE(WaitForRequest("SendMail", mark)) << "the release hung; " << Describe();
    ASSERT_TRUE(WaitForOnly({kMain})) << Describe();
    EXPECT_EQ(FakeData::StatusWord(OrderNumbered(4701)), "INPROCESS") << "released after the slow answer";
    Settle();
    ExpectOnly({kMain});
    Grab(main, "faults-07-released-slowly");

    // 5. The service stops while an order's page is open: finishing the order there
    //    ("Ausblenden") says that the service could not be reached, not that it refused the
    //    change (nothing reached it), and the order stays on its page.
    mark = LogSize();
    Click(main, 620, 15);
    Keys({"ctrl+a"});
    Type("4703");
    Keys({"Return"});
    ASSERT_TRUE(WaitForRequest("GetOrdersBySearchStringCustomerID", mark));
    Settle();
    ClickRow(main, 200, FirstRow(Grab(main, "faults-08-ready-order"), 372, 32, 270, 15));
    mark = LogSize();
    Click(main, 87, 15); // open
    ASSERT_TRUE(WaitForRequest("GetFilesList", mark));
    Settle();
    Grab(main, "faults-09-ready-order-page");
    local.Stop();
    Click(main, 295, 14); // finish ("Ausblenden")
    Window finishBox;
    const QString finished = WaitForMessage({kMain}, &finishBox, kFailedCallHangMs);
    EXPECT_FALSE(finishBox.id.isEmpty()) << "no message: the finish hung; " << Describe();
    EXPECT_TRUE(finished.contains("Fehler: ") &&
                (finished.contains("konnte nicht erreicht werden") || finished.contains("Keine Verbindung") ||
                 finished.contains("abgebrochen")))
        << "the message names the connection: " << finished.toStdString() << "; " << Describe();
    EXPECT_FALSE(finished.contains("nicht angenommen"))
        << "no refusal is told when nothing reached the service: " << finished.toStdString();
    if (!finishBox.id.isEmpty()) {
        Grab(finishBox, "faults-10-finish-service-gone");
        Dismiss(finishBox, {kMain});
    }
    Settle();
    ExpectOnly({kMain});
    Click(main, 35, 14); // back to the list
    Settle();
    const QImage readyListed = Grab(main, "faults-10b-back-at-the-list");

    // 6. With the service still gone, a refresh says the list could not be loaded, the rows
    //    stay, and the program still quits cleanly.
    RefreshFailsKeepingTheRows(main, readyListed, "faults-11-service-gone", "faults-12-rows-kept");
    CloseBox(main);
    EXPECT_EQ(WaitForExit(kHangMs), 0) << "the program ends cleanly";
}

} // namespace
